#include "gc/collector/GCAlloc.h"

#include "base/FatalStop.h"
#include "gc/collector/GCInternal.h"
#include "gc/collector/GCObject.h"
#include "gc/heap/GCHeap.h"
#include "gc/sampling/AllocationSampler.h"
#include "base/vmpi/VMPIAlloc.h"

#include <algorithm>
#include <cstring>

namespace KKgc {

namespace {

uint32_t floorLog2(uint32_t value)
{
    return 31 - uint32_t(__builtin_clz(value));
}

// Per size class: (offset * multiplier) >> shift == offset / itemSize inside
// a block, with the largest shift whose multiplier stays below 8192.
struct ItemDivision {
    uint16_t multiplier = 0;
    uint8_t shift = 0;
};

struct ItemDivisions {
    std::array<ItemDivision, kSizeClassCount> entries {};
    constexpr ItemDivisions()
    {
        for (uint32_t c = 0; c < kSizeClassCount; ++c) {
            for (uint32_t shift = 0; shift < 32; ++shift) {
                uint64_t multiplier = (uint64_t(1) << shift) / kSizeClasses[c] + 1;
                if (multiplier >= 8192)
                    break;
                entries[c] = {uint16_t(multiplier), uint8_t(shift)};
            }
        }
    }
};

constexpr ItemDivisions kItemDivisions {};

[[noreturn]] void brokenLink()
{
    base::fatalStopWithMessage("Collector block list is corrupt");
}

} // namespace

GCAlloc::GCAlloc(GC* gc, AllocatorKind kind, uint32_t sizeClass, uint32_t kindIndex)
    : QuickList(kSizeClasses[sizeClass], floorLog2(kSizeClasses[sizeClass]))
    , m_gc(gc)
    , m_itemsPerBlock(itemsPerBlockFor(kSizeClasses[sizeClass]))
    , m_bitsBytes(uint32_t(kPageSize >> floorLog2(kSizeClasses[sizeClass])))
    , m_kind(kind)
    , m_sizeClass(sizeClass)
    , m_kindIndex(kindIndex)
    , m_partition(kKindIndexPartitions[kindIndex])
{
    m_containsPointers = kind == AllocatorKind::Traced || kind == AllocatorKind::FinalizedTraced || kind == AllocatorKind::RefCounted;
    m_isRefCounted = kind == AllocatorKind::RefCounted;
    m_finalizable = kind == AllocatorKind::FinalizedOpaque || kind == AllocatorKind::FinalizedTraced || kind == AllocatorKind::RefCounted;
    size_t leftOver = kPageSize - kBlockHeaderBytes - size_t(m_itemsPerBlock) * m_itemSize;
    m_bitsInBlock = m_containsPointers && leftOver >= m_bitsBytes;
    m_multiplier = kItemDivisions.entries[sizeClass].multiplier;
    m_divisionShift = kItemDivisions.entries[sizeClass].shift;
    // The collector charged the quick-list budget for this list's first
    // limit when it set up its table (GC::createAllocators).
    m_quickListRoom = m_quickListLimit = firstQuickListLimit(sizeClass);
}

GCAlloc::~GCAlloc()
{
    m_quickList = nullptr;
    while (GCBlockHeader* block = m_blocks.first())
        releaseBlock(block);
    GCInternal::creditQuickListBudget(m_gc, m_quickListLimit * m_itemSize);
    VMPI_free(m_blockArray);
}

bool GCAlloc::reserveBlockSlot(bool canFail)
{
    if (m_blockCount < m_blockArrayCapacity)
        return true;
    uint32_t capacity = m_blockArrayCapacity ? m_blockArrayCapacity * 2 : 16;
    auto* grown = static_cast<BlockEntry*>(VMPI_alloc(size_t(capacity) * sizeof(BlockEntry), canFail ? base::kAllocCanFail : base::kAllocNone));
    if (!grown)
        return false;
    if (m_blockCount)
        std::memcpy(grown, m_blockArray, size_t(m_blockCount) * sizeof(BlockEntry));
    VMPI_free(m_blockArray);
    m_blockArray = grown;
    m_blockArrayCapacity = capacity;
    return true;
}

uint64_t GCAlloc::capacityBytes() const
{
    return uint64_t(m_blockCount) * m_itemsPerBlock * m_itemSize;
}

char* GCAlloc::findItem(const GCBlockHeader* block, uintptr_t address) const
{
    uintptr_t first = reinterpret_cast<uintptr_t>(block->firstItem);
    if (address < first)
        return nullptr;
    uint32_t index = uint32_t(((address - first) * m_multiplier) >> m_divisionShift);
    if (index >= m_itemsPerBlock)
        return nullptr;
    return block->firstItem + size_t(index) * m_itemSize;
}

uint32_t GCAlloc::itemIndex(const GCBlockHeader* block, const void* item) const
{
    return uint32_t(((reinterpret_cast<uintptr_t>(item) - reinterpret_cast<uintptr_t>(block->firstItem)) * m_multiplier) >> m_divisionShift);
}

// Every freed item is cleared, counted ones too: allocation hands out the
// quick list's items as they are, and a destructor leaves fields it does
// not own (a string's length) behind.
void GCAlloc::zeroItem(void* item) { std::memset(item, 0, m_itemSize); }

// Room never exceeds the limit, so the quick list stays bounded by the budget.
void GCAlloc::settleQuickAllocations()
{
    if (!m_quickAllocations)
        return;
    m_bytesInUse += m_quickAllocations * m_itemSize;
    m_itemsAllocated += m_quickAllocations;
    m_quickListRoom = std::min<int64_t>(m_quickListLimit, m_quickListRoom + m_quickAllocations);
    m_quickAllocations = 0;
}

// ---- Lists ----

void GCAlloc::linkWithSpace(GCBlockHeader* block)
{
    m_withSpace.pushFront(block);
}

void GCAlloc::unlinkWithSpace(GCBlockHeader* block)
{
    m_withSpace.remove(block);
}

void GCAlloc::unlinkNeedsSweep(GCBlockHeader* block)
{
    if (!(block->flags & GCBlockHeader::kOnNeedsSweep))
        return;
    if (!m_needsSweep.remove(block))
        brokenLink();
    block->flags &= uint8_t(~GCBlockHeader::kOnNeedsSweep);
    GCInternal::countBlocksToSweep(m_gc, -1);
}

void GCAlloc::unlinkBlock(GCBlockHeader* block)
{
    if (isLeftToFinalize(m_blockArray[block->arrayIndex])) {
        --m_blocksLeftToFinalize;
        GCInternal::leftBlockJudged(m_gc, 0);   // wholly free, or the allocator goes
    }
    if (isSweepPending(block)) {
        m_blockArray[block->arrayIndex].sweepPending = 0;
        GCInternal::countBlocksToSweep(m_gc, -1);
    }
    if (block->flags & GCBlockHeader::kOnNeedsSweep)
        unlinkNeedsSweep(block);
    else
        unlinkWithSpace(block);
    if (!m_blocks.remove(block))
        brokenLink();
    BlockEntry last = m_blockArray[m_blockCount - 1];
    if (m_blockArray[block->arrayIndex].block != block)
        brokenLink();
    m_blockArray[block->arrayIndex] = last;
    last.block->arrayIndex = block->arrayIndex;
    --m_blockCount;
}

// ---- Blocks ----

GCBlockHeader* GCAlloc::createBlock(bool canFail)
{
    if (!reserveBlockSlot(canFail))
        return nullptr;
    uint8_t* bits = nullptr;
    if (!m_bitsInBlock) {
        bits = GCInternal::allocBits(m_gc, m_sizeClass, m_kindIndex, m_bitsBytes, canFail);
        if (!bits)
            return nullptr;
    }
    // Items of one word are wholly written by the chain below, and every
    // header field is set here: such a page need not come zeroed (nor is it
    // scrubbed when freed, freeBlockMemory).
    bool zero = m_itemSize > sizeof(void*);
    auto* block = static_cast<GCBlockHeader*>(GCInternal::allocPagesWithMap(m_gc, 1, m_partition, PageKind::Block, zero, canFail));
    if (!block) {
        if (bits)
            GCInternal::freeBits(m_gc, bits, m_sizeClass, m_kindIndex, m_bitsBytes);
        return nullptr;
    }
    char* page = reinterpret_cast<char*>(block);
    block->kindTag = 0;
    block->bitsShift = uint8_t(m_bitsShift);
    block->containsPointers = m_containsPointers;
    block->isRefCounted = m_isRefCounted;
    block->itemSize = m_itemSize;
    block->gc = m_gc;
    block->allocator = this;
    block->firstItem = page + kPageSize - size_t(m_itemsPerBlock) * m_itemSize;
    block->bits = bits ? bits : reinterpret_cast<uint8_t*>(page + kBlockHeaderBytes);
    block->flags = 0;
    block->spare = 0;
    uint8_t parity = m_gc->sweepParity();
    // End of the block list, head of the with-space list.
    m_blocks.pushBack(block);
    block->arrayIndex = m_blockCount;
    m_blockArray[m_blockCount++] = { block, block->bits, (m_gc->isFinalizing() && m_sweptThisCycle) ? parity : uint8_t(parity ^ 1), 0 };
    linkWithSpace(block);
    // Every item free, chained in address order.
    block->freeCount = uint16_t(m_itemsPerBlock);
    std::memset(block->bits, MarkBits::kFree, m_bitsBytes);
    char* item = block->firstItem;
    char* last = item + size_t(m_itemsPerBlock - 1) * m_itemSize;
    size_t step = m_itemSize;
    block->firstFree = item;
    for (; item + 4 * step <= last; item += 4 * step) {
        *reinterpret_cast<void**>(item) = item + step;
        *reinterpret_cast<void**>(item + step) = item + 2 * step;
        *reinterpret_cast<void**>(item + 2 * step) = item + 3 * step;
        *reinterpret_cast<void**>(item + 3 * step) = item + 4 * step;
    }
    for (; item < last; item += step)
        *reinterpret_cast<void**>(item) = item + step;
    *reinterpret_cast<void**>(last) = nullptr;
    return block;
}

void GCAlloc::releaseBlock(GCBlockHeader* block)
{
    unlinkBlock(block);
    freeBlockMemory(block);
}

void GCAlloc::freeBlockMemory(GCBlockHeader* block)
{
    if (!m_bitsInBlock)
        GCInternal::freeBits(m_gc, block->bits, m_sizeClass, m_kindIndex, m_bitsBytes);
    // A one-word block is taken unzeroed (createBlock), so its dead items are not cleared here.
    GCInternal::freePagesWithMap(m_gc, block, 1, m_partition, m_itemSize > sizeof(void*));
}

// ---- Allocation ----

void* GCAlloc::alloc(uint32_t flags)
{
    GCInternal::chargeAllocation(m_gc, m_itemSize);
    return allocCharged(flags);
}

void* GCAlloc::allocCharged(uint32_t flags)
{
    settleQuickAllocations();
    m_bytesInUse += m_itemSize;
    // The quick list, else the slow path.
    void* item = m_quickList;
    bool slow = !item;
    if (slow) {
        item = allocSlow(flags, slow);
        if (!item) {
            m_bytesInUse -= m_itemSize;
            return nullptr;
        }
    } else {
        m_quickList = *static_cast<void**>(item);
    }
    // The item.
    *static_cast<void**>(item) = nullptr;
    uint8_t* bits = markByteOf(item);
    *bits = uint8_t(flags & (MarkBits::kFinalizable | MarkBits::kExactlyTraced));
    // Room never exceeds the limit, so the quick list stays bounded by the budget.
    if (m_quickListRoom < m_quickListLimit)
        ++m_quickListRoom;
    // While finalizing, an item of a block still to be finalized must survive it.
    if (slow && m_gc->isFinalizing()) {
        if (m_blockArray[static_cast<GCBlockHeader*>(pageHeaderOf(item))->arrayIndex].sweepParity != m_gc->sweepParity())
            *bits |= MarkBits::kMarked;
        coalesceQuickList();
    }
    ++m_itemsAllocated;
    if (AllocationSampler* s = m_gc->sampler()) [[unlikely]]
        s->recordNew(item, m_itemSize);
    return item;
}

void* GCAlloc::allocSlow(uint32_t flags, bool& fromSlowPath)
{
    fromSlowPath = true;
    GCBlockHeader* block;
    // Blocks left by a deferred walk are mostly full of survivors: one
    // allocation judges only so many of them before it takes a new block.
    uint32_t leftBlocksToJudge = kLeftBlocksPerAllocation;
    bool finalizing = m_gc->isFinalizing();
    for (;;) {
        block = m_withSpace.first();
        if (block && isSweepPending(block)) {
            takeSweepPending(block);   // its garbage is not free yet
            continue;
        }
        // While finalizing, an item taken from it is marked instead (allocCharged).
        if (block && !finalizing && isLeftToFinalize(m_blockArray[block->arrayIndex])) {
            finalizeLeftBlock(block->arrayIndex);
            continue;
        }
        if (block)
            break;
        if (!finalizing && sweepFlaggedBlock())
            continue;
        if (!finalizing && leftBlocksToJudge && finalizeNextLeftBlock()) {
            --leftBlocksToJudge;
            continue;
        }
        if (!createBlock(flags & GC::kCanFail))
            return nullptr;
    }
    unlinkWithSpace(block);
    void* item = block->firstFree;
    // The rest of the block's free list becomes the quick list.
    m_quickList = *static_cast<void**>(item);
    block->firstFree = nullptr;
    block->freeCount = 0;
    return item;
}

void GCAlloc::pushQuickList(void* item)
{
    settleQuickAllocations();
    if (m_quickListRoom <= 0) {
        GCInternal::chargeQuickListBudget(m_gc, int64_t(m_itemsPerBlock) * m_itemSize);
        m_quickListRoom += m_itemsPerBlock;
        m_quickListLimit += m_itemsPerBlock;
    }
    --m_quickListRoom;
    *static_cast<void**>(item) = m_quickList;
    m_quickList = item;
}

void GCAlloc::free(void* item)
{
    uint8_t* bits = markByteOf(item);
    uint8_t b = *bits;
    if ((b & MarkBits::kColourMask) == MarkBits::kFree)
        return;
    if (AllocationSampler* s = m_gc->sampler()) [[unlikely]]
        s->recordDelete(item, m_itemSize);
    auto* block = static_cast<GCBlockHeader*>(pageHeaderOf(item));
    // The marker may still read it: only clear it.
    if (m_gc->isMarking() && (m_gc->isFinalizing() || (b & MarkBits::kColourMask) == MarkBits::kQueued)) {
        size_t keep = (b & (MarkBits::kFinalizable | MarkBits::kExactlyTraced)) ? sizeof(void*) : 1;
        std::memset(static_cast<char*>(item) + keep, 0, m_itemSize - keep);
        *bits = uint8_t(b & ~MarkBits::kFinalizable);
        if (b & MarkBits::kHasWeakRef)
            GCInternal::clearWeakRef(m_gc, item);
        return;
    }
    if (m_gc->isMarking() && (b & MarkBits::kColourMask) == MarkBits::kMarked)
        GCInternal::noteMarkedObjectFreed(m_gc);
    // A block the deferred walk left is judged first; an item it finds
    // unmarked was garbage already, and judging it freed it.
    if (isLeftToFinalize(m_blockArray[block->arrayIndex])) {
        bool garbage = !(b & MarkBits::kMarked);
        finalizeLeftBlock(block->arrayIndex);   // releases the block only when nothing in it is marked
        if (garbage)
            return;
        b = *bits;
    }
    // A flagged block is swept now, with this item on its own free list.
    if (isSweepPending(block))
        takeSweepPending(block);
    // Free: its bytes no longer count, and it is zeroed.
    settleQuickAllocations();
    *bits = MarkBits::kFree;
    m_bytesInUse -= m_itemSize;
    ++m_itemsFreed;
    if (b & MarkBits::kHasWeakRef)
        GCInternal::clearWeakRef(m_gc, item);
    zeroItem(item);
    // A block waiting to be swept keeps its own items.
    if (block->flags & GCBlockHeader::kOnNeedsSweep) {
        *static_cast<void**>(item) = block->firstFree;
        block->firstFree = item;
        ++block->freeCount;
        sweepBlock(block);
        return;
    }
    // Any other goes to the quick list; one from a block without flags is credited to the policy.
    pushQuickList(item);
    if (!block->flags)
        GCInternal::creditAllocation(m_gc, m_itemSize);
}

void GCAlloc::coalesceQuickList()
{
    settleQuickAllocations();
    void* item = m_quickList;
    m_quickList = nullptr;
    while (item) {
        void* next = *static_cast<void**>(item);
        auto* block = static_cast<GCBlockHeader*>(pageHeaderOf(item));
        if (block->freeCount == 0 && !(block->flags & GCBlockHeader::kOnNeedsSweep))
            linkWithSpace(block);
        *static_cast<void**>(item) = block->firstFree;
        block->firstFree = item;
        ++block->freeCount;
        item = next;
    }
    int64_t first = firstQuickListLimit(m_sizeClass);
    if (int64_t excess = m_quickListLimit - first; excess > 0)
        GCInternal::creditQuickListBudget(m_gc, excess * m_itemSize);
    m_quickListRoom = m_quickListLimit = first;
    // Blocks that are wholly free go back to the heap.
    GCBlockHeader* block = m_withSpace.first();
    while (block) {
        GCBlockHeader* next = GCSpaceList::next(block);
        if (block->freeCount == m_itemsPerBlock)
            releaseBlock(block);
        block = next;
    }
}

// ---- Collection ----

// Blocks whose parity is already the collector's were made during this
// finalize after the allocator's turn began: nothing in them is garbage.
namespace {

constexpr uint64_t kLowBits = 0x0101010101010101ull;

// Per byte, bit 0 set where the colour is kMarked and where it is kFree.
uint64_t markedLanes(uint64_t word)
{
    return word & ~(word >> 1) & kLowBits;
}
uint64_t freeLanes(uint64_t word)
{
    return word & (word >> 1) & kLowBits;
}
// ... and where it is white: an allocated item not marked.
uint64_t whiteLanes(uint64_t word)
{
    return ~(word | (word >> 1)) & kLowBits;
}

// Lanes hold 0 or 1, so their sum fits the top byte of the product.
uint32_t laneSum(uint64_t lanes)
{
    return uint32_t((lanes * kLowBits) >> 56);
}

struct ColourCounts {
    uint32_t marked = 0;
    uint32_t free = 0;
};

ColourCounts countColours(const uint8_t* bits, uint32_t bytes)
{
    ColourCounts counts;
    uint32_t j = 0;
    for (; j + 8 <= bytes; j += 8) {
        uint64_t word;
        std::memcpy(&word, bits + j, sizeof word);
        counts.marked += laneSum(markedLanes(word));
        counts.free += laneSum(freeLanes(word));
    }
    for (; j < bytes; ++j) {
        uint8_t colour = bits[j] & MarkBits::kColourMask;
        counts.marked += colour == MarkBits::kMarked;
        counts.free += colour == MarkBits::kFree;
    }
    return counts;
}

// Whether any item's lane is set (whiteLanes, markedLanes); stops at the
// first such item, which a block mostly shows early. Bit 0 of a lane
// depends only on its own byte's colour bits, so the tail reads bytes alone.
template<uint64_t (*Lanes)(uint64_t)>
bool anyLane(const uint8_t* bits, uint32_t bytes)
{
    uint32_t j = 0;
    for (; j + 8 <= bytes; j += 8) {
        uint64_t word;
        std::memcpy(&word, bits + j, sizeof word);
        if (Lanes(word))
            return true;
    }
    for (; j < bytes; ++j) {
        if (Lanes(bits[j]) & 1)
            return true;
    }
    return false;
}

void clearMarkedColours(uint8_t* bits, uint32_t bytes)
{
    uint32_t j = 0;
    for (; j + 8 <= bytes; j += 8) {
        uint64_t word;
        std::memcpy(&word, bits + j, sizeof word);
        word &= ~markedLanes(word);
        std::memcpy(bits + j, &word, sizeof word);
    }
    for (; j < bytes; ++j) {
        if ((bits[j] & MarkBits::kColourMask) == MarkBits::kMarked)
            bits[j] &= uint8_t(~MarkBits::kMarked);
    }
}

} // namespace

void GCAlloc::finalize()
{
    settleQuickAllocations();
    m_sweptThisCycle = true;
    uint8_t parity = m_gc->sweepParity();
    if (!m_finalizable && !m_gc->sampler()) {
        deferFinalize(parity);
        return;
    }
    // Mark bytes are fetched early; so is the header of a block whose header
    // the walk reads: one with garbage to finalize item by item, or one
    // with nothing marked, released now.
    bool itemByItem = m_finalizable || m_gc->sampler();
    auto readsHeader = [&](uint32_t at) {
        const uint8_t* bits = m_blockArray[at].bits;
        return itemByItem ? anyLane<whiteLanes>(bits, m_bitsBytes) : !anyLane<markedLanes>(bits, m_bitsBytes);
    };
    constexpr uint32_t kBitsAhead = 32, kHeaderAhead = 16, kNeighboursAhead = 6;
    // readsHeader of each index from i + kNeighboursAhead to i + kHeaderAhead,
    // at index % kHeaderAhead: a block's mark bytes are read once for both
    // fetches. Only hints: a block moved into a slot meanwhile keeps the
    // answer of the slot's last block.
    bool headerAhead[kHeaderAhead] = {};
    uint32_t answered = std::min(kNeighboursAhead, m_blockCount);   // indices below it are answered
    auto answer = [&](uint32_t at) {
        for (; answered <= at; ++answered)
            headerAhead[answered % kHeaderAhead] = readsHeader(answered);
        return headerAhead[at % kHeaderAhead];
    };
    uint32_t i = 0;
    while (i < m_blockCount) {
        if (i + kBitsAhead < m_blockCount) {
            const uint8_t* bits = m_blockArray[i + kBitsAhead].bits;
            for (uint32_t line = 0; line < m_bitsBytes; line += 64)
                __builtin_prefetch(bits + line, 1);
        }
        if (i + kHeaderAhead < m_blockCount && answer(i + kHeaderAhead))
            __builtin_prefetch(m_blockArray[i + kHeaderAhead].block, 1);
        if (i + kNeighboursAhead < m_blockCount && answer(i + kNeighboursAhead)) {
            // Its with-space neighbours, which unlinking it writes.
            const GCBlockHeader* ahead = m_blockArray[i + kNeighboursAhead].block;
            if (ahead->prevWithSpace)
                __builtin_prefetch(ahead->prevWithSpace, 1);
            if (ahead->nextWithSpace)
                __builtin_prefetch(ahead->nextWithSpace, 1);
        }
        // A copy: destructors run by finalizeBlock may allocate and move the
        // array (their new blocks go to its end, so index i stays this block's).
        BlockEntry entry = m_blockArray[i];
        if (entry.sweepParity == parity) {
            ++i;
            continue;
        }
        BlockFate fate = finalizeBlock(entry);
        m_blockArray[i].sweepParity = parity;
        if (fate == BlockFate::Empty) {
            unlinkBlock(entry.block);   // the array's last block takes slot i
            GCInternal::queueEmptyBlock(m_gc, entry.block);
            continue;
        }
        if (fate == BlockFate::HoldsGarbage) {
            m_blockArray[i].sweepPending = 1;
            GCInternal::countBlocksToSweep(m_gc, 1);
        }
        ++i;
    }
    m_pendingCursor = m_blockCount;
}

// Every block waits: each now holds a parity other than 'parity' (new ones
// get the collector's other parity, which is 'parity' once the sweep ends).
void GCAlloc::deferFinalize(uint8_t parity)
{
    if (m_blocksLeftToFinalize)
        brokenLink();   // the mark started without finishing the last walk
    m_finalizedParity = parity;
    m_blocksLeftToFinalize = m_blockCount;
    m_finalizeCursor = m_blockCount;
    m_pendingCursor = 0;
    GCInternal::countBlocksLeftToFinalize(m_gc, m_blockCount);
}

// An empty block goes back to the heap and one with garbage is swept now: no
// destructor runs for this allocator, and no other holds on to its garbage
// once the sweep is over (the walks of the allocators that run destructors
// are done by then).
void GCAlloc::finalizeLeftBlock(uint32_t index)
{
    BlockEntry entry = m_blockArray[index];
    m_blockArray[index].sweepParity = m_finalizedParity;
    --m_blocksLeftToFinalize;
    uint32_t inUse = m_bytesInUse;
    BlockFate fate = finalizeBlock(entry);
    GCInternal::leftBlockJudged(m_gc, inUse - m_bytesInUse);
    if (fate == BlockFate::Empty) {
        releaseBlock(entry.block);
    } else if (fate == BlockFate::HoldsGarbage) {
        GCInternal::countBlocksToSweep(m_gc, 1);
        takeSweepPending(entry.block);
        sweepBlock(entry.block);
    }
}

bool GCAlloc::finalizeNextLeftBlock()
{
    m_finalizeCursor = std::min(m_finalizeCursor, m_blockCount);
    while (m_blocksLeftToFinalize) {
        if (!m_finalizeCursor)
            brokenLink();   // a block left to judge lies above the cursor
        uint32_t at = --m_finalizeCursor;
        if (isLeftToFinalize(m_blockArray[at])) {
            finalizeLeftBlock(at);
            return true;
        }
    }
    return false;
}


// Items are counted over the whole mark-byte array at once: the bytes of
// granules where no item starts stay kFree from the block's creation.
GCAlloc::BlockFate GCAlloc::finalizeBlock(BlockEntry entry)
{
    GCBlockHeader* block = entry.block;
    ColourCounts counts = countColours(entry.bits, m_bitsBytes);
    uint32_t marked = counts.marked;
    uint32_t allocated = m_bitsBytes - counts.free;
    if (marked < allocated && (m_finalizable || m_gc->sampler()))
        finalizeItems(block, allocated, marked);
    // The garbage stops counting as in use now; the lazy sweep frees it.
    m_bytesInUse -= (allocated - marked) * m_itemSize;
    m_itemsFreed += allocated - marked;
    if (marked == 0)
        return BlockFate::Empty;
    // A block whose items all survive only has its marks cleared: its
    // lazy sweep would do nothing else.
    if (marked == allocated) {
        clearMarkedColours(entry.bits, m_bitsBytes);
        return BlockFate::Live;
    }
    // Its header and lists wait for the lazy sweep.
    return BlockFate::HoldsGarbage;
}

void GCAlloc::takeSweepPending(GCBlockHeader* block)
{
    m_blockArray[block->arrayIndex].sweepPending = 0;
    unlinkWithSpace(block);
    block->flags |= GCBlockHeader::kOnNeedsSweep;
    m_needsSweep.pushFront(block);   // counted as one to sweep when flagged
}

bool GCAlloc::sweepPendingBlock()
{
    m_pendingCursor = std::min(m_pendingCursor, m_blockCount);
    while (m_pendingCursor) {
        const BlockEntry& entry = m_blockArray[--m_pendingCursor];
        if (!entry.sweepPending)
            continue;
        GCBlockHeader* block = entry.block;
        takeSweepPending(block);
        sweepBlock(block);
        return true;
    }
    return false;
}

// The garbage of a block one item at a time: destructors and the sampler's
// reports. A destructor may allocate into this very block (an item marked
// for this finalize), so the counts are taken again here.
void GCAlloc::finalizeItems(GCBlockHeader* block, uint32_t& allocated, uint32_t& marked)
{
    allocated = marked = 0;
    AllocationSampler* sampler = m_gc->sampler();
    for (uint32_t i = 0; i < m_itemsPerBlock; ++i) {
        char* item = block->firstItem + size_t(i) * m_itemSize;
        uint8_t* bits = markByteOf(item);
        uint8_t b = *bits;
        if ((b & MarkBits::kColourMask) == MarkBits::kFree)
            continue;
        ++allocated;
        if (b & MarkBits::kMarked) {
            ++marked;
            continue;
        }
        if (m_finalizable && (b & MarkBits::kFinalizable)) {
            *bits = uint8_t(b & ~MarkBits::kFinalizable);
            if (*reinterpret_cast<void**>(item))
                reinterpret_cast<GCFinalizedObject*>(item)->~GCFinalizedObject();
        }
        // Garbage now, whether the lazy sweep or the release of the block frees it.
        if (sampler) [[unlikely]]
            sampler->recordDelete(item, m_itemSize);
    }
}

void GCAlloc::sweepBlock(GCBlockHeader* block)
{
    unlinkNeedsSweep(block);
    for (uint32_t i = 0; i < m_itemsPerBlock; ++i) {
        char* item = block->firstItem + size_t(i) * m_itemSize;
        uint8_t* bits = markByteOf(item);
        uint8_t b = *bits;
        uint8_t colour = b & MarkBits::kColourMask;
        if (colour == MarkBits::kMarked) {
            *bits = uint8_t(b & ~MarkBits::kMarked);
            continue;
        }
        if (colour == MarkBits::kFree)
            continue;
        if (b & MarkBits::kHasWeakRef)
            GCInternal::clearWeakRef(m_gc, item);
        *bits = MarkBits::kFree;
        zeroItem(item);
        *reinterpret_cast<void**>(item) = block->firstFree;
        block->firstFree = item;
        ++block->freeCount;
    }
    if (block->freeCount == m_itemsPerBlock)
        releaseBlock(block);
    else if (block->freeCount)
        linkWithSpace(block);
}

bool GCAlloc::sweepFlaggedBlock()
{
    if (m_needsSweep.empty())
        return sweepPendingBlock();
    sweepBlock(m_needsSweep.first());
    return true;
}

bool GCAlloc::sweepNeedsSweepBlock()
{
    return sweepFlaggedBlock() || finalizeNextLeftBlock();
}

void GCAlloc::sweepAll()
{
    while (sweepNeedsSweepBlock()) {
    }
}

void GCAlloc::clearMarks()
{
    for (GCBlockHeader* block : m_blocks) {
        for (uint32_t i = 0; i < m_itemsPerBlock; ++i) {
            uint8_t* bits = markByteOf(block->firstItem + size_t(i) * m_itemSize);
            if ((*bits & MarkBits::kColourMask) != MarkBits::kFree)
                *bits &= uint8_t(~MarkBits::kColourMask);
        }
    }
}

void GCAlloc::rescanMarked()
{
    if (!m_containsPointers)
        return;
    for (GCBlockHeader* block : m_blocks) {
        for (uint32_t i = 0; i < m_itemsPerBlock; ++i) {
            char* item = block->firstItem + size_t(i) * m_itemSize;
            uint8_t* bits = markByteOf(item);
            if ((*bits & MarkBits::kColourMask) == MarkBits::kMarked) {
                GCInternal::traceObject(m_gc, item, bits);
                GCInternal::markDrain(m_gc);
            }
        }
    }
}

} // namespace KKgc
