#pragma once
// Operations the interpreter, the compiled-code entry points, argument
// marshalling, the execution manager and the binding glue share. Each takes
// the Toplevel (or an environment whose Toplevel it uses) so that errors
// are raised in the right domain; every failure raises a script error.

#include "vm/core/atoms/Atom.h"
#include "vm/core/traits/Binding.h"

#include <cstdint>

namespace qorex {

class CodeContext;
class DispatchTable;
class MethodEnv;
class Multiname;
class Namespace;
class OxmCore;
class OxmObject;
class PoolObject;
class ScopeChain;
class String;
class Toplevel;
class Traits;
struct MethodFrame;

class ExecHelpers {
public:
    // A finddef cache slot's object, resolving it first when null (resolveFinddef).
    static OxmObject* finddefCachedOrResolve(void* const* slot, MethodFrame* frame);
    // 'slot' lies in the finddef table of the frame's block: the defining
    // global, stored in the slot. ReferenceError 1065 / 1008; a frame
    // without a method environment, or a slot outside the table, is
    // VerifyError 1107.
    static OxmObject* resolveFinddef(void* const* slot, MethodFrame* frame);

    // The value converted to 'type' (null: any): TypeError 1034 when impossible.
    static Atom coerce(Toplevel* toplevel, Atom value, Traits* type);

    // The value's dispatch table (Toplevel::vtableOf): TypeError 1009 / 1010.
    static DispatchTable* vtableOf(Toplevel* toplevel, Atom value);
    static DispatchTable* vtableOfEnv(MethodEnv* env, Atom value);

    // 0 for no type, run-time or attribute names, names without a name or
    // namespace; TypeError 1008 when a namespace set matches two bindings.
    static Binding getBinding(Toplevel* toplevel, Traits* type, const Multiname& name);
    static Binding getBindingFromName(Toplevel* toplevel, Traits* type, String* name, Namespace* ns);

    // Run-time names (vm/exec/runtimenames): completes the instruction's
    // multiname copy 'name' from the operands at 'sp' (the top one) and
    // answers the stack pointer below the operands taken; TypeError 1080 for
    // a run-time namespace that is not a namespace.
    static Atom* initMultinameFromStack(MethodEnv* env, Multiname& name, Atom* sp);
    // The type 'name' names in the pool's domain, applied Vector types
    // included: null when none, DomainManager::ambiguousTraits() when two
    // namespaces of its set name different types.
    static Traits* resolveTypeName(const Multiname& name, PoolObject* pool, Toplevel* toplevel, OxmCore* core);

    // argv[0] is the receiver; argv has argc + 1 entries.
    static Atom callPropertyByBinding(Toplevel* toplevel, Atom receiver, const Multiname& name, int32_t argc,
                                      Atom* argv, DispatchTable* vtable, Binding b);
    // argv[0] is the receiver (replaced by its prototype for a primitive).
    static Atom constructPropertyByBinding(Toplevel* toplevel, const Multiname& name, int32_t argc, Atom* argv,
                                           DispatchTable* vtable);
    // An object's call operation; TypeError 1006 naming "value" otherwise.
    static Atom callFunctionAtom(Toplevel* toplevel, Atom function, int32_t argc, Atom* argv);
    static Atom callVirtual24(OxmObject* object, int32_t argc, Atom* argv);
    // Calls 'function' with no arguments and the null receiver.
    static Atom callVirtual24WithTrue(OxmObject* function);

    // The add operator as the interpreter performs it: a string on either
    // side concatenates.
    static Atom opAdd(OxmCore* core, Atom left, Atom right);
    // The add operator of compiled code: only a string on the left
    // concatenates at once; otherwise both sides become primitives first.
    static Atom opAddCompiled(OxmCore* core, Atom left, Atom right);

    // The factory's applyTypeArgs: TypeError 1127 for a value that is not a
    // parameterized type.
    static Atom applyTypeArguments(Toplevel* toplevel, Atom factory, int32_t argc, Atom* argv);
    static Atom applyTypeArgumentsEnv(MethodEnv* env, Atom factory, int32_t argc, Atom* argv);

    // Domain memory values, least significant byte first; the caller has
    // checked the address. NaN is written in its canonical form.
    static double loadFloat32(const void* address);
    static double loadFloat64(const void* address);
    static void storeFloat32(void* address, double value);
    static void storeFloat64(void* address, double value);

    // RangeError 1506.
    [[noreturn]] static void throwRangeError(MethodEnv* env);
    // TypeError 1006 naming "value".
    [[noreturn]] static void throwNotAFunction(Toplevel* toplevel);
    [[noreturn]] static void throwNotAFunctionEnv(MethodEnv* env);
    [[noreturn]] static void throwNotAFunctionScope(const ScopeChain* scope);

    // Whether the object is an instance of Function (false for null).
    static bool isBuiltin112Instance(OxmObject* object);
    // A Function instance's code context (getFunctionCodeContext), else null.
    static CodeContext* callVirtual32IfBuiltin112(OxmObject* object);
    // The code context of the block that defined the object's class; null
    // for null, Function instances and script or activation objects.
    static CodeContext* playerPeerOf(OxmObject* object);
};

} // namespace qorex
