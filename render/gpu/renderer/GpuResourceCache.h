#pragma once
// GPU forms of display-list content kept between frames, least recently
// used first out once their bytes pass the cache's limit. An entry belongs
// to the display node that made it; when the cache evicts it, the node is
// told through the entry's callback (before the entry is deleted), and a
// node that deletes its entry itself takes it out of the cache.

#include <cstdint>

namespace render::gpu {

class GpuResourceCache;

class GpuCacheEntry {
public:
    using EvictionCallback = void (*)(void* userData, GpuCacheEntry* entry);

    GpuCacheEntry() = default;
    virtual ~GpuCacheEntry();
    GpuCacheEntry(const GpuCacheEntry&) = delete;
    GpuCacheEntry& operator=(const GpuCacheEntry&) = delete;

    GpuResourceCache* cache() const { return m_cache; }
    uint32_t size() const { return m_size; }
    uint32_t lastUse() const { return m_lastUse; }
    // Called with 'userData' when the cache evicts the entry.
    void setEvictionCallback(EvictionCallback callback, void* userData)
    {
        m_callback = callback;
        m_userData = userData;
    }

protected:
    // Grows the entry (and its cache's total when it is in one).
    void addSize(uint64_t bytes);

private:
    friend class GpuResourceCache;
    GpuResourceCache* m_cache = nullptr;
    GpuCacheEntry* m_older = nullptr;
    GpuCacheEntry* m_newer = nullptr;
    uint32_t m_size = 0;
    uint32_t m_lastUse = 0;
    EvictionCallback m_callback = nullptr;
    void* m_userData = nullptr;
};

class GpuResourceCache {
public:
    static constexpr uint32_t kDefaultLimit = 20u << 20;

    GpuResourceCache() = default;
    ~GpuResourceCache() { clear(); }
    GpuResourceCache(const GpuResourceCache&) = delete;
    GpuResourceCache& operator=(const GpuResourceCache&) = delete;

    // Puts the entry at the newest end, then evicts the oldest entries
    // while the total exceeds the limit (never the entry just added).
    void add(GpuCacheEntry& entry);
    // An entry in this cache becomes the newest and records a use.
    void touch(GpuCacheEntry& entry);
    // Takes the entry out (its size leaves the total); the entry's
    // destructor does this.
    void remove(GpuCacheEntry& entry);
    // Evicts every entry, newest first: callbacks run, entries are deleted.
    void clear();

    uint32_t totalSize() const { return m_total; }
    uint32_t limit() const { return m_limit; }
    void setLimit(uint32_t bytes) { m_limit = bytes; }
    GpuCacheEntry* newest() const { return m_newest; }
    GpuCacheEntry* oldest() const { return m_oldest; }
    uint32_t useCounter() const { return m_counter; }

private:
    friend class GpuCacheEntry;
    void unlink(GpuCacheEntry& entry);
    void linkNewest(GpuCacheEntry& entry);
    void evict(GpuCacheEntry& entry);

    GpuCacheEntry* m_newest = nullptr;
    GpuCacheEntry* m_oldest = nullptr;
    uint32_t m_total = 0;
    uint32_t m_limit = kDefaultLimit;
    uint32_t m_counter = 0;
};

} // namespace render::gpu
