/*
 * Allocates, frees and copies verifier frame states. Each state and its values share one block of
 * memory, so the values live exactly as long as the state.
 */
#include "vm/exec/verifier/FrameState.h"

#include "base/vmpi/VMPIAlloc.h"

#include <algorithm>
#include <memory>
#include <new>

namespace qorex {

FrameState* FrameState::create(int32_t localCount, int32_t maxScope, int32_t maxStack)
{
    size_t words = size_t(localCount) + size_t(maxScope) + size_t(maxStack);
    void* memory = VMPI_alloc(sizeof(FrameState) + words * sizeof(Value));
    auto* values = reinterpret_cast<Value*>(static_cast<char*>(memory) + sizeof(FrameState));
    std::uninitialized_fill_n(values, words, Value {});
    return new (memory) FrameState(localCount, maxScope, maxStack, values);
}

void FrameState::destroy(FrameState* state)
{
    if (!state)
        return;
    state->~FrameState();
    VMPI_free(state);
}

// Copies the whole frame, unused words included, so both states need equal sizes; pc, the worklist
// link and the flags stay untouched.
void FrameState::copyFrom(const FrameState* other)
{
    std::copy_n(other->m_values, frameSize(), m_values);
    scopeDepth = other->scopeDepth;
    withBase = other->withBase;
    stackDepth = other->stackDepth;
}

} // namespace qorex
