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
#include "vm/core/methodinfo/MethodInfo.h"
#include "vm/core/traits/Binding.h"

#include <cstdint>

namespace KKgc { class GC; }

namespace qorex {

class BytecodeEnv;
class CallStackEntry;
class DispatchTable;
class Multiname;
class Namespace;
class Traits;
class FunctionObject;
class MethodClosureCache;
class MethodInfo;
class OxmCore;
class ScopeChain;
class Toplevel;
struct RunningCode;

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
    // still no invoker. The installed invoker is called in line.
    Atom invoke(int32_t argc, Atom* argv)
    {
        auto invoker = reinterpret_cast<BoxedInvoker>(m_method->boxedInvoker());
        if (!invoker) [[unlikely]]
            return invokeUninstalled(argc, argv);
        return invoker(this, argc, argv);
    }
    // The environment's cached unboxed entry (the execution manager's lazy
    // entry until the first call through it); null without a manager.
    UnboxedEntry entry() const { return m_entry; }
    void setEntry(UnboxedEntry entry) { m_entry = entry; }
    // Calls through the cached entry: 'args' holds argc + 1 slots.
    uint64_t invokeUnboxed(int32_t argc, uint64_t* args) { return m_entry(this, argc, args); }
    // The running code of the core the environment belongs to, where a
    // compiled thunk links its frame without walking to the core.
    RunningCode& runningCode() const { return *m_running; }

    // ---- Lazily made tables. ----
    // Null unless the method needs an activation. Methods in the activation
    // type: VerifyError 1107.
    DispatchTable* getActivationTable();
    MethodClosureCache* getMethodClosureTable();
    // A plain object without delegate on the activation table; the AndInit
    // form also runs the table's initializer on it when it has one.
    Atom newActivation();
    Atom newActivationAndInit();

    // ---- Entering and leaving the method (vm/core/debugger/MethodEnvEntry.cpp:
    // defined with the debugger they call). ----
    // Pushes 'entry' as this method's call-stack entry, tells the debugger
    // (when attached) that the method is entered, lets the sampler take a
    // due sample and counts the call (methods without id are not counted).
    void enterMethod(CallStackEntry& entry, void* registers = nullptr, const uint8_t* registerTypes = nullptr);
    // Pops 'entry' (entered by enterMethod). A caller at a positive line
    // gets line -1 and the debugger that line again, so that stepping
    // resumes in the caller. The normal return path; a throw passing
    // through only pops (the entry's destructor).
    void exitMethod(CallStackEntry& entry);
    // Calls counted by enterMethod: 0 without id or without counts (they
    // are kept only while a debugger is attached).
    uint64_t invocationCount() const;

    // ArgumentError 1063 naming the method, its required count and 'argc'.
    [[noreturn]] void argcError(int32_t argc);

    // ---- Late-bound access (MethodEnvAccess.cpp). ----
    // Objects through their index operations (getUintProperty for an index
    // that is a non-negative int32, else the interned decimal or number
    // name); primitives by the decimal name along their class prototype
    // (ReferenceError 1069). Writes to primitives raise ReferenceError 1056;
    // null and undefined TypeError 1009 and 1010.
    Atom getpropertyLateInt(Atom receiver, int32_t index);
    Atom getpropertyLateUint(Atom receiver, uint32_t index);
    Atom getpropertyLateDouble(Atom receiver, double index);
    void setpropertyLateInt(Atom receiver, int32_t index, Atom value);
    void setpropertyLateUint(Atom receiver, uint32_t index, Atom value);
    void setpropertyLateDouble(Atom receiver, double index, Atom value);
    // As Toplevel::setProperty, except that a constant slot may be written
    // by the initializer of its declaring type (this environment's method);
    // by anyone else: ReferenceError 1074.
    void initproperty(Atom receiver, const Multiname& name, Atom value, DispatchTable* vtable);
    // ReferenceError 1120 for a primitive; a bound name answers false.
    Atom delproperty(Atom receiver, const Multiname& name);
    // TypeError 1016 for a value that is not an object.
    Atom getdescendants(Atom receiver, const Multiname& name);
    // XML and XMLList pass (answered); anything else: TypeError 1123.
    Atom checkfilter(Atom value);
    // The interned namespace of a namespace atom, else TypeError 1080.
    Namespace* internRtns(Atom value);

    // ---- Super access through the base of the scope's table (MethodEnvSuper.cpp). ----
    // argv[0] is the receiver. ReferenceError 1070 without binding, 1077 for a
    // setter alone; TypeError 1006 when the callee is no object.
    Atom callsuper(const Multiname& name, int32_t argc, Atom* argv);
    // ReferenceError 1069 without binding, 1077 for a setter alone.
    Atom getsuper(Atom receiver, const Multiname& name);
    // ReferenceError 1056 without binding, 1037 for a method, 1074 read-only.
    void setsuper(Atom receiver, const Multiname& name, Atom value);

    // ---- Making objects (MethodEnvObjects.cpp). ----
    // A plain Object from 'count' (name, value) pairs, stored last pair
    // first; a name that is not a non-null string: TypeError 1009.
    Atom newobject(const Atom* pairs, int32_t count);
    // A function of 'method' closing over this environment's scope chain and
    // the values of the positions the method's declaring scope adds.
    Atom newfunction(MethodInfo* method, const Atom* scopeValues);
    // The scope object of a catch block of 'type'.
    Atom newcatch(Traits* type);
    // Arrays of the arguments beyond the declared ones, and of all of them
    // with a non-enumerable "callee". argv[0] is the receiver.
    Atom createRest(const Atom* argv, int32_t argc);
    Atom createArguments(const Atom* argv, int32_t argc);

    // ---- Enumeration (MethodEnvEnumeration.cpp). ----
    // 0 for null, undefined and a negative index.
    int32_t nextnameindex(Atom object, int32_t index);
    // Below index 1: the null string / undefined; TypeError 1009 / 1010 for null / undefined.
    Atom nextname(Atom object, int32_t index);
    Atom nextvalue(Atom object, int32_t index);
    // The for-in step: moves along the delegate chain; the object register
    // names the owner of the index found, or null at the end.
    bool hasnext2(Atom& object, int32_t& index);

    virtual FunctionObject* function() const { return nullptr; }

protected:
    MethodEnv() = default;
    void bind(KKgc::GC* gc, MethodInfo* method, ScopeChain* scope);

private:
    struct TablePair;
    [[gnu::noinline]] Atom invokeUninstalled(int32_t argc, Atom* argv);
    template<class OfNamespace, class OfObject>
    Atom enumerationAt(Atom object, int32_t index, Atom empty, OfNamespace ofNamespace, OfObject ofObject);
    // The base of the scope's table (the table itself when it has none) and the binding of 'name' there.
    DispatchTable* superTable(const Multiname& name, Binding* b);
    DispatchTable* activationTableIfMade() const;
    MethodClosureCache* closureTableIfMade() const;
    void storeTables(DispatchTable* activation, MethodClosureCache* closures);

    UnboxedEntry m_entry = nullptr;
    MethodInfo* m_method = nullptr;
    ScopeChain* m_scope = nullptr;
    uintptr_t m_tables = 0;
    RunningCode* m_running = nullptr;   // the core's, which outlives the environment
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
