#pragma once
// The execution manager's seam to the verifier and the interpreter: a
// bytecode method is verified on its first call (or in the verify-all pass)
// and then interpreted through this interface. Without one installed, a
// bytecode method raises VerifyError 1001 on its first call.

#include "vm/core/atoms/Atom.h"

#include <cstdint>

namespace qorex {

class BytecodeEnv;
class MethodEnv;
class MethodInfo;
class MethodSignature;
class Toplevel;
class Traits;

// Where the verify-all pass collects what verification meets: new
// activation, class and instance types, and the methods of new functions.
class VerifyAllQueue {
public:
    virtual void queueType(Traits* type) = 0;
    virtual void queueMethod(MethodInfo* method) = 0;

protected:
    ~VerifyAllQueue() = default;
};

class BytecodeSupport {
public:
    virtual ~BytecodeSupport() = default;
    // Verifies the method's body; raises the verifier's VerifyError. 'queue'
    // is given only in verify-all mode.
    virtual void verifyMethod(MethodInfo* method, MethodSignature* signature, Toplevel* toplevel, BytecodeEnv* env,
                              VerifyAllQueue* queue) = 0;
    // Runs a verified method; argv[0] is the receiver, arguments are
    // counted and coerced already.
    virtual Atom interpret(MethodEnv* env, int32_t argc, Atom* argv) = 0;
};

} // namespace qorex
