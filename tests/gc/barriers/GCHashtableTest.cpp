// The open-addressing pointer table: growth at three quarters, deleted
// slots, shrinking, and a table that cannot grow while the heap aborts.

#include "gc/barriers/GCHashtable.h"
#include "gc/enter/HeapEnterFrame.h"
#include "tests/gc/GCTestSupport.h"

#include <gtest/gtest.h>

namespace KKgc::test {
namespace {

// Gives distinct non-zero keys 8 bytes apart, like aligned addresses: keyOf(1) is 0x10008.
uintptr_t keyOf(uint32_t i) { return 0x10000 + uintptr_t(i) * 8; }

TEST(GCHashtable, GrowsWhenThreeQuartersAreInUse)
{
    // Has to outlive the table, and does, because locals are destroyed in reverse order.
    ScopedHeap heap;
    GCHashtable table(16);
    for (uint32_t i = 0; i < 12; ++i)
        ASSERT_TRUE(table.put(keyOf(i), i + 100));
    EXPECT_EQ(table.capacity(), 16u);
    // The thirteenth entry passes three quarters of 16 slots, which is 12, and the rehash must
    // carry the earlier ones over.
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
    EXPECT_EQ(table.get(keyOf(1)), 0u);
    for (uint32_t i = 0; i < 8; ++i)
        table.put(keyOf(i), i + 1);
    EXPECT_EQ(table.remove(keyOf(3)), 4u);
    // A second removal finds nothing: it returns 0 and must not count another deleted slot.
    EXPECT_EQ(table.remove(keyOf(3)), 0u);
    EXPECT_EQ(table.deleted(), 1u);
    EXPECT_EQ(table.get(keyOf(3)), 0u);
    EXPECT_EQ(table.get(keyOf(7)), 8u);   // found past the deleted slot
    table.put(keyOf(3), 40);
    EXPECT_EQ(table.deleted(), 0u);
    // Still 8, since the count had kept the deleted slot in it.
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
    // 100 entries are more than three quarters of 128, which is 96.
    EXPECT_EQ(grown, 256u);
    for (uint32_t i = 0; i < 95; ++i)
        table.remove(keyOf(i), true);
    // Just smaller, not an exact size: that depends on which removals set off a rehash.
    EXPECT_LT(table.capacity(), grown);
    EXPECT_EQ(table.deleted(), table.count() - table.liveCount());
    for (uint32_t i = 95; i < 100; ++i)
        EXPECT_EQ(table.get(keyOf(i)), i + 1);
}

TEST(GCHashtable, WhileTheHeapAbortsAFullTableRefusesInsertions)
{
    ScopedHeap heap;
    GCHashtable table(16);
    HeapEnterFrame frame;
    ASSERT_FALSE(frame.run([] { GCHeap::instance()->abort(); }));
    ASSERT_EQ(GCHeap::instance()->status(), MemoryStatus::Aborting);
    // Insertions go on past the usual limit of 12, because the table can no longer double, and
    // stop at 15 of 16 slots. A probe for a missing key needs an empty slot to end on.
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
