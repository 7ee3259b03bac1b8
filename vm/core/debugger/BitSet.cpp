#include "vm/core/debugger/BitSet.h"

#include "base/vmpi/VMPIAlloc.h"
#include "gc/heap/GCHeap.h"

#include <cstring>

namespace qorex {

BitSet::~BitSet()
{
    if (m_capacity > kInlineWords)
        VMPI_free(m_block);
    m_capacity = kInlineWords;
}

void BitSet::grow(int32_t newWords)
{
    if (newWords > kMaxWords)
        KKgc::GCHeap::instance()->signalObjectTooLarge();
    if (newWords <= m_capacity)
        return;
    auto* block = static_cast<uint32_t*>(VMPI_alloc(size_t(newWords) * sizeof(uint32_t), 0));
    std::memcpy(block, words(), size_t(m_capacity) * sizeof(uint32_t));
    std::memset(block + m_capacity, 0, size_t(newWords - m_capacity) * sizeof(uint32_t));
    if (m_capacity > kInlineWords)
        VMPI_free(m_block);
    m_block = block;
    m_capacity = newWords;
}

void BitSet::set(uint32_t bit)
{
    int64_t index = bit / 32;
    if (index >= m_capacity) {
        int64_t words = m_capacity;
        while (words <= index)
            words *= 2;
        grow(int32_t(words > kMaxWords ? int64_t(kMaxWords) + 1 : words));
    }
    words()[index] |= 1u << (bit % 32);
}

void BitSet::clear(uint32_t bit)
{
    if (bit / 32 < uint32_t(m_capacity))
        words()[bit / 32] &= ~(1u << (bit % 32));
}

void BitSet::clearAll()
{
    uint32_t* bits = words();
    for (int32_t i = 0; i < m_capacity; ++i)
        bits[i] = 0;
}

bool BitSet::get(uint32_t bit) const
{
    return bit / 32 < uint32_t(m_capacity) && (words()[bit / 32] >> (bit % 32)) & 1;
}

} // namespace qorex
