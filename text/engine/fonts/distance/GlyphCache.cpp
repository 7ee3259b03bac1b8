#include "text/engine/fonts/distance/GlyphCache.h"

#include "text/engine/fonts/core/FontEngineContext.h"
#include "text/engine/fonts/distance/DistanceFieldTypes.h"
#include "text/engine/fonts/distance/GlyphImage.h"
#include "text/engine/fonts/scaler/GlyphPath.h"

#include <cstring>

namespace fontengine::distance {

namespace {

constexpr uint32_t kMaxLog2Buckets = 24;

void mix(uint32_t& a, uint32_t& b, uint32_t& c)
{
    a -= b; a -= c; a ^= c >> 13;
    b -= c; b -= a; b ^= a << 8;
    c -= a; c -= b; c ^= b >> 13;
    a -= b; a -= c; a ^= c >> 12;
    b -= c; b -= a; b ^= a << 16;
    c -= a; c -= b; c ^= b >> 5;
    a -= b; a -= c; a ^= c >> 3;
    b -= c; b -= a; b ^= a << 10;
    c -= a; c -= b; c ^= b >> 15;
}

size_t entryBytes(uint32_t keyWords) { return offsetof(GlyphCacheEntry, key) + 4 * size_t(keyWords); }

void unlinkRecency(GlyphCache* cache, GlyphCacheEntry* e)
{
    (e->older ? e->older->newer : cache->oldest) = e->newer;
    (e->newer ? e->newer->older : cache->newest) = e->older;
    e->older = e->newer = nullptr;
}

void linkNewest(GlyphCache* cache, GlyphCacheEntry* e)
{
    e->older = cache->newest;
    e->newer = nullptr;
    (cache->newest ? cache->newest->newer : cache->oldest) = e;
    cache->newest = e;
}

size_t valueSizeOf(const GlyphCache* cache, const GlyphCacheEntry* e)
{
    return e->kind == 1 ? static_cast<const GlyphPath*>(e->value)->byteSize : cache->valueSize(e->value);
}

// Removes the entry from the chain and the list, and releases its value.
void removeEntry(FontEngineContext* context, GlyphCache* cache, GlyphCacheEntry* e)
{
    unlinkRecency(cache, e);
    *e->link = e->next;
    if (e->next)
        e->next->link = e->link;
    cache->bytesUsed -= valueSizeOf(cache, e) + cache->entrySize;
    --cache->entryCount;
    if (e->kind == 1)
        GlyphPath::destroy(context, static_cast<GlyphPath*>(e->value));
    else
        GlyphCache::release(context, cache, e->value);
    context->free(context, e);
}

// Evicts the oldest entry unless it is 'keep' or an image in use.
bool evictOldest(FontEngineContext* context, GlyphCache* cache, const GlyphCacheEntry* keep)
{
    GlyphCacheEntry* e = cache->oldest;
    if (!e || e == keep)
        return false;
    if (cache->mode == 1 && e->kind == 0 && static_cast<GlyphImage*>(e->value)->refcount > 1)
        return false;
    removeEntry(context, cache, e);
    return true;
}

} // namespace

uint32_t glyphCacheHash(const uint32_t* k, uint32_t words)
{
    uint32_t a = 0x9E3779B9u, b = 0x9E3779B9u, c = 0x12311998u;
    uint32_t left = words;
    for (; left >= 3; left -= 3, k += 3) {
        a += k[0];
        b += k[1];
        c += k[2];
        mix(a, b, c);
    }
    c += words;
    if (left == 2)
        b += k[1];
    if (left >= 1)
        a += k[0];
    mix(a, b, c);
    return c;
}

size_t GlyphCache::valueSize(const void* value) const
{
    if (!value)
        return 0;
    if (mode == 1)
        return static_cast<const GlyphImage*>(value)->allocationSize();
    return static_cast<const PreparedGlyphOutline*>(value)->byteSize;
}

GlyphCache* GlyphCache::create(FontEngineContext* context, const GlyphCacheConfig& config)
{
    if (config.mode >= 2 || config.budget == 0 || config.maxEntries == 0 || config.keyWords == 0
        || config.keyWords > (1u << 20) || config.log2Buckets > kMaxLog2Buckets)
        return nullptr;
    auto* cache = static_cast<GlyphCache*>(allocateZeroed(context, sizeof(GlyphCache)));
    if (!cache)
        return nullptr;
    cache->budget = config.budget;
    cache->maxEntries = config.maxEntries;
    cache->mode = config.mode;
    cache->log2Buckets = config.log2Buckets;
    cache->keyWords = config.keyWords;
    cache->bucketCount = 1u << config.log2Buckets;
    cache->mask = cache->bucketCount - 1;
    cache->entrySize = 4 * size_t(config.keyWords) + 24;
    cache->buckets = static_cast<GlyphCacheEntry**>(
        allocateZeroed(context, sizeof(GlyphCacheEntry*) * size_t(cache->bucketCount)));
    if (!cache->buckets) {
        context->free(context, cache);
        return nullptr;
    }
    return cache;
}

void GlyphCache::destroy(FontEngineContext* context, GlyphCache* cache)
{
    if (!cache)
        return;
    while (cache->oldest)
        removeEntry(context, cache, cache->oldest);
    context->free(context, cache->buckets);
    context->free(context, cache);
}

namespace {

GlyphCacheLookup find(GlyphCache* cache, const uint32_t* key, bool touch, uint32_t now, uint64_t& hits,
                      uint64_t& misses)
{
    GlyphCacheLookup result;
    GlyphCacheEntry** link = &cache->buckets[glyphCacheHash(key, cache->keyWords) & cache->mask];
    for (; *link; link = &(*link)->next) {
        GlyphCacheEntry* e = *link;
        if (std::memcmp(e->key, key, 4 * size_t(cache->keyWords)) != 0)
            continue;
        if (touch) {
            ++hits;
            unlinkRecency(cache, e);
            linkNewest(cache, e);
            e->timestamp = now;
        }
        result.found = true;
        result.path = e->kind == 1;
        result.value = e->value;
        return result;
    }
    if (touch)
        ++misses;
    result.slot = link;
    return result;
}

int insertEntry(FontEngineContext* context, GlyphCache* cache, GlyphCacheEntry** slot, const uint32_t* key,
                void* value, uint32_t kind, size_t size, uint32_t now)
{
    if (size > cache->budget)
        return 1;
    auto* e = static_cast<GlyphCacheEntry*>(context->allocate(context, entryBytes(cache->keyWords)));
    if (!e)
        return 1;
    // 2. Linked at the slot and at the newest end.
    const uint32_t oldCount = cache->entryCount;
    const size_t oldBytes = cache->bytesUsed;
    *slot = e;
    e->next = nullptr;
    e->link = slot;
    std::memcpy(e->key, key, 4 * size_t(cache->keyWords));
    e->value = value;
    e->timestamp = now;
    e->kind = kind;
    linkNewest(cache, e);
    cache->bytesUsed += size + cache->entrySize;
    ++cache->entryCount;
    // 3 to 5. Within the limits, or evict. The entry just inserted is never
    // the one evicted: its value is still the caller's to use.
    if (oldCount < cache->maxEntries && oldBytes + size <= cache->budget)
        return 0;
    if (oldCount >= cache->maxEntries)
        evictOldest(context, cache, e);
    if (oldBytes + size > cache->budget)
        while (cache->bytesUsed > cache->budget && evictOldest(context, cache, e)) {
        }
    return 0;
}

} // namespace

GlyphCacheLookup GlyphCache::lookup(FontEngineContext*, GlyphCache* cache, const uint32_t* key, bool touch, uint32_t now)
{
    if (!cache || !key)
        return {};
    return find(cache, key, touch, now, cache->hits, cache->misses);
}

GlyphCacheLookup GlyphCache::lookupPath(FontEngineContext*, GlyphCache* cache, const uint32_t* key, uint32_t now)
{
    if (!cache || !key)
        return {};
    return find(cache, key, true, now, cache->pathHits, cache->pathMisses);
}

int GlyphCache::insert(FontEngineContext* context, GlyphCache* cache, GlyphCacheEntry** slot, const uint32_t* key,
                       void* value, uint32_t now)
{
    // 1. Refusals.
    if (!cache || !slot || *slot || !key || (cache->mode == 1 && !value))
        return 1;
    return insertEntry(context, cache, slot, key, value, 0, cache->valueSize(value), now);
}

int GlyphCache::insertPath(FontEngineContext* context, GlyphCache* cache, GlyphCacheEntry** slot, const uint32_t* key,
                           GlyphPath* path, uint32_t now)
{
    if (!cache || cache->mode != 1 || !slot || *slot || !key || !path)
        return 1;
    return insertEntry(context, cache, slot, key, path, 1, path->byteSize, now);
}

uint32_t GlyphCache::dropPaths(FontEngineContext* context, GlyphCache* cache, uint32_t word, uint32_t value)
{
    if (!cache || word >= cache->keyWords)
        return 0;
    uint32_t dropped = 0;
    for (GlyphCacheEntry* e = cache->oldest; e;) {
        GlyphCacheEntry* newer = e->newer;
        if (e->kind == 1 && e->key[word] == value) {
            removeEntry(context, cache, e);
            ++dropped;
        }
        e = newer;
    }
    return dropped;
}

void GlyphCache::evictOlderThan(FontEngineContext* context, GlyphCache* cache, uint32_t time)
{
    if (!cache)
        return;
    while (cache->oldest && cache->oldest->timestamp <= time && evictOldest(context, cache, nullptr)) {
    }
}

void GlyphCache::release(FontEngineContext* context, GlyphCache* cache, void* value)
{
    if (!cache || !value)
        return;
    if (cache->mode == 0) {
        context->free(context, value);
        return;
    }
    auto* image = static_cast<GlyphImage*>(value);
    if (--image->refcount <= 0)
        GlyphImage::destroy(context, image);
}

} // namespace fontengine::distance
