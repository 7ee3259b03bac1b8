#pragma once
// What the type system and the core tell the execution manager, and the two
// generic calls it offers. The core keeps one pointer to it
// (OxmCore::executionHooks); without one, methods keep the entry words their
// makers install and nothing is told.
//
// Entry words (MethodInfo and MethodEnv, see MethodEnv.h): the boxed
// invoker takes atoms with the receiver first; the unboxed entry takes one
// 8-byte slot per value, receiver first, each in its native form by declared
// type, and returns one 64-bit word (a Number result is its double's bits).
// vm/exec/marshal has the native forms.

#include "vm/core/atoms/Atom.h"

#include <cstdint>

namespace qorex {

class ArrayObject;
class BytecodeEnv;
class DispatchTable;
class MethodEnv;
class MethodInfo;
class MethodSignature;
class Toplevel;
struct NativeMethodEntry;

class ExecutionHooks {
public:
    virtual ~ExecutionHooks() = default;
    // Every new method; 'native' is its native entry, or null.
    virtual void notifyMethodBound(MethodInfo* method, const NativeMethodEntry* native) = 0;
    virtual void notifyMethodEnvCreated(MethodEnv* env) = 0;
    // Once per method, when its signature is first resolved.
    virtual void notifySignatureResolved(MethodInfo* method, MethodSignature* signature) = 0;
    // A dispatch table whose method environments are all made.
    virtual void notifyDispatchTableReady(DispatchTable* table) = 0;
    // A block's scripts are prepared.
    virtual void notifyPoolPrepared(Toplevel* toplevel, BytecodeEnv* env) = 0;
    // Calls 'env' with the receiver and the elements of 'args' (or argv[0..argc-1]).
    virtual Atom applyWithArray(MethodEnv* env, Atom receiver, ArrayObject* args) = 0;
    virtual Atom callWithArgs(MethodEnv* env, Atom receiver, int32_t argc, const Atom* argv) = 0;
};

} // namespace qorex
