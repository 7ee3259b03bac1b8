// Bit sets: inline words, growth by doubling with the old words kept, and
// emptying.

#include "vm/core/debugger/BitSet.h"

#include <gtest/gtest.h>

namespace qorex {
namespace {

TEST(BitSet, InlineThenGrownWithOldBitsKept)
{
    BitSet bits;
    bits.set(0);
    bits.set(127);
    EXPECT_EQ(bits.capacity(), 4);
    bits.set(128);
    EXPECT_EQ(bits.capacity(), 8);
    EXPECT_TRUE(bits.get(0));
    EXPECT_TRUE(bits.get(127));
    EXPECT_TRUE(bits.get(128));
    EXPECT_FALSE(bits.get(129));
    bits.set(100000);
    EXPECT_EQ(bits.capacity(), 4096);
    EXPECT_TRUE(bits.get(127) && bits.get(128) && bits.get(100000));
    bits.clear(127);
    EXPECT_FALSE(bits.get(127));
    EXPECT_FALSE(bits.get(1u << 31));   // beyond the words: not set
    bits.clear(1u << 31);
}

TEST(BitSet, ClearAllEmptiesInlineAndGrownWordsAndKeepsTheCapacity)
{
    for (uint32_t last : { 100u, 5000u }) {
        BitSet bits;
        for (uint32_t bit : { 0u, 31u, 32u, last })
            bits.set(bit);
        const int32_t capacity = bits.capacity();
        bits.clearAll();
        EXPECT_EQ(bits.capacity(), capacity) << last;
        for (uint32_t bit = 0; bit <= last; ++bit)
            ASSERT_FALSE(bits.get(bit)) << bit << " of " << last;
        bits.set(last);
        EXPECT_TRUE(bits.get(last)) << "usable again";
    }
}

} // namespace
} // namespace qorex
