#pragma once
// The part of a small-object allocator that the collector's in-line
// allocation reads: the allocator kind its flags select, the item size and
// the quick list of free items. The allocator itself (GCAlloc,
// gc/collector/GCAlloc.h) builds on it.

#include "gc/collector/GCPageHeader.h"

#include <cstdint>

namespace KKgc {

enum class AllocatorKind : uint8_t { Opaque, Traced, FinalizedOpaque, FinalizedTraced, RefCounted };

// The allocator kind that GC::alloc flags select: kRCObject (0x08) wins,
// else kContainsPointers (0x02) and kFinalize (0x04) pick one of four.
inline AllocatorKind allocatorKindFor(uint32_t flags)
{
    constexpr AllocatorKind kByFlags[8] = {
        AllocatorKind::Opaque, AllocatorKind::Traced, AllocatorKind::FinalizedOpaque, AllocatorKind::FinalizedTraced,
        AllocatorKind::RefCounted, AllocatorKind::RefCounted, AllocatorKind::RefCounted, AllocatorKind::RefCounted };
    return kByFlags[(flags >> 1) & 7];
}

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
    constexpr QuickList(uint32_t itemSize, uint32_t bitsShift) : m_itemSize(itemSize), m_bitsShift(bitsShift) { }

    void* m_quickList = nullptr;
    uint32_t m_quickAllocations = 0;   // not yet in the allocator's bytes in use and the list's room
    uint32_t m_itemSize;
    uint32_t m_bitsShift;
};

} // namespace KKgc
