#pragma once
// One garbage collector: an allocator of collected objects in pages of the
// GCHeap, with incremental, non-moving mark and sweep. Objects with a tracer
// (GCTraceableObject) are traced exactly; roots, the native stack and
// objects without a tracer are scanned conservatively.
//
// A collector belongs to the thread that has entered it (GCAutoEnter); all
// of its operations run there. Every store of a collected pointer into a
// collected object goes through GC::writeBarrier while marking may run.
//
// This header is the collector's face: its operations, and only the state
// their in-line paths read (the step budget, the allocators' quick lists,
// the mark stack, the page map, the state). The allocators, the policy, the
// zero-count table and the weak-reference table are its internals
// (gc/collector/GCAlloc.h, gc/collector/GCInternal.h): code that asks
// policy(), zeroCountTable() or weakRefTable() for more than a reference
// includes their headers.

#include "base/SpinLock.h"
#include "gc/collector/CollectionState.h"
#include "gc/config/GCConfig.h"
#include "gc/collector/GCPageHeader.h"
#include "gc/collector/QuickList.h"
#include "gc/collector/SizeClasses.h"
#include "gc/heap/GCBase.h"
#include "gc/heap/MemoryStatus.h"
#include "gc/maps/PageMap.h"
#include "gc/marking/MarkStack.h"
#include "gc/marking/StackSnapshot.h"
#include "gc/policy/StepBudget.h"
#include "gc/roots/GCCallback.h"
#include "gc/roots/GCRoot.h"

#include <cstddef>
#include <cstdint>

namespace KKgc {

class GCAlloc;
class GCHeap;
class GCPolicyManager;
class ZeroCountTable;
template <typename Value> class AddressMap;
using GCHashtable = AddressMap<uintptr_t>;
struct CollectorParts;
class LargeObjectAllocator;
struct GCBlockHeader;
struct LargeObjectHeader;
struct RootMemoryRecord;
struct StackSegment;
class GCMemoryVisitor;
class GCWeakRef;
class String16Context;

class GC final : public GCBase, public MemoryStatusListener {
public:
    // Allocation flags.
    static constexpr uint32_t kZero = 0x01;
    static constexpr uint32_t kContainsPointers = 0x02;
    static constexpr uint32_t kFinalize = 0x04;
    static constexpr uint32_t kRCObject = 0x08;
    static constexpr uint32_t kExactlyTraced = 0x10;
    static constexpr uint32_t kCanFail = 0x20;

    GC(GCHeap* heap, const GCConfig& config = GCConfig());
    ~GC() override;

    // Allocation. 'kindIndex' (0..3) selects the heap partition of the pages.
    void* alloc(size_t size, uint32_t flags, uint32_t kindIndex = 0);
    // alloc of size + extra; an overflowing sum aborts as too large.
    void* allocExtra(size_t size, size_t extra, uint32_t flags, uint32_t kindIndex = 0);
    // Explicit free through the object's allocator (null is ignored).
    static void free(void* object);

    // The start of the collected object containing 'address', or 0.
    uintptr_t findBeginning(uintptr_t address) const;
    PageKind pageKind(uintptr_t address) const { return m_pageMap.kindOf(address); }

    // alloc of what its inline path leaves: empty and large requests, a
    // sampler attached, an empty quick list, a spent step budget.
    void* allocUncommon(size_t size, uint32_t flags, uint32_t kindIndex);

    // Collection.
    void collect(CollectOptions options = CollectOptions::kDefault);
    void collectionWork();
    void collectIfImminent(double fraction);
    void memoryStatusChange(MemoryStatus oldStatus, MemoryStatus newStatus) override;

    // Marking primitives for tracers. markPointer trusts 'object' to be an
    // object start; a white object with pointers is queued in line.
    void markPointer(const void* object)
    {
        if (!object)
            return;
        uint8_t* bits = markByteOf(object);
        if (*bits & MarkBits::kColourMask)
            return;
        const GCPageHeader* header = pageHeaderOf(object);
        if (header->containsPointers && m_markStack.pushInSegment(reinterpret_cast<uintptr_t>(object))) [[likely]] {
            *bits |= MarkBits::kQueued;
            return;
        }
        markWhite(object, bits, header);
    }
    void markAtom(uintptr_t atom);
    // True when the word named an object, which is now marked or queued.
    bool markConservativeWord(uintptr_t word, bool interiorAllowed);
    [[nodiscard]] bool pushMarkStack(const void* object);

