#pragma once
// One of the page heap's nine independent partitions: its descriptor array,
// regions and free lists. Every member runs under the heap lock.

#include "gc/GCLayout.h"
#include "gc/heap/PageBlock.h"

#include <cstddef>
#include <cstdint>

namespace KKgc {

class GCHeap;

struct FreeRunInfo {
    uint32_t list;
    uint32_t pages;
    bool committed;
};

struct RegionInfo {
    const void* start;
    uint32_t reservedPages;
    uint32_t committedPages;
    bool direct;
};

class HeapPartition {
public:
    void init(GCHeap* heap, uint32_t index);

    // A run of 'count' pages from the free lists, aligned to 'alignment'
    // pages; null when nothing fits. 'needsZeroing' tells whether it may
    // hold non-zero bytes. The run may be longer than asked (runPages).
    char* allocRun(uint32_t count, uint32_t alignment, bool& needsZeroing);
    // Adds at least 'request' pages to the free lists. 'initial': the
    // start-up expansion, which carves its bookkeeping from the new pages.
    bool expand(uint32_t request, bool initial);
    // A region of its own for a large request (address-space heaps only).
    char* allocDirect(uint32_t count);

    // Pages of the allocated run or direct region that starts at 'start'; 0
    // when there is none.
    uint32_t allocatedRunPages(const void* start) const;
    // The allocated run or direct region that contains 'p'.
    bool findAllocatedRun(const void* p, char** start, uint32_t* pages) const;
    // Frees the run at 'start', zero-filled when 'scrub' (else zeroed when
    // next taken with kZero); returns its pages (0: not an allocated run).
    uint32_t freeRun(char* start, bool scrub = true);

    // Gives back up to 'amount' free committed pages; returns how many.
    uint32_t decommitFree(uint32_t amount);

    // Teardown: logs leaks (when asked) and gives every region back.
    void reportLeaks() const;
    void releaseAll();

    void printMap() const;
    void countAllocated(int64_t pages);
    uint32_t allocatedPages() const { return m_allocatedPages; }
    // Allocated pages that hold the partition's own descriptors and region records.
    uint32_t bookkeepingPages() const { return m_bookkeepingPages; }
    uint32_t directPages() const { return m_directPages; }
    uint32_t blockCount() const { return m_blockCount; }

    // Introspection; 'out' holds 'capacity' entries; returns the total count.
    uint32_t freeRuns(FreeRunInfo* out, uint32_t capacity) const;
    uint32_t regions(RegionInfo* out, uint32_t capacity) const;

private:
    bool usesVirtualMemory() const;
    PageBlock* blockAt(uint32_t index) const { return &m_blocks[index]; }
    uint32_t indexOf(const PageBlock* b) const { return uint32_t(b - m_blocks); }
    PageBlock* nextRun(PageBlock* b) const;
    PageBlock* previousRun(PageBlock* b) const;
    uint32_t pagesOfRunEndingAt(uint32_t index) const;
    HeapRegion* regionContaining(const void* p) const;
    HeapRegion* newestArrayRegion() const;
    PageBlock* descriptorOf(const void* p) const;

    void insertFree(PageBlock* b);
    void removeFree(PageBlock* b);
    void returnToFreeLists(PageBlock* b);
    void absorb(PageBlock* into, PageBlock* next);
    PageBlock* split(PageBlock* b, uint32_t pages);
    char* take(PageBlock* b, uint32_t count, uint32_t pad, bool& needsZeroing);
    char* commitCandidate(PageBlock* first, PageBlock* last, uint32_t count, uint32_t alignment, bool& needsZeroing);
    bool extendCandidate(PageBlock* b, uint32_t count, uint32_t alignment, PageBlock*& first, PageBlock*& last) const;

    bool haveRegionRecord() const { return m_spareRegions || m_recordCursor < m_recordEnd; }
    HeapRegion* takeRegionRecord();
    bool ensureRegionRecord();

    void moveDescriptorLinks(PageBlock* from, PageBlock* fromEnd, ptrdiff_t by);
    void releaseRegion(HeapRegion* region);
    void unlinkRegion(HeapRegion* region);
    void freeRegionMemory(char* start, uint32_t reservedPages);

    GCHeap* m_heap = nullptr;
    uint32_t m_index = 0;
    PageBlock* m_blocks = nullptr;
    uint32_t m_blockCount = 0;
    uint32_t m_blockCapacity = 0;
    HeapRegion* m_regions = nullptr;       // newest first
    HeapRegion* m_spareRegions = nullptr;
    HeapRegion* m_recordCursor = nullptr;  // region records are carved from a heap page
    HeapRegion* m_recordEnd = nullptr;
    PageBlock m_freeLists[kFreeListCount];
    uint32_t m_allocatedPages = 0;
    uint32_t m_directPages = 0;
    uint32_t m_bookkeepingPages = 0;
};

} // namespace KKgc
