/*
 * Exercises a map from int32_t keys to uintptr_t values that keeps its entries in key order and
 * addresses them by index. Fixed examples pin the result codes, the growth steps and the neighbour
 * queries, and a long random run compares the map with std::map. A find that misses answers the
 * complement of the insertion index, which several tests rely on.
 */
#include "base/sortedintmap/SortedIntMap.h"

#include <gtest/gtest.h>

#include <map>
#include <random>

namespace base {
namespace {

TEST(SortedIntMap, KeepsKeysSortedWithTheirValues)
{
    SortedIntMap map;
    EXPECT_EQ(map.capacity(), SortedIntMap::kDefaultCapacity);
    // The key would go in at index 0, and ~0 is -1.
    EXPECT_EQ(map.find(3), -1);   // empty
    EXPECT_EQ(map.put(5, 50), 0u);
    EXPECT_EQ(map.put(7, 70), 0u);
    EXPECT_EQ(map.put(6, 60), 0u);
    ASSERT_EQ(map.length(), 3);
    for (int32_t i = 0; i < 3; ++i) {
        EXPECT_EQ(map.keyAt(i), 5 + i);
        EXPECT_EQ(map.valueAt(i), uintptr_t(50 + 10 * i));
    }
    EXPECT_EQ(map.put(6, 66), 60u) << "a present key answers its old value";
    EXPECT_EQ(map.length(), 3);
    EXPECT_EQ(map.valueAt(1), 66u);

    struct Find {
        int32_t key, index;
    };
    SortedIntMap gap(0);
    gap.put(5, 1);
    gap.put(7, 2);
    // With keys 5 and 7, probe 6 belongs at index 1, so the answer is ~1 = -2; probe 8 belongs at
    // 2 and gives -3.
    for (Find f : { Find { 4, -1 }, Find { 5, 0 }, Find { 6, -2 }, Find { 7, 1 }, Find { 8, -3 } })
        EXPECT_EQ(gap.find(f.key), f.index) << f.key;
    EXPECT_TRUE(gap.contains(7));
    EXPECT_FALSE(gap.contains(6));
    EXPECT_EQ(gap.valueAt(gap.length()), 0u);
    // Negative keys are legal, so -1 from keyAt marks a bad index only when the index is checked
    // as well.
    EXPECT_EQ(gap.keyAt(gap.length()), -1);
    EXPECT_EQ(gap.valueAt(-1), 0u);
    EXPECT_EQ(gap.keyAt(-1), -1);
    gap.clear();
    EXPECT_EQ(gap.length(), 0);
    EXPECT_EQ(gap.capacity(), 4);
}

TEST(SortedIntMap, ACapacityOfZeroGrowsByDoublingFromFour)
{
    SortedIntMap map(0);
    EXPECT_EQ(map.capacity(), 0);
    // The array grows on puts 1, 5 and 9, when the slots are full: 0, 4, 8, 16.
    const int32_t expected[] = { 4, 4, 4, 4, 8, 8, 8, 8, 16 };
    for (int32_t i = 0; i < 9; ++i) {
        map.put(100 - i, uintptr_t(i));   // descending: every put inserts at 0
        EXPECT_EQ(map.capacity(), expected[i]) << i;
    }
    EXPECT_EQ(map.keyAt(0), 92);
    EXPECT_EQ(map.valueAt(0), 8u);
}

TEST(SortedIntMap, AgreesWithStdMapOnRandomOperations)
{
    std::mt19937 random(97);
    // Range 8 allows just 17 keys, so nearly every put replaces; the widest range makes nearly
    // every put an insertion.
    for (int32_t range : { 8, 1000, 1 << 30 }) {
        SortedIntMap map(range == 8 ? 0 : 16);
        std::map<int32_t, uintptr_t> reference;
        std::uniform_int_distribution<int32_t> key(-range, range);
        for (int i = 0; i < 20000; ++i) {
            int32_t k = key(random);
            // The low bit keeps values non-zero, so an old value of 0 can only mean that the key
            // was absent.
            uintptr_t v = uintptr_t(random()) | 1;
            if (random() % 8 == 0) {
                int32_t index = map.find(k);
                auto found = reference.find(k);
                ASSERT_EQ(index >= 0, found != reference.end()) << k;
                if (index < 0) {
                    ASSERT_EQ(~index, int32_t(std::distance(reference.begin(), reference.lower_bound(k))));
                }
                continue;
            }
            auto it = reference.find(k);
            uintptr_t old = it == reference.end() ? 0 : it->second;
            ASSERT_EQ(map.put(k, v), old) << k;
            reference[k] = v;
        }
        ASSERT_EQ(map.length(), int32_t(reference.size()));
        int32_t i = 0;
        for (auto [k, v] : reference) {
            ASSERT_EQ(map.keyAt(i), k);
            ASSERT_EQ(map.valueAt(i), v);
            ++i;
        }
    }
}

// The neighbour queries the movie loader walks its maps with: an index of
// -1, or one equal to the count, means no entry.
TEST(SortedIntMap, FloorAndCeilingIndices)
{
    SortedIntMap map(0);
    EXPECT_EQ(map.count(), 0);
    EXPECT_EQ(map.floorIndex(7), -1);
    EXPECT_EQ(map.ceilingIndex(7), 0);
    for (int32_t key : { 20, 10, 30 })
        map.put(key, uintptr_t(key) * 2);
    EXPECT_EQ(map.count(), 3);
    struct Case { int32_t probe, floor, ceiling; };
    const Case cases[] = {
        { 5, -1, 0 }, { 10, 0, 0 }, { 11, 0, 1 }, { 20, 1, 1 }, { 25, 1, 2 },
        { 30, 2, 2 }, { 99, 2, 3 }, { INT32_MIN, -1, 0 }, { INT32_MAX, 2, 3 },
    };
    // Probe 25 lies between 20 and 30: floor 1, ceiling 2. A probe that is present, such as 20,
    // gives its own index for both.
    for (const Case& c : cases) {
        EXPECT_EQ(map.floorIndex(c.probe), c.floor) << c.probe;
        EXPECT_EQ(map.ceilingIndex(c.probe), c.ceiling) << c.probe;
    }
    map.clear();
    EXPECT_EQ(map.count(), 0);
    EXPECT_EQ(map.floorIndex(20), -1);
    EXPECT_EQ(map.ceilingIndex(20), 0);
}

TEST(SortedIntMapDeathTest, AnImpossibleCapacityStopsTheProcess)
{
    // The empty pattern accepts whatever the dying process prints.
    EXPECT_DEATH({ SortedIntMap map(SortedIntMap::kMaxCapacity + 1); }, "");
}

} // namespace
} // namespace base
