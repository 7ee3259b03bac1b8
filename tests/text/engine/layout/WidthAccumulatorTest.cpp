// The width accumulator: glue recorded in the width and the level lists,
// fitting by levels then fill, the fit measure and least adjustment, copies
// and resets, allocation failures, saturation, and a property over random
// glue: after a fit, the final glue widths add up to the width the fit
// reports.

#include "tests/text/engine/layout/LayoutTestSupport.h"
#include "text/engine/layout/justify/WidthAccumulator.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <random>
#include <vector>

namespace textlayout {
namespace {

using testing::CountingHost;

constexpr Fixed11 px(int32_t n) { return n * kFixed11One; }
constexpr Fixed11 kHalf = kFixed11One / 2;
const GlueSpec kWordSpace{0, kHalf, kFixed11One, kFixed11One + kHalf, 0, 0};

struct Nodes {
    std::vector<std::pair<Fixed11, Fixed11>> v;  // (length, amount)
    friend bool operator==(const Nodes&, const Nodes&) = default;
};

Nodes nodesOf(const LevelNode* n)
{
    Nodes out;
    for (; n; n = n->next)
        out.v.emplace_back(n->length, n->amount);
    return out;
}

struct Accumulator {
    CountingHost host;
    uint32_t error = 0;
    WidthAccumulator* a = WidthAccumulator::create(&host.host, &error);
    ~Accumulator() { WidthAccumulator::destroy(a); }
};

TEST(WidthAccumulatorTest, WordSpaceGlueAddsItsOptimumAndHalfAnAdvanceEachWayAtLevelZero)
{
    Accumulator t;
    t.a->addGlue(&kWordSpace, px(10));
    EXPECT_EQ(t.a->width(), px(10));
    EXPECT_EQ(nodesOf(t.a->stretchList()), (Nodes{{{2048, px(5)}}}));
    EXPECT_EQ(nodesOf(t.a->shrinkList()), (Nodes{{{2048, px(5)}}}));
    EXPECT_EQ(t.a->lowestFillPriority(), 0);
    EXPECT_EQ(t.a->fillWeight(), px(10));
    t.a->addGlue(nullptr, px(10));
    EXPECT_EQ(t.a->width(), px(10));
}

TEST(WidthAccumulatorTest, LevelListsKeepLevelsApartWithZeroNodesBetween)
{
    Accumulator t;
    const GlueSpec level2{2, 0, px(1), px(3), 2, kGlueNoFill};
    const GlueSpec level0{0, 0, px(1), px(2), 0, kGlueNoFill};
    t.a->addGlue(&level2, kFixed11One);
    EXPECT_EQ(nodesOf(t.a->stretchList()), (Nodes{{{4096, 0}, {2048, px(2)}}}));
    // The zero node before level 2 is split where level 0 ends.
    t.a->addGlue(&level0, kFixed11One);
    EXPECT_EQ(nodesOf(t.a->stretchList()), (Nodes{{{2048, px(1)}, {2048, 0}, {2048, px(2)}}}));
    EXPECT_EQ(nodesOf(t.a->shrinkList()), (Nodes{{{2048, px(1)}, {2048, 0}, {2048, px(1)}}}));
    // Glue of a level past the end, and a level clamped below 0.
    const GlueSpec negative{-3, 0, px(1), px(1), -3, kGlueNoFill};
    t.a->addGlue(&negative, kFixed11One);
    EXPECT_EQ(nodesOf(t.a->shrinkList()), (Nodes{{{2048, px(2)}, {2048, 0}, {2048, px(1)}}}));
    EXPECT_EQ(t.a->lowestFillPriority(), kNoFillPriority);
}

struct FitCase {
    const char* name;
    std::vector<std::pair<GlueSpec, Fixed11>> glues;
    Fixed11 fixedWidth;  // width outside the glue
    Fixed11 target;
    bool skipOdd;
    Fixed11 reached;
    GlueAdjustment adjustment;
    std::vector<Fixed11> glueWidths;
};

const GlueSpec kStretchLevel1{0, kFixed11One, kFixed11One, 2 * kFixed11One, 1, kGlueNoFill};
const GlueSpec kStretchLevel0{0, kFixed11One, kFixed11One, kFixed11One + kHalf, 0, kGlueNoFill};
const GlueSpec kShrinkLevel1{1, 0, kFixed11One, kFixed11One, 0, kGlueNoFill};

const FitCase kFitCases[] = {
    {"four pixels too wide, one word space", {{kWordSpace, px(10)}}, px(0), px(6), false, px(6),
        {-1638, kNoFillPriority, 0, 0, px(10)}, {12290}},
    {"twenty pixels too narrow, two word spaces: stretch then fill",
        {{kWordSpace, px(10)}, {kWordSpace, px(10)}}, px(0), px(40), false, px(40),
        {2048, 0, 1024, px(10), px(20)}, {px(20), px(20)}},
    {"exact width", {{kWordSpace, px(10)}}, px(5), px(15), false, px(15), {0, kNoFillPriority, 0, 0, px(10)},
        {px(10)}},
    {"half of the stretch", {{kWordSpace, px(10)}}, px(5), px(15) + px(5) / 2, false, px(15) + px(5) / 2,
        {1024, kNoFillPriority, 0, 0, px(10)}, {px(10) + px(5) / 2}},
    {"too wide past every shrink", {{kWordSpace, px(10)}}, px(20), px(10), false, px(25),
        {-2048, kNoFillPriority, 0, 0, px(10)}, {px(5)}},
    {"too narrow with no fill glue", {{kStretchLevel0, px(10)}}, px(0), px(30), false, px(15),
        {2048, kNoFillPriority, 0, 0, 0}, {px(15)}},
    {"level 0 stretch is used up before level 1",
        {{kStretchLevel0, px(10)}, {kStretchLevel1, px(10)}}, px(0), px(30), false, px(30),
        {2048 + 1024, kNoFillPriority, 0, 0, 0}, {px(15), px(15)}},
    {"level 1 stretch skipped by the fit test", {{kStretchLevel1, px(10)}}, px(0), px(15), true, px(10),
        {4096, kNoFillPriority, 0, 0, 0}, {px(20)}},
    {"level 1 stretch used by the final fit", {{kStretchLevel1, px(10)}}, px(0), px(15), false, px(15),
        {2048 + 1024, kNoFillPriority, 0, 0, 0}, {px(15)}},
    {"level 1 shrink only once level 0 is used up",
        {{kWordSpace, px(10)}, {kShrinkLevel1, px(10)}}, px(0), px(10), false, px(10),
        {-2048 - 1024, kNoFillPriority, 0, 0, px(10)}, {px(5), px(5)}},
};

TEST(WidthAccumulatorTest, FitTable)
{
    for (const FitCase& c : kFitCases) {
        SCOPED_TRACE(c.name);
        Accumulator t;
        t.a->addWidth(c.fixedWidth);
        for (const auto& [glue, base] : c.glues)
            t.a->addGlue(&glue, base);
        GlueAdjustment got;
        EXPECT_EQ(t.a->fit(c.target, &got, c.skipOdd), c.reached);
        EXPECT_EQ(got.levelPosition, c.adjustment.levelPosition);
        EXPECT_EQ(got.fillPriority, c.adjustment.fillPriority);
        EXPECT_EQ(got.fillShare, c.adjustment.fillShare);
        EXPECT_EQ(got.fillAmount, c.adjustment.fillAmount);
        EXPECT_EQ(got.fillWeight, c.adjustment.fillWeight);
        for (size_t k = 0; k < c.glues.size(); ++k) {
            EXPECT_EQ(WidthAccumulator::glueWidth(got, &c.glues[k].first, c.glues[k].second, false), c.glueWidths[k])
                << "glue " << k;
            EXPECT_EQ(WidthAccumulator::glueWidth(got, &c.glues[k].first, c.glues[k].second, true),
                fixedMul(c.glues[k].second, c.glues[k].first.optimum));
        }
        EXPECT_EQ(WidthAccumulator::glueWidth(got, nullptr, px(10), false), 0);
    }
}

// Final widths between the limits, rounded as the factor is: the optimum
// moved by fixedMul(distance into the level, |limit - optimum|) toward the
// limit, so a half unit rounds toward the limit when shrinking too.
TEST(WidthAccumulatorTest, GlueWidthTable)
{
    const GlueSpec g{1, 1024, 2048, 4096, 1, 3};
    struct Case {
        Fixed11 position;
        int32_t fillPriority;
        Fixed11 fillAmount, fillWeight;
        Fixed11 base, width;
    } const cases[] = {
        {0, kNoFillPriority, 0, 0, 2048, 2048},
        {2048, kNoFillPriority, 0, 0, 2048, 2048},          // stretch level 1 not reached
        {3072, kNoFillPriority, 0, 0, 2048, 3072},          // half way through it
        {9000, kNoFillPriority, 0, 0, 2048, 4096},          // past it: the maximum
        {9000, 3, 100, 400, 2048, 4096 + 512},              // plus its share of fill
        {9000, 2, 100, 400, 2048, 4096},                    // fill of another priority
        {-2048, kNoFillPriority, 0, 0, 2048, 2048},         // shrink level 1 not reached
        {-2049, kNoFillPriority, 0, 0, 2048, 2047},         // 0.5 unit of shrink rounds to 1
        {-3072, kNoFillPriority, 0, 0, 2048, 1536},
        {-5000, kNoFillPriority, 0, 0, 2048, 1024},         // the minimum
        {-3072, kNoFillPriority, 0, 0, -2048, -1536},       // a negative base
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.position);
        GlueAdjustment a{c.position, c.fillPriority, 0, c.fillAmount, c.fillWeight};
        EXPECT_EQ(WidthAccumulator::glueWidth(a, &g, c.base, false), c.width);
    }
}

struct OptionHost : CountingHost {
    explicit OptionHost(int32_t option0)
    {
        static thread_local int32_t answer;
        answer = option0;
        host.queryOption = [](LayoutHost*, int32_t option, int32_t) { return option == 0 ? answer : int32_t(1); };
    }
};

TEST(WidthAccumulatorTest, CanFitSkipsOddLevelsOnlyWhenTheHostSaysSo)
{
    for (int32_t option : {1, 0}) {
        SCOPED_TRACE(option);
        OptionHost host(option);
        uint32_t error = 0;
        WidthAccumulator* a = WidthAccumulator::create(&host.host, &error);
        a->addGlue(&kShrinkLevel1, px(10));  // 10 pixels of shrink at level 1 only
        EXPECT_EQ(a->canFit(px(5)), option == 0);
        EXPECT_EQ(a->fitMeasure(px(5)), option ? (FitMeasure{INT32_MAX, INT32_MAX}) : (FitMeasure{0, 2048 + 1024}));
        // A line that is too narrow still fits; one past every shrink never does.
        EXPECT_TRUE(a->canFit(px(10)));
        EXPECT_TRUE(a->canFit(px(30)));
        EXPECT_EQ(a->fitMeasure(px(30)), (FitMeasure{INT32_MAX, px(20)}));
        EXPECT_FALSE(a->canFit(-1));
        // The final fit uses the level whatever the host says.
        GlueAdjustment adj;
        EXPECT_EQ(a->fit(px(5), &adj, false), px(5));
        WidthAccumulator::destroy(a);
    }
}

TEST(WidthAccumulatorTest, FitMeasureTable)
{
    struct Case {
        const char* name;
        Fixed11 target;
        FitMeasure expected;
    } const cases[] = {
        {"shrunk by part of a level", px(6), {0, 1638}},
        {"natural", px(10), {0, 0}},
        {"filled", px(20), {1, 1024}},
        {"too wide", px(4), {INT32_MAX, INT32_MAX}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Accumulator t;
        t.a->addGlue(&kWordSpace, px(10));
        EXPECT_EQ(t.a->fitMeasure(c.target), c.expected);
    }
}

TEST(WidthAccumulatorTest, LeastAdjustmentPrefersTheLowerLevelThenTheSmallerAmount)
{
    // A: one word space of base 10 in 20 pixels of text; B: the same with
    // another word and space.
    struct Case {
        const char* name;
        Fixed11 aText, bText, width;
        int32_t choice, extra;
    } const cases[] = {
        {"A needs fill, B shrinks: B", px(10), px(22), px(30), 0, 0},
        {"both shrink, A by less: A", px(19), px(21), px(28), 1, 0},
        {"both at level 0, B by less: B", px(15), px(19), px(28), 0, 0},
        {"equal amounts: A", px(20), px(20), px(30), 1, 0},
        {"A fits only by fill, B too wide: A", px(10), px(40), px(30), 1, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Accumulator ta, tb;
        ta.a->addWidth(c.aText);
        ta.a->addGlue(&kWordSpace, px(10));
        tb.a->addWidth(c.bText);
        tb.a->addGlue(&kWordSpace, px(10));
        int32_t extra = -1;
        EXPECT_EQ(chooseLeastAdjustment(*ta.a, *tb.a, c.width, &extra), c.choice);
        EXPECT_EQ(extra, c.extra);
    }
}

TEST(WidthAccumulatorTest, CopyAssignAndReset)
{
    Accumulator t;
    t.a->addWidth(px(3));
    t.a->addGlue(&kWordSpace, px(10));
    t.a->addGlue(&kShrinkLevel1, px(4));
    WidthAccumulator* copy = WidthAccumulator::copy(t.a);
    ASSERT_NE(copy, nullptr);
    EXPECT_EQ(copy->width(), t.a->width());
    EXPECT_EQ(nodesOf(copy->shrinkList()), nodesOf(t.a->shrinkList()));
    EXPECT_EQ(nodesOf(copy->stretchList()), nodesOf(t.a->stretchList()));
    EXPECT_EQ(copy->fillWeight(), t.a->fillWeight());

    // Assigning a smaller accumulator reuses nodes: no allocation.
    Accumulator small;
    small.a->addGlue(&kWordSpace, px(2));
    const int64_t calls = t.host.calls;
    EXPECT_EQ(WidthAccumulator::assign(copy, small.a), copy);
    EXPECT_EQ(t.host.calls, calls);
    EXPECT_EQ(nodesOf(copy->shrinkList()), nodesOf(small.a->shrinkList()));
    EXPECT_EQ(copy->width(), px(2));
    // A null target copies.
    WidthAccumulator* made = WidthAccumulator::assign(nullptr, t.a);
    ASSERT_NE(made, nullptr);
    EXPECT_EQ(nodesOf(made->shrinkList()), nodesOf(t.a->shrinkList()));

    t.a->reset();
    EXPECT_EQ(t.a->width(), px(3) + px(10) + px(4));
    EXPECT_EQ(t.a->stretchList(), nullptr);
    EXPECT_EQ(t.a->shrinkList(), nullptr);
    EXPECT_EQ(t.a->lowestFillPriority(), kNoFillPriority);
    EXPECT_EQ(t.a->fillWeight(), 0);
    WidthAccumulator::destroy(copy);
    WidthAccumulator::destroy(made);
    WidthAccumulator::destroy(nullptr);
}

// Allocating calls in order: 0 the record; 1-2 the stretch nodes of a
// level-3 glue (a zero node up to level 3, then its own), 3-4 the shrink
// nodes; 5 the copy's record, 6-9 its nodes.
TEST(WidthAccumulatorTest, RefusedNodesLeaveTheListsAsTheyWereAndRecordKindOne)
{
    const GlueSpec level3{3, 0, px(1), px(2), 3, kGlueNoFill};
    const Nodes full{{{6144, 0}, {2048, px(1)}}};
    for (int64_t refuse = 0; refuse < 12; ++refuse) {
        SCOPED_TRACE(refuse);
        CountingHost host;
        host.refuse = refuse;
        uint32_t error = 0;
        WidthAccumulator* a = WidthAccumulator::create(&host.host, &error);
        if (refuse == 0) {
            EXPECT_EQ(a, nullptr);
            EXPECT_EQ(layoutErrorKind(error), 1u);
            continue;
        }
        ASSERT_NE(a, nullptr);
        a->addGlue(&level3, px(1));
        EXPECT_EQ(a->width(), px(1));
        EXPECT_EQ(nodesOf(a->stretchList()), (refuse == 1 || refuse == 2) ? Nodes{} : full);
        EXPECT_EQ(nodesOf(a->shrinkList()), (refuse == 3 || refuse == 4) ? Nodes{} : full);
        EXPECT_EQ(layoutErrorKind(error), refuse <= 4 ? 1u : 0u);
        WidthAccumulator* copy = WidthAccumulator::copy(a);
        const bool copyRefused = refuse >= 5 && refuse <= 9;
        EXPECT_EQ(copy == nullptr, copyRefused);
        EXPECT_EQ(layoutErrorKind(error), refuse <= 9 ? 1u : 0u);
        if (copy) {
            EXPECT_EQ(nodesOf(copy->stretchList()), nodesOf(a->stretchList()));
            EXPECT_EQ(nodesOf(copy->shrinkList()), nodesOf(a->shrinkList()));
        }
        WidthAccumulator::destroy(copy);
        WidthAccumulator::destroy(a);
    }
}

TEST(WidthAccumulatorTest, WidthsAndAmountsSaturate)
{
    Accumulator t;
    const GlueSpec huge{0, INT32_MIN, INT32_MAX, INT32_MAX, kMaxGlueLevel + 5, 0};
    for (int k = 0; k < 4; ++k) {
        t.a->addWidth(INT32_MAX);
        t.a->addGlue(&huge, INT32_MAX);
    }
    EXPECT_EQ(t.a->width(), INT32_MAX);
    EXPECT_EQ(t.a->fillWeight(), INT32_MAX);
    ASSERT_NE(t.a->shrinkList(), nullptr);
    EXPECT_EQ(t.a->shrinkList()->amount, INT32_MAX);
    GlueAdjustment adj;
    EXPECT_EQ(t.a->fit(INT32_MIN, &adj, false), INT32_MIN);
    EXPECT_LE(adj.levelPosition, 0);
    (void)WidthAccumulator::glueWidth(adj, &huge, INT32_MAX, false);
}

// After a fit that reaches its target, the glue widths and the fixed width
// add up to it; one that stops short or long adds up to what it reports.
// Rounding: the level position is rounded once (half a unit of position,
// worth amount / 4096 of width), each factor once and each width once, so
// the bound per glue grows with its base: the 4-pixel shrink above is two
// units from its target with one glue of base 10 pixels.
TEST(WidthAccumulatorTest, GlueWidthsAddUpToTheFittedWidth)
{
    std::mt19937 random(158);
    for (int round = 0; round < 2000; ++round) {
        Accumulator t;
        const int n = 1 + int(random() % 8);
        std::vector<std::pair<GlueSpec, Fixed11>> glues;
        const Fixed11 fixedWidth = Fixed11(random() % uint32_t(px(200)));
        t.a->addWidth(fixedWidth);
        int64_t tolerance = 0;
        for (int k = 0; k < n; ++k) {
            GlueSpec g;
            g.optimum = Fixed11(random() % 4096);
            g.minimum = Fixed11(random() % uint32_t(g.optimum + 1));
            g.maximum = g.optimum + Fixed11(random() % 4096);
            g.shrinkLevel = int32_t(random() % 3);
            g.stretchLevel = int32_t(random() % 3);
            g.fillPriority = random() % 3 == 0 ? kGlueNoFill : int32_t(random() % 2);
            const Fixed11 base = Fixed11(1 + random() % uint32_t(px(20)));
            glues.emplace_back(g, base);
            t.a->addGlue(&g, base);
            tolerance += 3 + int64_t(base) * (4096 + 4096) / (2 * 2048 * 2048);
        }
        const Fixed11 target = Fixed11(random() % uint32_t(2 * t.a->width() + 1));
        GlueAdjustment adj;
        const Fixed11 reached = t.a->fit(target, &adj, false);
        int64_t sum = fixedWidth;
        for (const auto& [g, base] : glues)
            sum += WidthAccumulator::glueWidth(adj, &g, base, false);
        ASSERT_LE(std::llabs(sum - reached), tolerance)
            << "round " << round << ": target " << target << " reached " << reached << " sum " << sum;
        if (reached != target) {
            EXPECT_EQ(adj.fillPriority, kNoFillPriority);
        }
    }
}

} // namespace
} // namespace textlayout
