#pragma once
// What the debugger needs of method descriptors, registers and script
// functions before those exist in the core. The components that build them
// implement it and hand it to the debugger (Debugger::setCodeModel); without
// one the debugger finds no breakpoints in methods, reads no registers and
// calls no listener.

#include "vm/core/atoms/Atom.h"

#include <cstdint>

namespace qorex {

class CallStackEntry;
class MethodInfo;
class PoolObject;

class DebuggerCodeModel {
public:
    virtual ~DebuggerCodeModel() = default;

    // The pool of the method's debug record, for a method compiled ahead of
    // time or whose body is expected; null when it has no debug record.
    virtual PoolObject* debugPoolOf(const MethodInfo* method) const = 0;
    // Whether the method-entry hook runs for the method: compiled ahead of
    // time, or without the native flag (0x20) of its method flags.
    virtual bool reportsEntry(const MethodInfo* method) const = 0;

    // ---- Registers of a running method. ----
    virtual int32_t parameterCount(const MethodInfo* method) const = 0;
    virtual int32_t registerCount(const MethodInfo* method) const = 0;
    // The method keeps an arguments object or a rest array in its first local.
    virtual bool keepsArgumentsInFirstLocal(const MethodInfo* method) const = 0;
    // Register 'index' of the entry's register block, boxed by its declared type.
    virtual Atom readRegister(const CallStackEntry& entry, int32_t index) const = 0;
    // Stores 'value' coerced to the register's declared type (may raise).
    virtual void writeRegister(const CallStackEntry& entry, int32_t index, Atom value) const = 0;
    // The entry's own scope stack, innermost last: 'index' below
    // scopeCapacity, null past its current depth. None by default.
    virtual int32_t scopeCapacity(const MethodInfo* method) const { return 0; }
    virtual Atom readScope(const CallStackEntry& entry, int32_t index) const { return kNullObjectAtom; }

    // ---- The trace listener. ----
    // Calls the script function 'function' with 'receiver' and 'argc' arguments (may raise).
    virtual void callFunction(Atom function, Atom receiver, const Atom* args, int32_t argc) const = 0;
};

} // namespace qorex