    // Write barrier: 'value' is about to be stored into 'slot' of 'container'.
    static void writeBarrier(GC* gc, const void* container, void* slot, const void* value)
    {
        if (gc->isMarking())
            gc->writeBarrierMark(container, slot);
        *static_cast<const void**>(slot) = value;
    }
    // Re-greys a black container (the barrier's slow path).
    void writeBarrierHit(const void* container);
    // Store into a tracked root (GCRoot::Tracked): while a mark runs, the
    // piece of the root that holds 'slot' waits to be read again.
    static void writeBarrierRoot(GCRoot* root, void* slot, const void* value)
    {
        *static_cast<const void**>(slot) = value;
        GC* gc = root->gc();
        if (gc && gc->isMarking())
            gc->rootStoreHit(root, slot);
    }
    void rootStoreHit(GCRoot* root, const void* slot);

    // Barriers of gc/barriers. The find-container forms take the collector
    // from the value's page and the container from the slot, which must lie
    // inside a collected object of that collector; values below 8 are null.
    static void writeBarrierFindContainer(void* slot, const void* value)
    {
        if (reinterpret_cast<uintptr_t>(value) >= 8) {
            GC* gc = pageHeaderOf(value)->gc;
            if (gc->isMarking())
                writeBarrierHitAt(gc, slot);
        }
        *static_cast<const void**>(slot) = value;
    }
    // The marking part alone, for the object containing 'address' (ignored outside the collector's pages).
    static void writeBarrierHitAt(GC* gc, const void* address);
    // Counting barriers: the old value is decremented before the store, the new one incremented after it.
    static void writeBarrierRC(GC* gc, const void* container, void* slot, const void* value);
    static void writeBarrierRCFindContainer(void* slot, const void* value);
    static void writeBarrierRCClear(void* slot);
    // Pointer-slot moves inside one object; offsets in bytes from its start.
    static void moveSlots(GC* gc, const void* container, size_t toOffset, size_t fromOffset, size_t count, bool zeroVacated);
    static void reverseSlots(GC* gc, const void* container, size_t offset, size_t count);
    // Marking part for 'container' while marking (atom and list barriers);
    // 'slot' as in writeBarrierMark.
    void markingBarrier(const void* container, const void* slot = nullptr)
    {
        if (isMarking())
            writeBarrierMark(container, slot);
    }

    // Weak references: one per referent, kept in the weak-reference table.
    GCWeakRef* getWeakRef(const void* object);
    // The shared weak reference whose referent is null (made on first use).
    GCWeakRef* nullWeakRef();
    const GCHashtable& weakRefTable() const { return m_weakRefs; }
    ZeroCountTable& zeroCountTable() { return m_zeroCountTable; }

    // Native memory attached to collected objects (kind 0 or 1 keeps a total).
    void signalAllocWork(size_t bytes, uint32_t kind = 2);
    void signalFreeWork(size_t bytes, uint32_t kind = 2);

    // Root memory: zeroed memory that is itself a (late) root.
    void* allocRootMemory(size_t size);
    void freeRootMemory(void* memory);
    // Temporary root memory in stack order; 'mark' receives the position to release to.
    void* stackAlloc(size_t size, void** mark);
    void stackRelease(void* mark);
    // The current position, as stackAlloc would record it in 'mark'.
    void* stackMark() const { return m_stackPosition; }

    // For an owning thread that must block: with its registers on its stack,
    // registers that stack as a root, leaves the collector, calls
    // function(argument), takes the collector back and removes the root.
    void callWithRegistersSaved(void (*function)(void*), void* argument);

