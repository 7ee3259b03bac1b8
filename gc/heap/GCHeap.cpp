/*
 * Builds and tears down the single page heap and serves page runs from its partitions. A request
 * searches the partition's free runs, then expands it, and after a free-memory signal tries both
 * once more before failing or aborting. The global spin lock covers building, destruction, holds
 * and the enter count, while the heap lock covers pages. An abort marks the heap, unwinds the
 * thread's frame and throws HeapAbort; the heap is destroyed once the last frame and the last hold
 * are gone. Growth of the pointer lists goes through malloc and ends in the same abort.
 */
#include "gc/heap/GCHeap.h"

#include "base/FatalStop.h"
#include "base/vmpi/VMPIAlloc.h"
#include "base/vmpi/VMPILog.h"
#include "gc/heap/HeapEnterFrame.h"
#include "gc/heap/FixedMalloc.h"
#include "gc/heap/FixedThreadCache.h"
#include "gc/heap/HeapSerial.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <new>
#include <unistd.h>

namespace KKgc {

namespace {

// Constant initialisation makes the lock usable by static constructors that run before this file's
// own.
constinit base::SpinLock s_globalLock;

// The heap and its four FixedMalloc slices live in static storage.
alignas(GCHeap) unsigned char s_heapStorage[sizeof(GCHeap)];
// Raw bytes: init and the heap constructor build objects here with placement new, and teardown and
// destroyLocked call the destructors by hand, so nothing here is ever passed to delete.
alignas(FixedMalloc) unsigned char s_sliceStorage[kFixedMallocSliceCount][sizeof(FixedMalloc)];

// Partitions of the FixedMalloc slices 0 to 3.
constexpr uint32_t kSlicePartitions[kFixedMallocSliceCount] = { 1, 4, 3, 1 };

constexpr uint32_t kMaxRunPages = 0xFFFFF;   // page counts whose byte size fits 32 bits

// The heap's part in system allocation (VMPI_alloc), for the heap there is now.
bool signalOutOfMemoryOfHeap(size_t size, int attempt)
{
    // The result tells whether a heap was there to act. The call returns true only when
    // signalOutOfMemory came back, which means a free-memory signal was sent and not an abort.
    GCHeap* heap = GCHeap::instance();
    if (heap)
        heap->signalOutOfMemory(size, attempt);
    return heap != nullptr;
}

bool abortHeap()
{
    // abort does not return, so false is reached only when there is no heap.
    if (GCHeap* heap = GCHeap::instance())
        heap->abort();
    return false;
}

bool signalObjectTooLargeOfHeap()
{
    if (GCHeap* heap = GCHeap::instance())
        heap->signalObjectTooLarge();
    return false;
}

constexpr VMPIMemoryHandlers kHeapMemoryHandlers { &signalOutOfMemoryOfHeap, &abortHeap, &signalObjectTooLargeOfHeap };

} // namespace

std::atomic<GCHeap*> GCHeap::s_instance { nullptr };
std::atomic<uint32_t> GCHeap::s_listGuardCookie { 0 };

namespace {
// The serial of the last heap built (HeapSerial.h); written under the global lock.
std::atomic<uint64_t> s_heapSerial { 0 };
} // namespace

// Each heap is built at the same static address, so comparing pointers cannot tell an old heap
// from a new one, but the serial can. The first heap has serial 1, and 0 means no heap.
uint64_t currentHeapSerial()
{
    return GCHeap::instance() ? s_heapSerial.load(std::memory_order_acquire) : 0;
}

base::SpinLock& GCHeap::globalLock()
{
    return s_globalLock;
}

// ---- lifecycle ------------------------------------------------------------------

void GCHeap::init(const GCHeapConfig& config)
{
    base::SpinLockHolder hold(s_globalLock);
    if (instance())
        return;
    auto* heap = new (s_heapStorage) GCHeap(config);
    // The serial and the cookie are written before the instance is published with release order,
    // so a thread that sees the new heap through instance() also sees both values.
    s_heapSerial.fetch_add(1, std::memory_order_release);
    s_listGuardCookie.store(config.listGuardCookie, std::memory_order_relaxed);
    if (config.listGuardCookie)
        VMPI_debugLog("Vector smash protection is enabled.\n");
    s_instance.store(heap, std::memory_order_release);
    VMPI_setMemoryHandlers(&kHeapMemoryHandlers);
}

// instance() still returns null while this runs, and the calling thread has no frame under the new
// key. An abort from here therefore ends the process and does not throw.
GCHeap::GCHeap(const GCHeapConfig& config)
    : m_config(config)
{
    m_frameKeyCreated = VMPI_tlsCreate(&m_frameKey);
    if (!m_frameKeyCreated)
        base::fatalStopWithMessage("error: cannot create the heap's thread key");
    VMPI_tlsSetValue(m_frameKey, nullptr);
    for (uint32_t i = 0; i < kPartitionCount; ++i)
        m_partitions[i].init(this, i);
    if (m_config.reserveAddressSpace && !m_range.init())
        m_config.reserveAddressSpace = false;   // fall back to page-aligned system memory
    if (m_config.initialPages) {
        HeapLockHolder hold(m_lock);
        for (HeapPartition& partition : m_partitions) {
            if (!partition.expand(m_config.initialPages, true))
                abort();
        }
    }
    // Taken after the initial expansion. decommitAmount uses it as the floor below which the heap
    // is not shrunk.
    m_initialHeapPages = heapPages();
    FixedThreadCache::startHeapGeneration();
    for (uint32_t slice = 0; slice < kFixedMallocSliceCount; ++slice)
        m_slices[slice] = new (s_sliceStorage[slice]) FixedMalloc(this, kSlicePartitions[slice], slice);
}

GCHeap::~GCHeap() = default;

// The slices go before the partitions because their destructors still need the heap's pages. After
// them only the partitions' bookkeeping should remain allocated; any surplus counts as a leak,
// reported if detail logging is on and the heap was not aborted.
void GCHeap::teardown()
{
    m_collectors.clear();
    m_listeners.clear();
    bool aborted = status() == MemoryStatus::Aborting;
    for (uint32_t slice = 0; slice < kFixedMallocSliceCount; ++slice) {
        if (FixedMalloc* fixed = m_slices[slice]) {
            if (m_config.logHeapDetails) {
                size_t leaked = fixed->bytesInUse();
                if (leaked)
                    KKgcLog("Leaked %d bytes in FixedMalloc slice %d\n", int(leaked), int(slice));
            }
            fixed->~FixedMalloc();
            m_slices[slice] = nullptr;
        }
    }
    bool everythingFreed = m_allocatedPages == bookkeepingPages();
    for (HeapPartition& partition : m_partitions) {
        if (m_config.logHeapDetails && !aborted && !everythingFreed)
            partition.reportLeaks();
        partition.releaseAll();
    }
    m_range.destroy();
    if (m_frameKeyCreated) {
        VMPI_tlsSetValue(m_frameKey, nullptr);
        VMPI_tlsDestroy(m_frameKey);
        m_frameKeyCreated = false;
    }
}

size_t GCHeap::destroyLocked()
{
    GCHeap* heap = instance();
    if (!heap)
        return 0;
    // The calling thread's cached items go back, so that their blocks do.
    FixedThreadCache::flushCurrentThread();
    // Counted after the flush, so this thread's cached items are not taken for leaks, and before
    // teardown, which destroys the slices that hold the figures.
    size_t leaked = 0;
    for (FixedMalloc* slice : heap->m_slices)
        leaked += slice ? slice->bytesInUse() : 0;
    // Unpublished before teardown, so that instance() no longer hands out a heap that is being
    // taken apart.
    s_instance.store(nullptr, std::memory_order_release);
    s_listGuardCookie.store(0, std::memory_order_relaxed);
    heap->teardown();
    heap->~GCHeap();
    return leaked;
}

size_t GCHeap::destroy()
{
    base::SpinLockHolder hold(s_globalLock);
    return destroyLocked();
}

void GCHeap::addHold()
{
    base::SpinLockHolder hold(s_globalLock);
    ++m_holdCount;
}

void GCHeap::releaseHold()
{
    base::SpinLockHolder hold(s_globalLock);
    // The first test keeps an unmatched release from wrapping the count. After destroyLocked this
    // object no longer exists, so no member may be touched.
    if (m_holdCount && --m_holdCount == 0 && status() == MemoryStatus::Aborting && m_enterCount == 0)
        destroyLocked();
}

// ---- pages ----------------------------------------------------------------------

void GCHeap::noteHeapGrowth()
{
    size_t bytes = size_t(heapPages()) * kPageSize;
    if (bytes > m_maxTotalBytes)
        m_maxTotalBytes = bytes;
}

void* GCHeap::searchOrExpand(HeapPartition& partition, uint32_t count, uint32_t flags, uint32_t alignment, bool& needsZeroing)
{
    if (char* run = partition.allocRun(count, alignment, needsZeroing))
        return run;
    if (!(flags & kExpand))
        return nullptr;
    // Summed in 64 bits so that a large count cannot wrap past the limit tests.
    uint64_t grown = uint64_t(heapPages()) + count;
    // Passing either limit asks listeners for memory, but only the hard limit refuses growth. With
    // 900 heap pages, a soft limit of 1000 and a hard limit of 2000, a request for 200 gives 1100:
    // the signal is sent and growth goes on. The hard limit is tested again with a fresh page
    // count, since listeners may have given pages back.
    if (grown > m_config.hardLimitPages || (m_config.softLimitPages && grown > m_config.softLimitPages)) {
        sendFreeMemorySignal(count);
        if (uint64_t(heapPages()) + count > m_config.hardLimitPages)
            return nullptr;
    }
    // Large unaligned runs get a region of their own and bypass the free lists. Its pages are
    // fresh, so no zeroing is needed.
    if (count >= kDirectRegionMinPages && alignment <= 1 && usesVirtualMemory()) {
        needsZeroing = false;
        return partition.allocDirect(count);
    }
    if (!partition.expand(count, false))
        return nullptr;
    return partition.allocRun(count, alignment, needsZeroing);
}

void* GCHeap::allocPages(uint32_t partitionIndex, uint32_t count, uint32_t flags, uint32_t alignment)
{
    if (partitionIndex >= kPartitionCount)
        reportInconsistentState("allocPages: no such partition");
    if (count == 0)
        count = 1;
    // At 4096 bytes a page, 1048575 pages make 4294963200 bytes, the largest whole-page size that
    // fits 32 bits. This refusal ignores kCanFail.
    if (count > kMaxRunPages || alignment > kMaxRunPages)
        signalObjectTooLarge();
    HeapPartition& partition = m_partitions[partitionIndex];
    bool needsZeroing = false;
    void* run;
    uint32_t pages;
    {
        // Lock; signals off for the call when asked.
        HeapLockHolder hold(m_lock);
        // Saved so that both ways out of this block restore it. abort does not come back here and
        // turns signals on itself.
        bool savedSignals = m_signalsEnabled;
        if (flags & kNoSignals)
            m_signalsEnabled = false;
        // Search, expand, then once more after a free-memory signal.
        run = searchOrExpand(partition, count, flags, alignment, needsZeroing);
        if (!run) {
            sendFreeMemorySignal(count);
            run = searchOrExpand(partition, count, flags, alignment, needsZeroing);
        }
        if (!run) {
            if (!(flags & kCanFail))
                abort();
            m_signalsEnabled = savedSignals;
            return nullptr;
        }
        // Count it (the run may be longer than asked), check the limits.
        pages = partition.allocatedRunPages(run);
        partition.countAllocated(pages);
        if (m_signalsEnabled)
            checkHardLimit();
        m_signalsEnabled = savedSignals;
    }
    // Zero outside the lock; fresh pages are zero already.
    if ((flags & kZero) && needsZeroing)
        memset(run, 0, size_t(pages) * kPageSize);
    // A may-fail request also fails once the heap is at a limit.
    if (flags & kCanFail) {
        bool refuse;
        {
            HeapLockHolder hold(m_lock);
            // Includes external bytes, so a run taken from free pages can be refused too. With a
            // soft limit of 1000, 950 heap pages and 60 pages of external memory give 1010, and
            // the run goes back.
            uint64_t size = limitPages();
            refuse = status() == MemoryStatus::SoftLimit
                || (m_config.softLimitPages && m_config.softLimitPages < size)
                || m_config.hardLimitPages < size;
        }
        if (refuse) {
            freePages(partitionIndex, run);
            return nullptr;
        }
    }
    return run;
}

void GCHeap::freePages(uint32_t partitionIndex, void* address, bool scrub)
{
    if (!address)
        return;
    if (partitionIndex >= kPartitionCount)
        reportInconsistentState("freePages: no such partition");
    HeapLockHolder hold(m_lock);
    // The address must be the start of an allocated run in this same partition; anything else ends
    // in an abort.
    if (!m_partitions[partitionIndex].freeRun(static_cast<char*>(address), scrub))
        reportInconsistentState("freePages: not an allocated run");
}

size_t GCHeap::allocatedRunBytes(uint32_t partitionIndex, const void* start)
{
    if (partitionIndex >= kPartitionCount)
        return 0;
    HeapLockHolder hold(m_lock);
    return size_t(m_partitions[partitionIndex].allocatedRunPages(start)) * kPageSize;
}

// The outputs are written only on success; after false they hold whatever the caller put there.
bool GCHeap::findAllocatedRun(const void* p, void** start, size_t* bytes)
{
    HeapLockHolder hold(m_lock);
    for (HeapPartition& partition : m_partitions) {
        char* runStart;
        uint32_t pages;
        if (partition.findAllocatedRun(p, &runStart, &pages)) {
            *start = runStart;
            *bytes = size_t(pages) * kPageSize;
            return true;
        }
    }
    return false;
}

uint32_t GCHeap::bookkeepingPages() const
{
    uint32_t pages = 0;
    for (const HeapPartition& partition : m_partitions)
        pages += partition.bookkeepingPages();
    return pages;
}

uint32_t GCHeap::partitionAllocatedPages(uint32_t partition)
{
    HeapLockHolder hold(m_lock);
    return partition < kPartitionCount ? m_partitions[partition].allocatedPages() : 0;
}

// ---- decommit ---------------------------------------------------------------------

uint32_t GCHeap::decommitAmount(uint32_t heapPages, uint32_t allocatedPages, uint32_t hardLimitPages,
    uint32_t softLimitPages, uint32_t initialHeapPages)
{
    uint64_t h = heapPages, u = allocatedPages;
    if (u >= h)
        return 0;
    uint64_t free = h - u;
    uint64_t amount;
    // Frees what exceeds a quarter of the heap. With 1000 pages and 600 allocated, 400 are free
    // and the amount is (40000 - 25000) / 100 = 150.
    if (free * 100 > h * 25)
        amount = (free * 100 - h * 25) / 100;
    else if (hardLimitPages < h && u < hardLimitPages)
        amount = h - hardLimitPages + 1;
    else if (softLimitPages && u < softLimitPages && softLimitPages < h)
        amount = h - softLimitPages + 1;
    else
        return 0;
    if (amount < kMinDecommitPages && free > kMinDecommitPages)
        amount = kMinDecommitPages;
    // The caps come after the minimum, so raising the amount can neither shrink the heap below its
    // initial size nor take allocated pages. With 1000 pages and 900 initial ones, at most 100 go.
    uint64_t aboveInitial = h > initialHeapPages ? h - initialHeapPages : 0;
    if (amount > aboveInitial)
        amount = aboveInitial;
    if (amount > free)
        amount = free;
    return uint32_t(amount);
}

void GCHeap::decommit()
{
    if (!m_config.decommitEnabled)
        return;
    HeapLockHolder hold(m_lock);
    if (!m_signalsEnabled)
        return;
    uint32_t amount = decommitAmount(heapPages(), m_allocatedPages, m_config.hardLimitPages,
        m_config.softLimitPages, m_initialHeapPages);
    if (!amount)
        return;
    // Each pass starts one partition further, so the same one is not always drained first. The
    // field starts at the last index, which makes the first pass begin at partition 0.
    m_decommitRotation = (m_decommitRotation + 1) % kPartitionCount;
    for (uint32_t i = 0; i < kPartitionCount && amount; ++i) {
        HeapPartition& partition = m_partitions[(m_decommitRotation + i) % kPartitionCount];
        uint32_t done = partition.decommitFree(amount);
        // A partition may give back more than asked; the clamp keeps the unsigned amount from
        // wrapping.
        amount -= done < amount ? done : amount;
        if (m_config.logHeapDetails)
            printHeapMapLocked();
        checkReturnToNormal();
    }
}

// ---- the out-of-memory abort ------------------------------------------------------

void GCHeap::abort()
{
    // Final status, without telling the listeners (the first frame left does).
    m_status.store(MemoryStatus::Aborting, std::memory_order_release);
    // The thread's frame; signals on again, no notification in progress.
    HeapEnterFrame* frame = currentFrame();
    m_signalsEnabled = true;
    m_notifying = false;
    // On standard error, flushed at once: the process may end before
    // anything else is written.
    VMPI_errorLog("error: out of memory\n");
    // Release the heap lock, but only a hold of this thread.
    m_lock.unlockIfHeldByCurrentThread();
    // Other threads may still use the heap: flush and end without running exit handlers.
    if (m_config.outOfMemoryExitStatus) {
        VMPI_flushLog();
        _exit(int(m_config.outOfMemoryExitStatus));
    }
    // Nowhere to return to.
    if (!frame) {
        VMPI_flushLog();
        std::abort();
    }
    // Release what the frame's objects hold, most recent first.
    frame->unwindAll();
    // Back to the frame's entry.
    throw HeapAbort();
}

void GCHeap::signalObjectTooLarge()
{
    VMPI_errorLog("Implementation limit exceeded: attempting to allocate too-large object\n");
    abort();
}

void GCHeap::reportInconsistentState(const char* text)
{
    // A stack buffer keeps this path from allocating in a heap that is already inconsistent;
    // snprintf cuts longer text.
    char line[kKKgcLogBufferBytes];
    snprintf(line, sizeof line, "Inconsistent heap state: %s\n", text);
    VMPI_errorLog(line);
    abort();
}

void GCHeap::signalOutOfMemory(size_t bytes, int attempt)
{
    HeapLockHolder hold(m_lock);
    if (attempt > 0 || m_notifying)
        abort();
    // Rounds up with at least one page to spare or share: 5000 bytes ask for 2 pages, and so do
    // exactly 4096.
    sendFreeMemorySignal(bytes / kPageSize + 1);
}

// ---- enter frames -------------------------------------------------------------------

HeapEnterFrame* GCHeap::currentFrame() const
{
    return static_cast<HeapEnterFrame*>(VMPI_tlsGetValue(m_frameKey));
}

void GCHeap::enterFrame(HeapEnterFrame* frame)
{
    ++m_enterCount;
    VMPI_tlsSetValue(m_frameKey, frame);
}

bool GCHeap::shouldNotEnter()
{
    GCHeap* heap = instance();
    if (!heap)
        return true;
    if (heap->status() != MemoryStatus::Aborting)
        return false;
    HeapEnterFrame* frame = heap->currentFrame();
    return !frame || frame->isSuspended();
}

void GCHeap::leaveFrame(HeapEnterFrame* frame)
{
    {
        HeapLockHolder hold(m_lock);
        // The flag makes this happen once per heap, at the first frame left after the abort. The
        // block ends before the global lock is taken, because the lock order puts the global lock
        // ahead of the heap lock.
        if (status() == MemoryStatus::Aborting && !m_abortListenersTold) {
            m_abortListenersTold = true;
            notifyListeners(MemoryStatus::Aborting, MemoryStatus::Aborting);
        }
    }
    base::SpinLockHolder hold(s_globalLock);
    VMPI_tlsSetValue(m_frameKey, frame->previous());
    --m_enterCount;
    // Must stay the last step, since destroyLocked ends the life of this object.
    if (status() == MemoryStatus::Aborting && m_enterCount == 0 && m_holdCount == 0)
        destroyLocked();
}

// ---- introspection ------------------------------------------------------------------

uint32_t GCHeap::freeRuns(uint32_t partition, FreeRunInfo* out, uint32_t capacity)
{
    HeapLockHolder hold(m_lock);
    return partition < kPartitionCount ? m_partitions[partition].freeRuns(out, capacity) : 0;
}

uint32_t GCHeap::regions(uint32_t partition, RegionInfo* out, uint32_t capacity)
{
    HeapLockHolder hold(m_lock);
    return partition < kPartitionCount ? m_partitions[partition].regions(out, capacity) : 0;
}

// ---- lists --------------------------------------------------------------------------

void** growPointerArray(void** items, uint32_t oldCapacity, uint32_t newCapacity)
{
    // With 8-byte pointers, 536870911 entries still fit and one more reaches 4294967296 bytes,
    // which is refused.
    uint64_t bytes = uint64_t(newCapacity) * sizeof(void*);
    GCHeap* heap = GCHeap::instance();
    if (bytes > 0xFFFFFFFFu) {
        if (heap)
            heap->signalObjectTooLarge();
        base::fatalStopWithMessage("error: out of memory");
    }
    auto** grown = static_cast<void**>(malloc(size_t(bytes)));
    if (!grown) {
        if (heap)
            heap->abort();
        base::fatalStopWithMessage("error: out of memory");
    }
    // The new capacity must be at least the old one, as all old slots are copied. Both failure
    // exits lie above, so a thrown abort leaves the caller's array intact. After success the old
    // pointer is dead and the caller must keep the returned one.
    if (items)
        memcpy(grown, items, sizeof(void*) * oldCapacity);
    free(items);
    return grown;
}

void freePointerArray(void** items)
{
    free(items);
}

} // namespace KKgc
