#pragma once
// The process-wide page heap under every collector and plain allocator. It
// hands out runs of 4096-byte pages from nine partitions, keeps freed runs on
// size-bucketed free lists, grows inside one reserved address range and gives
// committed memory back when much of it is free. One instance at a time:
// GCHeap::init builds it, GCHeap::destroy (or the last enter frame left after
// an out-of-memory abort) tears it down, and a new one may be built after.
//
// Lock order: the global heap spin lock, a class lock, the heap lock, never
// the last two across a listener call. The global lock guards the instance,
// the enter count, the frame pointers and an ending thread's cache return.

#include "base/SpinLock.h"
#include "base/vmpi/VMPIThreads.h"
#include "gc/config/GCHeapConfig.h"
#include "gc/heap/HeapLock.h"
#include "gc/heap/HeapPartition.h"
#include "gc/heap/MemoryStatus.h"
#include "gc/heap/PointerList.h"
#include "gc/heap/ReservedRange.h"

#include <atomic>
#include <cstddef>
#include <cstdint>

namespace KKgc {

class FixedMalloc;
class GCBase;
class HeapEnterFrame;

constexpr uint32_t kFixedMallocSliceCount = 4;

class GCHeap {
public:
    // allocPages flags.
    static constexpr uint32_t kExpand = 0x01;     // grow the heap if needed
    static constexpr uint32_t kZero = 0x02;       // zeroed pages
    static constexpr uint32_t kCanFail = 0x08;    // null instead of the abort
    static constexpr uint32_t kNoSignals = 0x10;  // no memory-status signals during the call

    // Fixed partition use.
    static constexpr uint32_t kMarkStackPartition = 5;
    static constexpr uint32_t kGCMetadataPartition = 6;   // page map, mark bits, zero-count table

    static void initGlobalLockOnce() { }   // the global lock is constant-initialised
    static base::SpinLock& globalLock();

    // Builds the heap (aborts when the initial expansion fails).
    static void init(const GCHeapConfig& config = GCHeapConfig());
    // Returns the bytes still allocated in the FixedMalloc slices (0 without a heap).
    static size_t destroy();
    static GCHeap* instance() { return s_instance.load(std::memory_order_acquire); }

    // True when there is no heap, or it is aborting and the calling thread
    // has no live (non-suspended) enter frame.
    static bool shouldNotEnter();

    // The guarded lists' cookie of the current heap (0 without a heap).
    static uint32_t listGuardCookie() { return s_listGuardCookie.load(std::memory_order_relaxed); }

    // Pages. 'alignment' is in pages. Without kCanFail never returns null.
    void* allocPages(uint32_t partition, uint32_t count, uint32_t flags = kExpand, uint32_t alignment = 1);
    // 'scrub' false: the pages are zeroed only when next taken with kZero
    // (the caller leaves nothing in them that must not outlive the run).
    void freePages(uint32_t partition, void* address, bool scrub = true);
    // Bytes of the allocated run (or direct region) starting at 'start'; 0 if none.
    size_t allocatedRunBytes(uint32_t partition, const void* start);
    // The allocated run of any partition that contains 'p'.
    bool findAllocatedRun(const void* p, void** start, size_t* bytes);

    void decommit();
    // Pages decommit gives back for heap size H and allocated pages U.
    static uint32_t decommitAmount(uint32_t heapPages, uint32_t allocatedPages, uint32_t hardLimitPages,
        uint32_t softLimitPages, uint32_t initialHeapPages);

    // The out-of-memory abort and its entry points. Never return.
    [[noreturn]] void abort();
    [[noreturn]] void signalObjectTooLarge();
    [[noreturn]] void reportInconsistentState(const char* text);
    // VMPI_alloc's protocol: attempt 0 asks listeners to free memory, a
    // repeated attempt (or one during a notification) aborts.
    void signalOutOfMemory(size_t bytes, int attempt);

    // Collectors and listeners.
    void addGC(GCBase* gc);
    void removeGC(GCBase* gc);
    // Collectors registered now.
    uint32_t collectorCount();
    void addMemoryStatusListener(MemoryStatusListener* listener);
    void removeMemoryStatusListener(MemoryStatusListener* listener);
    void signalExternalAllocation(size_t bytes);
    void signalExternalDeallocation(size_t bytes);
    void signalFreeMemory(uint32_t bytes);   // 0xFFFFFFFF: ask every listener
    void dumpMemoryStats();