    // State.
    CollectionState state() const { return m_state; }
    bool isMarking() const { return m_state >= CollectionState::Marking; }
    // From the final mark to the end of the sweep: marking is complete.
    bool isFinishingCycle() const { return m_state >= CollectionState::FinalMark || m_state == CollectionState::SweepDone; }
    bool isCollecting() const { return m_state >= CollectionState::Sweeping; }
    bool isFinalizing() const { return m_state == CollectionState::Finalizing; }
    bool isPresweep() const { return m_state == CollectionState::Presweep; }
    bool isDestroying() const { return m_destroying; }
    bool markStackOverflowed() const { return m_markStackOverflow; }
    uint8_t sweepParity() const { return m_sweepParity; }
    const GCConfig& config() const { return m_config; }
    bool isGreedy() const { return m_config.mode == GCConfig::kModeGreedy; }
    bool isIncremental() const { return m_config.mode == GCConfig::kModeIncremental; }
    bool collectionDisabled() const { return m_config.mode == GCConfig::kModeDisabled; }
    // While held (GCCollectionHold), allocation runs no collection work;
    // explicit collections still run. Work left owing runs at the first
    // allocation after the last hold ends.
    void holdCollectionWork() { ++m_collectionHolds; }
    void releaseCollectionWork() { --m_collectionHolds; }
    GCHeap* heap() const { return m_heap; }
    // The string context of the player that owns this collector (its shared
    // empty StringRep16 and lower-case table); null until the owner sets it.
    String16Context* string16Context() const { return m_string16Context; }
    void setString16Context(String16Context* context) { m_string16Context = context; }
    // The memory visitor of memory telemetry; null when none is installed.
    GCMemoryVisitor* memoryVisitor() const { return m_memoryVisitor; }
    void setMemoryVisitor(GCMemoryVisitor* visitor) { m_memoryVisitor = visitor; }
    // The VM core built on this collector (opaque here); null until it sets itself.
    void* owningCore() const { return m_owningCore; }
    void setOwningCore(void* core) { m_owningCore = core; }
    GCPolicyManager& policy() { return m_policy; }
    const GCPolicyManager& policy() const { return m_policy; }
    uint32_t markIncrements() const { return m_markIncrements; }
    uint32_t sweeps() const { return m_sweeps; }

    // Figures.
    size_t getBytesInUse() const;
    // Collected objects made and freed since the collector was made, small
    // and large: a free counts once, when the object's memory is given back
    // (an explicit free, or a sweep that found it dead). Summed from the
    // allocators' own counts, so the in-line allocation path stays as it is.
    struct ObjectCounts {
        uint64_t allocated = 0;
        uint64_t freed = 0;
    };
    ObjectCounts objectCounts() const;
    void getUsage(size_t& askSize, size_t& allocated) const { askSize = 0; allocated = getBytesInUse(); }
    void reportPolicyStats();
    void reportAllocatorEfficiency();

    // GCBase.
    void dumpMemoryStats() override;
    size_t heldBytes() const override;
    size_t usedBytes() const override { return getBytesInUse(); }

    // Tests: makes every mark-stack growth fail from now on (or not).
    void setMarkStackGrowthFailsForTesting(bool fail);

private:
    // ---- The internal interface: its allocators, marker and roots reach it
    // through GCInternal (gc/collector/GCInternal.h). ----
    friend class GCInternal;

    static constexpr uint32_t kConservativeRecursionBudget = 20;
    static constexpr size_t kScanPieceBytes = kLargestSmallObject;   // ranges are scanned in pieces
    static constexpr uint32_t kSweepPieceMicros = 1000;    // lazy sweeping before a mark, per piece
    static constexpr uint32_t kBlocksPerSweepPiece = 1000;  // the first guess of what a piece sweeps
    // An increment stops this long before its time is up, so that the
    // allocation that runs it and the piece that outruns the estimate stay
    // inside the pause the policy allows.
    static constexpr uint32_t kIncrementReserveMicros = 200;
    // Stores into this many slots of one step of a marked large object, with
    // no marking between, queue the step whole instead.
    static constexpr uint32_t kSlotsBeforeStep = 16;
    // A stack this deep or deeper when a mark starts is copied for the
    // increments to read (GCStackScan.cpp).
    static constexpr size_t kStackCopyMinimumBytes = 256 * 1024;

    // Charges an allocation to the budget; runs collection work when it is exhausted.
    void chargeAllocation(size_t bytes)
    {
        if (m_stepBudget.charge(int64_t(bytes)))
            collectionWork();
    }
    void creditAllocation(size_t bytes) { m_stepBudget.credit(int64_t(bytes)); }

