#pragma once
// What the core's running-code operations need to know about method
// environments, method descriptors, code contexts and types before those
// exist in the core. The component that builds each of them implements the
// matching operations and installs one CoreHooks object on every core
// (OxmCore::setHooks). Method-environment and code-context entries of the
// method-frame chain, and method entries of the call stack, are only made by
// code that exists once the hooks do; the core asks for them only then.

#include "base/FatalStop.h"
#include "vm/core/atoms/Atom.h"
#include "vm/core/oxmcore/CompatibilityRecord.h"

#include <cstdint>

namespace qorex {

class CallStackEntry;
class ClassClosure;
class CodeContext;
class Exception;
class MethodEnv;
class MethodInfo;
class Namespace;
class StackTrace;
class String;
class Toplevel;
class Traits;

class CoreHooks {
public:
    virtual ~CoreHooks() = default;

    // ---- Method environments. ----
    virtual MethodInfo* methodOf(const MethodEnv* env) const = 0;
    // Whether the environment's method comes from a builtin pool (such code
    // runs at its caller's API version and code context).
    virtual bool isBuiltinPool(const MethodEnv* env) const = 0;
    virtual int32_t poolApiVersion(const MethodEnv* env) const = 0;
    // The code context of the environment's domain environment.
    virtual CodeContext* codeContextOf(const MethodEnv* env) const = 0;
    // The default XML namespace of the environment's scope.
    virtual Namespace* scopeDefaultXmlNamespace(const MethodEnv* env) const = 0;
    virtual Toplevel* toplevelOf(const MethodEnv* env) const = 0;

    // ---- Code contexts. ----
    virtual int32_t apiVersionOf(const CodeContext* context) const = 0;
    virtual CompatibilityRecord compatibilityOf(const CodeContext* context) const = 0;

    // ---- Method descriptors. ----
    virtual uint32_t methodFlags(const MethodInfo* method) const = 0;
    // The printable name.
    virtual String* methodName(const MethodInfo* method) const = 0;
    // The name of the source object of the method's debug record, or null.
    virtual String* debugSourceName(const MethodInfo* method) const = 0;
    // Whether the method entry catches 'e' where it stands: compiled ahead of
    // time with a recorded position, or a handler of its exception table
    // covers its position and accepts the value.
    virtual bool entryCatches(const CallStackEntry& entry, Exception* e) const = 0;

    // ---- Types and objects. ----
    // Whether 'value' is of 'type' (never called with a null type).
    virtual bool isType(Atom value, const Traits* type) const = 0;
    virtual String* typeName(const Traits* type) const = 0;
    // The name of an object's type.
    virtual String* objectTypeName(Atom object) const = 0;
    // An XML or XMLList object's own toXMLString; null for other objects.
    virtual String* xmlToXMLString(Atom object) const = 0;
    // When 'value' is an instance of the Error type: true, with its own trace.
    virtual bool errorStackTrace(Atom value, StackTrace** trace) const = 0;

    // ---- Calls through objects (method environments). ----
    // Runs the environment's method through its boxed invoker; argv[0] is
    // the receiver, argv has argc + 1 entries.
    virtual Atom invokeMethodEnv(MethodEnv* env, int32_t argc, Atom* argv) const
    {
        base::fatalStopWithMessage("method call without method environments");
    }
    // The value of a method read as a property: its closure bound to the receiver.
    virtual Atom newMethodClosure(MethodEnv* env, Atom receiver) const
    {
        base::fatalStopWithMessage("method closure without method environments");
    }
    // The Toplevel whose error classes raise the core's errors: the running
    // code's, else the first one made; null before any exists.
    virtual Toplevel* currentToplevel() const { return nullptr; }
    // The Object class of a Toplevel, whose prototype new classes fall back on; null when none.
    virtual ClassClosure* objectClassOf(const Toplevel* toplevel) const { return nullptr; }
};

} // namespace qorex
