// The bounded cache: unlimited caches never evict, a full cache evicts one
// node at random, clearing unlinks; nodes held only by the cache survive
// collections. Also the random source it draws from.

#include "vm/core/boundedcache/BoundedCache.h"
#include "vm/core/random/RandomSource.h"

#include "tests/vm/core/oxmcore/CoreTestSupport.h"

#include <set>

namespace qorex::test {
namespace {

// The id tells nodes apart after the cache hands them back as plain BoundedCacheNode pointers. The
// casts to Entry hold because these tests add nothing else.
struct Entry final : BoundedCacheNode {
    explicit Entry(int entryId) : id(entryId) { }
    int id;
};

constexpr uint32_t kNodeFlags = KKgc::GC::kZero | KKgc::GC::kContainsPointers | KKgc::GC::kFinalize | KKgc::GC::kExactlyTraced;

class BoundedCacheTest : public CoreTest {
protected:
    void SetUp() override { m_root = static_cast<BoundedCache**>(gc()->allocRootMemory(sizeof(BoundedCache*))); }
    void TearDown() override
    {
        gc()->freeRootMemory(m_root);
        CoreTest::TearDown();
    }
    Entry* entry(int id) { return new (gc(), kNodeFlags) Entry(id); }
    // A set drops duplicates, so comparing its size with the expected number also catches a node
    // linked twice.
    std::set<int> ids(BoundedCache* cache)
    {
        std::set<int> out;
        for (BoundedCacheNode* n = cache->head(); n; n = BoundedCache::nextOf(n))
            out.insert(static_cast<Entry*>(n)->id);
        return out;
    }
    BoundedCache** m_root = nullptr;
};

TEST_P(BoundedCacheTest, UnlimitedNeverEvicts)
{
    *m_root = BoundedCache::create(gc(), BoundedCache::kUnlimited);
    for (int i = 0; i < 50; ++i)
        EXPECT_EQ((*m_root)->add(entry(i)), nullptr);
    EXPECT_EQ((*m_root)->count(), 50);
    EXPECT_EQ(ids(*m_root).size(), 50u);
}

TEST_P(BoundedCacheTest, FullCacheEvictsOneNodeAndKeepsTheNewOne)
{
    *m_root = BoundedCache::create(gc(), 4);
    for (int i = 0; i < 4; ++i)
        EXPECT_EQ((*m_root)->add(entry(i)), nullptr);
    std::set<int> evicted;
    // Each add to the full cache must push out exactly one older node and return it, so the count
    // stays at 4. The new node itself must not be the one chosen.
    for (int i = 4; i < 40; ++i) {
        BoundedCacheNode* out = (*m_root)->add(entry(i));
        ASSERT_NE(out, nullptr);
        // The returned node must no longer point into the list.
        EXPECT_EQ(BoundedCache::nextOf(out), nullptr);
        evicted.insert(static_cast<Entry*>(out)->id);
        EXPECT_EQ((*m_root)->count(), 4);
        EXPECT_TRUE(ids(*m_root).count(i));
        EXPECT_FALSE(ids(*m_root).count(static_cast<Entry*>(out)->id));
    }
    // 40 nodes were added and 4 remain, so 36 different ids means no node was evicted twice.
    EXPECT_EQ(evicted.size(), 36u);
    (*m_root)->setCapacity(0);
    // Capacity 0 empties the cache and then reads back as unlimited, not as a cache that holds
    // nothing.
    EXPECT_EQ((*m_root)->count(), 0);
    EXPECT_EQ((*m_root)->head(), nullptr);
    EXPECT_EQ((*m_root)->capacity(), BoundedCache::kUnlimited);
}

TEST_P(BoundedCacheTest, NodesHeldByTheCacheSurviveCollection)
{
    *m_root = BoundedCache::create(gc(), 100);
    KKgc::test::clearStackBelow();
    for (int i = 0; i < 100; ++i)
        (*m_root)->add(entry(i));
    for (int round = 0; round < 3; ++round) {
        // Unlinked nodes of the same size, free for the collector to reclaim. If a cached node
        // were freed and reused, its id could turn into -1, which would sort first and fail the
        // check for 0 below.
        for (int i = 0; i < 500; ++i)
            entry(-1);
        gc()->collect();
    }
    std::set<int> kept = ids(*m_root);
    EXPECT_EQ(kept.size(), 100u);
    EXPECT_EQ(*kept.begin(), 0);
}

QX_CORE_TEST_MODES(BoundedCacheTest);

// The seeds are fixed, so the first two sequences repeat from run to run. One differing pair among
// the 1000 is enough to set the flag.
TEST(RandomSource, DrawsStayInRangeAndSeedsDiffer)
{
    RandomState a, b;
    a.seed = 12345;
    b.seed = 54321;
    bool differ = false;
    for (int i = 0; i < 1000; ++i) {
        int32_t x = MathUtils::nextRandom(a);
        int32_t y = MathUtils::nextRandom(b);
        EXPECT_GE(x, 0);
        differ |= x != y;
    }
    EXPECT_TRUE(differ);
    RandomState c;   // unseeded: seeds on first use
    double d = MathUtils::randomDouble(c);
    EXPECT_NE(c.seed, 0u);
    EXPECT_GE(d, 0.0);
    EXPECT_LT(d, 1.0);
    // An empty range has no valid draw, so the answer is 0 instead of a division by zero.
    EXPECT_EQ(MathUtils::randomBelow(0, c), 0);
    for (int i = 0; i < 100; ++i)
        EXPECT_LT(MathUtils::randomBelow(7, c), 7);
}

} // namespace
} // namespace qorex::test
