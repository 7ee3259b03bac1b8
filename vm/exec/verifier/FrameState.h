#pragma once
// What the verifier knows about the frame at one code address: a Value per
// local, scope entry and stack word, the depths in use and the block flags.
// States live in plain memory; every type they name is also held by the
// core (builtin types), a pool or the method's handler table, so a state is
// never the only holder of a collected pointer.

#include <cstdint>

namespace qorex {

class Traits;

struct Value {
    Traits* type = nullptr;   // null: the any type
    uint8_t notNull = 0;
    uint8_t isWith = 0;       // a scope entry pushed by pushwith
};

class FrameState {
public:
    // Locals, then scope entries, then stack words, all any and nullable.
    static FrameState* create(int32_t localCount, int32_t maxScope, int32_t maxStack);
    static void destroy(FrameState* state);
    FrameState(const FrameState&) = delete;
    FrameState& operator=(const FrameState&) = delete;

    // Copies the values and depths of 'other' (same sizes), not the block flags.
    void copyFrom(const FrameState* other);

    int32_t localCount() const { return m_localCount; }
    int32_t maxScope() const { return m_maxScope; }
    int32_t maxStack() const { return m_maxStack; }
    int32_t frameSize() const { return m_localCount + m_maxScope + m_maxStack; }
    int32_t scopeBase() const { return m_localCount; }
    int32_t stackBase() const { return m_localCount + m_maxScope; }
    // Frame index of the stack word 'depth' words below the top (0: the top).
    int32_t stackIndex(int32_t depth = 0) const { return stackBase() + stackDepth - 1 - depth; }
    int32_t scopeIndex(int32_t i) const { return m_localCount + i; }

    Value& value(int32_t index) { return m_values[index]; }
    const Value& value(int32_t index) const { return m_values[index]; }
    Value& local(int32_t i) { return m_values[i]; }
    Value& scope(int32_t i) { return m_values[m_localCount + i]; }
    const Value& scope(int32_t i) const { return m_values[m_localCount + i]; }
    Value& stack(int32_t i) { return m_values[stackBase() + i]; }
    const Value& stack(int32_t i) const { return m_values[stackBase() + i]; }
    Value& peek(int32_t depth = 0) { return m_values[stackIndex(depth)]; }

    void setLocal(int32_t i, Traits* type, bool notNull) { m_values[i] = {type, uint8_t(notNull), 0}; }
    void push(Traits* type, bool notNull) { m_values[stackBase() + stackDepth++] = {type, uint8_t(notNull), 0}; }
    void push(const Value& v) { m_values[stackBase() + stackDepth++] = v; }
    Value pop() { return m_values[stackBase() + --stackDepth]; }
    void pop(int32_t n) { stackDepth -= n; }
    void pushScope(const Value& v) { m_values[m_localCount + scopeDepth++] = v; }

    const uint8_t* pc = nullptr;
    int32_t scopeDepth = 0;
    int32_t withBase = -1;
    int32_t stackDepth = 0;
    FrameState* next = nullptr;   // worklist link
    bool queued = false;
    bool backwardTarget = false;
    bool handlerTarget = false;

private:
    FrameState(int32_t localCount, int32_t maxScope, int32_t maxStack, Value* values)
        : m_localCount(localCount), m_maxScope(maxScope), m_maxStack(maxStack), m_values(values)
    {
    }

    int32_t m_localCount;
    int32_t m_maxScope;
    int32_t m_maxStack;
    Value* m_values;
};

} // namespace qorex