    // Pages, with and without the page map.
    void* allocPages(uint32_t count, uint32_t partition, uint32_t heapFlags);
    void freePages(void* address, uint32_t count, uint32_t partition, bool scrub = true);
    void* allocPagesWithMap(uint32_t count, uint32_t partition, PageKind kind, bool zero, bool canFail);
    void freePagesWithMap(void* address, uint32_t count, uint32_t partition, bool scrub = true);

    // Mark-byte arrays kept outside their blocks.
    uint8_t* allocBits(uint32_t sizeClass, uint32_t kindIndex, uint32_t bytes, bool canFail);
    void freeBits(uint8_t* bits, uint32_t sizeClass, uint32_t kindIndex, uint32_t bytes);

    // Quick-list budget shared by all small-object allocators; true when the charge fits.
    void chargeQuickListBudget(int64_t bytes);
    void creditQuickListBudget(int64_t bytes) { m_quickListBudget += bytes; }

    // Sweep bookkeeping.
    void countBlocksToSweep(int32_t delta) { m_blocksToSweep = uint32_t(int64_t(m_blocksToSweep) + delta); }
    uint32_t blocksToSweep() const { return m_blocksToSweep; }
    // Blocks a deferred finalize walk left (GCAlloc); each counts as one to
    // sweep until it is judged, with the bytes of garbage it held.
    void countBlocksLeftToFinalize(uint32_t blocks);
    void leftBlockJudged(uint32_t garbageBytes);
    void queueEmptyBlock(GCBlockHeader* block);
    void queueDeadLargeObject(LargeObjectHeader* object);

    void clearWeakRef(const void* object, bool shrink = false);

    // Roots and callbacks (GCRoot and GCCallback link themselves).
    void addRoot(GCRoot* root);
    void removeRoot(GCRoot* root);
    void addCallback(GCCallback* callback);
    void removeCallback(GCCallback* callback);
    // Overwrites a root's pending items on the mark stack with the sentinel.
    void removeRootPendingItems(GCRoot* root);
    void resizeStoredPieces(GCRoot* root);

    // Marking.
    void traceObject(void* object, uint8_t* bits);
    void scanRange(const void* start, size_t size, RangeTag tag, const void* owner, bool interiorAllowed);
    void markDrain();
    // markPointer of a white object past its in-line path; 'header' is its page's.
    void markWhite(const void* object, uint8_t* bits, const GCPageHeader* header);
    void drainWithOverflowHandling();

    // The zero-count table's reap reads the page map, the policy and the
    // root ranges directly.
    friend class ZeroCountTable;

    // Weak references in the sweep: kept for marked referents, cleared for the others.
    void sweepWeakRefs();
    void callReapHooks(void* object);   // prereap(object) of every callback
    void callReapHooks(bool post);      // prereap() or postreap() of every callback
    void forEachRootRange(void (*visit)(const void* start, size_t size, void* argument), void* argument);

    // Construction and destruction helpers.
    void pushStackSegment(size_t bytes);
    // An allocator is made on its first allocation: until then its entry is
    // the vacant quick list, which stays empty and so sends the in-line path
    // to allocUncommon, and no walk of the allocators visits it.
    void createAllocators();
    void destroyAllocators();
    static QuickList* vacantAllocator();
    bool isMade(const QuickList* a) const { return a != m_vacantAllocator; }
    GCAlloc* allocatorFor(AllocatorKind kind, uint32_t sizeClass, uint32_t kindIndex);
    void forEachAllocator(void (*fn)(GCAlloc*));

    // Collection steps.
    // 'copyStack': the stack is copied for the increments to read (a mark
    // that runs its increments and its final phase at once reads it then).
    void startIncrementalMark(bool copyStack = true);
    // One increment; its time counts from 'begun' when the mark's start runs it.
    void incrementalMark(uint64_t begun = 0);
    // Lazy sweeping before the mark starts, in pieces between pieces of the step.
    bool sweepBeforeMark();
    uint32_t sweepUntil(uint64_t deadline);
    void finishIncrementalMark(CollectOptions options);
    void sweep();
    void finishLazySweeping();
    void coalesceAllQuickLists();
    void freeEmptyBlocksAndLargeObjects(uint32_t& pagesReclaimed);
    void synchronousCollection();
    void clearAllMarks();
    void resetMarkingState();

