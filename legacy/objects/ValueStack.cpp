#include "legacy/objects/ValueStack.h"

#include "legacy/objects/ScriptHeap.h"

#include <algorithm>

namespace legacy {

ValueStack::ValueStack(ScriptHeap& heap)
    : m_heap(&heap)
{
    heap.attachValueStack(this);
}

ValueStack::~ValueStack()
{
    if (!m_heap)
        return;
    m_heap->detachValueStack(this);
    // Last: a release may start a reap.
    release(m_size);
}

void ValueStack::heapGone()
{
    for (uint32_t i = 0; i < m_size; ++i)
        m_values[i].forget();
    m_size = 0;
    m_heap = nullptr;
}

void ValueStack::grow(uint32_t needed)
{
    if (needed <= m_capacity)
        return;
    uint32_t capacity = std::max(m_capacity, kMinCapacity);
    while (capacity < needed)
        capacity *= 2;
    auto values = std::make_unique<RCScriptAtom[]>(capacity);
    // The raw words move: each keeps its one count.
    std::copy(m_values.get(), m_values.get() + m_size, values.get());
    m_values = std::move(values);
    m_capacity = capacity;
}

uint32_t ValueStack::reserve(uint32_t n)
{
    const uint32_t first = m_size;
    grow(m_size + n);
    m_size += n;
    return first;
}

void ValueStack::release(uint32_t n)
{
    if (n > m_size)
        return;
    truncate(m_size - n);
}

void ValueStack::truncate(uint32_t n)
{
    // The size drops first: a reap that a release starts sees no word it is freeing.
    while (m_size > n) {
        --m_size;
        m_values[m_size].release();
    }
}

void ValueStack::push(const ScriptAtom& value)
{
    grow(m_size + 1);
    m_values[m_size].set(nullptr, value);
    ++m_size;
}

ScriptAtom ValueStack::pop()
{
    if (!m_size)
        return ScriptAtom();
    // The value is on the caller's stack before the count goes.
    const ScriptAtom top = m_values[m_size - 1].plain();
    release(1);
    return top;
}

bool ValueStack::set(uint32_t i, const ScriptAtom& value)
{
    if (i >= m_size)
        return false;
    m_values[i].set(nullptr, value);
    return true;
}

} // namespace legacy
