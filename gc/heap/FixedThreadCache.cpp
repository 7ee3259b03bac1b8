/*
 * Keeps freed and pre-fetched items per thread so that most calls need no class lock. Bins are
 * touched only by their owning thread; other threads read just the atomic counts, through a
 * registry guarded by its own lock. Items move to and from the shared classes in batches, on an
 * empty or overfull bin and at thread end. A generation number ties each cache to one heap, and a
 * mismatch means its items must be forgotten, not returned.
 */
#include "gc/heap/FixedThreadCache.h"

#include "base/SpinLock.h"
#include "gc/heap/FixedAlloc.h"
#include "gc/heap/FixedMalloc.h"
#include "gc/heap/GCHeap.h"
#include "base/vmpi/VMPIAlloc.h"

#include <emmintrin.h>
#include <pthread.h>

#include <array>
#include <cstring>
#include <mutex>
#include <new>

namespace KKgc {

static_assert(FixedThreadCache::kSliceCount == kFixedMallocSliceCount);

constinit thread_local FixedThreadCache* FixedThreadCache::t_cache = nullptr;
constinit thread_local bool FixedThreadCache::t_ending = false;
// Starts above the 0 of a newly built cache, which therefore matches no heap until currentSlow
// stamps it.
std::atomic<uint64_t> FixedThreadCache::s_generation { 1 };
constinit FixedThreadCache::Registry FixedThreadCache::s_registry;

namespace {

// Guards FixedThreadCache::s_registry.
base::SpinLock g_registryLock;

pthread_key_t g_endKey;
std::once_flag g_endKeyOnce;

// A bin holds at most this many items of a class, and moves half of them at a time.
constexpr std::array<uint16_t, kFixedClassCount> kBinCapacity = [] {
    std::array<uint16_t, kFixedClassCount> capacity {};
    for (uint32_t c = 0; c < kFixedClassCount; ++c) {
        // 128-byte items give 256 and 1024-byte ones 32; 8-byte ones would give 4096 and are held
        // to 512.
        uint32_t items = 32768 / kFixedItemSizes[c];
        capacity[c] = uint16_t(items < 16 ? 16 : (items > 512 ? 512 : items));
    }
    return capacity;
}();
constexpr uint32_t kMostMoved = 256;
static_assert(kMostMoved * 2 >= 512);

// Item sizes are multiples of 8. Small ones are cleared with a few 16-byte
// stores from both ends, overlapping in the middle: cheaper at these sizes
// than a call or a string instruction.
inline void zeroItem(void* item, uint32_t size)
{
    auto* bytes = static_cast<char*>(item);
    __m128i zero = _mm_setzero_si128();
    auto store = [&](uint32_t offset) { _mm_storeu_si128(reinterpret_cast<__m128i*>(bytes + offset), zero); };
    // Clears exactly 8 bytes, too many for the 4-byte class, which uses memset instead. In the
    // next branches a size of 24 stores at 0 and 8, and 40 at 0, 16, 8 and 24.
    if (size < 16) {
        _mm_storel_epi64(reinterpret_cast<__m128i*>(bytes), zero);
    } else if (size <= 32) {
        store(0);
        store(size - 16);
    } else if (size <= 64) {
        store(0);
        store(16);
        store(size - 32);
        store(size - 16);
    } else if (size <= 128) {
        for (uint32_t offset : { 0u, 16u, 32u, 48u })
            store(offset);
        for (uint32_t back : { 64u, 48u, 32u, 16u })
            store(size - back);
    } else {
        std::memset(item, 0, size);
    }
}

} // namespace

FixedThreadCache* FixedThreadCache::currentSlow()
{
    // Frees made late in thread exit must not build a second cache; null sends the caller to the
    // shared class.
    if (t_ending)
        return nullptr;
    FixedThreadCache* cache = t_cache;
    uint64_t generation = s_generation.load(std::memory_order_relaxed);
    if (cache) {
        // Made for an earlier heap: its items went with that heap's pages.
        cache->dropAll();
        cache->m_generation.store(generation, std::memory_order_relaxed);
        return cache;
    }
    std::call_once(g_endKeyOnce, [] { pthread_key_create(&g_endKey, &FixedThreadCache::threadEnded); });
    void* memory = VMPI_platformAlloc(sizeof(FixedThreadCache));
    if (!memory)
        return nullptr;
    cache = new (memory) FixedThreadCache;
    cache->m_generation.store(generation, std::memory_order_relaxed);
    {
        base::SpinLockHolder hold(g_registryLock);
        s_registry.pushFront(cache);
    }
    pthread_setspecific(g_endKey, cache);
    t_cache = cache;
    return cache;
}

void FixedThreadCache::threadEnded(void* pointer)
{
    auto* cache = static_cast<FixedThreadCache*>(pointer);
    // Set before the flush so that a later alloc or free on this thread bypasses the cache being
    // destroyed.
    t_ending = true;
    t_cache = nullptr;
    {
        // A thread may end after whoever waited for it has destroyed the
        // heap, or while that is under way: the global heap lock keeps the
        // heap (and its generation) as it is for the whole flush.
        base::SpinLockHolder hold(GCHeap::globalLock());
        if (cache->m_generation.load(std::memory_order_relaxed) == s_generation.load(std::memory_order_relaxed)
            && GCHeap::instance())
            cache->flushAll();
    }
    {
        // Leaving the registry before the memory goes keeps cachedBytes from walking into a freed
        // cache.
        base::SpinLockHolder hold(g_registryLock);
        s_registry.remove(cache);
    }
    cache->~FixedThreadCache();
    VMPI_platformFree(cache);
}

bool FixedThreadCache::refill(FixedAlloc& cls, Bin& bin, uint32_t flags)
{
    void* items[kMostMoved];
    uint32_t taken = cls.allocBatch(items, kBinCapacity[cls.classIndex()] / 2, flags);
    if (!taken)
        return false;
    // Never-used items of a fresh page are not zero yet; every item in a bin is.
    uint32_t size = cls.itemSize();
    void* head = bin.head;
    // Linked from the back, so items[0] becomes the head and items leave in batch order. A short
    // batch is accepted; only an empty one fails.
    for (uint32_t i = taken; i-- > 0;) {
        zeroItem(items[i], size);
        *static_cast<void**>(items[i]) = head;
        head = items[i];
    }
    bin.head = head;
    bin.count.store(bin.count.load(std::memory_order_relaxed) + taken, std::memory_order_relaxed);
    return true;
}

uint32_t FixedThreadCache::refillSmall(uint32_t slice, FixedAlloc& cls, uint32_t flags)
{
    Bin& bin = m_bins[slice][0];
    uint32_t count = bin.count.load(std::memory_order_relaxed);
    // takeSmall calls this with an empty array, so a full batch of 64 lands directly in slots 0 to
    // 63.
    void** items = m_small[slice] + count;
    uint32_t taken = cls.allocBatch(items, kSmallCapacity / 2, flags);
    // A free item holds the offset of the next, a fresh one may hold anything.
    for (uint32_t i = 0; i < taken; ++i)
        std::memset(items[i], 0, cls.itemSize());
    count += taken;
    bin.count.store(count, std::memory_order_relaxed);
    return count;
}

void FixedThreadCache::giveSmall(FixedBlock* block, void* item)
{
    uint32_t slice = block->sliceIndex;
    Bin& bin = m_bins[slice][0];
    uint32_t count = bin.count.load(std::memory_order_relaxed);
    // With 128 held, the oldest 64 go back and this item lands in slot 64. The local count is
    // lowered to match what flushSmall stored.
    if (count == kSmallCapacity) [[unlikely]] {
        flushSmall(slice, *block->owner, kSmallCapacity / 2);
        count -= kSmallCapacity / 2;
    }
    std::memset(item, 0, block->itemBytes);
    m_small[slice][count] = item;
    bin.count.store(count + 1, std::memory_order_relaxed);
}

void FixedThreadCache::flushSmall(uint32_t slice, FixedAlloc& cls, uint32_t count)
{
    Bin& bin = m_bins[slice][0];
    uint32_t held = bin.count.load(std::memory_order_relaxed);
    if (count > held)
        count = held;
    if (!count)
        return;
    // The oldest go back; the most recently freed stay for the next takes.
    cls.freeBatch(m_small[slice], count);
    std::memmove(m_small[slice], m_small[slice] + count, (held - count) * sizeof(void*));
    bin.count.store(held - count, std::memory_order_relaxed);
}

void FixedThreadCache::give(FixedBlock* block, void* item)
{
    if (block->classIndex == 0) [[unlikely]] {
        giveSmall(block, item);
        return;
    }
    Bin& bin = m_bins[block->sliceIndex][block->classIndex];
    // Cleared before linking, so the link is the only word that can be nonzero: take resets it,
    // and freeBatch allows for it.
    zeroItem(item, block->itemBytes);
    *static_cast<void**>(item) = bin.head;
    bin.head = item;
    uint32_t count = bin.count.load(std::memory_order_relaxed) + 1;
    bin.count.store(count, std::memory_order_relaxed);
    uint32_t capacity = kBinCapacity[block->classIndex];
    // A bin of capacity 256 flushes on its 257th item, returning 128 from the head, the latest
    // freed, and keeping 129.
    if (count > capacity) [[unlikely]]
        flushBin(*block->owner, bin, capacity / 2);
}

void FixedThreadCache::flushBin(FixedAlloc& cls, Bin& bin, uint32_t count)
{
    // Callers keep count within kMostMoved, the size of this array. Each link is read before
    // freeBatch, after which the items belong to the class.
    void* items[kMostMoved];
    uint32_t n = 0;
    while (n < count && bin.head) {
        items[n] = bin.head;
        bin.head = *static_cast<void**>(bin.head);
        ++n;
    }
    bin.count.store(bin.count.load(std::memory_order_relaxed) - n, std::memory_order_relaxed);
    if (n)
        cls.freeBatch(items, n);
}

void FixedThreadCache::flushAll()
{
    GCHeap* heap = GCHeap::instance();
    for (uint32_t slice = 0; slice < kSliceCount; ++slice) {
        FixedMalloc* fixed = heap ? heap->fixedMalloc(slice) : nullptr;
        for (uint32_t c = 0; c < kFixedClassCount; ++c) {
            Bin& bin = m_bins[slice][c];
            if (!fixed) {
                bin.head = nullptr;
                bin.count.store(0, std::memory_order_relaxed);
                continue;
            }
            auto& cls = const_cast<FixedAlloc&>(fixed->sizeClass(c));
            if (c == 0) {
                flushSmall(slice, cls, kSmallCapacity);
                continue;
            }
            // A bin can hold 512 items, twice what one round moves; bins of uncached classes are
            // empty and skip the loop.
            while (bin.head)
                flushBin(cls, bin, kMostMoved);
        }
    }
}

void FixedThreadCache::dropAll()
{
    // The items themselves are not touched, as their pages may be gone. Pointers left in m_small
    // are out of reach once the count is 0.
    for (auto& slice : m_bins) {
        for (Bin& bin : slice) {
            bin.head = nullptr;
            bin.count.store(0, std::memory_order_relaxed);
        }
    }
}

void FixedThreadCache::flushCurrentThread()
{
    // Reads t_cache directly, since current() could build a cache just to empty it. Has to run
    // while GCHeap::instance() still gives the heap, or flushAll discards the items instead of
    // returning them.
    FixedThreadCache* cache = t_cache;
    if (cache && cache->m_generation.load(std::memory_order_relaxed) == s_generation.load(std::memory_order_relaxed))
        cache->flushAll();
}

size_t FixedThreadCache::cachedBytes(uint32_t slice)
{
    uint64_t generation = s_generation.load(std::memory_order_relaxed);
    size_t bytes = 0;
    // Keeps the listed caches alive during the walk. Their owners go on changing the counts, so
    // the sum is an estimate.
    base::SpinLockHolder hold(g_registryLock);
    for (FixedThreadCache* cache : s_registry) {
        if (cache->m_generation.load(std::memory_order_relaxed) != generation)
            continue;
        for (uint32_t c = 0; c < kFixedClassCount; ++c)
            bytes += size_t(cache->m_bins[slice][c].count.load(std::memory_order_relaxed)) * kFixedItemSizes[c];
    }
    return bytes;
}

void FixedThreadCache::startHeapGeneration()
{
    // Other threads' bins cannot be cleared from here, as only the owner may write them; each
    // thread finds the mismatch on its next call to current().
    s_generation.fetch_add(1, std::memory_order_relaxed);
}

} // namespace KKgc
