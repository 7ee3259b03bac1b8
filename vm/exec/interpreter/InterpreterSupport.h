#pragma once
// The execution manager's bytecode seam filled in: the verifier proves a
// method on its first call, the interpreter runs it afterwards.
//
//     InterpreterSupport bytecode;
//     manager->setBytecodeSupport(&bytecode);

#include "vm/exec/execmgr/BytecodeSupport.h"

namespace qorex {

class InterpreterSupport final : public BytecodeSupport {
public:
    // In verify-all mode what the verification meets goes to 'queue'.
    void verifyMethod(MethodInfo* method, MethodSignature* signature, Toplevel* toplevel, BytecodeEnv* env,
                      VerifyAllQueue* queue) override;
    Atom interpret(MethodEnv* env, int32_t argc, Atom* argv) override;
};

} // namespace qorex
