// The core's regular-expression cache: hits by string identity, eviction of
// the least recently used entry, turning itself off when patterns never
// repeat, and the collection that turns it on again.

#include "tests/vm/core/oxmcore/CoreTestSupport.h"
#include "vm/core/regexpcache/RegExpCache.h"
#include "vm/core/strings/String.h"

#include <string>

namespace qorex::test {
namespace {

class RegExpCacheTest : public CoreTest {
protected:
    String* text(const std::string& s) { return core()->newStringLatin1(s.data(), int32_t(s.size())); }
    // A miss stores the pair, as the RegExp constructor does after compiling.
    bool lookupAndStore(String* pattern, String* flags)
    {
        bool hit;
        RegExpCacheEntry* e = core()->regexpCacheLookup(pattern, flags, &hit);
        if (!hit && !core()->regexpCache().isDisabled()) {
            e->pattern = pattern;
            e->flags = flags;
        }
        return hit;
    }
};

TEST_P(RegExpCacheTest, HitsBySameStringsAndEvictsLeastRecentlyUsed)
{
    String* flags = text("gi");
    String* patterns[5];   // on the stack: the scan keeps them
    for (int i = 0; i < 5; ++i)
        patterns[i] = text("p" + std::to_string(i));
    for (int i = 0; i < 4; ++i)
        EXPECT_FALSE(lookupAndStore(patterns[i], flags));
    EXPECT_TRUE(lookupAndStore(patterns[0], flags));
    EXPECT_FALSE(lookupAndStore(text("p1"), flags));   // equal text, other object
    EXPECT_TRUE(core()->regexpCacheContains(patterns[0], flags));
    EXPECT_FALSE(core()->regexpCacheContains(patterns[2], text("gi")));

    // p2 is now the least recently used: p4 replaces it.
    EXPECT_FALSE(lookupAndStore(patterns[4], flags));
    EXPECT_FALSE(core()->regexpCacheContains(patterns[2], flags));
    EXPECT_TRUE(core()->regexpCacheContains(patterns[3], flags));
    EXPECT_TRUE(core()->regexpCacheContains(patterns[0], flags));
    bool hit;
    RegExpCacheEntry* e = core()->regexpCacheLookup(patterns[0], flags, &hit);
    EXPECT_TRUE(hit);
    EXPECT_EQ(e->useCount, 3u);
}

TEST_P(RegExpCacheTest, TurnsOffWhenPatternsNeverRepeatUntilTheNextCollection)
{
    String* flags = text("");
    int lookups = 0;
    while (!core()->regexpCache().isDisabled() && lookups < 5000) {
        lookupAndStore(text("unique" + std::to_string(lookups)), flags);
        ++lookups;
    }
    ASSERT_TRUE(core()->regexpCache().isDisabled());
    EXPECT_GT(lookups, int(RegExpCache::kWarmUpLookups));
    String* pattern = text("again");
    EXPECT_FALSE(lookupAndStore(pattern, flags));
    EXPECT_FALSE(core()->regexpCacheContains(pattern, flags));

    gc()->collect();
    EXPECT_FALSE(core()->regexpCache().isDisabled());
    EXPECT_FALSE(lookupAndStore(pattern, flags));
    EXPECT_TRUE(lookupAndStore(pattern, flags));
}

TEST_P(RegExpCacheTest, RepeatedPatternsKeepItOn)
{
    String* flags = text("im");
    String* patterns[3];
    for (int i = 0; i < 3; ++i)
        patterns[i] = text("kept" + std::to_string(i));
    for (int i = 0; i < 3000; ++i) {
        lookupAndStore(patterns[i % 3], flags);
        if (i % 2 == 0)
            lookupAndStore(text("once" + std::to_string(i)), flags);
    }
    EXPECT_FALSE(core()->regexpCache().isDisabled());
}

// Every sweep clears the cache, so only the incremental mode, which does not
// collect within these few allocations, can see hits.
INSTANTIATE_TEST_SUITE_P(Incremental, RegExpCacheTest, ::testing::Values(KKgc::GCConfig::kModeIncremental));

} // namespace
} // namespace qorex::test
