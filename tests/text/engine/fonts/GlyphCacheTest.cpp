// The glyph cache in both modes: refusals, hits and misses, recency,
// the entry limit and the budget, images in use, ageing by the clock, and
// glyph paths kept beside the images.

#include "tests/text/engine/fonts/DistanceFieldSupport.h"
#include "text/engine/fonts/distance/GlyphCache.h"
#include "text/engine/fonts/scaler/GlyphPath.h"

#include <gtest/gtest.h>

#include <set>
#include <vector>

namespace fontengine::distance {
namespace {

using namespace testing;

// Drives a bucketed hash cache through its static functions and checks its public counters, list
// ends and byte total. Storing takes two steps: a lookup that misses yields a slot, then an insert
// with that slot and the same key returns 0 when the cache takes the value, or 1 when the caller
// keeps it. insertImage and insertPath wrap this pair, while present looks without touching, so
// checks leave the eviction order under test alone. Caches, images and paths share one heap
// context, so either the cache or the test can free a value.
FontEngineContext* heap() { return systemHeapContext(); }

TEST(GlyphCache, RefusesModesAndZeroLimits)
{
    struct Case {
        const char* what;
        // Fields in order: byte budget, entry limit, mode, log2 of the bucket count, key length in
        // words. {1000, 4, 1, 0, 1} therefore asks for a single bucket and one-word keys.
        GlyphCacheConfig config;
        bool made;
    };
    const Case cases[] = {
        {"mode 0", {1000, 4, 0, 4, 3}, true},
        {"mode 1", {1000, 4, 1, 0, 1}, true},
        {"mode 2", {1000, 4, 2, 4, 3}, false},
        {"mode 7", {1000, 4, 7, 4, 3}, false},
        {"zero budget", {0, 4, 1, 4, 3}, false},
        {"zero entries", {1000, 0, 1, 4, 3}, false},
        {"zero key", {1000, 4, 1, 4, 0}, false},
    };
    for (const Case& c : cases) {
        GlyphCache* cache = GlyphCache::create(heap(), c.config);
        EXPECT_EQ(cache != nullptr, c.made) << c.what;
        if (cache) {
            // For mode 0 above, log2 4 gives 16 buckets and mask 15, and three key words give
            // entries of 4 * 3 + 24 = 36 bytes. Log2 0 is valid too: one bucket, mask 0.
            EXPECT_EQ(cache->bucketCount, 1u << c.config.log2Buckets);
            EXPECT_EQ(cache->mask, cache->bucketCount - 1);
            EXPECT_EQ(cache->entrySize, 4u * c.config.keyWords + 24u);
        }
        // Also runs for the refused configs, where cache is null.
        GlyphCache::destroy(heap(), cache);
    }
    GlyphCache::destroy(heap(), nullptr);
}

// An image as the glyph code inserts it: one reference for the cache.
GlyphImage* image(uint16_t side)
{
    GlyphImage* i = GlyphImage::create(heap(), 0, side, side, kPlacementRecordWords);
    // A successful insert hands this reference to the cache. After a refused insert it is still
    // the caller's, and the test must destroy the image itself.
    i->refcount = 1;
    return i;
}

// The cache gets only a pointer to the words, without a length, so the array must be as long as
// the keyWords of the cache it is used with, here 3.
struct Key {
    uint32_t words[3];
};

int insertImage(GlyphCache* cache, Key k, GlyphImage* img, uint32_t now)
{
    // Looking up with touch counts a miss for each image inserted, which the tests that check the
    // counters rely on.
    GlyphCacheLookup at = GlyphCache::lookup(heap(), cache, k.words, true, now);
    EXPECT_FALSE(at.found);
    return GlyphCache::insert(heap(), cache, at.slot, k.words, img, now);
}

// Finds paths as well as images. The time 0 is never stamped on the entry, because the lookup does
// not touch.
bool present(GlyphCache* cache, Key k)
{
    return GlyphCache::lookup(heap(), cache, k.words, false, 0).found;
}

TEST(GlyphCache, ThirdInsertEvictsTheOldestUnlessItIsInUse)
{
    struct Case {
        bool oldestInUse;
    };
    for (Case c : {Case{false}, Case{true}}) {
        // The 1 MiB budget is far out of reach, so only the limit of 2 entries can cause an
        // eviction.
        GlyphCache* cache = GlyphCache::create(heap(), {1 << 20, 2, 1, 2, 3});
        GlyphImage* a = image(4);
        GlyphImage* b = image(4);
        GlyphImage* d = image(4);
        ASSERT_EQ(insertImage(cache, {{1, 2, 3}}, a, 1), 0);
        ASSERT_EQ(insertImage(cache, {{1, 2, 4}}, b, 2), 0);
        if (c.oldestInUse)
            ++a->refcount;  // a user holds it
        ASSERT_EQ(insertImage(cache, {{1, 2, 5}}, d, 3), 0);
        // An oldest entry in use stays, and b is not evicted in its place: eviction stops at the
        // held image instead of passing over it to the next oldest. The insert still succeeds, so
        // the cache may stand above its limit, here at 3 entries of 2.
        EXPECT_EQ(present(cache, {{1, 2, 3}}), c.oldestInUse);
        EXPECT_TRUE(present(cache, {{1, 2, 4}}));
        EXPECT_TRUE(present(cache, {{1, 2, 5}}));
        EXPECT_EQ(cache->entryCount, c.oldestInUse ? 3u : 2u);
        // The images are equal in size, so one stands for them all. It is read from d, which is
        // still cached in both cases, while a may already be gone.
        const size_t each = d->allocationSize() + cache->entrySize;
        EXPECT_EQ(cache->bytesUsed, each * cache->entryCount);
        if (c.oldestInUse) {
            EXPECT_EQ(a->refcount, 2);
            // Drops the count from 2 to 1, leaving the cache's own reference, so the image
            // outlives its user and is still readable on the next line.
            GlyphCache::release(heap(), cache, a);  // the user's reference
            EXPECT_EQ(a->refcount, 1);
        }
        GlyphCache::destroy(heap(), cache);
    }
}

TEST(GlyphCache, LookupWithoutTouchChangesNothing)
{
    GlyphCache* cache = GlyphCache::create(heap(), {1 << 20, 2, 1, 3, 3});
    ASSERT_EQ(insertImage(cache, {{7, 0, 0}}, image(2), 10), 0);
    ASSERT_EQ(insertImage(cache, {{8, 0, 0}}, image(2), 11), 0);
    // Taken after the two inserts, whose lookups have already counted two misses; the checks below
    // compare against these values, not against zero.
    const uint64_t hits = cache->hits, misses = cache->misses;
    GlyphCacheEntry* newest = cache->newest;
    GlyphCacheEntry* oldest = cache->oldest;
    const uint32_t stamp = oldest->timestamp;
    Key first{{7, 0, 0}}, absent{{9, 0, 0}};
    // The time 99 differs from the entry's stamp of 10, so a lookup that stamped without being
    // asked would show.
    GlyphCacheLookup hit = GlyphCache::lookup(heap(), cache, first.words, false, 99);
    GlyphCacheLookup miss = GlyphCache::lookup(heap(), cache, absent.words, false, 99);
    EXPECT_TRUE(hit.found);
    EXPECT_FALSE(miss.found);
    EXPECT_EQ(cache->hits, hits);
    EXPECT_EQ(cache->misses, misses);
    EXPECT_EQ(cache->newest, newest);
    EXPECT_EQ(cache->oldest, oldest);
    EXPECT_EQ(oldest->timestamp, stamp);
    // With touch: counted, moved to the newest end, stamped.
    hit = GlyphCache::lookup(heap(), cache, first.words, true, 99);
    EXPECT_EQ(cache->hits, hits + 1);
    // Key 7 was the oldest entry; touching it makes key 8 the oldest, and so the one the insert
    // below pushes out of this two-entry cache.
    EXPECT_EQ(cache->newest->value, hit.value);
    EXPECT_EQ(cache->newest->timestamp, 99u);
    GlyphCache::lookup(heap(), cache, absent.words, true, 99);
    EXPECT_EQ(cache->misses, misses + 1);
    // The touched entry survives the next eviction; the other goes.
    ASSERT_EQ(insertImage(cache, {{10, 0, 0}}, image(2), 100), 0);
    EXPECT_TRUE(present(cache, first));
    EXPECT_FALSE(present(cache, {{8, 0, 0}}));
    GlyphCache::destroy(heap(), cache);
}

// The limit is inclusive: entries stamped 5, 6 and 7 aged with time 5 lose the first and keep 6
// and 7. Ageing walks from the oldest end and stops at the first entry it may not evict.
TEST(GlyphCache, EvictOlderThanStopsAtANewerEntry)
{
    struct Case {
        uint32_t time;
        std::vector<uint32_t> left;  // keys' first words still present
    };
    const Case cases[] = {
        {4, {5, 6, 7}},   // older than every entry: nothing
        {5, {6, 7}},      // at most the time: evicted
        {6, {7}},
        {100, {}},
    };
    for (const Case& c : cases) {
        GlyphCache* cache = GlyphCache::create(heap(), {1 << 20, 10, 1, 2, 3});
        for (uint32_t t : {5u, 6u, 7u})
            ASSERT_EQ(insertImage(cache, {{t, 1, 1}}, image(3), t), 0);
        GlyphCache::evictOlderThan(heap(), cache, c.time);
        std::vector<uint32_t> left;
        // Each t serves as both the key's first word and the time stamp, so the surviving keys
        // tell directly which ages were kept.
        for (uint32_t t : {5u, 6u, 7u})
            if (present(cache, {{t, 1, 1}}))
                left.push_back(t);
        EXPECT_EQ(left, c.left) << c.time;
        EXPECT_EQ(cache->entryCount, c.left.size());
        GlyphCache::destroy(heap(), cache);
    }
    // An image in use stops the ageing there.
    GlyphCache* cache = GlyphCache::create(heap(), {1 << 20, 10, 1, 2, 3});
    GlyphImage* held = image(3);
    ASSERT_EQ(insertImage(cache, {{1, 1, 1}}, image(3), 1), 0);
    ASSERT_EQ(insertImage(cache, {{2, 1, 1}}, held, 2), 0);
    ASSERT_EQ(insertImage(cache, {{3, 1, 1}}, image(3), 3), 0);
    // Raised only after the insert, so the count is 2: the cache's reference and a user's.
    ++held->refcount;
    GlyphCache::evictOlderThan(heap(), cache, 10);
    EXPECT_FALSE(present(cache, {{1, 1, 1}}));
    EXPECT_TRUE(present(cache, {{2, 1, 1}}));
    // Its stamp 3 is well within the time 10, but it is newer than the held entry where the walk
    // ended, so it stays.
    EXPECT_TRUE(present(cache, {{3, 1, 1}}));
    // The user's reference goes first, so the cache holds the last one when it is destroyed.
    GlyphCache::release(heap(), cache, held);
    GlyphCache::destroy(heap(), cache);
}

TEST(GlyphCache, BudgetEvictsOldestAndRefusesWhatCannotFit)
{
    // Images of 10 x 10 coverage bytes with 12 extra words.
    const size_t value = GlyphImage::allocationSize(0, 10, 10, kPlacementRecordWords);
    const size_t entry = 4 * 3 + 24;
    // Room for exactly three images with their entries: filling the budget to the last byte is
    // allowed, and only going beyond it evicts. The limit of 100 entries plays no part.
    GlyphCache* cache = GlyphCache::create(heap(), {3 * (value + entry), 100, 1, 4, 3});
    for (uint32_t k = 0; k < 5; ++k)
        ASSERT_EQ(insertImage(cache, {{k, 0, 0}}, image(10), k), 0);
    // Keys 0 to 4 go in; the fourth insert pushes out key 0 and the fifth key 1, leaving 2, 3 and
    // 4.
    EXPECT_EQ(cache->entryCount, 3u);
    EXPECT_LE(cache->bytesUsed, cache->budget);
    EXPECT_FALSE(present(cache, {{0, 0, 0}}));
    EXPECT_FALSE(present(cache, {{1, 0, 0}}));
    EXPECT_TRUE(present(cache, {{4, 0, 0}}));
    // Larger than the whole budget: refused, the caller keeps it.
    GlyphImage* huge = image(100);
    Key k{{50, 0, 0}};
    GlyphCacheLookup at = GlyphCache::lookup(heap(), cache, k.words, true, 9);
    EXPECT_EQ(GlyphCache::insert(heap(), cache, at.slot, k.words, huge, 9), 1);
    // The count is unchanged by the refusal, so the test still owns the image and destroys it.
    EXPECT_EQ(huge->refcount, 1);
    GlyphImage::destroy(heap(), huge);
    // A null image in mode 1, a null cache.
    EXPECT_EQ(GlyphCache::insert(heap(), cache, at.slot, k.words, nullptr, 9), 1);
    GlyphImage* refused = image(1);
    // The slot belongs to the live cache and is not what decides here: a null cache is enough to
    // refuse.
    EXPECT_EQ(GlyphCache::insert(heap(), nullptr, at.slot, k.words, refused, 9), 1);
    GlyphImage::destroy(heap(), refused);
    GlyphCache::destroy(heap(), cache);
}

TEST(GlyphCache, PreparedOutlinesOwnedByTheCache)
{
    // Mode 0: values are prepared outlines counted by their byte size, freed
    // by the cache. Many keys through 2 buckets: every one found again.
    Rasterizer r;
    // With 200 keys in 2 buckets, at least one bucket must chain 100 entries or more, so finding a
    // key depends on comparing its words and not just its hash.
    GlyphCache* cache = GlyphCache::create(heap(), {1 << 20, 1000, 0, 1, 2});
    Outline o(rectangle(0, 0, 10, 10));
    size_t expected = 0;
    for (uint32_t glyph = 0; glyph < 200; ++glyph) {
        uint32_t key[2] = {0xF0F0u, glyph};
        GlyphCacheLookup at = GlyphCache::lookup(heap(), cache, key, true, glyph);
        ASSERT_FALSE(at.found);
        PreparedGlyphOutline* p = r->prepareOutline(&o.outline);
        ASSERT_EQ(GlyphCache::insert(heap(), cache, at.slot, key, p, glyph), 0);
        // Entries here have two key words, so each costs 4 * 2 + 24 = 32 bytes on top of its
        // outline. The exact total below also shows that nothing was evicted on the way.
        expected += p->byteSize + cache->entrySize;
    }
    EXPECT_EQ(cache->bytesUsed, expected);
    std::set<const void*> values;
    for (uint32_t glyph = 0; glyph < 200; ++glyph) {
        uint32_t key[2] = {0xF0F0u, glyph};
        GlyphCacheLookup hit = GlyphCache::lookup(heap(), cache, key, true, 500);
        ASSERT_TRUE(hit.found) << glyph;
        values.insert(hit.value);
    }
    // The same rectangle is prepared anew for each key, so 200 distinct pointers prove that no key
    // was answered with another's value.
    EXPECT_EQ(values.size(), 200u);
    EXPECT_EQ(cache->hits, 200u);
    EXPECT_EQ(cache->misses, 200u);
    GlyphCache::destroy(heap(), cache);
}

TEST(GlyphCache, HashSpreadsKeysOfEveryLength)
{
    // Keys differing in one word of any position land in different hashes,
    // and the hash depends on the length.
    for (uint32_t words = 1; words <= 7; ++words) {
        std::set<uint32_t> hashes;
        for (uint32_t position = 0; position < words; ++position)
            for (uint32_t v = 0; v < 16; ++v) {
                // The filler 0x1234 lies outside the tried values 0 to 15, so no two keys built
                // here are equal and a repeated hash is a true collision.
                std::vector<uint32_t> key(words, 0x1234u);
                key[position] = v;
                hashes.insert(glyphCacheHash(key.data(), words));
            }
        // Allows one collision per word on average: 7 words make 112 keys, of which at least 105
        // must hash differently.
        EXPECT_GE(hashes.size(), size_t(words) * 15) << words;
    }
    // Same content, different length: a hash that merely folded in the words could give both the
    // same result.
    const uint32_t zeros[4] = {};
    EXPECT_NE(glyphCacheHash(zeros, 3), glyphCacheHash(zeros, 4));
}

// Only the size matters to these tests; the words are filled with an arbitrary value and never
// converted to a bitmap.
GlyphPath* pathOf(uint32_t words)
{
    std::vector<uint32_t> w(words, 2);
    return GlyphPath::create(heap(), w.data(), words);
}

int insertPath(GlyphCache* cache, Key k, GlyphPath* path, uint32_t now)
{
    // lookupPath takes no touch flag and counts in pathHits and pathMisses, so a path insert adds
    // a path miss and leaves the image counters alone.
    GlyphCacheLookup at = GlyphCache::lookupPath(heap(), cache, k.words, now);
    EXPECT_FALSE(at.found);
    return GlyphCache::insertPath(heap(), cache, at.slot, k.words, path, now);
}

// Paths count at their byte size against the images' budget, are evicted
// oldest first with them (never held as images are), counted apart, and
// dropped by a key word; a mode-0 cache takes none.
TEST(GlyphCache, PathsBesideImagesShareTheBudgetAndAreDroppedByKeyWord)
{
    const size_t imageBytes = GlyphImage::allocationSize(0, 4, 4, kPlacementRecordWords);
    GlyphCache* cache = GlyphCache::create(heap(), {1 << 20, 100, 1, 3, 3});
    GlyphPath* p1 = pathOf(100);
    GlyphPath* p2 = pathOf(40);
    GlyphPath* p3 = pathOf(7);
    ASSERT_EQ(insertPath(cache, {{7, 1, 1}}, p1, 1), 0);
    ASSERT_EQ(insertImage(cache, {{6, 1, 1}}, image(4), 2), 0);
    ASSERT_EQ(insertPath(cache, {{7, 2, 1}}, p2, 3), 0);
    ASSERT_EQ(insertPath(cache, {{7, 1, 2}}, p3, 4), 0);
    EXPECT_EQ(cache->bytesUsed, p1->byteSize + p2->byteSize + p3->byteSize + imageBytes + 4 * cache->entrySize);
    // The temporary key lives until the end of the full expression, long enough for the call to
    // read its words.
    GlyphCacheLookup hit = GlyphCache::lookupPath(heap(), cache, Key{{7, 2, 1}}.words, 5);
    EXPECT_TRUE(hit.found && hit.path && hit.value == p2);
    // A plain lookup serves both kinds of value and tells them apart by the path flag. It touches
    // here, which is the single image hit counted below.
    EXPECT_FALSE(GlyphCache::lookup(heap(), cache, Key{{6, 1, 1}}.words, true, 5).path);
    EXPECT_EQ(cache->pathHits, 1u);
    // One miss from each of the three insertPath calls; the single image miss comes from
    // insertImage.
    EXPECT_EQ(cache->pathMisses, 3u);
    EXPECT_EQ(cache->hits, 1u);
    EXPECT_EQ(cache->misses, 1u);
    // Word 1 = 1: the first and third paths, not the image keyed alike.
    EXPECT_EQ(GlyphCache::dropPaths(heap(), cache, 1, 1), 2u);
    EXPECT_FALSE(present(cache, {{7, 1, 1}}));
    EXPECT_FALSE(present(cache, {{7, 1, 2}}));
    EXPECT_TRUE(present(cache, {{6, 1, 1}}));
    EXPECT_TRUE(present(cache, {{7, 2, 1}}));
    EXPECT_EQ(cache->entryCount, 2u);
    EXPECT_EQ(cache->bytesUsed, p2->byteSize + imageBytes + 2 * cache->entrySize);
    // Keys have words 0 to 2, so index 3 matches nothing and drops nothing.
    EXPECT_EQ(GlyphCache::dropPaths(heap(), cache, 3, 1), 0u) << "no such word";
    GlyphCache::destroy(heap(), cache);

    // A budget for about two of them: the oldest goes, path or image.
    struct Case {
        const char* name;
        bool imageFirst;
    } cases[] = {{"a path evicted", false}, {"an image evicted", true}};
    for (const Case& c : cases) {
        GlyphPath* big = pathOf(60);
        // The cache does not exist yet, so its entry size is worked out by hand as 4 * 3 + 24. Two
        // 60-word paths leave 8 bytes spare; a third goes over, and evicting the oldest entry is
        // enough to fit it.
        const size_t budget = 2 * (big->byteSize + 4 * 3 + 24) + 8;
        GlyphCache* small = GlyphCache::create(heap(), {budget, 100, 1, 3, 3});
        GlyphImage* first = image(15);   // 225 pixels and the header, near a path's size
        if (c.imageFirst)
            ASSERT_EQ(insertImage(small, {{1, 1, 1}}, first, 1), 0) << c.name;
        else
            ASSERT_EQ(insertPath(small, {{1, 1, 1}}, pathOf(60), 1), 0) << c.name;
        ASSERT_EQ(insertPath(small, {{2, 1, 1}}, big, 2), 0) << c.name;
        ASSERT_EQ(insertPath(small, {{3, 1, 1}}, pathOf(60), 3), 0) << c.name;
        EXPECT_FALSE(present(small, {{1, 1, 1}})) << c.name;
        EXPECT_TRUE(present(small, {{2, 1, 1}})) << c.name;
        EXPECT_TRUE(present(small, {{3, 1, 1}})) << c.name;
        EXPECT_LE(small->bytesUsed, budget) << c.name;
        // The image is made in both cases but handed over only when it goes in first; otherwise it
        // is still the test's to free.
        if (!c.imageFirst)
            GlyphImage::destroy(heap(), first);
        GlyphCache::destroy(heap(), small);
    }

    // Refused: a mode-0 cache, a null path, a taken slot; the caller keeps it.
    GlyphCache* outlines = GlyphCache::create(heap(), {1 << 20, 10, 0, 3, 3});
    GlyphPath* refused = pathOf(3);
    GlyphCacheLookup at = GlyphCache::lookup(heap(), outlines, Key{{1, 1, 1}}.words, false, 0);
    EXPECT_EQ(GlyphCache::insertPath(heap(), outlines, at.slot, Key{{1, 1, 1}}.words, refused, 0), 1);
    GlyphCache* images = GlyphCache::create(heap(), {1 << 20, 10, 1, 3, 3});
    at = GlyphCache::lookup(heap(), images, Key{{1, 1, 1}}.words, false, 0);
    EXPECT_EQ(GlyphCache::insertPath(heap(), images, at.slot, Key{{1, 1, 1}}.words, nullptr, 0), 1);
    ASSERT_EQ(GlyphCache::insertPath(heap(), images, at.slot, Key{{1, 1, 1}}.words, pathOf(3), 0), 0);
    // The slot was filled by the insert just above, so using it again is refused, although the
    // cache has room.
    EXPECT_EQ(GlyphCache::insertPath(heap(), images, at.slot, Key{{1, 1, 1}}.words, refused, 0), 1);
    // Refused twice, by the mode-0 cache and by the taken slot, and owned by the test throughout,
    // so it is freed exactly once.
    GlyphPath::destroy(heap(), refused);
    GlyphCache::destroy(heap(), images);
    GlyphCache::destroy(heap(), outlines);
}

} // namespace
} // namespace fontengine::distance
