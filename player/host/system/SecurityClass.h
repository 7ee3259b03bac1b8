#pragma once
// The class objects of zolvo.system::Security and SecurityDomain: the
// sandbox of the running movie and the value copies of sandbox bridges'
// proxy functions.

#include "vm/core/classes/ClassClosure.h"
#include "vm/core/objects/OxmObject.h"

namespace qorex { class ArrayObject; }

namespace qorex {

class SecurityClass final : public ClassClosure {
public:
    explicit SecurityClass(DispatchTable* cvtable) : ClassClosure(cvtable) { }
    SecurityClass(DispatchTable* cvtable, CreateInstanceProc createInstance) : ClassClosure(cvtable, createInstance) { }

    // "remote", "localWithFile", "localWithNetwork", "localTrusted",
    // "runtime" or "application"; SecurityError 2000 outside movie code.
    String* get_sandboxType();
    // Grants access to the caller's content: each value as text, "*" for
    // every domain. SecurityError 3207 in application content, ArgumentError
    // 2001 without a value; allowDomain refuses a text holding a NUL (2052).
    void allowDomain(ArrayObject* domains);
    void allowInsecureDomain(ArrayObject* domains);
    // Hands the URL (completed to an http URL when it has no scheme) to the
    // player's policy-file loading; an empty URL does nothing.
    void loadPolicyFile(String* url);
    // Null unless 'context' is an object and 'args' is given, or when args
    // has 2^30 elements or more; else a new Array of the toplevel of
    // 'context' holding copies of args's elements.
    OxmObject* duplicateSandboxBridgeInputArguments(Atom context, OxmObject* args);
    // Null unless 'context' is an object; else 'arg' copied from the
    // toplevel of 'context' into this one.
    Atom duplicateSandboxBridgeOutputArgument(Atom context, Atom arg);
};

class SecurityDomainClass final : public ClassClosure {
public:
    explicit SecurityDomainClass(DispatchTable* cvtable) : ClassClosure(cvtable) { }
    SecurityDomainClass(DispatchTable* cvtable, CreateInstanceProc createInstance)
        : ClassClosure(cvtable, createInstance)
    { }
};

class SecurityDomainObject final : public OxmObject {
public:
    using OxmObject::OxmObject;
    void ctor_impl() { }
};

} // namespace qorex
