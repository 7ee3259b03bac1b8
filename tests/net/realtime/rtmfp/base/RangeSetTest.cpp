// Sequence-number range sets and their counted form.

#include "net/realtime/rtmfp/base/RtmfpRangeSet.h"

#include "tests/net/realtime/rtmfp/base/LibraryHeap.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using RtmfpCountedRangeSets = RtmfpHeapTest;
using RtmfpRangeSets = RtmfpHeapTest;

// Checks sets of 64-bit sequence numbers kept as ordered inclusive ranges, and the variant that
// counts how often a number was added. Both are compared through a text form such as "1-4x1
// 5-6x2", where the x part appears for counted ranges, found by a dynamic cast. Much of the
// attention goes to the largest number, where adding one would wrap to 0.
std::string text(const RtmfpList& ranges)
{
    std::string out;
    for (int32_t h = ranges.next(0); h > 0; h = ranges.next(h)) {
        const auto* r = static_cast<const RtmfpRange*>(ranges.get(h));
        out += (out.empty() ? "" : " ") + std::to_string(r->start) + "-" + std::to_string(r->end);
        if (const auto* counted = dynamic_cast<const RtmfpCountedRange*>(r))
            out += "x" + std::to_string(counted->count);
    }
    return out;
}

constexpr uint64_t kMax = UINT64_MAX;

TEST_F(RtmfpRangeSets, MergeSplitAndComplement)
{
    RtmfpRangeSet s;
    s.addRange(1, 5);
    s.addRange(6, 9);
    // 5 and 6 are neighbours, so the ranges join although they do not overlap; in the next set the
    // missing 6 keeps them apart.
    EXPECT_EQ(text(s.ranges()), "1-9");
    RtmfpRangeSet gap;
    gap.addRange(1, 5);
    gap.addRange(7, 9);
    EXPECT_EQ(text(gap.ranges()), "1-5 7-9");
    RtmfpRangeSet bridge;
    bridge.addRange(1, 2);
    bridge.addRange(4, 6);
    bridge.add(3);
    EXPECT_EQ(text(bridge.ranges()), "1-6");
    RtmfpRangeSet split;
    split.addRange(1, 9);
    split.removeRange(3, 4);
    EXPECT_EQ(text(split.ranges()), "1-2 5-9");
    EXPECT_TRUE(split.contains(5));
    EXPECT_FALSE(split.contains(3));
    // 1-2 holds two numbers and 5-9 holds five.
    EXPECT_EQ(split.cardinality(), 7u);
    EXPECT_EQ(split.lowest(), 1u);
    EXPECT_EQ(split.highest(), 9u);
    split.addRange(9, 3);
    EXPECT_EQ(split.rangeCount(), 2) << "end below start adds nothing";

    RtmfpRangeSet all;
    all.addRange(0, kMax);
    // The full range holds 2^64 numbers, one more than the result type can express, so the count
    // stops at the maximum.
    EXPECT_EQ(all.cardinality(), kMax);
    RtmfpRangeSet top;
    top.addRange(0, kMax - 1);
    top.add(kMax);
    EXPECT_EQ(text(top.ranges()), "0-" + std::to_string(kMax)) << "merged at the top without wrapping";

    RtmfpRangeSet five;
    five.addRange(5, 9);
    RtmfpRangeSet complement;
    complement.addComplement(five);
    EXPECT_EQ(text(complement.ranges()), "0-4 10-" + std::to_string(kMax));
    RtmfpRangeSet wide;
    wide.addRange(0, 20);
    wide.intersect(five);
    EXPECT_EQ(text(wide.ranges()), "5-9");
    // The set is its own argument, so the ranges being read are the ones being removed.
    wide.removeAll(wide);
    EXPECT_TRUE(wide.isEmpty());
    // An empty set also reports 0, so isEmpty is needed to tell it from a set that starts at 0.
    EXPECT_EQ(wide.lowest(), 0u);
}

TEST_F(RtmfpCountedRangeSets, CountsAndCountOver)
{
    RtmfpCountedRangeSet counted;
    counted.addRange(1, 10);
    counted.addRange(5, 6);
    // The overlap cuts the first range in three, and the middle part gets the second count.
    EXPECT_EQ(text(counted.ranges()), "1-4x1 5-6x2 7-10x1");
    RtmfpRangeSet over;
    over.addRange(0, 12);
    RtmfpList out;
    counted.countOver(over, out);
    // The result covers the whole of 0-12; stretches that were never added appear with a count of
    // 0.
    EXPECT_EQ(text(out), "0-0x0 1-4x1 5-6x2 7-10x1 11-12x0");
    counted.addRange(0, 2);
    // 0 is new, 1-2 rises to 2, and 3-4 is split off with its old count.
    EXPECT_EQ(text(counted.ranges()), "0-0x1 1-2x2 3-4x1 5-6x2 7-10x1");
    counted.addRange(kMax - 1, kMax);
    counted.addRange(kMax, kMax);
    // The last range splits just before the maximum, and the single number there was added twice.
    EXPECT_EQ(static_cast<const RtmfpCountedRange*>(counted.ranges().last())->count, 2);
}

}
