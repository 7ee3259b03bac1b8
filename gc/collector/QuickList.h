#pragma once
// The part of a small-object allocator that the collector's in-line
// allocation reads: its item size and its quick list of free items. The
// allocator itself (GCAlloc, gc/collector/GCAlloc.h) builds on it.

#include "gc/collector/GCPageHeader.h"

#include <cstdint>

namespace KKgc {

class QuickList {
public:
    uint32_t itemSize() const { return m_itemSize; }

    // The head of the quick list, ready for use but for its first word (the
    // link, which the caller clears), or null when the list is empty. The
    // caller charges the collector; no sampler may be attached.
    // Only a count is kept here: the allocator folds it into its bytes in
    // use and the list's room later.
    void* allocFromQuickList(uint32_t flags)
    {
        void* item = m_quickList;
        if (!item) [[unlikely]]
            return nullptr;
        m_quickList = *static_cast<void**>(item);
        ++m_quickAllocations;
        uintptr_t address = reinterpret_cast<uintptr_t>(item);
        uint8_t* bits = pageHeaderOf(item)->bits + ((address & (kPageSize - 1)) >> m_bitsShift);
        *bits = uint8_t(flags & (MarkBits::kFinalizable | MarkBits::kExactlyTraced));
        return item;
    }

protected:
    QuickList(uint32_t itemSize, uint32_t bitsShift) : m_itemSize(itemSize), m_bitsShift(bitsShift) { }

    void* m_quickList = nullptr;
    uint32_t m_quickAllocations = 0;   // not yet in the allocator's bytes in use and the list's room
    uint32_t m_itemSize;
    uint32_t m_bitsShift;
};

} // namespace KKgc
