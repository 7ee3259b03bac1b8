// The compile cache: hits by string identity, least recently used
// eviction, self-disabling under single-use traffic, and emptying before
// each sweep.

#include "tests/vm/builtins/regexp/RegExpTestSupport.h"

#include "vm/builtins/regexp/RegExpCompileCache.h"

#include "gc/collector/GC.h"

namespace qorex::test {
namespace {

class RegExpCache : public RegExpTest {
protected:
    void TearDown() override
    {
        m_cache.reset();
        RegExpTest::TearDown();
    }
    RegExpCompileCache& cache() { return *m_cache; }
    std::unique_ptr<RegExpCompileCache> m_cache = std::make_unique<RegExpCompileCache>(gc());
};

TEST_P(RegExpCache, SameStringsShareOneCompile)
{
    String* source = text("a(b)");
    String* flags = text("gi");
    RegExpPattern* first = RegExpPattern::create(core(), source, flags, &cache());
    EXPECT_TRUE(cache().contains(source, flags));
    RegExpPattern* second = RegExpPattern::create(core(), source, flags, &cache());
    EXPECT_EQ(second->holder(), first->holder());
    EXPECT_TRUE(second->global());
    EXPECT_TRUE(second->ignoreCase());
    EXPECT_EQ(second->groupCount(), 1);

    // Equal texts in other strings, or no flags instead of these, compile again.
    EXPECT_NE(RegExpPattern::create(core(), text("a(b)"), flags, &cache())->holder(), first->holder());
    EXPECT_NE(RegExpPattern::create(core(), source, nullptr, &cache())->holder(), first->holder());
    EXPECT_FALSE(cache().contains(source, text("gi")));
}

TEST_P(RegExpCache, LeastRecentlyUsedEntryMakesRoom)
{
    String* sources[5];
    for (int i = 0; i < 5; ++i)
        sources[i] = text("p" + std::to_string(i));
    for (int i = 0; i < 4; ++i)
        RegExpPattern::create(core(), sources[i], nullptr, &cache());
    RegExpPattern::create(core(), sources[0], nullptr, &cache());   // 1 is now the oldest
    RegExpPattern::create(core(), sources[4], nullptr, &cache());
    EXPECT_TRUE(cache().contains(sources[0], nullptr));
    EXPECT_FALSE(cache().contains(sources[1], nullptr));
    for (int i = 2; i < 5; ++i)
        EXPECT_TRUE(cache().contains(sources[i], nullptr)) << i;
}

TEST_P(RegExpCache, SingleUseTrafficDisablesItUntilTheNextSweep)
{
    for (int i = 0; i < 1100 && !cache().disabled(); ++i)
        RegExpPattern::create(core(), text("s" + std::to_string(i)), nullptr, &cache());
    ASSERT_TRUE(cache().disabled());
    // Held in root memory across the collections below, which do not scan the stack.
    auto** kept = static_cast<RegExpPattern**>(gc()->allocRootMemory(sizeof(RegExpPattern*)));
    String* source = RegExpPattern::create(core(), text("kept"), nullptr, &cache())->source();
    EXPECT_FALSE(cache().contains(source, nullptr));
    *kept = RegExpPattern::create(core(), source, nullptr, &cache());

    gc()->collect(KKgc::CollectOptions::kSkipStackScan);
    EXPECT_FALSE(cache().disabled());
    *kept = RegExpPattern::create(core(), (*kept)->source(), nullptr, &cache());
    EXPECT_TRUE(cache().contains((*kept)->source(), nullptr));
    gc()->collect(KKgc::CollectOptions::kSkipStackScan);
    EXPECT_FALSE(cache().contains((*kept)->source(), nullptr));
    // The pattern keeps its compile after the cache let go of it.
    RegExpSubject subject(core(), text("a kept b"));
    EXPECT_EQ((*kept)->search(subject), 2);
    gc()->freeRootMemory(kept);
}

// Every sweep empties the cache, and the greedy mode sweeps all the time:
// hits are only seen between collections.
INSTANTIATE_TEST_SUITE_P(Incremental, RegExpCache, ::testing::Values(KKgc::GCConfig::kModeIncremental));

} // namespace
} // namespace qorex::test
