// The collection cycle: start, increments and finish of the mark, the sweep
// with finalization, and the entry points that decide when to run them.

#include "gc/collector/GC.h"

#include "base/vmpi/VMPILog.h"
#include "base/vmpi/VMPITime.h"
#include "gc/collector/GCAlloc.h"
#include "gc/collector/GCInternal.h"
#include "gc/config/GCHeapConfig.h"
#include "gc/heap/GCAutoEnter.h"
#include "gc/heap/HeapEnterFrame.h"
#include "gc/heap/GCHeap.h"
#include "gc/heap/MemoryMeasureLog.h"
#include "gc/collector/LargeObjectAllocator.h"
#include "gc/roots/GCCallback.h"
#include "gc/sampling/CollectorPhases.h"

#include <algorithm>

namespace KKgc {

namespace {

double secondsBetween(uint64_t from, uint64_t to)
{
    return double(to - from) / double(VMPI_getPerformanceFrequency());
}

} // namespace

// Neither entry point runs while the zero-count table is reaped: a destructor
// that allocates must not start or finish a mark in the middle of the walk.
void GC::collect(CollectOptions options)
{
    if (collectionDisabled() || m_markDepth || isFinishingCycle() || m_zeroCountTable.isReaping())
        return;
    m_zeroCountTable.reap(!hasOption(options, CollectOptions::kSkipStackScan));
    if (!isMarking())
        startIncrementalMark(false);
    finishIncrementalMark(options);
    finishLazySweeping();
    clearCollectionRequest();
}

// In incremental mode the mark finishes once the cycle's budget is spent and
// the last increment left nothing to mark, so that the final phase only
// marks what the program did since then; a program that outruns the marker
// by a whole further budget gets its final phase all the same.
void GC::collectionWork()
{
    if (collectionDisabled() || m_collectionHolds || m_markDepth || isFinishingCycle() || m_zeroCountTable.isReaping())
        return;
    if (!isIncremental()) {
        collect(CollectOptions::kFromCollectionWork);
        return;
    }
    if (!isMarking()) {
        if (!sweepBeforeMark())
            startIncrementalMark();
    } else if (m_policy.cycleBudgetSpent() && (m_markDrained || m_policy.cycleBudgetOverrun())) {
        finishIncrementalMark(CollectOptions::kFromCollectionWork);
    } else {
        incrementalMark();
    }
}

// The blocks the last sweep left are swept a piece at a time between pieces
// of the step before the mark, each piece of allocation in proportion to the
// sweeping it leaves; false when the step is used up and the mark starts.
// Blocks still left then are swept a piece per allocation first, so that the
// mark's start does not pay for them.
bool GC::sweepBeforeMark()
{
    uint64_t now = VMPI_getPerformanceCounter();
    uint64_t deadline = now + VMPI_getPerformanceFrequency() * kSweepPieceMicros / 1000000;
    if (m_policy.stepLeft() <= 0)
        return m_blocksToSweep && sweepUntil(deadline);   // the mark starts at the next work, not on top of this piece
    if (!m_blocksToSweep)
        return m_policy.splitStep(m_policy.stepLeft());   // allocation swept the rest
    uint32_t swept = sweepUntil(deadline);
    int64_t left = m_policy.stepLeft();
    int64_t piece = m_blocksToSweep && swept ? int64_t(double(left) * swept / (double(m_blocksToSweep) + swept)) : left;
    // The piece may have ended a deferred walk, and the budget cut that
    // follows may have used up the step: the mark still starts at the next work.
    return m_policy.splitStep(piece) || swept;
}

uint32_t GC::sweepUntil(uint64_t deadline)
{
    SamplerPhaseFrame phase(sampler(), CollectorPhase::Sweep);
    uint32_t swept = 0;
    uint32_t count = kAllocatorKindCount * kSizeClassCount * kKindIndexCount;
    QuickList** all = &m_allocators[0][0][0];
    for (uint32_t visited = 0; m_blocksToSweep && visited < count; ++visited) {
        QuickList* entry = all[m_sweepCursor];
        GCAlloc* a = isMade(entry) ? GCAlloc::of(entry) : nullptr;
        while (a && a->sweepNeedsSweepBlock()) {
            if (++swept % 8 == 0 && VMPI_getPerformanceCounter() >= deadline)
                return swept;
        }
        m_sweepCursor = (m_sweepCursor + 1) % count;
    }
    return swept;
}

void GC::collectIfImminent(double fraction)
{
    fraction = std::clamp(fraction, 0.25, 1.0);
    if (m_policy.usedShareOfCycleBudget() > fraction)
        collect();
}

void GC::memoryStatusChange(MemoryStatus, MemoryStatus newStatus)
{
    if (newStatus != MemoryStatus::FreeMemoryRequest)
        return;
    if (isOwnedByCurrentThread()) {
        collect(CollectOptions::kFromCollectionWork);
        return;
    }
    if (!HeapEnterFrame::current())
        return;   // a thread outside runtime code cannot take the collector
    GCAutoEnter enter(this, true);
    if (enter.entered())
        collect(CollectOptions::kSkipStackScan | CollectOptions::kFromCollectionWork);
}

void GC::startIncrementalMark(bool copyStack)
{
    uint64_t begun = VMPI_getPerformanceCounter();
    m_policy.signal(PolicyEvent::StartMarkBegin, begun);
    m_incrementsAtMarkStart = m_markIncrements;
    m_markDrained = false;
    // Until the roots are read here the final phase reads them whole.
    m_fullRootScanDue = true;
    m_lastStepObject = nullptr;
    m_stackSnapshot.drop();
    {
        // Before the state: a tracked root set on another thread once the mark runs sets it again.
        base::SpinLockHolder hold(m_rootLock);
        m_storedPiecesUnqueued = false;
    }
    m_state = CollectionState::Marking;
    finishLazySweeping();
    if (isIncremental()) {
        scanRoots(false, false, TrackedPieces::Queued);
        m_fullRootScanDue = m_markStackOverflow;
        if (copyStack)
            this->copyStack();
    }
    m_policy.signal(PolicyEvent::StartMarkEnd);
    if (isIncremental())
        incrementalMark(begun);
}

// Marks for the increment's time: it drains the mark stack, and what the
// write barrier queued (objects re-greyed, pieces of tracked roots stored
// into) as it comes. Roots are read when the mark starts and in its final
// phase, never here, so that a cycle's work follows the live heap and not
// the number of its increments.
void GC::incrementalMark(uint64_t begun)
{
    SamplerPhaseFrame phase(sampler(), CollectorPhase::Mark);
    uint32_t budgetMs = m_config.incrementalValidation ? 1 : m_policy.incrementMilliseconds();
    ++m_markDepth;
    uint64_t start = VMPI_getPerformanceCounter();
    m_policy.signal(PolicyEvent::IncrementBegin, start);
    uint64_t markedBefore = m_policy.markedObjectsTotal();
    uint64_t bytesBefore = m_policy.markedBytesTotal();
    uint64_t frequency = VMPI_getPerformanceFrequency();
    uint64_t deadline = (begun ? begun : start) + frequency * budgetMs / 1000 - frequency * kIncrementReserveMicros / 1000000;
    m_markDrained = false;
    // The increment stops before a piece as long as the longest so far would cross the deadline.
    uint64_t now = start, longestPiece = 0;
    for (;;) {
        if (m_markStack.isEmpty()) {
            if (m_markStackOverflow) {
                drainWithOverflowHandling();
                continue;
            }
            if (!moveBarrierSegment()) {
                m_markDrained = true;
                now = VMPI_getPerformanceCounter();
                break;
            }
        }
        markItems(100);
        if (AllocationSampler* s = sampler()) [[unlikely]]
            s->sampleIfDue();
        uint64_t before = now;
        now = VMPI_getPerformanceCounter();
        longestPiece = std::max(longestPiece, now - before);
        if (now + longestPiece >= deadline)
            break;
    }
    if (!m_markDrained && m_policy.cycleBudgetSpent())
        m_policy.markingBehind();
    m_policy.signal(PolicyEvent::IncrementEnd, now);
    --m_markDepth;
    ++m_markIncrements;
    if (m_heap->config().memStats) {
        double millis = secondsBetween(start, now) * 1000.0;
        uint64_t bytes = m_policy.markedBytesTotal() - bytesBefore;
        double rate = millis > 0 ? double(bytes) / (1024.0 * 1024.0) / (millis / 1000.0) : 0;
        KKgcLog("[mem] mark(%d) %d objects (%d kb %d mb/s) in %.2f millis (%.4f s)\n",
            int(m_markIncrements - m_incrementsAtMarkStart), int(m_policy.markedObjectsTotal() - markedBefore),
            int(bytes / 1024), int(rate), millis, secondsBetween(m_startTime, now));
        m_heap->dumpMemoryStats();
    }
}

void GC::finishIncrementalMark(CollectOptions options)
{
    bool scanStack = !hasOption(options, CollectOptions::kSkipStackScan);
    // What the incremental mark left, then the final phase: no more increments.
    drainWithOverflowHandling();
    m_state = CollectionState::FinalMark;
    m_finalPhaseStart = VMPI_getPerformanceCounter();
    m_policy.signal(PolicyEvent::FinalScanBegin, m_finalPhaseStart);
    ++m_markDepth;
    // The objects and root pieces the write barrier saw, then the roots
    // again: of the tracked roots only the pieces stored into since, unless
    // an overflow lost what reading them found.
    flushBarrierStack();
    markDrain();
    scanRoots(false, false, m_fullRootScanDue || m_markStackOverflow ? TrackedPieces::All : TrackedPieces::Stored);
    // Late roots and the stack; an overflow rescans the heap and every root.
    for (;;) {
        scanRoots(true, false);
        if (scanStack)
            this->scanStack();
        markDrain();
        if (!m_markStackOverflow)
            break;
        m_markStackOverflow = false;
        rescanHeap();
        flushBarrierStack();
        scanRoots(false, false);
    }
    --m_markDepth;
    // Marking is over: nothing may stay queued.
    m_stackSnapshot.drop();
    clearRootPendingItems();
    m_markStack.clear();
    m_barrierStack.clear();
    m_policy.signal(PolicyEvent::FinalScanEnd);
    m_policy.signal(PolicyEvent::SweepBegin);
    sweep();
    m_policy.signal(hasOption(options, CollectOptions::kFromCollectionWork) ? PolicyEvent::SweepEndFromWork
                                                                            : PolicyEvent::SweepEnd);
    // The live bytes the budget was taken from still count the garbage of
    // the blocks the deferred walks left.
    m_budgetAwaitsLeftBlocks = m_blocksLeftToFinalize != 0;
    m_leftGarbageBytes = 0;
    m_state = CollectionState::Idle;
    m_markDrained = false;
    // What is left to sweep goes in pieces before the next mark, the first
    // piece guessed from the blocks a piece of sweeping takes.
    if (isIncremental() && m_blocksToSweep)
        m_policy.beginSplitStep(int64_t(double(m_policy.remainingA()) * std::min(1.0, double(kBlocksPerSweepPiece) / m_blocksToSweep)));
}

void GC::sweep()
{
    bool memStats = m_heap->config().memStats;
    if (memStats)
        KKgcLog("[mem] sweep-start\n");
    m_state = CollectionState::Sweeping;
    SamplerPhaseFrame phase(sampler(), CollectorPhase::Sweep);
    ++m_sweeps;
    // Presweep: what the hooks reach survives.
    m_state = CollectionState::Presweep;
    for (GCCallback* callback : m_callbacks)
        callback->presweep();
    m_state = CollectionState::Sweeping;
    drainWithOverflowHandling();
    sweepWeakRefs();
    // The quick lists back on their blocks' free lists after the hooks, which
    // may free items: the walk judges each block with every free item in it,
    // and no item of a block it releases or leaves to the lazy sweep stays
    // on a quick list.
    coalesceAllQuickLists();
    // Finalize; counted objects reaching zero now enter the table only when marked.
    m_zeroCountTable.startSweep();
    m_state = CollectionState::Finalizing;
    forEachAllocator([](GCAlloc* a) { a->finalize(); });
    for (LargeObjectAllocator* a : m_largeAllocators)
        a->finalize();
    m_sweepParity ^= 1;
    forEachAllocator([](GCAlloc* a) { a->clearSweptThisCycle(); });
    m_state = CollectionState::Sweeping;
    m_zeroCountTable.endSweep();
    m_zeroCountTable.releaseSpareBlocks();
    // Empty blocks and dead large objects go back to the heap.
    uint32_t pagesReclaimed = 0;
    freeEmptyBlocksAndLargeObjects(pagesReclaimed);
    // The lazy sweep finished now when asked to, and free memory decommitted.
    if (m_heap->config().sweepEagerly)
        finishLazySweeping();
    m_heap->decommit();
    // The collection is over; the callbacks hear of it.
    m_state = CollectionState::SweepDone;
    for (GCCallback* callback : m_callbacks)
        callback->postsweep();
    if (memStats) {
        uint64_t now = VMPI_getPerformanceCounter();
        KKgcLog("[mem] sweep(%d) reclaimed %d whole pages (%d kb) in %.2f millis (%.4f s)\n", int(m_sweeps),
            int(pagesReclaimed), int(pagesReclaimed * (kPageSize / 1024)), secondsBetween(m_finalPhaseStart, now) * 1000.0,
            secondsBetween(m_startTime, now));
        m_heap->dumpMemoryStats();
    }
}

void GC::freeEmptyBlocksAndLargeObjects(uint32_t& pagesReclaimed)
{
    while (GCBlockHeader* block = m_emptyBlocks) {
        m_emptyBlocks = static_cast<GCBlockHeader*>(block->next);
        static_cast<GCAlloc*>(block->allocator)->freeBlockMemory(block);
        ++pagesReclaimed;
    }
    while (LargeObjectHeader* object = m_deadLargeObjects) {
        m_deadLargeObjects = static_cast<LargeObjectHeader*>(object->next);
        pagesReclaimed += object->pages();
        static_cast<LargeObjectAllocator*>(object->allocator)->releaseDead(object);
    }
}

void GC::coalesceAllQuickLists()
{
    forEachAllocator([](GCAlloc* a) { a->coalesceQuickList(); });
}

void GC::finishLazySweeping()
{
    coalesceAllQuickLists();
    forEachAllocator([](GCAlloc* a) { a->sweepAll(); });
}

void GC::clearAllMarks()
{
    finishLazySweeping();
    forEachAllocator([](GCAlloc* a) { a->clearMarks(); });
    for (LargeObjectAllocator* a : m_largeAllocators)
        a->clearMarks();
}

void GC::resetMarkingState()
{
    clearRootPendingItems();
    m_markStack.clear();
    m_barrierStack.clear();
    clearAllMarks();
    m_state = CollectionState::Idle;
    m_markStackOverflow = false;
    m_lastStepObject = nullptr;
    m_stackSnapshot.drop();
    m_markDepth = 0;
    m_conservativeBudget = kConservativeRecursionBudget;
}

void GC::synchronousCollection()
{
    resetMarkingState();
    m_state = CollectionState::Marking;
    sweep();
    m_state = CollectionState::Idle;
    finishLazySweeping();
}

void GC::doPendingWork()
{
    if (collectionRequested())
        collect(CollectOptions::kSkipStackScan);
}

void GC::resetCollectorState()
{
    m_policy.abortPhase();
    m_zeroCountTable.abortReset();
    if (m_state != CollectionState::Idle)
        resetMarkingState();
}

// ---- Statistics ----

namespace {

const char* allocatorLabel(const GCAlloc* a)
{
    if (a->kind() == AllocatorKind::RefCounted)
        return "rc";
    return a->containsPointers() ? "gc" : "opaque";
}

} // namespace

void GC::reportPolicyStats()
{
    uint64_t owned = uint64_t(m_pagesOwned) * kPageSize;
    uint64_t inUse = getBytesInUse();
    logMemoryMeasure("[mem] \tmanaged overhead ", owned > inUse ? owned - inUse : 0, owned);
    double markMillis = m_policy.totalMarkSeconds() * 1000.0;
    if (markMillis > 0 && m_policy.markedBytesTotal() > 0)
        KKgcLog("[mem] \tmark rate %u mb/s\n", unsigned(double(m_policy.markedBytesTotal()) / (markMillis * 1024)));
    KKgcLog("[mem] \tmark increments %d\n", int(m_policy.incrementCount()));
    KKgcLog("[mem] \tsweeps %d \n", int(m_sweeps));
}

void GC::reportAllocatorEfficiency()
{
    static constexpr AllocatorKind kOrder[] = { AllocatorKind::RefCounted, AllocatorKind::Traced, AllocatorKind::FinalizedTraced,
        AllocatorKind::Opaque, AllocatorKind::FinalizedOpaque };
    bool details = m_heap->config().logHeapDetails;
    uint64_t overhead = 0;
    for (AllocatorKind kind : kOrder) {
        for (uint32_t c = 0; c < kSizeClassCount; ++c) {
            for (uint32_t i = 0; i < kKindIndexCount; ++i) {
                QuickList* entry = m_allocators[uint32_t(kind)][c][i];
                if (!isMade(entry))
                    continue;
                GCAlloc* a = GCAlloc::of(entry);
                if (!a->bytesInUse())
                    continue;
                uint64_t capacity = a->capacityBytes();
                uint64_t used = a->bytesInUse();
                overhead += capacity > used ? capacity - used : 0;
                if (details) {
                    KKgcLog("[mem] gc[%d] %s allocator:   %d%% efficiency %d bytes (%d kb) in use out of %d bytes (%d kb)\n",
                        int(a->itemSize()), allocatorLabel(a), capacity ? int(used * 100 / capacity) : 100, int(used),
                        int(used / 1024), int(capacity), int(capacity / 1024));
                }
            }
        }
    }
    KKgcLog("Overhead %u bytes (%u kb)\n", unsigned(overhead), unsigned(overhead / 1024));
}

void GC::dumpMemoryStats()
{
    reportPolicyStats();
    reportAllocatorEfficiency();
}

} // namespace KKgc
