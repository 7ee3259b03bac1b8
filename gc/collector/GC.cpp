/*
 * Builds and tears down a collector and supplies its memory. Requests that the in-line alloc
 * passes on arrive in allocUncommon, which sends small ones to a GCAlloc chosen by kind, size
 * class and kind index, and larger ones to a LargeObjectAllocator. Both take pages from the heap
 * through the page functions here, which keep the count of pages owned; the page map lets
 * findBeginning turn an address back into an object. Allocators, mark-byte arrays and quick lists
 * share state held in the collector, so construction and destruction follow a strict order.
 */
#include "gc/collector/GC.h"

#include "base/vmpi/VMPIAlloc.h"
#include "base/vmpi/VMPITime.h"
#include "gc/collector/GCAlloc.h"
#include "gc/collector/GCInternal.h"
#include "gc/collector/GCObject.h"
#include "gc/heap/GCAutoEnter.h"
#include "gc/heap/GCHeap.h"
#include "gc/collector/LargeObjectAllocator.h"
#include "gc/roots/GCCallback.h"
#include "gc/roots/GCRoot.h"
#include "gc/roots/RootMemory.h"
#include "gc/sampling/AllocationSampler.h"

#include <cstddef>
#include <cstring>
#include <new>

namespace KKgc {

namespace {
constexpr int64_t kQuickListBudgetBytes = 0x780000;   // 7.5 MB
// One group is a kind and size class pair, covering all its kind indexes; chargeQuickListBudget
// walks the groups.
constexpr uint32_t kCoalesceGroups = kAllocatorKindCount * kSizeClassCount;
constexpr size_t kSentinelBytes = 8;
constexpr size_t kFirstStackSegmentBytes = 1000;
} // namespace

// m_policy, m_zeroCountTable and m_weakRefs are references into m_parts, so m_parts must stay
// declared before them and be deleted after their last use.
GC::GC(GCHeap* heap, const GCConfig& config)
    : m_heap(heap)
    , m_config(config)
    , m_parts(new CollectorParts(this))
    , m_policy(m_parts->policy)
    , m_zeroCountTable(m_parts->zeroCountTable)
    , m_weakRefs(m_parts->weakRefs)
{
    m_policy.shareStepBudget(&m_stepBudget);
    m_policy.init(config, heap->config());
    m_policy.setLiveBytesSource([](void* gc) { return uint64_t(static_cast<GC*>(gc)->getBytesInUse()); }, this);
    m_startTime = VMPI_getPerformanceCounter();
    m_pageMap.init(heap);
    m_markStack.init(heap);
    m_barrierStack.init(heap);
    m_quickListBudget = kQuickListBudgetBytes;
    createAllocators();
    pushStackSegment(kFirstStackSegmentBytes);
    // Needs the allocator table, so it follows createAllocators. Flags of 0 mean no pointers and
    // no finalizer, so marking the sentinel leads nowhere else.
    m_sentinel = alloc(kSentinelBytes, 0);
    // The heap learns of the collector last, once its tables, stacks and sentinel exist.
    heap->addGC(this);
    heap->addMemoryStatusListener(this);
}

GC::~GC()
{
    // Workers registered with this collector finish first.
    waitForWorkers();
    // Temporary root memory, then everything the collector holds.
    while (m_stackSegment) {
        StackSegment* segment = m_stackSegment;
        // The link is read before the segment that holds it is freed.
        m_stackSegment = segment->below;
        freeRootMemory(segment->start);
        VMPI_free(segment);
    }
    m_heap->removeMemoryStatusListener(this);
    m_heap->removeGC(this);
    // Set before the last collection, so that code run by it can see isDestroying().
    m_destroying = true;
    setBeingDestroyed();
    synchronousCollection();
    // Root memory outlasts the final collection, so finalizers run there can still use it. The
    // loop relies on freeRootMemory unlinking the record it is given.
    while (m_rootMemory)
        freeRootMemory(m_rootMemory->m_data);
    destroyAllocators();
    while (void* page = m_bitsPages) {
        // The page's first word is the link to the next one, so it must be read before the page
        // goes back.
        m_bitsPages = *static_cast<void**>(page);
        freePages(page, 1, GCHeap::kGCMetadataPartition);
    }
    m_pageMap.destroy();
    {
        base::SpinLockHolder hold(m_rootLock);
        // A root may outlive its collector. With m_gc null, writeBarrierRoot still stores the
        // value but skips the marking part.
        for (GCRoot::List* list : { &m_roots, &m_trackedRoots })
            while (GCRoot* root = list->popFront())
                root->m_gc = nullptr;
    }
    while (GCCallback* callback = m_callbacks.first())
        removeCallback(callback);
    m_markStack.destroy();
    m_barrierStack.destroy();
    delete m_parts;
}

// The fixed allocators live in one system allocation, in table order: the
// first one's address is the allocation's. They are never replaced.
void GC::createAllocators()
{
    // The quick-list budget is charged for every allocator's first limit as
    // if all were made now, so that lists grow and coalesce as they would.
    int64_t quickListBytes = 0;
    for (uint32_t c = 0; c < kSizeClassCount; ++c)
        quickListBytes += GCAlloc::firstQuickListBytes(c);
    // The table entries and m_vacantAllocator are all still null here, so isMade is false for each
    // entry. If this charge exceeds the budget, the coalescing round finds no allocator to touch.
    chargeQuickListBudget(quickListBytes * kAllocatorKindCount * kKindIndexCount);
    m_vacantAllocator = vacantAllocator();
    for (auto& byKind : m_allocators)
        for (auto& byClass : byKind)
            for (QuickList*& a : byClass)
                a = m_vacantAllocator;
    for (uint32_t i = 0; i < kKindIndexCount; ++i) {
        void* memory = VMPI_alloc(sizeof(LargeObjectAllocator));
        m_largeAllocators[i] = new (memory) LargeObjectAllocator(this, i);
    }
}

// A quick list no allocator owns: never given an item, never written, and
// shared by every collector (constant-initialised, nothing to destroy).
QuickList* GC::vacantAllocator()
{
    struct Vacant final : QuickList {
        constexpr Vacant() : QuickList(0, 0) { }
    };
    static constinit Vacant vacant;
    return &vacant;
}

void GC::destroyAllocators()
{
    // Allocators are built by placement new in VMPI_alloc memory, so each is destroyed by hand and
    // then given to VMPI_free. Entries return to the vacant list, so later walks of the table skip
    // them.
    forEachAllocator([](GCAlloc* a) {
        a->~GCAlloc();
        VMPI_free(a);
    });
    for (auto& byKind : m_allocators)
        for (auto& byClass : byKind)
            for (QuickList*& a : byClass)
                a = m_vacantAllocator;
    for (LargeObjectAllocator*& a : m_largeAllocators) {
        a->~LargeObjectAllocator();
        VMPI_free(a);
        a = nullptr;
    }
}

GCAlloc* GC::allocatorFor(AllocatorKind kind, uint32_t sizeClass, uint32_t kindIndex)
{
    // A reference to the table slot, so that storing the new allocator below makes the in-line
    // alloc path find it next time.
    QuickList*& entry = m_allocators[uint32_t(kind)][sizeClass][kindIndex];
    if (!isMade(entry)) [[unlikely]] {
        auto* made = new (VMPI_alloc(sizeof(GCAlloc))) GCAlloc(this, kind, sizeClass, kindIndex);
        // An allocator made in the middle of a finalizing sweep has no earlier blocks to go
        // through, so it is noted as swept for this cycle.
        if (isFinalizing())
            made->noteSweptThisCycle();
        entry = made;
    }
    return GCAlloc::of(entry);
}

void GC::forEachAllocator(void (*fn)(GCAlloc*))
{
    for (auto& byKind : m_allocators)
        for (auto& byClass : byKind)
            for (QuickList* a : byClass)
                if (isMade(a))
                    fn(GCAlloc::of(a));
}

// ---- Allocation ----

void* GC::allocUncommon(size_t size, uint32_t flags, uint32_t kindIndex)
{
    // The mask keeps any index inside the table; it works because the count is a power of two.
    kindIndex &= kKindIndexCount - 1;
    if (AllocationSampler* s = sampler()) [[unlikely]]
        s->sampleIfDue();
    if (size <= kLargestSmallObject) {
        // An empty request gets the smallest class. It arrives here because size - 1 wraps to a
        // huge value in alloc and fails the small-size test.
        uint32_t sizeClass = size ? sizeClassFor(uint32_t(size)) : 0;
        return allocatorFor(allocatorKindFor(flags), sizeClass, kindIndex)->alloc(flags);
    }
    // The largest size that rounds up to a multiple of 8 within 32 bits is 0xFFFFFFF8; 0xFFFFFFF9
    // would become 0x100000000.
    if (size >= 0xFFFFFFF9u)
        m_heap->signalObjectTooLarge();
    return m_largeAllocators[kindIndex]->alloc((size + 7) & ~size_t(7), flags);
}

void* GC::allocExtra(size_t size, size_t extra, uint32_t flags, uint32_t kindIndex)
{
    size_t total = size + extra;
    // The first test catches a sum that wrapped around size_t, the second one that needs more than
    // 32 bits.
    if (total < size || total > 0xFFFFFFFFu)
        m_heap->signalObjectTooLarge();
    return alloc(total, flags, kindIndex);
}

void GC::free(void* object)
{
    // The page header names the owning allocator, so the caller gives neither size nor kind, and
    // small and large objects take the same route.
    if (object)
        pageHeaderOf(object)->allocator->free(object);
}

uintptr_t GC::findBeginning(uintptr_t address) const
{
    switch (m_pageMap.kindOf(address)) {
    case PageKind::Block: {
        auto* block = static_cast<GCBlockHeader*>(pageHeaderOf(reinterpret_cast<void*>(address)));
        char* item = static_cast<GCAlloc*>(block->allocator)->findItem(block, address);
        return reinterpret_cast<uintptr_t>(item);
    }
    case PageKind::LargeFirst: {
        // The first page of a large object starts with its header; an address inside that header
        // belongs to no object and gives 0.
        uintptr_t object = (address & ~uintptr_t(kPageSize - 1)) + kLargeHeaderBytes;
        return address >= object ? object : 0;
    }
    case PageKind::LargeContinuation: {
        uintptr_t page = address & ~uintptr_t(kPageSize - 1);
        // Steps back a page at a time to the LargeFirst page. From the third page of an object
        // this takes two steps.
        while (m_pageMap.kindOf(page) == PageKind::LargeContinuation)
            page -= kPageSize;
        return page + kLargeHeaderBytes;
    }
    case PageKind::None:
        break;
    }
    return 0;
}

void GC::signalAllocWork(size_t bytes, uint32_t kind)
{
    if (kind < 2)
        m_attachedKindBytes[kind] += uint32_t(bytes);
    // The policy's attached total is updated before the charge, because chargeAllocation may run
    // collection work at once.
    m_policy.addAttached(int64_t(bytes));
    chargeAllocation(bytes);
}

// Mirrors signalAllocWork: the same bytes and kind must be given back, or the totals drift.
void GC::signalFreeWork(size_t bytes, uint32_t kind)
{
    if (kind < 2)
        m_attachedKindBytes[kind] -= uint32_t(bytes);
    m_policy.addAttached(-int64_t(bytes));
    creditAllocation(bytes);
}

// ---- Pages ----

void* GC::allocPages(uint32_t count, uint32_t partition, uint32_t heapFlags)
{
    void* pages = m_heap->allocPages(partition, count, heapFlags, 1);
    if (pages) {
        m_pagesOwned += count;
        if (m_pagesOwned > m_maxPagesOwned)
            m_maxPagesOwned = m_pagesOwned;
    }
    return pages;
}

void GC::freePages(void* address, uint32_t count, uint32_t partition, bool scrub)
{
    // A count of 0 stands for the whole run, whose length must be asked for before the heap frees
    // it. Any other count only adjusts m_pagesOwned, as the heap is not told it, so it must equal
    // the run's length.
    if (count == 0)
        count = uint32_t(m_heap->allocatedRunBytes(partition, address) / kPageSize);
    m_pagesOwned -= count;
    m_heap->freePages(partition, address, scrub);
}

void* GC::allocPagesWithMap(uint32_t count, uint32_t partition, PageKind kind, bool zero, bool canFail)
{
    uint32_t flags = GCHeap::kExpand | (zero ? GCHeap::kZero : 0) | (canFail ? GCHeap::kCanFail : 0);
    void* pages = allocPages(count, partition, flags);
    if (!pages)
        return nullptr;
    // Pages the map cannot record would be invisible to findBeginning, so they are handed back;
    // the caller then gets null if it allowed failure, otherwise the heap aborts.
    if (!m_pageMap.set(reinterpret_cast<uintptr_t>(pages), count, kind)) {
        freePages(pages, count, partition);
        if (!canFail)
            m_heap->abort();
        return nullptr;
    }
    return pages;
}

void GC::freePagesWithMap(void* address, uint32_t count, uint32_t partition, bool scrub)
{
    // The map forgets the pages before the heap can give them to another user, so a conservative
    // word no longer resolves into them.
    m_pageMap.clear(reinterpret_cast<uintptr_t>(address), count);
    freePages(address, count, partition, scrub);
}

// Returns a zeroed array. Free lists are kept by size class and kind index without a length, so
// each pair must always ask for the same number of bytes.
uint8_t* GC::allocBits(uint32_t sizeClass, uint32_t kindIndex, uint32_t bytes, bool canFail)
{
    bytes = bytes < sizeof(void*) ? uint32_t(sizeof(void*)) : bytes;
    if (uint8_t* bits = m_freeBits[sizeClass][kindIndex]) {
        m_freeBits[sizeClass][kindIndex] = *reinterpret_cast<uint8_t**>(bits);
        // Only the first word, which held the free-list link, is dirty; freeBits cleared the rest.
        std::memset(bits, 0, sizeof(void*));
        return bits;
    }
    // When the rest of the current page is too short it is left unused and a new page is started.
    // An array must therefore fit in a page less one pointer.
    if (!m_bitsCursor || size_t(m_bitsPage + kPageSize - m_bitsCursor) < bytes) {
        // A fresh page; its first word links the pages for the destructor.
        char* page = static_cast<char*>(allocPages(1, GCHeap::kGCMetadataPartition,
            GCHeap::kExpand | GCHeap::kZero | (canFail ? GCHeap::kCanFail : 0)));
        if (!page)
            return nullptr;
        *reinterpret_cast<void**>(page) = m_bitsPages;
        m_bitsPages = page;
        m_bitsPage = page;
        m_bitsCursor = page + sizeof(void*);
    }
    uint8_t* bits = reinterpret_cast<uint8_t*>(m_bitsCursor);
    m_bitsCursor += bytes;
    return bits;
}

void GC::freeBits(uint8_t* bits, uint32_t sizeClass, uint32_t kindIndex, uint32_t bytes)
{
    bytes = bytes < sizeof(void*) ? uint32_t(sizeof(void*)) : bytes;
    // Clears the whole array now, because allocBits clears just the link word on reuse.
    std::memset(bits, 0, bytes);
    *reinterpret_cast<uint8_t**>(bits) = m_freeBits[sizeClass][kindIndex];
    m_freeBits[sizeClass][kindIndex] = bits;
}

void GC::chargeQuickListBudget(int64_t bytes)
{
    // Coalesce groups in round robin until the budget covers the charge.
    for (uint32_t tries = 0; bytes > m_quickListBudget && tries < kCoalesceGroups; ++tries) {
        // The cursor persists between calls, so the cost of coalescing moves round the groups.
        // With four kinds, for example, group 9 would be kind 1 of size class 2.
        uint32_t group = m_coalesceCursor;
        m_coalesceCursor = (m_coalesceCursor + 1) % kCoalesceGroups;
        uint32_t kind = group % kAllocatorKindCount;
        uint32_t sizeClass = group / kAllocatorKindCount;
        for (uint32_t i = 0; i < kKindIndexCount; ++i) {
            if (QuickList* a = m_allocators[kind][sizeClass][i]; isMade(a))
                GCAlloc::of(a)->coalesceQuickList();
        }
    }
    // The charge is taken even if a full round did not cover it, so the budget can go below zero.
    m_quickListBudget -= bytes;
}

void GC::countBlocksLeftToFinalize(uint32_t blocks)
{
    m_blocksLeftToFinalize += blocks;
    countBlocksToSweep(int32_t(blocks));
}

// Undoes one block of countBlocksLeftToFinalize. Garbage is summed only while the policy's budget
// waits for it: three left blocks with 100, 0 and 50 bytes lead to a single liveBytesSettled(150)
// at the third.
void GC::leftBlockJudged(uint32_t garbageBytes)
{
    --m_blocksLeftToFinalize;
    countBlocksToSweep(-1);
    if (!m_budgetAwaitsLeftBlocks)
        return;
    m_leftGarbageBytes += garbageBytes;
    if (m_blocksLeftToFinalize)
        return;
    m_budgetAwaitsLeftBlocks = false;
    m_policy.liveBytesSettled(m_leftGarbageBytes);
    m_leftGarbageBytes = 0;
}

void GC::queueEmptyBlock(GCBlockHeader* block)
{
    // Reuses the block's own next field, so the block must no longer be linked in a list that
    // depends on it.
    block->next = m_emptyBlocks;
    m_emptyBlocks = block;
}

void GC::queueDeadLargeObject(LargeObjectHeader* object)
{
    object->next = m_deadLargeObjects;
    m_deadLargeObjects = object;
}

void GC::setMarkStackGrowthFailsForTesting(bool fail)
{
    m_markStack.setGrowthFails(fail);
    m_barrierStack.setGrowthFails(fail);
}

// ---- Figures ----

size_t GC::getBytesInUse() const
{
    size_t bytes = 0;
    for (auto& byKind : m_allocators)
        for (auto& byClass : byKind)
            for (QuickList* a : byClass)
                if (isMade(a))
                    bytes += GCAlloc::of(a)->bytesInUse();
    // The large allocators are null before createAllocators and after destroyAllocators, and the
    // figure must still be readable then.
    for (LargeObjectAllocator* a : m_largeAllocators)
        if (a)
            bytes += a->bytesInUse();
    return bytes;
}

GC::ObjectCounts GC::objectCounts() const
{
    ObjectCounts counts;
    for (auto& byKind : m_allocators)
        for (auto& byClass : byKind)
            for (QuickList* a : byClass)
                if (isMade(a)) {
                    counts.allocated += GCAlloc::of(a)->itemsAllocated();
                    counts.freed += GCAlloc::of(a)->itemsFreed();
                }
    for (LargeObjectAllocator* a : m_largeAllocators)
        if (a) {
            counts.allocated += a->objectsAllocated();
            counts.freed += a->objectsFreed();
        }
    return counts;
}

size_t GC::heldBytes() const
{
    // Counts every page taken through allocPages, mark-byte pages included, so it covers more than
    // the objects in use.
    return size_t(m_pagesOwned) * kPageSize;
}

// ---- Collected objects ----

void* GCFinalizedObject::operator new(size_t size, GC* gc, uint32_t flags, uint32_t kindIndex)
{
    return gc->alloc(size, flags | GC::kFinalize, kindIndex);
}

// The form C++ calls when a constructor throws after the matching operator new; its extra
// parameters must mirror that operator's.
void GCFinalizedObject::operator delete(void* object, GC*, uint32_t, uint32_t)
{
    GC::free(object);
}

void GCFinalizedObject::operator delete(void* object)
{
    GC::free(object);
}

GCSteppedObject::GCSteppedObject()
{
    GCPageHeader* header = pageHeaderOf(this);
    // The page test comes first, because headerOf has meaning only for a large object. The second
    // test requires this base to sit at the very start of the allocation; otherwise the object is
    // not flagged for tracing in steps.
    if (header->bitsShift == kPageShift && LargeObjectAllocator::headerOf(this)->object() == this)
        LargeObjectAllocator::headerOf(this)->flags |= LargeObjectHeader::kTracedInSteps;
}

} // namespace KKgc
