// Index lists of object replication: reading the single-index and range
// forms, refusing bad VLUs and ranges that would pass 64 bits, and writing
// sets that read back as themselves.

#include "net/realtime/rtmfp/base/RtmfpEncoding.h"
#include "net/realtime/rtmfp/group/GroupIndexLists.h"
#include "tests/net/realtime/rtmfp/base/LibraryHeap.h"
#include "tests/net/realtime/rtmfp/group/RangeText.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using namespace rtmfpgroup;

struct GroupIndexListTest : RtmfpHeapTest {};

GroupBytes vlus(const std::vector<uint64_t>& values)
{
    GroupBytes out;
    for (uint64_t v : values) {
        uint8_t b[kVluMaxBytes];
        const int n = vluEncode(v, b);
        out.insert(out.end(), b, b + n);
    }
    return out;
}


TEST_F(GroupIndexListTest, ListsReadAsOneIndexOrAsGapsAndSpansAndOverflowsGiveNothing)
{
    const uint64_t top = UINT64_MAX;
    struct Case {
        GroupBytes bytes;
        bool ok;
        // "*": not compared here.
        std::string ranges;
    };
    const Case cases[] = {
        { vlus({ 7 }), true, "7" },
        { vlus({ 3, 2, 1, 0 }), true, "3-5,8" },
        { vlus({ 0, 0 }), true, "0" },
        { vlus({ 10, 0, 0, 0, 0, 4 }), true, "10,12,14-18" },
        // The largest last index, reached by a span and by a gap.
        { vlus({ top - 5, 5 }), true, std::to_string(top - 5) + "-" + std::to_string(top) },
        { vlus({ 0, 0, top - 2, 0 }), true, "*" },
        // One past it, by a span, by a gap, and by a gap after the top.
        { vlus({ top - 5, 6 }), false, "" },
        { vlus({ 0, 0, top - 1, 0 }), false, "" },
        { vlus({ 0, top, 0, 0 }), false, "" },
        { vlus({ 1, top, 5, 0 }), false, "" },
        // A gap with no span, an empty list, a cut VLU.
        { vlus({ 3, 2, 1 }), false, "" },
        { {}, false, "" },
        { { 0x81 }, false, "" },
        { { 0x05, 0x81 }, false, "" },
    };
    for (size_t i = 0; i < sizeof cases / sizeof *cases; ++i) {
        const Case& c = cases[i];
        RtmfpRangeSet set;
        set.add(1000);
        const bool ok = readIndexList(c.bytes.data(), c.bytes.data() + c.bytes.size(), set);
        EXPECT_EQ(ok, c.ok) << "case " << i;
        if (!c.ok) {
            EXPECT_EQ(rangeText(set), "1000") << "case " << i << ": a refused list adds nothing";
        } else if (c.ranges != "*") {
            set.removeRange(1000, 1000);
            EXPECT_EQ(rangeText(set), c.ranges) << "case " << i;
        }
    }
    RtmfpRangeSet top2;
    const GroupBytes b = vlus({ 0, 0, top - 2, 0 });
    ASSERT_TRUE(readIndexList(b.data(), b.data() + b.size(), top2));
    EXPECT_TRUE(top2.contains(0) && top2.contains(top) && top2.cardinality() == 2);
}

TEST_F(GroupIndexListTest, WrittenSetsReadBackAsThemselves)
{
    struct Case {
        std::vector<std::pair<uint64_t, uint64_t>> ranges;
        size_t bytes;
    };
    const Case cases[] = {
        { { { 7, 7 } }, 1 },
        { { { 0, 999 } }, 3 },
        { { { 3, 5 }, { 8, 8 } }, 4 },
        { { { 0, 0 }, { 2, 2 }, { 4, 100 }, { 1u << 20, (1u << 20) + 3 } }, 0 },
        { { { 0, UINT64_MAX } }, 0 },
        { { { UINT64_MAX, UINT64_MAX } }, 10 },
    };
    for (const Case& c : cases) {
        RtmfpRangeSet set;
        for (auto& r : c.ranges)
            set.addRange(r.first, r.second);
        GroupBytes out;
        writeIndexList(set, out);
        if (c.bytes) {
            EXPECT_EQ(out.size(), c.bytes) << rangeText(set);
        }
        RtmfpRangeSet back;
        ASSERT_TRUE(readIndexList(out.data(), out.data() + out.size(), back)) << rangeText(set);
        EXPECT_EQ(rangeText(back), rangeText(set));
    }
    GroupBytes one;
    writeIndexRange(3, 5, one);
    EXPECT_EQ(one, vlus({ 3, 2 }));
    one.clear();
    writeIndexRange(9, 9, one);
    EXPECT_EQ(one, vlus({ 9 }));
}

} // namespace
