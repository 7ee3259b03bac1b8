#pragma once
// A method bound to the scope chain it was defined in. Calls run through
// the method's boxed invoker (filled by the execution manager; until then
// by whoever installs one). The activation dispatch table and the table of
// method closures are made on first use and kept in one tagged word:
// 0 neither, tag 0 the activation table, tag 1 the closure table, tag 2 a
// pair of both.
//
// A function environment (made for a function object) also names the
// function that owns it.

#include "gc/collector/GCObject.h"
#include "vm/core/atoms/Atom.h"

#include <cstdint>

namespace KKgc { class GC; }

namespace qorex {

class BytecodeEnv;
class DispatchTable;
class FunctionObject;
class MethodClosureCache;
class MethodInfo;
class OxmCore;
class ScopeChain;
class Toplevel;

// What a boxed invoker is: argv[0] is the receiver, argv has argc + 1 entries.
using BoxedInvoker = Atom (*)(class MethodEnv* env, int32_t argc, Atom* argv);
// The unboxed entry: one 8-byte slot per value, receiver first (vm/exec/marshal).
using UnboxedEntry = uint64_t (*)(class MethodEnv* env, int32_t argc, uint64_t* args);

class MethodEnv : public KKgc::GCTraceableObject {
public:
    static MethodEnv* create(KKgc::GC* gc, MethodInfo* method, ScopeChain* scope);
    bool gcTrace(KKgc::GC* gc, size_t cursor) override;

    MethodInfo* method() const { return m_method; }
    ScopeChain* scope() const { return m_scope; }
    DispatchTable* vtable() const;
    BytecodeEnv* bytecodeEnv() const;
    Toplevel* toplevel() const;
    OxmCore* core() const;
    // The global object: scope position 0, or undefined for an empty chain.
    Atom globalObject() const;

    // Runs the method through its boxed invoker, resolving its signature
    // first when nothing is installed yet; VerifyError 1107 when there is
    // still no invoker.
    Atom invoke(int32_t argc, Atom* argv);
    // The environment's cached unboxed entry (the execution manager's lazy
    // entry until the first call through it); null without a manager.
    UnboxedEntry entry() const { return m_entry; }
    void setEntry(UnboxedEntry entry) { m_entry = entry; }
    // Calls through the cached entry: 'args' holds argc + 1 slots.
    uint64_t invokeUnboxed(int32_t argc, uint64_t* args) { return m_entry(this, argc, args); }

    // ---- Lazily made tables. ----
    // Null unless the method needs an activation. Methods in the activation
    // type: VerifyError 1107.
    DispatchTable* getActivationTable();
    MethodClosureCache* getMethodClosureTable();
    // A plain object without delegate on the activation table, initialized
    // by the table's initializer when it has one.
    Atom newActivation();

    virtual FunctionObject* function() const { return nullptr; }

protected:
    MethodEnv() = default;
    void bind(KKgc::GC* gc, MethodInfo* method, ScopeChain* scope);

private:
    struct TablePair;
    DispatchTable* activationTableIfMade() const;
    MethodClosureCache* closureTableIfMade() const;
    void storeTables(DispatchTable* activation, MethodClosureCache* closures);

    UnboxedEntry m_entry = nullptr;
    MethodInfo* m_method = nullptr;
    ScopeChain* m_scope = nullptr;
    uintptr_t m_tables = 0;
};

// The environment of a function object.
class FunctionEnv final : public MethodEnv {
public:
    static FunctionEnv* create(KKgc::GC* gc, MethodInfo* method, ScopeChain* scope);
    ~FunctionEnv() override;
    bool gcTrace(KKgc::GC* gc, size_t cursor) override;
    FunctionObject* function() const override { return m_function; }
    void setFunction(FunctionObject* function);

private:
    FunctionEnv() = default;
    FunctionObject* m_function = nullptr;   // counted
};

// TypeError 1009 for a null receiver, 1010 for undefined (any other value: 1009).
[[noreturn]] void nullReceiverError(Toplevel* toplevel, Atom receiver);

} // namespace qorex
