#pragma once
// The execution manager's bytecode seam filled in: a method is proved by
// the verification it is given, then run by the interpreter.
//
//     InterpreterSupport bytecode(verification);
//     manager->setBytecodeSupport(&bytecode);

#include "vm/exec/execmgr/BytecodeSupport.h"

namespace qorex {

class InterpreterSupport final : public BytecodeSupport {
public:
    // Raises VerifyError for a method that must not run.
    using Verification = void (*)(MethodInfo* method, MethodSignature* signature, Toplevel* toplevel, BytecodeEnv* env,
                                  VerifyAllQueue* queue);

    explicit InterpreterSupport(Verification verification) : m_verification(verification) { }

    void verifyMethod(MethodInfo* method, MethodSignature* signature, Toplevel* toplevel, BytecodeEnv* env,
                      VerifyAllQueue* queue) override
    {
        m_verification(method, signature, toplevel, env, queue);
    }
    Atom interpret(MethodEnv* env, int32_t argc, Atom* argv) override;

private:
    Verification m_verification;
};

} // namespace qorex
