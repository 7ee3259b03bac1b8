/*
 * Watches the instructions emitted for a verified method and queues the types and functions they
 * create, then hands each call on to CodeWriter with its arguments unchanged. beginMethod has to
 * come first, since it supplies the pool in which newfunction operands are looked up.
 */
#include "vm/exec/verifier/VerifyAllWriter.h"

#include "vm/core/methodinfo/MethodInfo.h"
#include "vm/core/opcodes/Opcodes.h"
#include "vm/core/pool/PoolObject.h"
#include "vm/core/traits/Traits.h"
#include "vm/exec/verifier/Verifier.h"

namespace qorex {

void VerifyAllWriter::beginMethod(FrameState* state, const uint8_t* codeStart, Verifier* verifier)
{
    m_pool = verifier->pool();
    CodeWriter::beginMethod(state, codeStart, verifier);
}

void VerifyAllWriter::emitOp(FrameState* state, const uint8_t* pc, uint8_t opcode, Traits* type)
{
    if (opcode == OP_newactivation)
        queueType(type);
    CodeWriter::emitOp(state, pc, opcode, type);
}

void VerifyAllWriter::emitOpWithOperand(FrameState* state, const uint8_t* pc, uint8_t opcode, uint32_t operand,
                                        Traits* type)
{
    if (opcode == OP_newclass && type) {
        queueType(type);
        queueType(type->instanceTraits());
    } else if (opcode == OP_newfunction && m_pool) {
        MethodInfo* function = m_pool->getMethodInfo(operand);
        // Either flag means the method was already queued or verified, so a function created in
        // two places is added once.
        constexpr uint32_t kSeen = MethodInfo::kQueuedForVerifyAll | MethodInfo::kVerifiedByVerifyAll;
        if (function && !(function->flags() & kSeen)) {
            function->setFlags(MethodInfo::kQueuedForVerifyAll);
            m_queues->pendingMethods->add(function);
        }
        queueType(type);
    }
    CodeWriter::emitOpWithOperand(state, pc, opcode, operand, type);
}

void VerifyAllWriter::queueType(Traits* type)
{
    // The linear search keeps a type from being listed twice. Null is ignored, so callers can pass
    // on the type they were given.
    if (!type || type->isInterface() || m_queues->pendingTypes->indexOf(type) >= 0)
        return;
    m_queues->pendingTypes->add(type);
}

} // namespace qorex