    // Enter frames (HeapEnterFrame).
    HeapEnterFrame* currentFrame() const;
    void enterFrame(HeapEnterFrame* frame);   // global lock held
    void leaveFrame(HeapEnterFrame* frame);
    uint32_t enterCount() const { return m_enterCount; }

    // Holds keep an aborted heap alive after its last enter frame is left
    // (the process globals hold it while they are initialised). Releasing
    // the last hold of an aborted heap with no frame destroys it.
    void addHold();
    void releaseHold();
    uint32_t holdCount() const { return m_holdCount; }

    // Figures.
    uint32_t heapPages() const { return m_totalBlocks + m_directPages - m_decommittedPages; }
    uint32_t allocatedPages() const { return m_allocatedPages; }
    uint32_t freePageCount() const { return heapPages() - m_allocatedPages; }
    uint32_t decommittedPages() const { return m_decommittedPages; }
    uint32_t directPages() const { return m_directPages; }
    uint32_t totalBlocks() const { return m_totalBlocks; }
    uint32_t initialHeapPages() const { return m_initialHeapPages; }
    size_t externalBytes() const { return m_externalBytes; }
    size_t maxTotalBytes() const { return m_maxTotalBytes; }
    MemoryStatus status() const { return m_status.load(std::memory_order_acquire); }
    bool usesVirtualMemory() const { return m_range.isReserved(); }
    const ReservedRange& reservedRange() const { return m_range; }
    GCHeapConfig& config() { return m_config; }
    FixedMalloc* fixedMalloc(uint32_t slice) const { return m_slices[slice]; }
    uint32_t partitionAllocatedPages(uint32_t partition);
    // Allocated pages holding the partitions' own descriptors and region records.
    uint32_t bookkeepingPages() const;

    // Introspection for tools and tests, under the heap lock.
    uint32_t freeRuns(uint32_t partition, FreeRunInfo* out, uint32_t capacity);
    uint32_t regions(uint32_t partition, RegionInfo* out, uint32_t capacity);
    void printHeapMap();

private:
    friend class HeapPartition;

    explicit GCHeap(const GCHeapConfig& config);
    ~GCHeap();
    void teardown();
    static size_t destroyLocked();

    void* searchOrExpand(HeapPartition& partition, uint32_t count, uint32_t flags, uint32_t alignment, bool& needsZeroing);
    void noteHeapGrowth();
    void printHeapMapLocked();

    // Memory status; heap lock held.
    uint64_t limitPages() const { return uint64_t(heapPages()) + m_externalBytes / kPageSize; }
    void sendFreeMemorySignal(uint64_t pages);
    void checkHardLimit();
    void checkSoftLimit();
    void checkReturnToNormal();
    void changeStatus(MemoryStatus status);
    void notifyListeners(MemoryStatus oldStatus, MemoryStatus newStatus);

    static std::atomic<GCHeap*> s_instance;
    static std::atomic<uint32_t> s_listGuardCookie;

    HeapLock m_lock;
    GCHeapConfig m_config;
    ReservedRange m_range;
    HeapPartition m_partitions[kPartitionCount];
    FixedMalloc* m_slices[kFixedMallocSliceCount] = {};

    uint32_t m_totalBlocks = 0;
    uint32_t m_decommittedPages = 0;
    uint32_t m_directPages = 0;
    uint32_t m_allocatedPages = 0;
    uint32_t m_initialHeapPages = 0;
    size_t m_externalBytes = 0;
    size_t m_maxTotalBytes = 0;

    PointerList<GCBase> m_collectors;
    PointerList<MemoryStatusListener> m_listeners;

    vmpi_tls_key_t m_frameKey {};
    bool m_frameKeyCreated = false;
    uint32_t m_enterCount = 0;
    uint32_t m_holdCount = 0;   // global lock held

    std::atomic<MemoryStatus> m_status { MemoryStatus::Normal };
    bool m_notifying = false;
    bool m_signalsEnabled = true;
    bool m_abortListenersTold = false;
    uint32_t m_decommitRotation = kPartitionCount - 1;
};

} // namespace KKgc
