// The address-keyed table: growth at three quarters, deleted slots,
// shrinking, 64-bit values, and a table that cannot grow while the heap
// aborts.

#include "gc/maps/AddressMap.h"
#include "gc/heap/HeapEnterFrame.h"
#include "tests/gc/GCTestSupport.h"

#include <gtest/gtest.h>

namespace KKgc::test {
namespace {

// Spaced like 8-byte aligned addresses and never zero: keyOf(3) is 0x10018.
uintptr_t keyOf(uint32_t i) { return 0x10000 + uintptr_t(i) * 8; }

TEST(GCHashtable, GrowsWhenThreeQuartersAreInUse)
{
    // Made before the table so that it is destroyed after it: locals go in reverse order.
    ScopedHeap heap;
    GCHashtable table(16);
    // Three quarters of 16 is 12, so these entries fit without growth and the thirteenth doubles
    // the table. Values start at 100, since get answers 0 for a missing key.
    for (uint32_t i = 0; i < 12; ++i)
        ASSERT_TRUE(table.put(keyOf(i), i + 100));
    EXPECT_EQ(table.capacity(), 16u);
    ASSERT_TRUE(table.put(keyOf(12), 112));
    EXPECT_EQ(table.capacity(), 32u);
    for (uint32_t i = 0; i <= 12; ++i)
        EXPECT_EQ(table.get(keyOf(i)), i + 100);
    EXPECT_EQ(table.get(keyOf(99)), 0u);
}

TEST(GCHashtable, RemoveLeavesADeletedSlotThatPutReuses)
{
    ScopedHeap heap;
    GCHashtable table;
    EXPECT_EQ(table.capacity(), 0u);
    // A lookup has to cope with a table that has no slots yet.
    EXPECT_EQ(table.get(keyOf(1)), 0u);
    for (uint32_t i = 0; i < 8; ++i)
        table.put(keyOf(i), i + 1);
    EXPECT_EQ(table.remove(keyOf(3)), 4u);
    EXPECT_EQ(table.remove(keyOf(3)), 0u);
    EXPECT_EQ(table.deleted(), 1u);
    EXPECT_EQ(table.get(keyOf(3)), 0u);
    EXPECT_EQ(table.get(keyOf(7)), 8u);   // found past the deleted slot
    table.put(keyOf(3), 40);
    EXPECT_EQ(table.deleted(), 0u);
    // The count includes deleted slots, so it was 8 before the removal, after it and now again.
    EXPECT_EQ(table.count(), 8u);
    table.put(keyOf(3), 41);              // replace
    EXPECT_EQ(table.get(keyOf(3)), 41u);
    EXPECT_EQ(table.count(), 8u);
}

TEST(GCHashtable, RemoveWithShrinkRehashesASparseTable)
{
    ScopedHeap heap;
    GCHashtable table;
    for (uint32_t i = 0; i < 100; ++i)
        table.put(keyOf(i), i + 1);
    uint32_t grown = table.capacity();
    // A capacity of 128 takes only 96 entries, so the 97th brings 256.
    EXPECT_EQ(grown, 256u);
    for (uint32_t i = 0; i < 95; ++i)
        table.remove(keyOf(i), true);
    EXPECT_LT(table.capacity(), grown);
    // Holds whether or not slots were deleted after the last rehash.
    EXPECT_EQ(table.deleted(), table.count() - table.liveCount());
    for (uint32_t i = 95; i < 100; ++i)
        EXPECT_EQ(table.get(keyOf(i)), i + 1);
}

// These addresses need more than 32 bits, so a key cut short would not be the same key.
uintptr_t address(uint32_t i) { return 0x7f0000001000u + uintptr_t(i) * 16; }

TEST(AddressMap, SixtyFourBitValuesPutFindRemove)
{
    AddressMap<uint64_t> table(16);
    table.put(address(1), 10);
    // The shift binds before the or, giving 2^40 + 11. A value cut to 32 bits would read back as
    // 11.
    table.put(address(1), uint64_t(1) << 40 | 11);
    ASSERT_TRUE(table.lookup(address(1)));
    EXPECT_EQ(*table.lookup(address(1)), uint64_t(1) << 40 | 11);
    // A miss is a null pointer, which lets a stored 0 be told from an absent key; remove returns 0
    // for both.
    EXPECT_EQ(table.lookup(address(2)), nullptr);
    EXPECT_EQ(table.remove(address(1)), uint64_t(1) << 40 | 11);
    EXPECT_EQ(table.remove(address(1)), 0u);
    EXPECT_EQ(table.deleted(), 1u);
    table.put(address(1), 12);   // reuses the deleted entry, no growth
    EXPECT_EQ(table.deleted(), 0u);
    EXPECT_EQ(table.count(), 1u);
    EXPECT_EQ(table.capacity(), 16u);
}

TEST(AddressMap, RehashHalvesASparseTableAndDropsItsDeletedSlots)
{
    AddressMap<uint64_t> table(16);
    for (uint32_t i = 0; i < 700; ++i)
        table.put(address(i), i);
    // 512 slots take 384 entries, too few for 700, while 1024 take 768.
    EXPECT_EQ(table.capacity(), 1024u);
    for (uint32_t i = 100; i < 700; ++i)
        table.remove(address(i));
    // The removals left 600 deleted slots behind and the capacity unchanged; this call does the
    // rehash.
    ASSERT_TRUE(table.grow(false));
    EXPECT_EQ(table.capacity(), 512u);   // 100 live: 5 x 100 < 1024
    EXPECT_EQ(table.deleted(), 0u);
    for (uint32_t i = 0; i < 100; ++i) {
        ASSERT_TRUE(table.lookup(address(i))) << i;
        EXPECT_EQ(*table.lookup(address(i)), i);
    }
    EXPECT_EQ(table.lookup(address(150)), nullptr);
}

TEST(GCHashtable, WhileTheHeapAbortsAFullTableRefusesInsertions)
{
    ScopedHeap heap;
    GCHashtable table(16);
    HeapEnterFrame frame;
    // The abort leaves the frame instead of returning to the lambda, and run reports that as
    // false.
    ASSERT_FALSE(frame.run([] { GCHeap::instance()->abort(); }));
    ASSERT_EQ(GCHeap::instance()->status(), MemoryStatus::Aborting);
    // Past 12 entries the table would normally double. Unable to, it fills up to 15, then put
    // returns false for keys 15 to 39.
    uint32_t inserted = 0;
    for (uint32_t i = 0; i < 40; ++i)
        inserted += table.put(keyOf(i), i + 1) ? 1 : 0;
    EXPECT_EQ(table.capacity(), 16u);
    EXPECT_EQ(inserted, 15u);   // one slot stays empty
    EXPECT_EQ(table.get(keyOf(39)), 0u);   // a miss still ends
    EXPECT_EQ(table.get(keyOf(14)), 15u);
}

} // namespace
} // namespace KKgc::test
