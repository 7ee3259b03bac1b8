/*
 * Routes each request by size: up to kFixedLargestItem it goes to a size class, through the
 * calling thread's cache where the class has one, and above that it takes whole page runs from the
 * heap. Free gets no size, so it finds the route from the address and the block header. Classes
 * count their own blocks, large runs share one page counter under m_largeLock, and the totals
 * combine both.
 */
#include "gc/heap/FixedMalloc.h"

#include "gc/heap/FixedThreadCache.h"
#include "gc/heap/GCHeap.h"
#include "gc/heap/Sampler.h"

namespace KKgc {

namespace {

constexpr FixedSizeClassTable kClassTable;

// The scan starts at 1, so the 4-byte class is exempt from the multiple-of-8 rule. The 8-byte
// steps of the class table and the thread cache's zeroItem rely on it.
constexpr bool sizesAscend()
{
    for (uint32_t i = 1; i < kFixedClassCount; ++i)
        if (kFixedItemSizes[i] <= kFixedItemSizes[i - 1] || kFixedItemSizes[i] % 8)
            return false;
    return true;
}
static_assert(sizesAscend());
static_assert(kFixedLargestItem * 2 <= kFixedBlockItemBytes);
static_assert((kFixedLargestItem + 7) >> 3 < FixedSizeClassTable::kEntries);

// The classes the per-thread caches serve: the first (4-byte) one through
// its array, the others through their bins.
constexpr uint32_t kLastCachedClass = [] {
    uint32_t last = 0;
    while (last + 1 < kFixedClassCount && FixedThreadCache::cachesItemsOf(kFixedItemSizes[last + 1]))
        ++last;
    return last;
}();
static_assert(FixedThreadCache::cachesItemsOf(kFixedItemSizes[0]) && FixedThreadCache::isSmallItem(kFixedItemSizes[0])
    && !FixedThreadCache::isSmallItem(kFixedItemSizes[1]));

} // namespace

FixedMalloc::FixedMalloc(GCHeap* heap, uint32_t partition, uint32_t slice)
    : m_heap(heap)
    , m_partition(partition)
    , m_slice(slice)
{
    for (uint32_t i = 0; i < kFixedClassCount; ++i)
        m_classes[i].alloc.init(heap, partition, kFixedItemSizes[i], &m_classes[i].lock, slice, i);
}

FixedMalloc::~FixedMalloc()
{
    for (SizeClass& cls : m_classes)
        cls.alloc.destroy();
}

FixedMalloc* FixedMalloc::slice(uint32_t index)
{
    // globalAlloc and globalFree use the result unchecked, so they need a live heap.
    GCHeap* heap = GCHeap::instance();
    return heap && index < kFixedMallocSliceCount ? heap->fixedMalloc(index) : nullptr;
}

void* FixedMalloc::globalAlloc(size_t size)
{
    return slice(0)->alloc(size, kAllocNone);
}

void FixedMalloc::globalFree(void* pointer)
{
    slice(0)->free(pointer);
}

uint32_t FixedMalloc::classIndexFor(size_t size)
{
    // The table works in 8-byte steps, so 4 would round up to entry 1, the first class of at least
    // 8 bytes. A size of 9 gives (9 + 7) >> 3 = 2, the first class that holds 16.
    if (size <= 4)
        return 0;
    return kClassTable.entries[(size + 7) >> 3];
}

void* FixedMalloc::alloc(size_t size, uint32_t flags)
{
    void* p;
    if (size > kFixedLargestItem) {
        p = largeAlloc(size, flags);
    } else {
        uint32_t index = classIndexFor(size);
        FixedAlloc& cls = m_classes[index].alloc;
        FixedThreadCache* cache = index <= kLastCachedClass ? FixedThreadCache::current() : nullptr;
        // No cache means a class above the cached sizes or a thread that cannot have one. Cached
        // items are already zero, so there the flags matter only to a refill.
        if (!cache)
            p = cls.alloc(flags);
        else if (index == 0) [[unlikely]]
            p = cache->takeSmall(m_slice, cls, flags);
        else
            p = cache->take(m_slice, index, cls, flags);
    }
    if (p && Sampler::heapSamplingEnabled()) [[unlikely]]
        Sampler::recordAllocation(p, blockCapacity(p));
    return p;
}

void FixedMalloc::free(void* pointer)
{
    if (!pointer)
        return;
    // Must precede the release: the capacity comes from the block header or the heap's run, and
    // another thread could reuse the address at once.
    if (Sampler::heapSamplingEnabled()) [[unlikely]]
        Sampler::recordDeallocation(pointer, blockCapacity(pointer));
    // Items start after the FixedBlock header, so no item of a class is ever page-aligned.
    if ((uintptr_t(pointer) & (kPageSize - 1)) == 0) {
        largeFree(pointer);
        return;
    }
    FixedBlock* block = FixedAlloc::blockOf(pointer);
    if (block->cachedClass) {
        if (FixedThreadCache* cache = FixedThreadCache::current()) {
            cache->give(block, pointer);
            return;
        }
    }
    block->owner->free(pointer);
}

void* FixedMalloc::largeAlloc(size_t size, uint32_t flags)
{
    if (size >= kLargeAllocationLimitBytes)
        m_heap->signalObjectTooLarge();
    uint32_t pages = uint32_t((size + kPageSize - 1) >> kPageShift);
    uint32_t heapFlags = GCHeap::kExpand | ((flags & kAllocZero) ? GCHeap::kZero : 0)
        | ((flags & kAllocCanFail) ? GCHeap::kCanFail : 0);
    void* p = m_heap->allocPages(m_partition, pages, heapFlags);
    if (!p)
        return nullptr;
    uint32_t runPages = uint32_t(m_heap->allocatedRunBytes(m_partition, p) / kPageSize);
    base::SpinLockHolder hold(m_largeLock);
    m_largePages += runPages;
    return p;
}

void FixedMalloc::largeFree(void* pointer)
{
    // Read while the run is still allocated. The counter's lock is let go before the heap is
    // called to free it.
    uint32_t pages = uint32_t(m_heap->allocatedRunBytes(m_partition, pointer) / kPageSize);
    {
        base::SpinLockHolder hold(m_largeLock);
        m_largePages -= pages;
    }
    m_heap->freePages(m_partition, pointer);
}

size_t FixedMalloc::largeAllocationBytes(const void* pointer) const
{
    return m_heap->allocatedRunBytes(m_partition, pointer);
}

bool FixedMalloc::findAllocation(const void* pointer, void** start, size_t* size) const
{
    for (const SizeClass& cls : m_classes) {
        if (cls.alloc.findItem(pointer, start)) {
            *size = cls.alloc.itemSize();
            return true;
        }
    }
    return m_heap->findAllocatedRun(pointer, start, size);
}

size_t FixedMalloc::bytesInUse() const
{
    size_t bytes = 0;
    for (const SizeClass& cls : m_classes)
        bytes += cls.alloc.bytesInUse();
    size_t cached = FixedThreadCache::cachedBytes(m_slice);
    // The two sums are taken at different moments while threads keep running, so cached can exceed
    // bytes: 96 against 128 gives 0 instead of wrapping.
    bytes = bytes > cached ? bytes - cached : 0;
    base::SpinLockHolder hold(m_largeLock);
    return bytes + size_t(m_largePages) * kPageSize;
}

uint32_t FixedMalloc::totalPages() const
{
    uint32_t pages = 0;
    for (const SizeClass& cls : m_classes)
        pages += cls.alloc.blockCount();
    base::SpinLockHolder hold(m_largeLock);
    return pages + m_largePages;
}

} // namespace KKgc
