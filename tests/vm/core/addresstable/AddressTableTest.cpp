// Address tables: replacement, reuse of deleted entries, growth at three
// quarters and halving of a sparse table.

#include "vm/core/addresstable/AddressTable.h"

#include <gtest/gtest.h>

namespace qorex {
namespace {

// Distinct keys 16 bytes apart, like the addresses of aligned blocks.
uintptr_t address(uint32_t i) { return 0x7f0000001000u + uintptr_t(i) * 16; }

TEST(AddressTable, PutFindRemove)
{
    AddressTable table(16);
    table.put(address(1), 10);
    // The same key again replaces the value instead of adding an entry.
    table.put(address(1), 11);
    ASSERT_TRUE(table.find(address(1)));
    EXPECT_EQ(*table.find(address(1)), 11u);
    EXPECT_EQ(table.find(address(2)), nullptr);
    EXPECT_TRUE(table.remove(address(1)));
    // The key is already gone, so a second removal reports false and the deleted count stays at 1.
    EXPECT_FALSE(table.remove(address(1)));
    EXPECT_EQ(table.deleted(), 1u);
    table.put(address(1), 12);   // reuses the deleted entry, no growth
    EXPECT_EQ(table.deleted(), 0u);
    EXPECT_EQ(table.count(), 1u);
    EXPECT_EQ(table.capacity(), 16u);
}

TEST(AddressTable, GrowsAtThreeQuartersAndHalvesWhenSparse)
{
    AddressTable table(16);
    for (uint32_t i = 0; i < 12; ++i)
        table.put(address(i), i);
    EXPECT_EQ(table.capacity(), 16u);
    table.put(address(12), 12);   // 12 * 4 >= 16 * 3: rehash first
    EXPECT_EQ(table.capacity(), 32u);
    // The table doubles whenever three quarters are in use: at 24, 48, 96, 192 and 384 entries.
    // 700 is below 768, so it stops at 1024.
    for (uint32_t i = 13; i < 700; ++i)
        table.put(address(i), i);
    EXPECT_EQ(table.capacity(), 1024u);
    for (uint32_t i = 100; i < 700; ++i)
        table.remove(address(i));
    // One call halves the table once: 500 is also below 512, yet the capacity doesn't fall to 256.
    table.rehash();
    EXPECT_EQ(table.capacity(), 512u);   // 100 live: 5 x 100 < 1024
    EXPECT_EQ(table.deleted(), 0u);
    // A rehash moves the live entries, so the values are checked again, along with a key that was
    // removed.
    for (uint32_t i = 0; i < 100; ++i) {
        ASSERT_TRUE(table.find(address(i))) << i;
        EXPECT_EQ(*table.find(address(i)), i);
    }
    EXPECT_EQ(table.find(address(150)), nullptr);
}

} // namespace
} // namespace qorex
