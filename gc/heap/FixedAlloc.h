#pragma once
// One size class of plain memory: items of one size carved from heap pages
// (FixedBlock). With a lock (the classes of a FixedMalloc) it is shared by
// all threads and drops the lock around every heap call, so the lock order
// is class lock, then heap lock, one at a time.

#include "base/IntrusiveList.h"
#include "gc/GCLayout.h"

#include <cstddef>
#include <cstdint>
#include <cstring>

namespace base { class SpinLock; }

namespace KKgc {

class FixedAlloc;
class GCHeap;

// One heap page of a class: this header, then the items.
struct FixedBlock {
    void* freeItems;            // freed items; each links to the next by a 32-bit offset in its first word
    char* bumpCursor;           // next never-used item; null once the block was filled
    FixedBlock* nextBlock;      // all blocks of the class
    FixedBlock* prevBlock;
    uint16_t liveCount;
    uint16_t itemBytes;
    uint8_t sliceIndex;         // the owner's slice and class index in its FixedMalloc
    uint8_t classIndex;
    uint8_t cachedClass;        // freed items go to the freeing thread's cache
    uint8_t spare;
    FixedBlock* nextWithSpace;  // blocks with a free item
    FixedBlock* prevWithSpace;
    FixedAlloc* owner;

    char* items() { return reinterpret_cast<char*>(this) + sizeof(FixedBlock); }

    // The 4-byte class cannot hold a pointer on 64 bits: free items link by
    // their offset from the block start (0 ends the list).
    void* nextFreeItem(void* item)
    {
        uint32_t offset;
        memcpy(&offset, item, sizeof offset);
        return offset ? reinterpret_cast<char*>(this) + offset : nullptr;
    }
    void pushFreeItem(void* item)
    {
        uint32_t offset = freeItems ? uint32_t(static_cast<char*>(freeItems) - reinterpret_cast<char*>(this)) : 0;
        memcpy(item, &offset, sizeof offset);
        freeItems = item;
    }
};
static_assert(sizeof(FixedBlock) == kFixedBlockHeaderBytes);

using FixedBlockList = base::IntrusiveList<FixedBlock, &FixedBlock::nextBlock, &FixedBlock::prevBlock>;
using FixedSpaceList = base::IntrusiveList<FixedBlock, &FixedBlock::nextWithSpace, &FixedBlock::prevWithSpace>;

class FixedAlloc {
public:
    // 'lock' null: the caller serialises use of the class. A class of a
    // FixedMalloc also knows its slice and index there.
    void init(GCHeap* heap, uint32_t partition, uint32_t itemSize, base::SpinLock* lock, uint32_t slice = 0, uint32_t classIndex = 0);
    // Frees every block (whatever is still allocated is lost).
    void destroy();

    // Flags: bit 0 zero, bit 1 may fail.
    void* alloc(uint32_t flags);
    void free(void* item);
    // Up to 'count' items under one hold of the lock (not zeroed); fewer
    // only when the class may fail and the heap refused a block.
    uint32_t allocBatch(void** items, uint32_t count, uint32_t flags);
    // Items whose first word is all that is not zero yet.
    void freeBatch(void* const* items, uint32_t count);

    uint32_t slice() const { return m_slice; }
    uint32_t classIndex() const { return m_classIndex; }
    bool isShared() const { return m_releasesClassLock; }

    uint32_t itemSize() const { return m_itemSize; }
    uint32_t itemsPerBlock() const { return m_itemsPerBlock; }
    uint32_t blockCount() const;
    size_t bytesInUse() const;
    // The item of this class that contains 'p', if any.
    bool findItem(const void* p, void** start) const;

    static FixedBlock* blockOf(const void* item)
    {
        return reinterpret_cast<FixedBlock*>(uintptr_t(item) & ~uintptr_t(kPageSize - 1));
    }

private:
    bool createBlock(uint32_t flags);
    void* takeItem();
    // Lock held; true when the block became empty and left the lists (its page is the caller's to free).
    bool putItem(void* item);
    void unlinkFromSpaceList(FixedBlock* b);
    void unlinkFromBlockList(FixedBlock* b);
    void lock() const;
    void unlock() const;

    // Set once; read by every thread's cache, so kept off the lines the
    // class's lock holders write.
    GCHeap* m_heap = nullptr;
    base::SpinLock* m_lock = nullptr;
    uint32_t m_partition = 0;
    uint32_t m_itemsPerBlock = 0;
    uint32_t m_itemSize = 0;
    bool m_releasesClassLock = false;
    uint8_t m_slice = 0;
    uint8_t m_classIndex = 0;
    // Under the lock.
    alignas(64) FixedBlockList m_blocks;
    FixedSpaceList m_withSpace;
    uint32_t m_blockCount = 0;
};

} // namespace KKgc
