/*
 * Grows the value stack by moving it to a larger block and pointing the root at that block before
 * the old one is freed. The root covers the whole capacity, not just the used slots.
 */
#include "gc/rooted/RootedPointerArray.h"

#include "base/vmpi/VMPIAlloc.h"
#include "gc/heap/GCHeap.h"

#include <algorithm>
#include <cstring>

namespace KKgc {

namespace {

constexpr size_t kHeaderWords = 2;

uintptr_t* blockOf(uintptr_t* items) { return items - kHeaderWords; }

} // namespace

RootedPointerArray::~RootedPointerArray()
{
    set(nullptr, 0);
    // The root range was emptied first, so the collector no longer refers to this block.
    if (m_items)
        VMPI_free(blockOf(m_items));
}

void RootedPointerArray::ensureCapacity(uint32_t n)
{
    uint64_t needed = uint64_t(m_count) + n;
    if (m_capacity >= needed)
        return;
    uint64_t doubled = uint64_t(m_capacity) * 2;
    // With 128 slots full, one more value gives 256; 200 more need 328, beyond the doubled size,
    // so exactly 328 are taken.
    uint64_t capacity = (m_capacity && doubled >= needed) ? doubled : std::max<uint64_t>(needed, kMinimumCapacity);
    if (capacity > kMaxCapacity)
        GCHeap::instance()->signalObjectTooLarge();
    m_capacity = uint32_t(capacity);
    reallocate();
}

void RootedPointerArray::reallocate()
{
    if (m_capacity > kMaxCapacity)
        GCHeap::instance()->signalObjectTooLarge();
    auto* block = static_cast<uintptr_t*>(VMPI_alloc((kHeaderWords + m_capacity) * sizeof(uintptr_t)));
    block[0] = 4;
    block[1] = m_capacity;
    uintptr_t* items = block + kHeaderWords;
    // Every slot needs a defined value before set() exposes the full range to scanning.
    std::fill_n(items, m_capacity, kUndefined);
    if (m_items)
        std::memcpy(items, m_items, size_t(m_count) * sizeof(uintptr_t));
    set(items, size_t(m_capacity) * sizeof(uintptr_t));
    if (uintptr_t* old = m_items) {
        // The old length comes from the block's header, since m_capacity already holds the new
        // one.
        std::memset(old, 0, size_t(blockOf(old)[1]) * sizeof(uintptr_t));
        VMPI_free(blockOf(old));
    }
    m_items = items;
}

} // namespace KKgc
