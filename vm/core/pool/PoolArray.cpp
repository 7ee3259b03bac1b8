/*
 * Allocates, fills, traces and releases a collected array whose items lie directly behind its
 * header. The item kind fixed at creation must agree between set and the destructor, since counted
 * items need a matching release.
 */
#include "vm/core/pool/PoolArray.h"

#include "gc/collector/GC.h"
#include "vm/core/names/CountedRelease.h"

#include <algorithm>

namespace qorex {

using KKgc::GC;

PoolArray* PoolArray::create(GC* gc, uint32_t length, Items items)
{
    // The header already contains one slot: length 5 adds four pointers. Length 0 is raised to 1,
    // or slots - 1 would wrap.
    size_t slots = std::max<uint32_t>(length, 1);
    size_t size = sizeof(PoolArray) + (slots - 1) * sizeof(void*);
    void* memory = gc->alloc(size, GC::kZero | GC::kFinalize | GC::kContainsPointers | GC::kExactlyTraced);
    return new (memory) PoolArray(gc, length, items);
}

PoolArray::~PoolArray()
{
    if (m_itemKind == Items::Counted) {
        for (uint32_t i = 0; i < m_length; ++i)
            releaseCountedSlot(&m_items[i]);
    }
}

bool PoolArray::gcTrace(GC* gc, size_t cursor)
{
    // The cursor counts batches: with 1200 items, cursors 0, 1 and 2 mark 0-499, 500-999 and
    // 1000-1199, and the last returns false to end the trace.
    size_t begin = cursor * kItemsPerTrace;
    size_t end = std::min<size_t>(begin + kItemsPerTrace, m_length);
    for (size_t i = begin; i < end; ++i)
        gc->markPointer(m_items[i]);
    return end < m_length;
}

// No bounds check: 'index' must be below length().
void PoolArray::set(uint32_t index, void* value)
{
    GC* gc = m_gc;
    if (m_itemKind == Items::Counted)
        GC::writeBarrierRC(gc, this, &m_items[index], value);
    else
        GC::writeBarrier(gc, this, &m_items[index], value);
}

} // namespace qorex
