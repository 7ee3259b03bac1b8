// The edge builder: segments become y-monotonic edges ordered top to bottom
// with their direction, short enough for the walk; horizontal pieces make no
// edge; content up to version 12 keeps edges within 16-bit coordinates; a
// drawing being read back keeps its segments as given.

#include "render/raster/color/RColor.h"
#include "render/raster/context/REdge.h"
#include "render/raster/context/RasterHost.h"
#include "render/raster/edges/EdgeBuilder.h"
#include "render/raster/primitives/RasterPool.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

namespace coreplayer {
namespace {

struct VersionHost final : render::RasterHost {
    int32_t version = 14;
    int32_t contentVersion() const override { return version; }
    bool isVersion8Content() const override { return version >= 8; }
    void abortContent() override { }
};

struct BuildOptions {
    int32_t version = 14;
    bool capture = false;
};

std::vector<render::REdge> build(const render::QuadCurve& segment, BuildOptions options = {})
{
    render::RasterPool pool;
    VersionHost host;
    host.version = options.version;
    render::EdgeDisplayState display;
    display.allStrokesAsCentreLines = options.capture;
    render::EdgeBuilder builder(pool, &host, &display);
    builder.fillRule = render::REdge::kRuleNonZero;
    builder.addCurve(segment);
    EXPECT_EQ(builder.depth, 0);
    std::vector<render::REdge> edges;
    for (const render::REdge* e = builder.edges(); e; e = e->next)
        edges.push_back(*e);
    std::reverse(edges.begin(), edges.end());
    return edges;
}

std::vector<render::REdge> build(const render::QuadCurve& segment, int32_t version)
{
    return build(segment, BuildOptions {version, false});
}

render::QuadCurve line(render::SPOINT a, render::SPOINT b)
{
    render::QuadCurve q;
    render::QuadCurve::setLine(q, a, b);
    return q;
}

TEST(EdgeBuilder, EdgesRunTopToBottomWithTheirDirection)
{
    render::QuadCurve down, up, flat;
    render::QuadCurve::setLine(down, {10, 0}, {30, 40});
    render::QuadCurve::setLine(up, {30, 40}, {10, 0});
    render::QuadCurve::setLine(flat, {0, 5}, {90, 5});
    std::vector<render::REdge> d = build(down), u = build(up);
    ASSERT_EQ(d.size(), 1u);
    ASSERT_EQ(u.size(), 1u);
    EXPECT_EQ(d[0].direction, 1);
    EXPECT_EQ(u[0].direction, -1);
    for (const render::REdge& e : {d[0], u[0]}) {
        EXPECT_EQ(e.anchor1, (render::SPOINT {10, 0}));
        EXPECT_EQ(e.anchor2, (render::SPOINT {30, 40}));
        EXPECT_EQ(e.control, (render::SPOINT {20, 20}));
        EXPECT_EQ(e.rule, render::REdge::kRuleNonZero);
        EXPECT_TRUE(e.isLine);
    }
    EXPECT_TRUE(build(flat).empty());
}

TEST(EdgeBuilder, CurvesAreSplitWhereTheyTurnInYAndWhenTall)
{
    struct Case {
        render::QuadCurve curve;
        size_t pieces;
    };
    const Case cases[] = {
        {{{0, 0}, {50, 100}, {100, 0}, 0}, 2},       // turns once, at its bottom
        {{{0, 0}, {50, 30}, {100, 60}, 0}, 1},       // monotonic
        {{{0, 0}, {100, 1000}, {200, 2000}, 0}, 8},  // 2000 rows: pieces of at most 254
        {{{0, 10}, {50, 10}, {100, 10}, 0}, 0},      // level
    };
    for (const Case& c : cases) {
        std::vector<render::REdge> edges = build(c.curve);
        EXPECT_EQ(edges.size(), c.pieces) << c.curve.control.y;
        for (const render::REdge& e : edges) {
            EXPECT_LT(e.anchor1.y, e.anchor2.y);
            EXPECT_GE(e.control.y, e.anchor1.y);
            EXPECT_LE(e.control.y, e.anchor2.y);
            EXPECT_LE(e.anchor2.y - e.anchor1.y, render::REdge::kMaxCurveRows);
        }
    }
    // The pieces of a turning curve meet at its lowest point, both going down there.
    std::vector<render::REdge> turn = build({{0, 0}, {50, 100}, {100, 0}, 0});
    ASSERT_EQ(turn.size(), 2u);
    EXPECT_EQ(turn[0].anchor2, turn[1].anchor2);
    EXPECT_EQ(turn[0].anchor2.y, 50);
    EXPECT_EQ(turn[0].direction, 1);
    EXPECT_EQ(turn[1].direction, -1);
}

// Beyond the rows of the maximal rectangle a curve is cut only where it
// turns; within them it is cut by height as always, so a curve that
// crosses into them keeps its pieces there short.
TEST(EdgeBuilder, CurvesBeyondTheMaximalRowsAreNotCutByHeight)
{
    const int32_t far = 0x10000000;   // rows far below the maximal rectangle
    struct Case {
        const char* name;
        render::QuadCurve curve;
        size_t pieces;
    };
    const Case cases[] = {
        {"monotonic", {{0, far}, {100, 2 * far}, {200, 3 * far}, 0}, 1},
        {"above", {{0, -3 * far}, {100, -2 * far}, {200, -far}, 0}, 1},
        {"turning in y", {{0, far}, {100, 3 * far}, {200, far}, 0}, 2},
        {"turning in x", {{0, far}, {1000, 2 * far}, {0, 3 * far}, 0}, 2},
    };
    for (const Case& c : cases) {
        std::vector<render::REdge> edges = build(c.curve);
        EXPECT_EQ(edges.size(), c.pieces) << c.name;
        // The edges' points bound the curve as tightly as its pieces would.
        for (const render::REdge& e : edges) {
            EXPECT_LE(e.control.x, std::max(e.anchor1.x, e.anchor2.x)) << c.name;
            EXPECT_GE(e.control.x, std::min(e.anchor1.x, e.anchor2.x)) << c.name;
        }
    }
    std::vector<render::REdge> turn = build({{0, far}, {1000, 2 * far}, {0, 3 * far}, 0});
    ASSERT_EQ(turn.size(), 2u);
    EXPECT_EQ(std::max({turn[0].anchor1.x, turn[0].anchor2.x, turn[1].anchor1.x, turn[1].anchor2.x}), 500);

    // From row 0 to half as far again below the maximal rows: the pieces
    // within are short, those beyond few (a cut to full depth makes 2^15).
    std::vector<render::REdge> crossing = build({{0, 0}, {1000, 0x300000}, {2000, 0x600000}, 0});
    size_t beyond = 0;
    for (const render::REdge& e : crossing) {
        if (e.anchor1.y > render::SRECT::kMaximalMax)
            ++beyond;
        else
            EXPECT_LE(e.anchor2.y - e.anchor1.y, render::REdge::kMaxCurveRows) << e.anchor1.y;
    }
    EXPECT_LE(beyond, size_t(render::EdgeBuilder::kMaxDepth));
    EXPECT_LT(crossing.size(), size_t(1) << render::EdgeBuilder::kMaxDepth);
    EXPECT_GT(crossing.size() - beyond, size_t(render::SRECT::kMaximalMax / render::REdge::kMaxCurveRows));

    // Old content clamps such a curve level: no edge.
    EXPECT_TRUE(build({{0, 40000}, {100, far}, {200, 2 * far}, 0}, 12).empty());
}

TEST(EdgeBuilder, ShortEdgesUpToVersion12)
{
    // A long line of old content is halved until each piece spans at most
    // 0x8000; the pieces still outside 16 bits become vertical lines at the
    // border (or are halved again), so every edge fits 16 bits.
    const render::QuadCurve far = line({-100000, -50000}, {100000, 50000});
    std::vector<render::REdge> old = build(far, 12), current = build(far, 13);
    ASSERT_GT(old.size(), 1u);
    for (size_t i = 0; i < old.size(); ++i) {
        const render::REdge& e = old[i];
        for (const render::SPOINT& p : {e.anchor1, e.control, e.anchor2}) {
            EXPECT_EQ(p.x, int16_t(p.x)) << i;
            EXPECT_EQ(p.y, int16_t(p.y)) << i;
        }
        if (i > 0) {
            EXPECT_EQ(old[i - 1].anchor2.y, e.anchor1.y) << i;   // the rows join up
        }
    }
    // The rows beyond the border columns are covered by vertical lines
    // there; the parts above and below the border rows are gone.
    const render::SPOINT top {render::EdgeBuilder::kShortEdgeMin, render::EdgeBuilder::kShortEdgeMin};
    const render::SPOINT bottom {render::EdgeBuilder::kShortEdgeMax, render::EdgeBuilder::kShortEdgeMax};
    EXPECT_EQ(old.front().anchor1, top);
    EXPECT_EQ(old.front().anchor2.x, top.x);
    EXPECT_EQ(old.back().anchor2, bottom);
    EXPECT_EQ(old.back().anchor1.x, bottom.x);
    ASSERT_EQ(current.size(), 1u);
    EXPECT_EQ(current[0].anchor1, (render::SPOINT {-100000, -50000}));
    EXPECT_EQ(current[0].anchor2, (render::SPOINT {100000, 50000}));
}

// Each row: a segment, the content version, the capture flag, and the edges
// it must give (anchor1, control, anchor2, direction, flat), in the order made.
TEST(EdgeBuilder, SplittingOrientationAndTheSixteenBitRule)
{
    struct Expected {
        render::SPOINT a, c, b;
        int direction;
        int flat;
    };
    struct Case {
        const char* name;
        render::QuadCurve segment;
        BuildOptions options;
        std::vector<Expected> edges;
    };
    const int32_t lo = render::EdgeBuilder::kShortEdgeMin, hi = render::EdgeBuilder::kShortEdgeMax;
    const Case cases[] = {
        {"level curve", {{0, 5}, {50, 5}, {100, 5}, 0}, {}, {}},
        {"level curve captured", {{0, 5}, {50, 5}, {100, 5}, 0}, {14, true}, {{{0, 5}, {50, 5}, {100, 5}, 1, 1}}},
        {"upward curve captured keeps its order", {{0, 90}, {60, 40}, {10, 0}, 0}, {14, true},
            {{{0, 90}, {60, 40}, {10, 0}, 1, 0}}},
        {"control 2 above the top is pulled in", {{0, 0}, {50, -2}, {100, 100}, 0}, {},
            {{{0, 0}, {50, 0}, {100, 100}, 1, 0}}},
        {"control 2 below the bottom, upward", {{100, 100}, {50, 102}, {0, 0}, 0}, {},
            {{{0, 0}, {50, 100}, {100, 100}, -1, 0}}},
        // Split where it turns: the piece before the turn (less than a row
        // deep) is level and makes no edge.
        {"control 3 above the top splits at the turn", {{0, 0}, {50, -3}, {100, 100}, 0}, {},
            {{{2, 0}, {51, 0}, {100, 100}, 1, 0}}},
        {"256 rows tall", {{0, 0}, {0, 128}, {0, 256}, 0}, {}, {{{0, 0}, {0, 128}, {0, 256}, 1, 1}}},
        {"257 rows tall", {{0, 0}, {0, 128}, {0, 257}, 0}, {},
            {{{0, 0}, {0, 64}, {0, 128}, 1, 1}, {{0, 128}, {0, 192}, {0, 257}, 1, 1}}},
        {"257 wide at version 7", {{0, 0}, {200, 50}, {257, 100}, 0}, {7, false},
            {{{0, 0}, {200, 50}, {257, 100}, 1, 0}}},
        {"257 wide at version 8", {{0, 0}, {200, 50}, {257, 100}, 0}, {8, false},
            {{{0, 0}, {100, 25}, {164, 50}, 1, 0}, {{164, 50}, {228, 75}, {257, 100}, 1, 0}}},
        {"line of 0x8000 at version 12", line({0, -16384}, {0, 16384}), {12, false},
            {{{0, -16384}, {0, 0}, {0, 16384}, 1, 1}}},
        {"line of 0x8001 at version 12", line({0, -16384}, {0, 16385}), {12, false},
            {{{0, -16384}, {0, -8192}, {0, 0}, 1, 1}, {{0, 0}, {0, 8192}, {0, 16385}, 1, 1}}},
        {"line of 0x8001 at version 13", line({0, -16384}, {0, 16385}), {13, false},
            {{{0, -16384}, {0, 0}, {0, 16385}, 1, 1}}},
        {"right of the 16-bit rows", line({40000, 0}, {40000, 100}), {12, false},
            {{{hi, 0}, {hi, 50}, {hi, 100}, 1, 1}}},
        {"left of them, upward", line({-40000, 100}, {-40000, 0}), {12, false},
            {{{lo, 0}, {lo, 50}, {lo, 100}, -1, 1}}},
        {"partly right, from above the rows", line({40000, -40000}, {40000, -10000}), {12, false},
            {{{hi, lo}, {hi, -21320}, {hi, -10000}, 1, 1}}},
        // (its flat flag is the curve's)
        {"a curve partly right becomes a line", {{33000, 0}, {34000, 50}, {33000, 100}, 0}, {7, false},
            {{{hi, 0}, {hi, 50}, {hi, 100}, 1, 0}}},
        {"below the 16-bit rows", line({0, 33000}, {10, 33100}), {12, false}, {}},
        {"below them captured", line({0, 33000}, {10, 33100}), {12, true}, {}},
        {"below them at version 13", line({0, 33000}, {10, 33100}), {13, false},
            {{{0, 33000}, {5, 33050}, {10, 33100}, 1, 1}}},
        {"flat within 1", {{0, 0}, {1, 50}, {0, 100}, 0}, {}, {{{0, 0}, {1, 50}, {0, 100}, 1, 1}}},
        {"not flat at 2", {{0, 0}, {2, 50}, {0, 100}, 0}, {}, {{{0, 0}, {2, 50}, {0, 100}, 1, 0}}},
        {"not flat at 1 and 1", {{0, 0}, {1, 51}, {0, 100}, 0}, {}, {{{0, 0}, {1, 51}, {0, 100}, 1, 0}}},
    };
    for (const Case& c : cases) {
        std::vector<render::REdge> edges = build(c.segment, c.options);
        ASSERT_EQ(edges.size(), c.edges.size()) << c.name;
        for (size_t i = 0; i < edges.size(); ++i) {
            const render::REdge& e = edges[i];
            const Expected& x = c.edges[i];
            EXPECT_EQ(e.anchor1, x.a) << c.name << " " << i;
            EXPECT_EQ(e.control, x.c) << c.name << " " << i;
            EXPECT_EQ(e.anchor2, x.b) << c.name << " " << i;
            EXPECT_EQ(e.direction, x.direction) << c.name << " " << i;
            EXPECT_EQ(e.flat, x.flat) << c.name << " " << i;
        }
    }
}

// A segment is split over at most 16 levels: a curve whose pieces still
// need a seventeenth level is dropped whole, one a level shorter makes 2^16
// pieces; either way the depth is back at 0 (build checks it).
TEST(EdgeBuilder, SixteenLevelsAtMost)
{
    // Pieces of 2^20 / 2^16 rows and 2^24 / 2^16 = 256 columns at the last
    // level (content of version 8 splits curves wider than 256); twice as
    // wide, they would need a seventeenth.
    const int32_t columns = render::REdge::kMaxCurveRows << render::EdgeBuilder::kMaxDepth;
    EXPECT_EQ(build({{0, 0}, {columns / 2, 1 << 19}, {columns, 1 << 20}, 0}).size(), size_t(1) << render::EdgeBuilder::kMaxDepth);
    EXPECT_TRUE(build({{0, 0}, {columns, 1 << 19}, {2 * columns, 1 << 20}, 0}).empty());
}

// Bounds go to the colour sources the mode names, as the tight box of each
// piece; bounds-only modes make no edge.
TEST(EdgeBuilder, BoundsByModeAndColourKind)
{
    struct Case {
        uint32_t mode;
        bool solidFirst, gradientFirst, gradientSecond, edges;
    };
    const Case cases[] = {
        {render::EdgeBuilder::kBuildEdges, false, false, false, true},
        {render::EdgeBuilder::kMappedPass, false, false, true, true},
        {render::EdgeBuilder::kRecordPass, false, true, false, false},
        {render::EdgeBuilder::kBoundsPass, true, true, false, false},
    };
    const render::SRECT tight {0, 100, 0, 50};   // the curve turns at y 50
    for (const Case& c : cases) {
        render::RasterPool pool;
        VersionHost host;
        render::RColor solid, gradient;
        gradient.kind = render::ColorKind::Gradient;
        render::EdgeBuilder builder(pool, &host, nullptr);
        builder.leftColor = &solid;
        builder.rightColor = &gradient;
        builder.mode = c.mode;
        builder.addCurve({{0, 0}, {50, 100}, {100, 0}, 0});
        const render::SRECT* s = render::RColor::getBoundsRects(solid);
        const render::SRECT* g = render::RColor::getBoundsRects(gradient);
        EXPECT_EQ(s[0], c.solidFirst ? tight : render::SRECT::empty()) << c.mode;
        EXPECT_EQ(s[1], render::SRECT::empty()) << c.mode;
        EXPECT_EQ(g[0], c.gradientFirst ? tight : render::SRECT::empty()) << c.mode;
        EXPECT_EQ(g[1], c.gradientSecond ? tight : render::SRECT::empty()) << c.mode;
        EXPECT_EQ(builder.edges() != nullptr, c.edges) << c.mode;
        EXPECT_EQ(builder.depth, 0);
    }
}

} // namespace
} // namespace coreplayer
