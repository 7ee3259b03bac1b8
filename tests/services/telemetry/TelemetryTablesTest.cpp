// The telemetry code's own containers.

#include "services/telemetry/amf3/Amf3Tables.h"
#include "services/telemetry/tables/ChainedMap.h"
#include "services/telemetry/tables/GrowableList.h"
#include "services/telemetry/tables/OpenHashTable.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace services::telemetry {
namespace {

TEST(ChainedMap, GrowsPastOneEntryPerBucketAndKeepsEveryEntry)
{
    ChainedMap<StringKey, int32_t> map(128);
    for (int32_t i = 0; i < 128; ++i)
        map.put(std::to_string(i), i);
    // 128 entries in 128 buckets are still within the limit; the next new key doubles the table.
    EXPECT_EQ(map.bucketCount(), 128u);
    map.put("128", 128);
    EXPECT_EQ(map.bucketCount(), 256u);
    EXPECT_EQ(map.count(), 129u);
    // Putting an existing key replaces its value, so the count stays at 129.
    map.put("5", 55);
    EXPECT_EQ(map.count(), 129u);
    for (int32_t i = 0; i <= 128; ++i)
        ASSERT_EQ(*map.get(std::to_string(i)), i == 5 ? 55 : i) << i;
    EXPECT_TRUE(map.remove("7"));
    EXPECT_FALSE(map.get("7"));
    EXPECT_FALSE(map.remove("7"));
    map.clear();
    EXPECT_EQ(map.count(), 0u);
    // Clearing drops the entries but keeps the grown bucket array.
    EXPECT_EQ(map.bucketCount(), 256u);
}

TEST(ChainedMap, StringKeysHashByRotation)
{
    // h = c XOR rotl(h, 4): "ab" = 'b' ^ ('a' << 4).
    EXPECT_EQ(textHash("ab", 2), uint32_t('b' ^ ('a' << 4)));
    EXPECT_EQ(textHash("", 0), 0u);
    // Eight more bytes rotate the first one all the way round.
    EXPECT_EQ(textHash("\x01\0\0\0\0\0\0\0", 8), 0x10000000u);
    // The length is passed explicitly because the text contains zero bytes. Seven following bytes
    // turn the 1 by 28 bits to 0x10000000, and the eighth completes 32 bits and brings it back to
    // 1.
    EXPECT_EQ(textHash("\x01\0\0\0\0\0\0\0\0", 9), 1u);
}

TEST(GrowableLists, GrowthRules)
{
    GrowableList<int> list;
    std::vector<uint32_t> capacities;
    for (int i = 0; i < 40; ++i) {
        list.push(i);
        if (capacities.empty() || capacities.back() != list.capacity())
            capacities.push_back(list.capacity());
    }
    // The capacity starts at 2 and grows fourfold: the 3rd, 9th and 33rd items each force a step,
    // so 40 items end at 128.
    EXPECT_EQ(capacities, (std::vector<uint32_t> {2, 8, 32, 128}));
    // Truncating beyond the count changes nothing; the list is never lengthened this way.
    list.truncate(50);
    EXPECT_EQ(list.count(), 40u);
    list.truncate(3);
    EXPECT_EQ(list.count(), 3u);
    EXPECT_EQ(list[2], 2);

    GrowablePointerList<int> pointers;
    int x = 0;
    pointers.push(&x);
    EXPECT_EQ(pointers.capacity(), 16u);
    for (int i = 0; i < 15; ++i)
        pointers.push(&x);
    EXPECT_EQ(pointers.capacity(), 16u);
    pointers.push(&x);
    EXPECT_EQ(pointers.capacity(), 32u);
    pointers.ensureRoom(100);
    // The 17 pointers held plus room for 100 more give exactly 117, without rounding up to a
    // doubled size.
    EXPECT_EQ(pointers.capacity(), 117u);
}

// Makes distinct, non-null, 8-aligned pointer values, such as 16 for 0 and 24 for 1. They are only
// compared and must not be dereferenced.
void* key(uintptr_t i) { return reinterpret_cast<void*>(i * 8 + 16); }

TEST(OpenHashTables, TheSharedEmptyBlockIsNeverWritten)
{
    PointerHashMap map;
    EXPECT_TRUE(map.usesSharedEmptyBlock());
    EXPECT_EQ(map.capacity(), 4u);
    // The shared block counts as full although it holds no entry, so the first put has to move to
    // a block of the map's own.
    EXPECT_EQ(map.used(), 4u);
    EXPECT_EQ(map.find(key(1)), nullptr);
    map.put(key(1), key(2));
    EXPECT_FALSE(map.usesSharedEmptyBlock());
    EXPECT_EQ(map.capacity(), 8u);
    EXPECT_EQ(map.used(), 1u);
    EXPECT_TRUE(PointerHashMap::sharedEmptyBlockIsZero());
    EXPECT_EQ(map.find(key(1)), key(2));
    map.clear();
    EXPECT_TRUE(map.usesSharedEmptyBlock());
    EXPECT_EQ(map.find(key(1)), nullptr);
}

TEST(OpenHashTables, TombstonesAreReusedAndShrinkingStopsAt16)
{
    PointerHashMap map;
    for (uintptr_t i = 0; i < 64; ++i)
        map.put(key(i), key(i + 1));
    EXPECT_EQ(map.capacity(), 128u);
    EXPECT_EQ(map.remove(key(3), false), key(4));
    EXPECT_EQ(map.deleted(), 1u);
    const uint32_t used = map.used();
    map.put(key(3), key(9));
    // A removed slot still counts as used until it is taken again. Putting the key back therefore
    // leaves used() alone and lowers deleted() to 0.
    EXPECT_EQ(map.used(), used);
    EXPECT_EQ(map.deleted(), 0u);
    EXPECT_EQ(map.find(key(3)), key(9));

    std::vector<uint32_t> capacities = {map.capacity()};
    // Removes keys 0 to 62 with shrinking allowed, so only key 63 has to survive all the moves to
    // smaller blocks.
    for (uintptr_t i = 0; i < 63; ++i) {
        map.remove(key(i), true);
        if (capacities.back() != map.capacity())
            capacities.push_back(map.capacity());
    }
    EXPECT_EQ(capacities, (std::vector<uint32_t> {128, 64, 32, 16}));
    EXPECT_EQ(map.live(), 1u);
    EXPECT_EQ(map.find(key(63)), key(64));
}

TEST(OpenHashTables, IntegerAndStackTraceKeys)
{
    IntegerHashMap methods;
    for (uint32_t i = 2; i < 200; ++i)
        methods.put(i, i * 3);
    for (uint32_t i = 2; i < 200; ++i)
        ASSERT_EQ(methods.find(i), i * 3);
    // A missing key answers 0, which makes a stored 0 indistinguishable from no entry.
    EXPECT_EQ(methods.find(500), 0u);

    // Equal sums, different lengths; equal contents at different addresses.
    const uint32_t a[] = {2, 3, 4};
    const uint32_t b[] = {3, 3, 4, 0};
    const uint32_t c[] = {2, 3, 4};
    StackTraceHashMap traces;
    traces.put(a, 10);
    traces.put(b, 20);
    EXPECT_EQ(traces.find(c), 10u);
    EXPECT_EQ(traces.find(b), 20u);
    EXPECT_EQ(traces.live(), 2u);
    // The first word is the length, here 2, and the rest add up to 7. So 2 ^ (7 << 6) is 450, and
    // rotating it right by 3 gives 0x40000038.
    EXPECT_EQ(StackTracePolicy::hash(reinterpret_cast<uintptr_t>(a)), ((2u ^ (7u << 6)) >> 3) | (2u << 29));
}

} // namespace
} // namespace services::telemetry
