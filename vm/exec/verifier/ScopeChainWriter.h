#pragma once
// The writer the verifier's second pass puts in front of the caller's
// chain: it records the scope chains that nested activations, classes and
// functions close over, from the verified scope stack at the instruction
// that makes them. A chain recorded earlier must be equal (VerifyError 1107).

#include "vm/exec/verifier/CodeWriter.h"

namespace qorex {

class ScopeChainWriter final : public CodeWriter {
public:
    ScopeChainWriter(CodeWriter* next, Verifier* verifier) : CodeWriter(next), m_verifier(verifier) { }

    void emitOp(FrameState* state, const uint8_t* pc, uint8_t opcode, Traits* type) override;
    void emitOpWithOperand(FrameState* state, const uint8_t* pc, uint8_t opcode, uint32_t operand, Traits* type) override;

private:
    void activationScope();
    void classScopes(FrameState* state, Traits* classType);
    void functionScope(FrameState* state, uint32_t methodIndex);

    Verifier* m_verifier;
};

} // namespace qorex
