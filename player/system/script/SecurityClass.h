#pragma once
// The class objects of zolvo.system::Security and SecurityDomain: the
// sandbox of the running movie and the value copies of sandbox bridges'
// proxy functions.

#include "vm/core/classes/ClassClosure.h"
#include "vm/core/objects/OxmObject.h"

namespace coreplayer { class SecurityDomain; }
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
    // The caller's exactSettings; once its value has been used, setting it
    // raises SecurityError 2054.
    bool get_exactSettings();
    void set_exactSettings(bool value);
    // No settings panel in this program.
    void showSettings(String* panel) { (void)panel; }
    // The administrator's "DisableOXM1Loading" when set, else the player's
    // flag; only content of the newer engine that may reach the root
    // movie's context sets the flag (else SecurityError 2110).
    bool get_disableOXM1Loading();
    void set_disableOXM1Loading(bool value);
    // The origin of the hosting page's URL when its https-ness matches the
    // caller's; null without a page (the Linux shell hosts none).
    String* get_pageDomain();
    // Null unless 'context' is an object and 'args' is given, or when args
    // has 2^30 elements or more; else a new Array of the toplevel of
    // 'context' holding copies of args's elements.
    OxmObject* duplicateSandboxBridgeInputArguments(Atom context, OxmObject* args);
    // Null unless 'context' is an object; else 'arg' copied from the
    // toplevel of 'context' into this one.
    Atom duplicateSandboxBridgeOutputArgument(Atom context, Atom arg);
};

class SecurityDomainObject;

// Script code cannot construct a SecurityDomain: its class refuses "new".
// The one object of a realm is made by currentDomain on first use and kept
// by the realm, so every context of the realm reads the same object.
class SecurityDomainClass final : public ClassClosure {
public:
    explicit SecurityDomainClass(DispatchTable* cvtable) : ClassClosure(cvtable) { }
    SecurityDomainClass(DispatchTable* cvtable, CreateInstanceProc createInstance)
        : ClassClosure(cvtable, createInstance)
    { }
    SecurityDomainObject* get_currentDomain();
};

class SecurityDomainObject final : public OxmObject {
public:
    using OxmObject::OxmObject;
    void ctor_impl() { }
    String* get_domainID() { return nullptr; }
    // The realm the object stands for (it lives as long as the player).
    coreplayer::SecurityDomain* realm() const { return m_realm; }
    void setRealm(coreplayer::SecurityDomain* realm) { m_realm = realm; }

private:
    coreplayer::SecurityDomain* m_realm = nullptr;
};

} // namespace qorex
