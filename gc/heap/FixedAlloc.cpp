#include "gc/heap/FixedAlloc.h"

#include "base/FatalStop.h"
#include "base/SpinLock.h"
#include "base/vmpi/VMPIAlloc.h"
#include "gc/heap/FixedThreadCache.h"
#include "gc/heap/GCHeap.h"

#include <cstring>

namespace KKgc {

void FixedAlloc::init(GCHeap* heap, uint32_t partition, uint32_t itemSize, base::SpinLock* lock, uint32_t slice, uint32_t classIndex)
{
    m_slice = uint8_t(slice);
    m_classIndex = uint8_t(classIndex);
    m_heap = heap;
    m_partition = partition;
    m_itemSize = itemSize;
    m_itemsPerBlock = uint32_t(kFixedBlockItemBytes / itemSize);
    m_lock = lock;
    m_releasesClassLock = lock != nullptr;
}

void FixedAlloc::lock() const
{
    if (m_lock)
        m_lock->lock();
}

void FixedAlloc::unlock() const
{
    if (m_lock)
        m_lock->unlock();
}

void FixedAlloc::destroy()
{
    lock();
    FixedBlock* b = m_blocks.first();
    m_blocks.reset();
    m_withSpace.reset();
    m_blockCount = 0;
    unlock();
    while (b) {
        FixedBlock* next = FixedBlockList::next(b);
        m_heap->freePages(m_partition, b);
        b = next;
    }
}

uint32_t FixedAlloc::blockCount() const
{
    lock();
    uint32_t count = m_blockCount;
    unlock();
    return count;
}

size_t FixedAlloc::bytesInUse() const
{
    lock();
    size_t bytes = 0;
    for (FixedBlock* b : m_blocks)
        bytes += size_t(b->liveCount) * m_itemSize;
    unlock();
    return bytes;
}

// Lock held on entry and on return.
bool FixedAlloc::createBlock(uint32_t flags)
{
    uint32_t heapFlags = GCHeap::kExpand | ((flags & base::kAllocCanFail) ? GCHeap::kCanFail : 0);
    if (m_releasesClassLock)
        unlock();
    auto* b = static_cast<FixedBlock*>(m_heap->allocPages(m_partition, 1, heapFlags));
    if (m_releasesClassLock)
        lock();
    if (!b)
        return false;
    b->freeItems = nullptr;
    b->bumpCursor = b->items();
    b->liveCount = 0;
    b->itemBytes = uint16_t(m_itemSize);
    b->sliceIndex = m_slice;
    b->classIndex = m_classIndex;
    b->cachedClass = m_releasesClassLock && FixedThreadCache::cachesItemsOf(m_itemSize);
    b->spare = 0;
    b->owner = this;
    m_blocks.pushBack(b);
    m_withSpace.pushFront(b);
    ++m_blockCount;
    return true;
}

// A block that is not on the list it should be on means corrupted memory.
void FixedAlloc::unlinkFromSpaceList(FixedBlock* b)
{
    if (!m_withSpace.remove(b))
        base::fatalStop();
}

void FixedAlloc::unlinkFromBlockList(FixedBlock* b)
{
    if (!m_blocks.remove(b))
        base::fatalStop();
}

// Lock held; the head block has space.
void* FixedAlloc::takeItem()
{
    FixedBlock* b = m_withSpace.first();
    void* item;
    ++b->liveCount;
    if (b->freeItems) {
        item = b->freeItems;
        b->freeItems = b->nextFreeItem(item);
    } else {
        item = b->bumpCursor;
        b->bumpCursor += m_itemSize;
        if (b->bumpCursor + m_itemSize > b->items() + kFixedBlockItemBytes)
            b->bumpCursor = nullptr;
    }
    if (b->liveCount == m_itemsPerBlock)
        unlinkFromSpaceList(b);
    return item;
}

void* FixedAlloc::alloc(uint32_t flags)
{
    lock();
    // A block with space, or a new one.
    if (m_withSpace.empty())
        createBlock(flags);
    // None: may fail, or the heap is inconsistent (allocPages aborts first).
    if (m_withSpace.empty()) {
        unlock();
        if (flags & base::kAllocCanFail)
            return nullptr;
        m_heap->reportInconsistentState("Failed to abort");
    }
    // Take an item from the head block.
    void* item = takeItem();
    // Zero-filled when asked.
    if (flags & base::kAllocZero)
        memset(item, 0, m_itemSize);
    unlock();
    return item;
}

uint32_t FixedAlloc::allocBatch(void** items, uint32_t count, uint32_t flags)
{
    lock();
    uint32_t taken = 0;
    while (taken < count) {
        if (m_withSpace.empty())
            createBlock(flags);
        if (m_withSpace.empty()) {
            if (taken || (flags & base::kAllocCanFail))
                break;
            unlock();
            m_heap->reportInconsistentState("Failed to abort");
        }
        items[taken++] = takeItem();
    }
    unlock();
    return taken;
}

bool FixedAlloc::putItem(void* item)
{
    FixedBlock* b = blockOf(item);
    b->pushFreeItem(item);
    if (b->liveCount == m_itemsPerBlock)
        m_withSpace.pushFront(b);
    if (--b->liveCount)
        return false;
    unlinkFromSpaceList(b);
    unlinkFromBlockList(b);
    --m_blockCount;
    return true;
}

void FixedAlloc::free(void* item)
{
    lock();
    memset(item, 0, m_itemSize);
    bool empty = putItem(item);
    unlock();   // never held across a heap call
    if (empty)
        m_heap->freePages(m_partition, blockOf(item));
}

void FixedAlloc::freeBatch(void* const* items, uint32_t count)
{
    // Emptied blocks are chained through their first item and freed after the lock is dropped.
    FixedBlock* empty = nullptr;
    lock();
    bool small = FixedThreadCache::isSmallItem(m_itemSize);
    for (uint32_t i = 0; i < count; ++i) {
        if (small)
            std::memset(items[i], 0, m_itemSize);
        else
            *static_cast<void**>(items[i]) = nullptr;
        if (putItem(items[i])) {
            FixedBlock* b = blockOf(items[i]);
            b->nextBlock = empty;
            empty = b;
        }
    }
    unlock();
    while (empty) {
        FixedBlock* next = empty->nextBlock;
        m_heap->freePages(m_partition, empty);
        empty = next;
    }
}

bool FixedAlloc::findItem(const void* p, void** start) const
{
    lock();
    for (FixedBlock* b : m_blocks) {
        char* items = b->items();
        if (p >= items && p < items + size_t(m_itemsPerBlock) * m_itemSize) {
            size_t index = size_t(static_cast<const char*>(p) - items) / m_itemSize;
            *start = items + index * m_itemSize;
            unlock();
            return true;
        }
    }
    unlock();
    return false;
}

} // namespace KKgc
