// The edge builder: segments become y-monotonic edges ordered top to bottom
// with their direction, short enough for the walk; horizontal pieces make no
// edge; content up to version 12 keeps edges within 16-bit coordinates.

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

std::vector<render::REdge> build(const render::QuadCurve& segment, int32_t version = 14)
{
    render::RasterPool pool;
    VersionHost host;
    host.version = version;
    render::EdgeBuilder builder(pool, &host, nullptr);
    builder.fillRule = render::REdge::kRuleNonZero;
    builder.addCurve(segment);
    EXPECT_EQ(builder.depth, 0);
    std::vector<render::REdge> edges;
    for (const render::REdge* e = builder.edges(); e; e = e->next)
        edges.push_back(*e);
    std::reverse(edges.begin(), edges.end());
    return edges;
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
    render::QuadCurve far;
    render::QuadCurve::setLine(far, {-100000, -50000}, {100000, 50000});
    std::vector<render::REdge> old = build(far, 12), current = build(far, 13);
    ASSERT_EQ(old.size(), 1u);
    EXPECT_EQ(old[0].anchor1, (render::SPOINT {render::EdgeBuilder::kShortEdgeMin, render::EdgeBuilder::kShortEdgeMin}));
    EXPECT_EQ(old[0].anchor2, (render::SPOINT {render::EdgeBuilder::kShortEdgeMax, render::EdgeBuilder::kShortEdgeMax}));
    ASSERT_EQ(current.size(), 1u);
    EXPECT_EQ(current[0].anchor1, (render::SPOINT {-100000, -50000}));
    // A wide curve of old content is halved until it spans at most 0x8000.
    render::QuadCurve wide {{0, 0}, {40000, 100}, {80000, 200}, 0};
    EXPECT_EQ(build(wide, 12).size(), 4u);
    EXPECT_EQ(build(wide, 13).size(), 1u);
}

} // namespace
} // namespace coreplayer