    // Marking steps. Which pieces of the tracked roots a root scan reads:
    // all of them, those stored into since they were read, or none yet (all
    // are queued on the mark stack, for the increments to read).
    enum class TrackedPieces : uint8_t { All, Stored, Queued };
    void scanRoots(bool late, bool drainAfterEach, TrackedPieces pieces = TrackedPieces::All);
    void scanStoredPieces(GCRoot* root);
    void queueTrackedRoot(GCRoot* root);
    void queueRootGroup(GCRoot* root, uintptr_t start, uintptr_t size);
    void scanRoot(GCRoot* root, bool late, TrackedPieces pieces);
    void clearStoredPieces(GCRoot* root, uintptr_t from, uintptr_t end);
    // Moves the barrier stack's top item (an object or a group) to the mark stack.
    void moveBarrierItem();
    void clearRootPendingItems();
    // The native stack (GCStackScan.cpp). The mark's start copies it and
    // queues the copy; the final phase then reads only the words that
    // differ from the copy, unless the copy cannot stand for the stack.
    void scanStack();
    static void scanStackCallback(void* stackTop, void* gc);
    void copyStack();
    static void copyStackCallback(void* stackTop, void* gc);
    bool stackCopyStandsIn(uintptr_t base) const;
    void scanStackChanges(uintptr_t top);
    void rescanHeap();
    void flushBarrierStack();
    bool moveBarrierSegment();
    // 'slot', when known, lets a large object traced in steps (GCSteppedObject)
    // have only that slot (or the step holding it) traced again.
    void writeBarrierMark(const void* container, const void* slot = nullptr);
    void queueNewLargeObject(const void* object);
    bool queueLargeStep(const void* container, const void* slot);
    bool queueStepItem(RangeTag tag, size_t payload, const void* container);
    void traceStepItem(RangeTag tag, uintptr_t object, size_t payload);
    void handleTag(uintptr_t tag);
    bool markConservativeObject(void* object, uint8_t* bits, bool containsPointers, bool isLarge);
    bool markItems(uint32_t count);
    void traceQueued(void* object);

    // GCBase.
    void doPendingWork() override;
    void resetCollectorState() override;

    void logGrossStats();

    GCHeap* m_heap;
    GCConfig m_config;
    // The policy's step budget, charged in line (the policy reads it through a pointer).
    StepBudget m_stepBudget;
    // Counted by allocPages, so set before the parts take their first pages.
    uint32_t m_pagesOwned = 0;
    uint32_t m_maxPagesOwned = 0;
    // The internals, made with the collector: the policy, the zero-count
    // table and the weak-reference table (GCInternal.h).
    CollectorParts* m_parts;
    GCPolicyManager& m_policy;
    PageMap m_pageMap;
    MarkStack m_markStack;
    MarkStack m_barrierStack;

    // Each entry a GCAlloc (GCAlloc::of), or the vacant quick list until made.
    QuickList* m_allocators[kAllocatorKindCount][kSizeClassCount][kKindIndexCount] = {};
    QuickList* m_vacantAllocator = nullptr;
    LargeObjectAllocator* m_largeAllocators[kKindIndexCount] = {};

    // Mark-byte arrays: free lists per (size class, kind index) and the page being carved.
    uint8_t* m_freeBits[kSizeClassCount][kKindIndexCount] = {};
    char* m_bitsPage = nullptr;
    char* m_bitsCursor = nullptr;
    void* m_bitsPages = nullptr;    // every page taken for bit arrays, linked through the first word

