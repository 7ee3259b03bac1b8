/*
 * Carries a method call from an entry word to the code that runs it, converting between boxed
 * atoms and unboxed slots where the two sides differ. An unboxed call through a new environment
 * starts in lazyEnvEntry, which caches the method's entry; verifyEnter and verifyEnterBoxed then
 * have the execution manager install the final entries and repeat the call through them. Natives
 * end in their thunk, interpreted methods in BytecodeSupport::interpret. The entry words live in
 * the MethodInfo and are read again after a step that may replace them.
 */
#include "vm/exec/execmgr/EntryFunctions.h"

#include "vm/core/coreservices/CoreErrors.h"
#include "vm/core/errors/ErrorIds.h"
#include "vm/exec/execmgr/ArgumentChecks.h"

#include "vm/core/builtins/BuiltinClassId.h"
#include "vm/core/frames/CallStackEntry.h"
#include "vm/core/frames/MethodFrame.h"
#include "vm/core/methodenv/MethodEnv.h"
#include "vm/core/methodinfo/MethodInfo.h"
#include "vm/core/methodinfo/MethodSignature.h"
#include "vm/core/objects/CoercionFast.h"
#include "vm/core/objects/OxmObject.h"
#include "vm/core/oxmcore/OxmCore.h"
#include "vm/core/pool/PoolObject.h"
#include "vm/core/toplevel/Toplevel.h"
#include "vm/core/traits/Traits.h"
#include "vm/exec/execmgr/ExecutionManager.h"
#include "vm/core/traits/SlotDefaults.h"
#include "vm/exec/helpers/ExecHelpers.h"
#include "vm/exec/marshal/ArgumentArea.h"
#include "vm/exec/marshal/NativeForms.h"
#include "vm/exec/marshal/NativeFormsInline.h"

#include <algorithm>
#include <alloca.h>

