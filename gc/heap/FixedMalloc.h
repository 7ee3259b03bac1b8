#pragma once
// Plain memory that the collector does not trace: 41 size classes over heap
// pages for requests up to kFixedLargestItem bytes, whole page runs above.
// Shared by all threads, with per-thread caches in front of the classes
// (FixedThreadCache). The heap owns four slices (0 to 3); slice 0 serves
// globalAlloc, slice 3 most native records and the collector's roots.

#include "base/SpinLock.h"
#include "base/vmpi/VMPIAlloc.h"
#include "gc/GCLayout.h"
#include "gc/heap/FixedAlloc.h"

#include <array>
#include <cstddef>
#include <cstdint>

namespace KKgc {

// FixedMalloc::alloc takes the flags of VMPI_alloc.
using base::AllocFlags;
using base::kAllocCanFail;
using base::kAllocNone;
using base::kAllocZero;

class GCHeap;

// Class index of a request of n bytes (n <= kFixedLargestItem).
struct FixedSizeClassTable {
    static constexpr size_t kEntries = 256;
    std::array<uint8_t, kEntries> entries {};

    constexpr FixedSizeClassTable()
    {
        uint32_t cls = 0;
        for (size_t e = 0; e < kEntries; ++e) {
            size_t bytes = e * 8;   // largest request that maps to entry e
            while (cls + 1 < kFixedClassCount && kFixedItemSizes[cls] < bytes)
                ++cls;
            entries[e] = uint8_t(cls);
        }
    }
};

class FixedMalloc {
public:
    FixedMalloc(GCHeap* heap, uint32_t partition, uint32_t slice);
    ~FixedMalloc();
    FixedMalloc(const FixedMalloc&) = delete;
    FixedMalloc& operator=(const FixedMalloc&) = delete;

    // The slice of the current heap (null without a heap).
    static FixedMalloc* slice(uint32_t index);
    static void* globalAlloc(size_t size);
    static void globalFree(void* pointer);

    static uint32_t classIndexFor(size_t size);

    // malloc-compatible front end over slice 1 for embedded C libraries.
    // Never returns null: exhaustion takes the out-of-memory path. A size of
    // 0 counts as 1. A calloc product that does not fit 32 bits, and any
    // request the large path cannot express, is refused as too large.
    // Realloc keeps the block when the new size fits its capacity (its
    // class's item size or its page run) and is more than a quarter of it;
    // otherwise it moves. Free of null does nothing.
    static void* compatMalloc(size_t size);
    static void* compatCalloc(size_t count, size_t size);
    static void* compatRealloc(void* block, size_t size);
    static void compatFree(void* block);

    // Flags: kAllocZero, kAllocCanFail.
    void* alloc(size_t size, uint32_t flags = kAllocNone);
    // Null is ignored; a page-aligned pointer is a large allocation.
    void free(void* pointer);

    void* largeAlloc(size_t size, uint32_t flags);
    void largeFree(void* pointer);
    size_t largeAllocationBytes(const void* pointer) const;
    // Usable bytes of a block of this allocator (its class's item size, or
    // the page run of a page-aligned block).
    size_t blockCapacity(const void* pointer) const;

    // Start and size of the allocation that contains 'pointer'.
    bool findAllocation(const void* pointer, void** start, size_t* size) const;

    size_t bytesInUse() const;
    uint32_t totalPages() const;
    const FixedAlloc& sizeClass(uint32_t index) const { return m_classes[index].alloc; }

private:
    GCHeap* m_heap;
    uint32_t m_partition;
    uint32_t m_slice;
    // Each class with its lock on cache lines of its own: threads using
    // different classes do not contend.
    struct alignas(64) SizeClass {
        FixedAlloc alloc;
        alignas(64) base::SpinLock lock;
    };
    SizeClass m_classes[kFixedClassCount];
    mutable base::SpinLock m_largeLock;
    uint32_t m_largePages = 0;
};

} // namespace KKgc
