#pragma once
// Per-thread caches in front of the shared size classes of FixedMalloc. A
// thread takes items from bins of its own and refills or empties a bin a
// batch at a time under the class's lock, so the lock is taken once for
// many calls. A freed item goes to the calling thread's bin of the class
// that owns its block and from there back to that class. Items in a bin are
// zeroed, as every freed item is, and linked through their first word;
// items of the 4-byte class, too small for a pointer, are kept in a small
// array of pointers instead.
//
// Items in bins count as free: FixedMalloc::bytesInUse subtracts them. A
// bin's block stays with its class, so a cached item keeps its block;
// bins are small, a thread gives its bins back when it ends (holding the
// global heap lock, so GCHeap::destroy and init wait for it), and
// GCHeap::destroy gives back the calling thread's. A cache made for an
// earlier heap is dropped when the thread next uses it, or when it ends.

#include "base/IntrusiveList.h"
#include "gc/GCLayout.h"
#include "gc/heap/FixedAlloc.h"

#include <atomic>
#include <cstddef>
#include <cstdint>

namespace KKgc {

class FixedThreadCache {
public:
    static constexpr uint32_t kSliceCount = 4;   // FixedMalloc's slices
    // Classes above this size go straight to the class.
    static constexpr uint32_t kLargestCachedItem = 1024;
    static constexpr bool cachesItemsOf(uint32_t itemSize) { return itemSize <= kLargestCachedItem; }
    // Items smaller than a pointer: kept in an array of this many a slice.
    static constexpr uint32_t kSmallCapacity = 128;
    static constexpr bool isSmallItem(uint32_t itemSize) { return itemSize < sizeof(void*); }

    // The calling thread's cache, made on first use; null when none can be
    // had (no memory, or the thread is ending).
    static FixedThreadCache* current()
    {
        FixedThreadCache* cache = t_cache;
        if (cache && cache->m_generation.load(std::memory_order_relaxed) == s_generation.load(std::memory_order_relaxed)) [[likely]]
            return cache;
        return currentSlow();
    }

    // An item of class 'classIndex' of slice 'slice', whose shared class is
    // 'cls' (zeroed); null only when the class may fail and did.
    void* take(uint32_t slice, uint32_t classIndex, FixedAlloc& cls, uint32_t flags)
    {
        Bin& bin = m_bins[slice][classIndex];
        void* item = bin.head;
        if (!item) [[unlikely]] {
            if (!refill(cls, bin, flags))
                return nullptr;
            item = bin.head;
        }
        bin.head = *static_cast<void**>(item);
        *static_cast<void**>(item) = nullptr;
        bin.count.store(bin.count.load(std::memory_order_relaxed) - 1, std::memory_order_relaxed);
        return item;
    }

    // The same for the 4-byte class (index 0).
    void* takeSmall(uint32_t slice, FixedAlloc& cls, uint32_t flags)
    {
        Bin& bin = m_bins[slice][0];
        uint32_t count = bin.count.load(std::memory_order_relaxed);
        if (!count) [[unlikely]] {
            count = refillSmall(slice, cls, flags);
            if (!count)
                return nullptr;
        }
        bin.count.store(count - 1, std::memory_order_relaxed);
        return m_small[slice][count - 1];
    }

    // 'item' of 'block' freed: zeroed here, kept, and given back to the
    // block's class with others when the bin is full.
    void give(FixedBlock* block, void* item);

    // Each class's bin gives everything back (the calling thread's cache).
    static void flushCurrentThread();
    // Bytes of slice 'slice' that all threads' bins hold.
    static size_t cachedBytes(uint32_t slice);
    // A new heap: every cache made before is dropped on its next use.
    static void startHeapGeneration();

private:
    struct Bin {
        void* head = nullptr;
        std::atomic<uint32_t> count { 0 };   // written by the owning thread only
    };

    static FixedThreadCache* currentSlow();
    static void threadEnded(void* cache);
    bool refill(FixedAlloc& cls, Bin& bin, uint32_t flags);
    void flushBin(FixedAlloc& cls, Bin& bin, uint32_t count);
    // The 4-byte class's array: the new count (0 when the class failed),
    // and the oldest 'count' items given back.
    uint32_t refillSmall(uint32_t slice, FixedAlloc& cls, uint32_t flags);
    void giveSmall(FixedBlock* block, void* item);
    void flushSmall(uint32_t slice, FixedAlloc& cls, uint32_t count);
    void flushAll();
    void dropAll();

    Bin m_bins[kSliceCount][kFixedClassCount];   // [slice][0] counts m_small[slice]
    void* m_small[kSliceCount][kSmallCapacity];
    std::atomic<uint64_t> m_generation { 0 };   // read by cachedBytes on other threads
    FixedThreadCache* m_next = nullptr;
    FixedThreadCache* m_prev = nullptr;

    // Every thread's cache, for cachedBytes; changed under the registry lock.
    using Registry = base::IntrusiveList<FixedThreadCache, &FixedThreadCache::m_next, &FixedThreadCache::m_prev>;
    static Registry s_registry;

    static constinit thread_local FixedThreadCache* t_cache;
    static constinit thread_local bool t_ending;
    static std::atomic<uint64_t> s_generation;
};

} // namespace KKgc