    // Collector state.
    CollectionState m_state = CollectionState::Idle;
    bool m_destroying = false;
    bool m_markStackOverflow = false;
    // The last increment ended with both stacks empty.
    bool m_markDrained = false;
    // An overflow lost items of this mark: the final phase reads every
    // tracked root whole, not only the pieces stored into.
    bool m_fullRootScanDue = false;
    uint32_t m_markDepth = 0;
    // The objects and bytes markItems marks in line, handed to the policy
    // when it returns: counted here, not through the policy's reference.
    uint64_t m_markedObjects = 0;
    uint64_t m_markedBytes = 0;
    uint32_t m_conservativeBudget = kConservativeRecursionBudget;
    // The stack as the mark's start saw it, and the count of marked objects
    // freed during marks when it was taken: a marked object freed since may
    // leave its address to an unmarked one that a copied word names.
    StackSnapshot m_stackSnapshot;
    uint64_t m_markedFrees = 0;
    uint64_t m_markedFreesAtSnapshot = 0;
    // The large object the barrier queued a slot or step of last, while no
    // marking work has run since (so what it queued still waits): stores into
    // the same slot, or into a step queued whole, queue nothing more; after
    // kSlotsBeforeStep slots of one step the step is queued whole.
    const void* m_lastStepObject = nullptr;
    const void* m_lastSlot = nullptr;
    size_t m_lastStep = 0;
    uint32_t m_slotsInLastStep = 0;
    bool m_lastStepQueuedWhole = false;
    uint8_t m_sweepParity = 1;

    uint32_t m_markIncrements = 0;
    uint32_t m_incrementsAtMarkStart = 0;
    uint32_t m_sweeps = 0;
    uint32_t m_collectionHolds = 0;
    uint64_t m_startTime = 0;
    uint64_t m_finalPhaseStart = 0;

    int64_t m_quickListBudget = 0;
    uint32_t m_coalesceCursor = 0;
    uint32_t m_blocksToSweep = 0;    // on the allocators' needs-sweep lists, or left to finalize
    uint32_t m_blocksLeftToFinalize = 0;
    // The cycle's budget was set while blocks were left to judge: the
    // garbage they turn out to hold is given back to the policy at the end.
    bool m_budgetAwaitsLeftBlocks = false;
    uint64_t m_leftGarbageBytes = 0;
    uint32_t m_sweepCursor = 0;      // allocator the lazy sweep's pieces go on from

    GCBlockHeader* m_emptyBlocks = nullptr;
    LargeObjectHeader* m_deadLargeObjects = nullptr;

    base::SpinLock m_rootLock;
    GCRoot::List m_roots;           // under m_rootLock
    // The tracked roots, under m_rootLock too: apart, so that the final
    // phase walks them only when a piece stored into may not wait on a stack.
    GCRoot::List m_trackedRoots;
    // A tracked root's piece is marked stored into with no group queued for
    // it (no room, or set from another thread): the final phase walks them.
    bool m_storedPiecesUnqueued = false;
    GCCallback::List m_callbacks;
    RootMemoryRecord* m_rootMemory = nullptr;
    StackSegment* m_stackSegment = nullptr;
    char* m_stackPosition = nullptr;

    void* m_sentinel = nullptr;    // harmless object that neutralises removed mark-stack items
    uint32_t m_attachedKindBytes[2] = {};

    ZeroCountTable& m_zeroCountTable;
    GCHashtable& m_weakRefs;
    GCWeakRef* m_nullWeakRef = nullptr;
    String16Context* m_string16Context = nullptr;
    GCMemoryVisitor* m_memoryVisitor = nullptr;
    void* m_owningCore = nullptr;
};

// Small objects, no sampler, the charge within the step budget: size class
// and allocator from tables, then the allocator's quick list. Everything
// else (an empty quick list, a spent budget) takes the out-of-line path,
// which charges first, so that collection work it runs sees the quick list
// before the item is taken.
inline void* GC::alloc(size_t size, uint32_t flags, uint32_t kindIndex)
{
    static_assert(kContainsPointers == 0x02 && kFinalize == 0x04 && kRCObject == 0x08, "allocatorKindFor reads these bits");
    if (size - 1 < kLargestSmallObject && !sampler()) [[likely]] {
        QuickList* allocator = m_allocators[uint32_t(allocatorKindFor(flags))][sizeClassFor(uint32_t(size))][kindIndex & (kKindIndexCount - 1)];
        int64_t bytes = allocator->itemSize();
        if (m_stepBudget.fits(bytes)) [[likely]] {
            if (void* item = allocator->allocFromQuickList(flags)) [[likely]] {
                m_stepBudget.charge(bytes);
                // The link is cleared after the last read of collector state,
                // so that a caller storing over it at once (the double box)
                // lets the compiler drop this store.
                *static_cast<void**>(item) = nullptr;
                return item;
            }
        }
    }
    return allocUncommon(size, flags, kindIndex);
}

} // namespace KKgc
