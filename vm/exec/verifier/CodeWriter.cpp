/*
 * Passes each verifier event to the next writer in the chain with its arguments unchanged. The
 * base class does nothing else, so a subclass overrides just the events it acts on and calls the
 * base version to keep the rest of the chain informed. Each body dereferences m_next without a
 * test, so a writer built with the default constructor has to override every event, as
 * NoOpCodeWriter does.
 */
#include "vm/exec/verifier/CodeWriter.h"

namespace qorex {

void CodeWriter::emitOp(FrameState* state, const uint8_t* pc, uint8_t opcode, Traits* type)
{
    m_next->emitOp(state, pc, opcode, type);
}

void CodeWriter::emitOpWithOperand(FrameState* state, const uint8_t* pc, uint8_t opcode, uint32_t operand, Traits* type)
{
    m_next->emitOpWithOperand(state, pc, opcode, operand, type);
}

void CodeWriter::emitOpWithTwoOperands(FrameState* state, const uint8_t* pc, uint8_t opcode, uint32_t first,
                                       uint32_t second, Traits* type)
{
    m_next->emitOpWithTwoOperands(state, pc, opcode, first, second, type);
}

void CodeWriter::emitBoundCall(FrameState* state, const uint8_t* pc, uint8_t opcode, MethodInfo* callee,
                               uint32_t dispatchId, uint32_t argc, Traits* type)
{
    m_next->emitBoundCall(state, pc, opcode, callee, dispatchId, argc, type);
}

void CodeWriter::emitDropBelowTop(FrameState* state, const uint8_t* pc, int32_t count)
{
    m_next->emitDropBelowTop(state, pc, count);
}

void CodeWriter::emitNullCheck(FrameState* state, int32_t index) { m_next->emitNullCheck(state, index); }
void CodeWriter::emitCoerce(FrameState* state, int32_t index, Traits* type) { m_next->emitCoerce(state, index, type); }
void CodeWriter::emitReserved1(FrameState* state, const uint8_t* pc) { m_next->emitReserved1(state, pc); }
void CodeWriter::emitReserved2(FrameState* state, const uint8_t* pc) { m_next->emitReserved2(state, pc); }

// The verifier sends this once for each of its two passes, so a writer that gathers data per
// method has to start afresh here.
void CodeWriter::beginMethod(FrameState* state, const uint8_t* codeStart, Verifier* verifier)
{
    m_next->beginMethod(state, codeStart, verifier);
}

// At the end of the second pass, state->pc is the end of the code.
void CodeWriter::endMethod(FrameState* state) { m_next->endMethod(state); }
void CodeWriter::beginBlock(FrameState* state) { m_next->beginBlock(state); }

void CodeWriter::afterInstruction(FrameState* state, const uint8_t* pc, uint8_t opcode)
{
    m_next->afterInstruction(state, pc, opcode);
}

void CodeWriter::beforeInstruction(FrameState* state, const uint8_t* pc) { m_next->beforeInstruction(state, pc); }
void CodeWriter::release() { m_next->release(); }

} // namespace qorex
