#pragma once
// The allocator of one (kind, size class, kind index) of small collected
// objects. It carves one-page blocks, keeps a quick list of free items that
// spans its blocks, finalizes blocks after marking and sweeps them lazily.
//
// Invariants: an item whose mark byte is kFree is on its block's free list
// or on the quick list; freeCount counts only the block's own free list; a
// block on the needs-sweep list is not on the with-space list. A block that
// finalize found holding garbage is flagged in the block array only; the
// lazy sweep, the allocation that meets it first on the with-space list or
// the free of one of its items moves it to the needs-sweep list, so no item
// of a flagged block is ever handed out.
//
// An allocator with nothing to do per dead item (no finalizers, no sampler)
// leaves its whole walk for later: finalize only notes that every block is
// left to judge, and each is judged (and swept when it holds garbage) before
// anything is handed out of it or freed into it, by the lazy sweep, or when
// the next mark starts. Until then its marks stand.

#include "base/IntrusiveList.h"
#include "gc/collector/GCPageHeader.h"
#include "gc/collector/QuickList.h"
#include "gc/collector/SizeClasses.h"

#include <cstddef>
#include <cstdint>

namespace KKgc {

class GC;

struct GCBlockHeader : GCPageHeader {
    static constexpr uint8_t kOnNeedsSweep = 0x01;
    static constexpr uint8_t kHasWeakRefs = 0x02;

    GCBlockHeader* prev;
    void* firstFree;
    GCBlockHeader* prevWithSpace;
    GCBlockHeader* nextWithSpace;
    uint16_t freeCount;
    uint8_t flags;
    uint8_t spare;              // keeps the header's layout (its sweep parity is in the block array)
    uint32_t arrayIndex;        // in the allocator's block array
    char* firstItem;
};
static_assert(sizeof(GCBlockHeader) == kBlockHeaderBytes);

// Every block of an allocator; the with-space links carry its with-space
// and needs-sweep lists.
using GCBlockList = base::IntrusiveList<GCBlockHeader, &GCPageHeader::next, &GCBlockHeader::prev>;
using GCSpaceList = base::IntrusiveList<GCBlockHeader, &GCBlockHeader::nextWithSpace, &GCBlockHeader::prevWithSpace>;

class GCAlloc final : public GCAllocBase, public QuickList {
public:
    GCAlloc(GC* gc, AllocatorKind kind, uint32_t sizeClass, uint32_t kindIndex);
    ~GCAlloc() override;

    // Null only with GC::kCanFail when no page can be had.
    void* alloc(uint32_t flags);
    // The rest of alloc once the collector has been charged m_itemSize.
    void* allocCharged(uint32_t flags);
    // allocFromQuickList (QuickList) only counts what it hands out:
    // settleQuickAllocations() folds the count into the bytes in use and the
    // quick list's room.
    // The allocator behind an entry of the collector's table.
    static GCAlloc* of(QuickList* list) { return static_cast<GCAlloc*>(list); }
    void free(void* item) override;

    // Collection cycle.
    void finalize();
    // One block swept, or one left by a deferred walk judged; false when none is left.
    bool sweepNeedsSweepBlock();
    uint32_t blocksLeftToFinalize() const { return m_blocksLeftToFinalize; }
    void sweepAll();
    void coalesceQuickList();
    void clearMarks();               // every allocated item back to white
    void clearSweptThisCycle() { m_sweptThisCycle = false; }
    // Made during the finalize walk: taken as walked already, so that its
    // blocks wait for the next walk (the walk may have passed its entry).
    void noteSweptThisCycle() { m_sweptThisCycle = true; }
    // Traces every marked item again (mark-stack overflow recovery).
    void rescanMarked();

    // Unlinks a block and returns its memory; or only returns the memory of
    // a block finalize already unlinked (queued as empty).
    void releaseBlock(GCBlockHeader* block);
    void freeBlockMemory(GCBlockHeader* block);

    // Block lookup: the item containing 'address', or null (header area, past the items).
    char* findItem(const GCBlockHeader* block, uintptr_t address) const;
    uint32_t itemIndex(const GCBlockHeader* block, const void* item) const;

    // Of the blocks a deferred walk left, the most one allocation judges
    // while looking for a free item.
    static constexpr uint32_t kLeftBlocksPerAllocation = 32;

    // A quick list's first limit, in items and in the bytes the collector's
    // quick-list budget is charged for it: one block's items. Coalescing
    // brings the limit back to it.
    static constexpr uint32_t firstQuickListLimit(uint32_t sizeClass) { return itemsPerBlockFor(kSizeClasses[sizeClass]); }
    static constexpr int64_t firstQuickListBytes(uint32_t sizeClass)
    {
        return int64_t(firstQuickListLimit(sizeClass)) * kSizeClasses[sizeClass];
    }

