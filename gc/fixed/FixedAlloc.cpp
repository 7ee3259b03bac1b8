#include "gc/fixed/FixedAlloc.h"

#include "base/FatalStop.h"
#include "base/SpinLock.h"
#include "base/vmpi/VMPIAlloc.h"
#include "gc/heap/GCHeap.h"

#include <cstring>

namespace KKgc {

void FixedAlloc::init(GCHeap* heap, uint32_t partition, uint32_t itemSize, base::SpinLock* lock)
{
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
    FixedBlock* b = m_firstBlock;
    m_firstBlock = m_lastBlock = m_firstWithSpace = nullptr;
    m_blockCount = 0;
    unlock();
    while (b) {
        FixedBlock* next = b->nextBlock;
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
    for (FixedBlock* b = m_firstBlock; b; b = b->nextBlock)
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
    b->owner = this;
    b->nextBlock = nullptr;
    b->prevBlock = m_lastBlock;
    if (m_lastBlock)
        m_lastBlock->nextBlock = b;
    else
        m_firstBlock = b;
    m_lastBlock = b;
    b->prevWithSpace = nullptr;
    b->nextWithSpace = m_firstWithSpace;
    if (m_firstWithSpace)
        m_firstWithSpace->prevWithSpace = b;
    m_firstWithSpace = b;
    ++m_blockCount;
    return true;
}

// A block whose neighbours do not point back at it means corrupted memory.
void FixedAlloc::unlinkFromSpaceList(FixedBlock* b)
{
    if ((b->prevWithSpace && b->prevWithSpace->nextWithSpace != b)
        || (b->nextWithSpace && b->nextWithSpace->prevWithSpace != b)
        || (!b->prevWithSpace && m_firstWithSpace != b))
        base::fatalStop();
    if (b->prevWithSpace)
        b->prevWithSpace->nextWithSpace = b->nextWithSpace;
    else
        m_firstWithSpace = b->nextWithSpace;
    if (b->nextWithSpace)
        b->nextWithSpace->prevWithSpace = b->prevWithSpace;
    b->nextWithSpace = b->prevWithSpace = nullptr;
}

void FixedAlloc::unlinkFromBlockList(FixedBlock* b)
{
    if ((b->prevBlock && b->prevBlock->nextBlock != b) || (b->nextBlock && b->nextBlock->prevBlock != b))
        base::fatalStop();
    if (b->prevBlock)
        b->prevBlock->nextBlock = b->nextBlock;
    else
        m_firstBlock = b->nextBlock;
    if (b->nextBlock)
        b->nextBlock->prevBlock = b->prevBlock;
    else
        m_lastBlock = b->prevBlock;
    b->nextBlock = b->prevBlock = nullptr;
}

void* FixedAlloc::alloc(uint32_t flags)
{
    lock();
    // 2. A block with space, or a new one.
    if (!m_firstWithSpace)
        createBlock(flags);
    // 3. None: may fail, or the heap is inconsistent (allocPages aborts first).
    if (!m_firstWithSpace) {
        unlock();
        if (flags & base::kAllocCanFail)
            return nullptr;
        m_heap->reportInconsistentState("Failed to abort");
    }
    // 4. Take an item from the head block.
    FixedBlock* b = m_firstWithSpace;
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
    // 5. Zero-filled when asked.
    if (flags & base::kAllocZero)
        memset(item, 0, m_itemSize);
    unlock();
    return item;
}

void FixedAlloc::free(void* item)
{
    FixedBlock* b = blockOf(item);
    lock();
    memset(item, 0, m_itemSize);
    b->pushFreeItem(item);
    if (b->liveCount == m_itemsPerBlock) {
        b->prevWithSpace = nullptr;
        b->nextWithSpace = m_firstWithSpace;
        if (m_firstWithSpace)
            m_firstWithSpace->prevWithSpace = b;
        m_firstWithSpace = b;
    }
    if (--b->liveCount == 0) {
        unlinkFromSpaceList(b);
        unlinkFromBlockList(b);
        --m_blockCount;
        unlock();   // never held across a heap call
        m_heap->freePages(m_partition, b);
        return;
    }
    unlock();
}

bool FixedAlloc::findItem(const void* p, void** start) const
{
    lock();
    for (FixedBlock* b = m_firstBlock; b; b = b->nextBlock) {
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
