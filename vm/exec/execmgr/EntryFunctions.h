#pragma once
// The entry functions the execution manager installs. Boxed ones take atoms
// with the receiver first; unboxed ones one 8-byte slot per value (see
// vm/exec/marshal/NativeForms.h) and return one word, so a Number result
// needs no entry of its own: verifyEnter serves every return type.

#include "vm/core/atoms/Atom.h"
#include "vm/core/methodenv/MethodEnv.h"

#include <cstdint>

namespace qorex {

class MethodEnv;
class MethodSignature;

namespace entries {

// First call through an environment: caches the method's unboxed entry in it and calls that.
uint64_t lazyEnvEntry(MethodEnv* env, int32_t argc, uint64_t* args);
// First call of a method: verifies it and installs its final entries, then calls them.
uint64_t verifyEnter(MethodEnv* env, int32_t argc, uint64_t* args);
Atom verifyEnterBoxed(MethodEnv* env, int32_t argc, Atom* argv);

// Argument blocks of up to this many slots live in the boxed invoker's frame.
constexpr int32_t kFrameSlots = 8;

// Natives and compiled methods: counts and converts the atoms by the
// signature, calls the thunk and boxes its result.
Atom invokeNativeBoxed(MethodEnv* env, int32_t argc, Atom* argv);
// The boxed invoker of a native or compiled method of 'signature': one made
// for the signature's shape when it has at most one parameter (it converts
// as invokeNativeBoxed does, without reading the types), else invokeNativeBoxed.
BoxedInvoker nativeBoxedInvokerFor(const MethodSignature* signature);
// The unboxed entry of natives while a debugger is attached: the native
// runs inside its own method frame and call-stack entry, and is counted.
uint64_t debugNativeEntry(MethodEnv* env, int32_t argc, uint64_t* args);
// A native the block's tables leave unbound: Error 1001 naming the method.
[[noreturn]] uint64_t unboundNativeEntry(MethodEnv* env, int32_t argc, uint64_t* args);
[[noreturn]] Atom unboundNativeBoxed(MethodEnv* env, int32_t argc, Atom* argv);

// Verify-only mode: nothing runs.
Atom returnUndefinedEntry(MethodEnv* env, int32_t argc, Atom* argv);

// The interpreter entries, by (instance initializer) x 2 + (some parameter typed).
Atom interpEnter(MethodEnv* env, int32_t argc, Atom* argv);
Atom interpEnterCoerce(MethodEnv* env, int32_t argc, Atom* argv);
Atom interpEnterInit(MethodEnv* env, int32_t argc, Atom* argv);
Atom interpEnterInitCoerce(MethodEnv* env, int32_t argc, Atom* argv);
// The unboxed entry of an interpreted method: boxes the slots by the
// signature, runs the boxed invoker and unboxes its result.
uint64_t interpretedUnboxedEntry(MethodEnv* env, int32_t argc, uint64_t* args);

} // namespace entries
} // namespace qorex
