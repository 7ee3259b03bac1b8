#pragma once
// A growable array of legacy values kept by C++ beyond one call: the
// player's register, local, argument and value stacks. While it lives the
// heap counts it among its roots (the collector marks every value in it)
// and it holds a count on each object and box it names, so that no reap of
// the zero-count table frees them either.
//
// Blocks are reserved at the top and released from the top, last reserved
// first released; values are pushed and popped at the same end. The
// capacity doubles as it grows, from at least kMinCapacity entries. A stack
// left when its heap goes is emptied by the heap.

#include "legacy/objects/RCScriptAtom.h"

#include <cstdint>
#include <memory>

namespace legacy {

class ScriptHeap;

class ValueStack {
public:
    static constexpr uint32_t kMinCapacity = 128;

    explicit ValueStack(ScriptHeap& heap);
    ~ValueStack();
    ValueStack(const ValueStack&) = delete;
    ValueStack& operator=(const ValueStack&) = delete;

    uint32_t size() const { return m_size; }
    uint32_t capacity() const { return m_capacity; }
    bool empty() const { return m_size == 0; }

    // Room for n more entries at the top, each undefined; the index of the first.
    uint32_t reserve(uint32_t n);
    // Drops the top n entries (each left undefined); nothing when the stack
    // holds fewer than n.
    void release(uint32_t n);
    // Shortens the stack to n entries; nothing when n is at or above its size.
    void truncate(uint32_t n);

    void push(const ScriptAtom& value);
    // The top value, removed; undefined for an empty stack.
    ScriptAtom pop();

    // Entry i (below size()); null past the top.
    const ScriptAtom* at(uint32_t i) const { return i < m_size ? &m_values[i] : nullptr; }
    // Stores 'value' as entry i; false past the top.
    bool set(uint32_t i, const ScriptAtom& value);

    // The heap's root walk marks every value.
    template<class F>
    void forEachValue(F&& f) const
    {
        for (uint32_t i = 0; i < m_size; ++i)
            f(m_values[i].plain());
    }

private:
    friend class ScriptHeap;
    void grow(uint32_t needed);
    // The heap went first: the words are forgotten without releasing counts.
    void heapGone();

    ScriptHeap* m_heap;
    std::unique_ptr<RCScriptAtom[]> m_values;
    uint32_t m_size = 0;
    uint32_t m_capacity = 0;
};

} // namespace legacy
