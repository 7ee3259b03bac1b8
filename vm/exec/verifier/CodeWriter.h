#pragma once
// The chain the verifier reports to, instruction by instruction. A
// forwarding writer acts on what it is told and passes every operation on
// to 'next' with the same arguments; the chain ends in a NoOpCodeWriter.
// Nothing here produces machine code: the interpreter runs the bytecode.

#include <cstdint>

namespace qorex {

class FrameState;
class MethodInfo;
class Traits;
class Verifier;

class CodeWriter {
public:
    // 'next' is never null for a forwarding writer.
    explicit CodeWriter(CodeWriter* next) : m_next(next) { }
    virtual ~CodeWriter() = default;
    CodeWriter(const CodeWriter&) = delete;
    CodeWriter& operator=(const CodeWriter&) = delete;

    CodeWriter* next() const { return m_next; }

    // 'type' is the result type, null for none or any.
    virtual void emitOp(FrameState* state, const uint8_t* pc, uint8_t opcode, Traits* type);
    virtual void emitOpWithOperand(FrameState* state, const uint8_t* pc, uint8_t opcode, uint32_t operand, Traits* type);
    virtual void emitOpWithTwoOperands(FrameState* state, const uint8_t* pc, uint8_t opcode, uint32_t first,
                                       uint32_t second, Traits* type);
    // An early-bound method or interface call.
    virtual void emitBoundCall(FrameState* state, const uint8_t* pc, uint8_t opcode, MethodInfo* callee,
                               uint32_t dispatchId, uint32_t argc, Traits* type);
    // 'count' words below the top of the stack are dropped; the top stays.
    virtual void emitDropBelowTop(FrameState* state, const uint8_t* pc, int32_t count);
    virtual void emitNullCheck(FrameState* state, int32_t index);
    virtual void emitCoerce(FrameState* state, int32_t index, Traits* type);
    // Never issued by this verifier; forwarded unchanged.
    virtual void emitReserved1(FrameState* state, const uint8_t* pc);
    virtual void emitReserved2(FrameState* state, const uint8_t* pc);
    virtual void beginMethod(FrameState* state, const uint8_t* codeStart, Verifier* verifier);
    virtual void endMethod(FrameState* state);
    virtual void beginBlock(FrameState* state);
    virtual void afterInstruction(FrameState* state, const uint8_t* pc, uint8_t opcode);
    virtual void beforeInstruction(FrameState* state, const uint8_t* pc);
    // The chain is abandoned after a failure.
    virtual void release();

protected:
    // The terminal writer has no next.
    CodeWriter() = default;

private:
    CodeWriter* m_next = nullptr;
};

class NoOpCodeWriter final : public CodeWriter {
public:
    NoOpCodeWriter() = default;
    void emitOp(FrameState*, const uint8_t*, uint8_t, Traits*) override { }
    void emitOpWithOperand(FrameState*, const uint8_t*, uint8_t, uint32_t, Traits*) override { }
    void emitOpWithTwoOperands(FrameState*, const uint8_t*, uint8_t, uint32_t, uint32_t, Traits*) override { }
    void emitBoundCall(FrameState*, const uint8_t*, uint8_t, MethodInfo*, uint32_t, uint32_t, Traits*) override { }
    void emitDropBelowTop(FrameState*, const uint8_t*, int32_t) override { }
    void emitNullCheck(FrameState*, int32_t) override { }
    void emitCoerce(FrameState*, int32_t, Traits*) override { }
    void emitReserved1(FrameState*, const uint8_t*) override { }
    void emitReserved2(FrameState*, const uint8_t*) override { }
    void beginMethod(FrameState*, const uint8_t*, Verifier*) override { }
    void endMethod(FrameState*) override { }
    void beginBlock(FrameState*) override { }
    void afterInstruction(FrameState*, const uint8_t*, uint8_t) override { }
    void beforeInstruction(FrameState*, const uint8_t*) override { }
    void release() override { }
};

} // namespace qorex
