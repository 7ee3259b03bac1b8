#pragma once
// The player's account of droppable pixel buffers: items in least recently
// used order (head = most recent), stamped with a frame counter that tick()
// advances once per processed frame, their bytes and counts totalled by
// category. Both purge walks run from the tail toward the head.
//
// Main thread only. purgeOlderThan holds the cache's recursive lock, the
// outermost lock of the bitmap code (then a bitmap core's lock, then the
// globals' spin lock); nothing else here locks.

#include "gc/util/locks/PlatformCriticalSection.h"

#include <cstdint>
#include <unordered_set>

namespace render {

class BitmapCacheItem;

enum BitmapCacheCategory : int32_t {
    kCacheBitmapCharacter = 1,
    kCacheMipLevel = 2,
    kCacheBitmapData = 3,
    kCacheFilterSurface = 5,
    kCacheBitmapDataFilter = 6,
    kCacheBitmapDataCopy = 7,
    kCacheBitmapDataOther = 8,
    kCacheDisplaySurface = 11,
    kCacheCachedSurface = 12,
    kCacheTextBitmap = 13,
    kCacheScratchStore = 14,
    kCacheMovieData = 15,
    kCacheImageData = 17,
    kCacheOtherStreamData = 18,
};

// Totals as the memory sampler reads them: index 0 all bytes, index c the
// bytes and item count of category c.
struct BitmapMemoryTotals {
    static constexpr int kSlots = 19;
    uint32_t bytes[kSlots];
    uint32_t counts[kSlots];
};

class BitmapCache {
public:
    static constexpr uint32_t kDefaultAgeLimit = 300;
    static constexpr uint32_t kPurgeAll = 0xffffffff;

    // 'processorCount' decides what the bitmap items may purge; by default
    // the machine's, read once per process.
    BitmapCache();
    explicit BitmapCache(uint32_t processorCount);
    ~BitmapCache();
    BitmapCache(const BitmapCache&) = delete;
    BitmapCache& operator=(const BitmapCache&) = delete;

    // Links the item at the head (re-linking one already in the list, with no
    // sampler report) and counts its bytes.
    void add(BitmapCacheItem* item);
    // Unlinks a linked item and takes back what add counted.
    void remove(BitmapCacheItem* item);
    // Moves the item to the head; stamps it; returns the use counter.
    uint32_t touch(BitmapCacheItem* item);
    // Once per processed frame: purges what fell more than ageLimit behind.
    void tick();
    // Purges every purgeable item stamped below 'limit'; bytes freed.
    uint32_t purgeOlderThan(uint32_t limit);
    // Purges from the tail until 'amount' bytes are freed; bytes freed.
    uint32_t purgeBytes(uint32_t amount);

    uint32_t useCounter() const { return m_useCounter; }
    uint32_t ageLimit() const { return m_ageLimit; }
    void setAgeLimit(uint32_t frames) { m_ageLimit = frames; }
    // Ten seconds of frames at the root movie's rate, truncated.
    void setAgeLimitForFrameRate(double framesPerSecond);
    uint32_t processorCount() const { return m_processorCount; }

    uint32_t totalBytes() const { return m_bytes[0]; }
    uint32_t bytesOf(int32_t category) const;
    uint32_t countOf(int32_t category) const;
    BitmapMemoryTotals totals() const;
    // The memory sampler's label of a category ("" for the unlabelled ones).
    static const char* categoryLabel(int32_t category);

    // Every item made on the cache, listed or not, until its destruction: the
    // cache's own destruction makes them forget it.
    void enroll(BitmapCacheItem* item) { m_items.insert(item); }
    void withdraw(BitmapCacheItem* item) { m_items.erase(item); }

    BitmapCacheItem* head() const { return m_head; }
    BitmapCacheItem* tail() const { return m_tail; }

    static uint32_t machineProcessorCount();

private:
    // A purge walk in progress; remove() moves the cursors of every walk.
    struct PurgeWalk {
        BitmapCacheItem* next;
        PurgeWalk* outer;
    };
    uint32_t walk(uint32_t limit, uint32_t amount, bool byStamp);
    void unlink(BitmapCacheItem* item);
    static int32_t slotOf(int32_t category);

    uint32_t m_useCounter = 0;
    uint32_t m_ageLimit = kDefaultAgeLimit;
    uint32_t m_bytes[BitmapMemoryTotals::kSlots] = {};
    uint32_t m_counts[BitmapMemoryTotals::kSlots] = {};
    BitmapCacheItem* m_head = nullptr;
    BitmapCacheItem* m_tail = nullptr;
    PurgeWalk* m_walks = nullptr;
    std::unordered_set<BitmapCacheItem*> m_items;
    KKgc::PlatformCriticalSection m_lock;
    bool m_silent = false;
    uint32_t m_processorCount;
};

} // namespace render
