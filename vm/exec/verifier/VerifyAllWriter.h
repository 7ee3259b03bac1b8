#pragma once
// The writer of the verify-all pass: forwards everything and, on the way,
// queues what the verified method makes for verification too: activation,
// class and instance types, and the methods of new functions (each method
// once: it is marked queued). Interface types are never queued.

#include "gc/containers/GCList.h"
#include "vm/exec/verifier/CodeWriter.h"

namespace qorex {

class PoolObject;

// The lists the verify-all pass works through; owned by the caller.
struct VerifyAllQueues {
    KKgc::GCList<MethodInfo>* pendingMethods;
    KKgc::GCList<Traits>* pendingTypes;
};

class VerifyAllWriter final : public CodeWriter {
public:
    VerifyAllWriter(CodeWriter* next, VerifyAllQueues* queues) : CodeWriter(next), m_queues(queues) { }

    void beginMethod(FrameState* state, const uint8_t* codeStart, Verifier* verifier) override;
    void emitOp(FrameState* state, const uint8_t* pc, uint8_t opcode, Traits* type) override;
    void emitOpWithOperand(FrameState* state, const uint8_t* pc, uint8_t opcode, uint32_t operand, Traits* type) override;

private:
    void queueType(Traits* type);

    VerifyAllQueues* m_queues;
    PoolObject* m_pool = nullptr;
};

} // namespace qorex