    uint32_t itemsPerBlock() const { return m_itemsPerBlock; }
    uint32_t bytesInUse() const { return m_bytesInUse + m_quickAllocations * m_itemSize; }
    // Items handed out and items freed (explicitly or as garbage a sweep
    // judged) since the allocator was made; the quick list's allocations
    // count before they are settled.
    uint64_t itemsAllocated() const { return m_itemsAllocated + m_quickAllocations; }
    uint64_t itemsFreed() const { return m_itemsFreed; }
    uint64_t capacityBytes() const;
    uint32_t blockCount() const { return m_blockCount; }
    AllocatorKind kind() const { return m_kind; }
    uint32_t sizeClass() const { return m_sizeClass; }
    uint32_t kindIndex() const { return m_kindIndex; }
    bool containsPointers() const { return m_containsPointers; }
    bool bitsInBlock() const { return m_bitsInBlock; }
    uint32_t bitsShift() const { return m_bitsShift; }
    uint16_t divisionMultiplier() const { return m_multiplier; }
    uint32_t divisionShift() const { return m_divisionShift; }

private:
    // Every block once more, in an array with its mark bytes and the parity
    // of the last sweep that finalized it: finalize walks the array and the
    // mark bytes (dense in their own pages), and reads a block's header only
    // when the block holds garbage. A block flagged sweepPending holds
    // garbage and is still on the lists it was on before finalize.
    struct BlockEntry {
        GCBlockHeader* block;
        uint8_t* bits;
        uint8_t sweepParity;
        uint8_t sweepPending;
    };
    enum class BlockFate : uint8_t { Live, HoldsGarbage, Empty };

    void* allocSlow(uint32_t flags, bool& fromNewBlock);
    GCBlockHeader* createBlock(bool canFail);
    void sweepBlock(GCBlockHeader* block);
    void pushQuickList(void* item);
    BlockFate finalizeBlock(BlockEntry entry);
    // The deferred walk (see the top of this file): a block it has not judged
    // yet; judging one at an index; the next one down from the cursor (false
    // when none is left).
    bool isLeftToFinalize(const BlockEntry& entry) const
    {
        return m_blocksLeftToFinalize && entry.sweepParity != m_finalizedParity;
    }
    void deferFinalize(uint8_t parity);
    void finalizeLeftBlock(uint32_t index);
    bool finalizeNextLeftBlock();
    bool isSweepPending(const GCBlockHeader* block) const { return m_blockArray[block->arrayIndex].sweepPending; }
    // A flagged block onto the needs-sweep list (off the with-space list).
    void takeSweepPending(GCBlockHeader* block);
    bool sweepPendingBlock();
    // One block of the needs-sweep list, else one flagged; false when there is none.
    bool sweepFlaggedBlock();
    void finalizeItems(GCBlockHeader* block, uint32_t& allocated, uint32_t& marked);
    bool reserveBlockSlot(bool canFail);

    void linkWithSpace(GCBlockHeader* block);
    void unlinkWithSpace(GCBlockHeader* block);
    void unlinkBlock(GCBlockHeader* block);
    void unlinkNeedsSweep(GCBlockHeader* block);
    void zeroItem(void* item);
    // Each quick-list allocation counted since the last call: its bytes are
    // in use and it gave the quick list back one item of room.
    void settleQuickAllocations();

    GC* m_gc;
    GCBlockList m_blocks;
    GCSpaceList m_withSpace;
    GCSpaceList m_needsSweep;
    BlockEntry* m_blockArray = nullptr;
    uint32_t m_blockArrayCapacity = 0;
    // Every flagged block is below this index of the block array (releases
    // only move the array's last entry down, new blocks are not flagged).
    uint32_t m_pendingCursor = 0;
    // The deferred walk: blocks it has still to judge (every one of them is
    // below the cursor, for the same reason) and the parity a judged block gets.
    uint32_t m_blocksLeftToFinalize = 0;
    uint32_t m_finalizeCursor = 0;
    uint8_t m_finalizedParity = 0;
    int64_t m_quickListRoom = 0;
    int64_t m_quickListLimit = 0;
    uint32_t m_itemsPerBlock;
    uint32_t m_bytesInUse = 0;
    uint64_t m_itemsAllocated = 0;   // settled: the quick list's own count is added when read
    uint64_t m_itemsFreed = 0;
    uint32_t m_blockCount = 0;
    uint32_t m_bitsBytes;
    uint16_t m_multiplier = 0;
    uint32_t m_divisionShift = 0;
    AllocatorKind m_kind;
    uint32_t m_sizeClass;
    uint32_t m_kindIndex;
    uint32_t m_partition;
    bool m_bitsInBlock;
    bool m_containsPointers;
    bool m_isRefCounted;
    bool m_finalizable;
    bool m_sweptThisCycle = false;
};

} // namespace KKgc
