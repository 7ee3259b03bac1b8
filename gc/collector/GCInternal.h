#pragma once
// The collector's internal interface: what its allocators (GCAlloc,
// LargeObjectAllocator), its marker and its roots (GCRoot, GCCallback) ask
// of the GC they belong to, and what collector tests drive directly. Code
// outside the collector uses the public API of gc/collector/GC.h.

#include "gc/maps/AddressMap.h"
#include "gc/collector/GC.h"
#include "gc/policy/GCPolicyManager.h"
#include "gc/collector/ZeroCountTable.h"

#include <cstddef>
#include <cstdint>

namespace KKgc {

// The collector's internals that its face holds by reference.
struct CollectorParts {
    explicit CollectorParts(GC* gc) : zeroCountTable(gc) { }

    GCPolicyManager policy;
    ZeroCountTable zeroCountTable;
    GCHashtable weakRefs { GCHashtable::kDefaultCapacity };
};

class GCInternal {
public:
    // The allocation budget; a charge that exhausts it runs collection work.
    static void chargeAllocation(GC* gc, size_t bytes) { gc->chargeAllocation(bytes); }
    static void creditAllocation(GC* gc, size_t bytes) { gc->creditAllocation(bytes); }
    // An object freed explicitly while a mark runs, marked (so its address may
    // hold an unmarked object before the mark ends).
    static void noteMarkedObjectFreed(GC* gc) { ++gc->m_markedFrees; }

    // Pages, with and without the page map.
    static void* allocPages(GC* gc, uint32_t count, uint32_t partition, uint32_t heapFlags)
    {
        return gc->allocPages(count, partition, heapFlags);
    }
    static void freePages(GC* gc, void* address, uint32_t count, uint32_t partition)
    {
        gc->freePages(address, count, partition);
    }
    static void* allocPagesWithMap(GC* gc, uint32_t count, uint32_t partition, PageKind kind, bool zero, bool canFail)
    {
        return gc->allocPagesWithMap(count, partition, kind, zero, canFail);
    }
    static void freePagesWithMap(GC* gc, void* address, uint32_t count, uint32_t partition, bool scrub = true)
    {
        gc->freePagesWithMap(address, count, partition, scrub);
    }

    // Mark-byte arrays kept outside their blocks.
    static uint8_t* allocBits(GC* gc, uint32_t sizeClass, uint32_t kindIndex, uint32_t bytes, bool canFail)
    {
        return gc->allocBits(sizeClass, kindIndex, bytes, canFail);
    }
    static void freeBits(GC* gc, uint8_t* bits, uint32_t sizeClass, uint32_t kindIndex, uint32_t bytes)
    {
        gc->freeBits(bits, sizeClass, kindIndex, bytes);
    }

    // The quick-list budget shared by all small-object allocators.
    static void chargeQuickListBudget(GC* gc, int64_t bytes) { gc->chargeQuickListBudget(bytes); }
    static void creditQuickListBudget(GC* gc, int64_t bytes) { gc->creditQuickListBudget(bytes); }

    // Sweep bookkeeping; the count is of blocks on the allocators' needs-sweep
    // lists and of blocks left to finalize.
    static void countBlocksToSweep(GC* gc, int32_t delta) { gc->countBlocksToSweep(delta); }
    static uint32_t blocksToSweep(const GC* gc) { return gc->blocksToSweep(); }
    static void countBlocksLeftToFinalize(GC* gc, uint32_t blocks) { gc->countBlocksLeftToFinalize(blocks); }
    static void leftBlockJudged(GC* gc, uint32_t garbageBytes) { gc->leftBlockJudged(garbageBytes); }
    static uint32_t blocksLeftToFinalize(const GC* gc) { return gc->m_blocksLeftToFinalize; }
    static void finishLazySweeping(GC* gc) { gc->finishLazySweeping(); }
    static void queueEmptyBlock(GC* gc, GCBlockHeader* block) { gc->queueEmptyBlock(block); }
    static void queueDeadLargeObject(GC* gc, LargeObjectHeader* object) { gc->queueDeadLargeObject(object); }
    // A large object made while the increments run, traced exactly: queued at
    // once (GCMarker.cpp).
    static void queueNewLargeObject(GC* gc, const void* object) { gc->queueNewLargeObject(object); }
    static void clearWeakRef(GC* gc, const void* object, bool shrink = false) { gc->clearWeakRef(object, shrink); }

    // Roots and callbacks link themselves.
    static void addRoot(GC* gc, GCRoot* root) { gc->addRoot(root); }
    static void removeRoot(GC* gc, GCRoot* root) { gc->removeRoot(root); }
    static void addCallback(GC* gc, GCCallback* callback) { gc->addCallback(callback); }
    static void removeCallback(GC* gc, GCCallback* callback) { gc->removeCallback(callback); }
    // Overwrites a root's pending items on the mark stack with the sentinel.
    static void removeRootPendingItems(GC* gc, GCRoot* root) { gc->removeRootPendingItems(root); }
    // A tracked root's range was set: its piece table follows the new size.
    static void resizeStoredPieces(GC* gc, GCRoot* root) { gc->resizeStoredPieces(root); }

    // Marking.
    static void traceObject(GC* gc, void* object, uint8_t* bits) { gc->traceObject(object, bits); }
    static void scanRange(GC* gc, const void* start, size_t size, RangeTag tag, const void* owner, bool interiorAllowed)
    {
        gc->scanRange(start, size, tag, owner, interiorAllowed);
    }
    static void markDrain(GC* gc) { gc->markDrain(); }

    // Small-object allocators made so far (each on its first allocation).
    static uint32_t madeAllocators(const GC* gc)
    {
        uint32_t made = 0;
        for (auto& byKind : gc->m_allocators)
            for (auto& byClass : byKind)
                for (const QuickList* a : byClass)
                    made += gc->isMade(a) ? 1 : 0;
        return made;
    }
};

} // namespace KKgc
