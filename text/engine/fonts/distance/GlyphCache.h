#pragma once
// The glyph code's two caches in one structure: a hash table over keys of
// keyWords 32-bit words, a recency list (newest to oldest), a byte budget
// and an entry limit. Mode 0 holds prepared outlines, owned by the cache;
// mode 1 holds GlyphImage records, shared by reference count: the glyph
// code counts one reference when it inserts an image and one on each hit,
// and gives each back through release. An image with more than one
// reference (the cache's own) is in use and cannot be evicted, so the
// cache may stay above its budget until those references go.
//
// A mode-1 cache also keeps glyph paths (fontengine::GlyphPath, owned by
// the cache, counted at their byte size, never in use) beside its images,
// under keys the caller keeps apart from the images' own, so that the
// outlines of glyphs whose bitmaps are made again count against the same
// budget and are evicted with the images.
//
// Time is the caller's clock ('now', the glyph code's frame counter). No
// locking inside: the glyph code serializes access. Lookups that do not
// touch change nothing, not even the counters.

#include <cstddef>
#include <cstdint>

namespace fontengine {
struct FontEngineContext;
struct GlyphPath;
}

namespace fontengine::distance {

struct GlyphCacheConfig {
    size_t budget = 0;
    uint32_t maxEntries = 0;
    uint32_t mode = 0;  // 0 prepared outlines, 1 glyph images
    uint32_t log2Buckets = 0;
    uint32_t keyWords = 0;
};

struct GlyphCacheEntry {
    GlyphCacheEntry* next;    // bucket chain
    GlyphCacheEntry** link;   // the link that points here
    GlyphCacheEntry* older;
    GlyphCacheEntry* newer;
    void* value;
    uint32_t timestamp;
    uint32_t kind;            // 0 the cache's mode's value, 1 a glyph path
    uint32_t key[1];          // keyWords words
};

// A hit's value, or on a miss the chain's final link, which insert fills.
struct GlyphCacheLookup {
    bool found = false;
    bool path = false;        // the value is a glyph path
    void* value = nullptr;
    GlyphCacheEntry** slot = nullptr;
};

struct GlyphCache {
    size_t budget;
    size_t bytesUsed;         // sum of value size + entrySize
    uint32_t maxEntries, entryCount;
    uint64_t hits, misses;
    uint64_t pathHits, pathMisses;  // lookupPath's
    uint32_t mode;
    uint32_t log2Buckets, keyWords;
    uint32_t bucketCount, mask;
    size_t entrySize;         // 4 x keyWords + 24: the entry's accounted size
    GlyphCacheEntry** buckets;
    GlyphCacheEntry* newest;
    GlyphCacheEntry* oldest;

    // Null for a mode of 2 or more, a zero budget, entry limit or key
    // length, more than 2^24 buckets, or no memory.
    static GlyphCache* create(FontEngineContext* context, const GlyphCacheConfig& config);
    // Releases every value and frees all; null does nothing.
    static void destroy(FontEngineContext* context, GlyphCache* cache);
    static GlyphCacheLookup lookup(FontEngineContext* context, GlyphCache* cache, const uint32_t* key, bool touch,
                                   uint32_t now);
    // 0 on success; 1 when the cache is null, the slot is null, the value is
    // null in mode 1, the value alone exceeds the budget, or no memory. On
    // failure the caller keeps the value.
    static int insert(FontEngineContext* context, GlyphCache* cache, GlyphCacheEntry** slot, const uint32_t* key,
                      void* value, uint32_t now);
    // A touching lookup of a glyph path's key, counted apart from the
    // cache's own hits and misses.
    static GlyphCacheLookup lookupPath(FontEngineContext* context, GlyphCache* cache, const uint32_t* key, uint32_t now);
    // A glyph path at the slot, as insert does (mode 1 only; 1 also for a
    // null path).
    static int insertPath(FontEngineContext* context, GlyphCache* cache, GlyphCacheEntry** slot, const uint32_t* key,
                          GlyphPath* path, uint32_t now);
    // Drops every glyph path whose key word 'word' is 'value'; the number dropped.
    static uint32_t dropPaths(FontEngineContext* context, GlyphCache* cache, uint32_t word, uint32_t value);
    // Evicts the oldest entries while their timestamp is at most 'time',
    // stopping at a newer one or one in use.
    static void evictOlderThan(FontEngineContext* context, GlyphCache* cache, uint32_t time);
    // Mode 0 frees the value; mode 1 drops a reference and destroys the
    // image at 0.
    static void release(FontEngineContext* context, GlyphCache* cache, void* value);

    // The byte size a value counts for in this cache's mode.
    size_t valueSize(const void* value) const;
};

// The word-array form of the lookup2 hash (initial value 0x12311998).
uint32_t glyphCacheHash(const uint32_t* key, uint32_t words);

} // namespace fontengine::distance