namespace qorex::entries {

namespace {

UnboxedEntry unboxedOf(const MethodInfo* m) { return reinterpret_cast<UnboxedEntry>(m->unboxedEntry()); }
BoxedInvoker boxedOf(const MethodInfo* m) { return reinterpret_cast<BoxedInvoker>(m->boxedInvoker()); }

MethodSignature* resolvedSignature(MethodInfo* m) { return m->callSignature(); }

void verifyOnFirstCall(MethodEnv* env)
{
    ExecutionManager::of(env)->verifyAndChooseInvoker(env->method(), env->toplevel(), env->bytecodeEnv());
    // The environment may have cached verifyEnter; left in place, it would verify the method again
    // on later unboxed calls.
    env->setEntry(unboxedOf(env->method()));
}

template<bool kInit, bool kCoerce>
Atom interpretEntry(MethodEnv* env, int32_t argc, Atom* argv)
{
    MethodInfo* m = env->method();
    // The defaults come from the type that declares the initializer, which need not be the
    // receiver's own type. atomPointer needs an object atom, hence the test.
    if (kInit && isObjectAtom(argv[0]))
        storeSlotDefaults(atomPointer<OxmObject>(argv[0]), m->declaringTraits());
    checkArguments<kCoerce>(env, argc, argv);
    BytecodeSupport* bytecode = ExecutionManager::of(env)->bytecodeSupport();
    if (!bytecode)
        env->toplevel()->throwVerifyError(kNotImplemented, m->getMethodName());
    return bytecode->interpret(env, argc, argv);
}

} // namespace

uint64_t lazyEnvEntry(MethodEnv* env, int32_t argc, uint64_t* args)
{
    MethodInfo* m = env->method();
    if (!m->unboxedEntry())
        m->resolveSignature(PoolChecks::Raise);   // installs the first-call entries
    if (!m->unboxedEntry())
        verifyOnFirstCall(env);                   // verify-all mode before its pass
    // Caches whatever entry the method has now. If that is verifyEnter, the call below verifies
    // the method, and verifyOnFirstCall replaces the cached word with the final entry.
    env->setEntry(unboxedOf(m));
    return env->invokeUnboxed(argc, args);
}

uint64_t verifyEnter(MethodEnv* env, int32_t argc, uint64_t* args)
{
    verifyOnFirstCall(env);
    return unboxedOf(env->method())(env, argc, args);
}

Atom verifyEnterBoxed(MethodEnv* env, int32_t argc, Atom* argv)
{
    verifyOnFirstCall(env);
    // Read from the method again, because verification has replaced the boxed invoker that led
    // here.
    return boxedOf(env->method())(env, argc, argv);
}

namespace {

[[gnu::always_inline]] inline Atom callNative(MethodEnv* env, MethodInfo* m, MethodSignature* signature, int32_t argc,
                                              const Atom* argv, Slot* slots)
{
    slots[0] = marshal::unboxReceiverInline(argv[0], signature->paramType(0));
    // With 2 declared parameters and argc 4, slots 1 and 2 are unboxed by type and slots 3 and 4
    // keep their atoms. With argc 1 only slot 1 is written, and argc tells the callee that the
    // second argument was left out.
    int32_t declared = std::min(argc, signature->paramCount());
    for (int32_t i = 1; i <= declared; ++i)
        slots[i] = marshal::unboxArgumentInline(env, argv[i], signature->paramType(i));
    for (int32_t i = declared + 1; i <= argc; ++i)
        slots[i] = argv[i];
    // Goes through the method's unboxed entry, not the thunk itself, so that debugNativeEntry runs
    // when it is installed.
    Slot result = unboxedOf(m)(env, argc, slots);
    return marshal::boxSlotInline(env, result, signature->returnType());
}

// A block too long for the frame: alloca or the collector's temporary
// stack, out of line so that the common call sets up no frame pointer.
[[gnu::noinline]] Atom callNativeWithLargeBlock(MethodEnv* env, MethodInfo* m, MethodSignature* signature, int32_t argc,
                                                const Atom* argv)
{
    // The receiver takes one slot more than argc; the sum is made in 64 bits so that the largest
    // argc cannot overflow.
    size_t bytes = argumentBytes(uint64_t(argc) + 1);
    ArgumentArea area(env->core()->gc(), bytes);
    // alloca memory lasts only until the function that took it returns, so it is taken here,
    // around the call, and not in a helper.
    Slot* slots = area.large() ? area.slots<Slot>() : static_cast<Slot*>(alloca(bytes));
    return callNative(env, m, signature, argc, argv, slots);
}

} // namespace

Atom invokeNativeBoxed(MethodEnv* env, int32_t argc, Atom* argv)
{
    MethodInfo* m = env->method();
    MethodSignature* signature = resolvedSignature(m);
    checkArgumentCount(env, signature, argc);
    // The receiver needs a slot too: argc 7 fills the 8 frame slots exactly, argc 8 would need 9.
    if (argc >= kFrameSlots) [[unlikely]]
        return callNativeWithLargeBlock(env, m, signature, argc, argv);
    Slot slots[kFrameSlots];
    return callNative(env, m, signature, argc, argv, slots);
}

uint64_t debugNativeEntry(MethodEnv* env, int32_t argc, uint64_t* args)
{
    MethodFrameScope frame(env->core(), env);
    CallStackEntry entry;   // a throw passing through pops it
    env->enterMethod(entry);
    // Calls the thunk directly: the method's unboxed entry is this very function while it is
    // installed, and going through it would recurse without end.
    uint64_t result = reinterpret_cast<UnboxedEntry>(env->method()->nativeThunk())(env, argc, args);
    env->exitMethod(entry);
    return result;
}

[[noreturn]] uint64_t unboundNativeEntry(MethodEnv* env, int32_t, uint64_t*)
{
    env->core()->errors().throwErrorV(BuiltinClassId::Error, kNotImplemented, env->method()->getMethodName());
}

[[noreturn]] Atom unboundNativeBoxed(MethodEnv* env, int32_t argc, Atom*)
{
    unboundNativeEntry(env, argc, nullptr);
}

Atom returnUndefinedEntry(MethodEnv*, int32_t, Atom*) { return kUndefinedAtom; }

Atom interpEnter(MethodEnv* env, int32_t argc, Atom* argv) { return interpretEntry<false, false>(env, argc, argv); }
Atom interpEnterCoerce(MethodEnv* env, int32_t argc, Atom* argv) { return interpretEntry<false, true>(env, argc, argv); }
Atom interpEnterInit(MethodEnv* env, int32_t argc, Atom* argv) { return interpretEntry<true, false>(env, argc, argv); }
Atom interpEnterInitCoerce(MethodEnv* env, int32_t argc, Atom* argv) { return interpretEntry<true, true>(env, argc, argv); }

uint64_t interpretedUnboxedEntry(MethodEnv* env, int32_t argc, uint64_t* args)
{
    MethodInfo* m = env->method();
    MethodSignature* signature = resolvedSignature(m);
    OxmCore* core = env->core();
    size_t bytes = argumentBytes(uint64_t(argc) + 1);
    ArgumentArea area(core->gc(), bytes);
    // The atoms go into a block of their own, so the coercion in place done by the interpreter
    // entry changes this copy and not the caller's slots.
    Atom* atoms = area.large() ? area.slots<Atom>() : static_cast<Atom*>(alloca(bytes));
    int32_t declared = std::min(argc, signature->paramCount());
    for (int32_t i = 0; i <= declared; ++i)
        atoms[i] = boxSlot(core, args[i], signature->paramType(i));
    // Slots past the declared parameters already hold atoms, as callNative leaves them, and are
    // taken over unconverted.
    for (int32_t i = declared + 1; i <= argc; ++i)
        atoms[i] = Atom(args[i]);
    // The argument count is checked and the types are coerced behind this call, not here. The
    // invoker is read from the method at each call, so in verify-only mode unboxed callers reach
    // returnUndefinedEntry as well.
    Atom result = boxedOf(m)(env, argc, atoms);
    return unboxArgument(core, result, signature->returnType());
}

} // namespace qorex::entries
