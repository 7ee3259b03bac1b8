// The fill sweep's regions and the triangulation of its strips.

#include "render/gpu/tess/FillGroup.h"
#include "render/gpu/tess/TessPathText.h"
#include "tests/render/gpu/tess/TessTestShapes.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>

namespace render {
namespace {

using testing::regionArea;
using testing::tessellate;

// The square encloses 100 * 100 = 10000. The eight crosses itself at (200, 200) and leaves two
// triangles, each with a vertical side of 400 and a height of 200, so 2 * 40000 = 80000.
const char kSquare[] = "M 0 0\nL 100 0\nL 100 100\nL 0 100\nZ\n";
const char kEight[] = "M 0 0\nL 400 400\nL 400 0\nL 0 400\nZ\n";

TEST(FillSweep, AnEndingEdgeLeavesBeforeAStartingEdgeJoinsAtOnePoint)
{
    TessellatedShape shape;
    FillGroup* group = shape.findFillGroup(1, false);
    shape.addEdge(TessEdge::line(0, 0, 100, 50), nullptr, group, false);
    shape.addEdge(TessEdge::line(100, 50, 200, 0), nullptr, group, false);
    // The three events share the point (100, 50), so only kind and direction can order them. The
    // expected order is end, crossing, start. The end event's direction points back along its
    // edge, from (100, 50) to (0, 0).
    SweepEvent end{100, 50, -100, -50, SweepEvent::kEnd, 0, 0};
    SweepEvent start{100, 50, 100, -50, SweepEvent::kStart, 1, 0};
    SweepEvent crossing{100, 50, 0, -1, SweepEvent::kCrossing, 0, 1};
    EXPECT_LT(group->compareEvents(end, start, false), 0);
    EXPECT_LT(group->compareEvents(end, crossing, false), 0);
    EXPECT_LT(group->compareEvents(crossing, start, false), 0);
    // At one point and kind, the edge that turns further down comes after.
    SweepEvent steep = start;
    // The start event heads to dy -50 over dx 100; with dy 80 over the same dx it sorts later.
    steep.dy = 80;
    EXPECT_GT(group->compareEvents(steep, start, false), 0);
    EXPECT_EQ(group->compareEvents(start, start, false), 0);
}

TEST(FillSweep, ASquareDrawnTwiceFillsOnceUnderNonZeroAndNotAtAllUnderEvenOdd)
{
    const std::string twice = std::string(kSquare) + kSquare;
    // Inside the doubled square the winding number is 2: not zero, so it is filled, and counted
    // once as 10000, not 20000. Two is even, so the other rule leaves it empty.
    const auto nonZero = tessellate(twice, false);
    EXPECT_DOUBLE_EQ(regionArea(*nonZero), 10000);
    EXPECT_DOUBLE_EQ(nonZero->triangleArea(), 10000);
    // Even-odd pairs the coincident edges: regions of no height.
    const auto evenOdd = tessellate(twice, true);
    EXPECT_DOUBLE_EQ(regionArea(*evenOdd), 0);
    EXPECT_DOUBLE_EQ(evenOdd->triangleArea(), 0);
}

TEST(FillSweep, AFigureEightHasRegionsOnBothSidesOfItsCrossing)
{
    for (bool evenOdd : {false, true}) {
        const auto shape = tessellate(kEight, evenOdd);
        bool left = false, right = false;
        // Both sides must hold a region of their own: one that ends at or before the crossing at x
        // 200 and one that starts at or after it. The two lobes wind in opposite directions, once
        // each, so both fill rules give the same area.
        for (const FillRegion& r : shape->fillGroups()[0]->regions()) {
            left |= r.xRight <= 200;
            right |= r.xLeft >= 200;
        }
        EXPECT_TRUE(left && right);
        EXPECT_DOUBLE_EQ(regionArea(*shape), 80000);
        EXPECT_NEAR(shape->triangleArea(), 80000, 1);
    }
}

TEST(FillSweep, CrossingsAtFractionalXMakeNoEmptySlab)
{
    // A star's five crossings fall between integer x.
    const auto shape = tessellate("M 500 0\nL 794 905\nL 24 345\nL 976 345\nL 206 905\nZ\n", false);
    const auto& regions = shape->fillGroups()[0]->regions();
    // Without this check an empty list would pass the loop below. One of the crossings is at y 345
    // on the first edge: x = 500 + 294 * 345 / 905, about 612.08, where rounding to whole x could
    // give a slab of no width.
    ASSERT_FALSE(regions.empty());
    for (const FillRegion& r : regions)
        EXPECT_LT(r.xLeft, r.xRight);
}

TEST(FillSweep, EdgesWithOneFillOnBothSidesAreNeverSweptAndPointEdgesAreDropped)
{
    TessellatedShape shape;
    FillGroup* group = shape.findFillGroup(1, false);
    // The same group on both sides means there is no boundary to fill, so the edge stays in the
    // shape but is missing from the group's list. The line and the curve that follow have all
    // their points equal and are not kept at all, which leaves one edge in the shape.
    shape.addEdge(TessEdge::line(0, 0, 100, 0), group, group, false);
    shape.addEdge(TessEdge::line(5, 5, 5, 5), nullptr, group, false);
    shape.addEdge(TessEdge::curve(7, 7, 7, 7, 7, 7), nullptr, group, false);
    EXPECT_TRUE(group->edgeList().empty());
    EXPECT_FALSE(group->sweep());
    EXPECT_EQ(shape.edges().size(), 1u);
}

TEST(FillSweep, CurvesAreSplitWhereTheyTurnAndKeepTheirWinding)
{
    // A lens of two curves that bulge beyond their ends in y.
    TessellatedShape shape;
    FillGroup* group = shape.findFillGroup(1, false);
    shape.addEdge(TessEdge::curve(0, 0, 500, -500, 1000, 0), nullptr, group, false);
    shape.addEdge(TessEdge::curve(1000, 0, 500, 500, 0, 0), nullptr, group, false);
    // Each curve turns halfway, at y -250 and y 250, and becomes two edges there. The first splits
    // at (500, -250), with control points (250, -250) and (750, -250), so neither piece's control
    // point leaves the y range of its ends.
    ASSERT_EQ(shape.edges().size(), 4u);
    int down = 0;
    for (const TessEdge& e : shape.edges()) {
        EXPECT_LE(e.x0, e.x1);
        EXPECT_TRUE(e.cy >= std::min(e.y0, e.y1) && e.cy <= std::max(e.y0, e.y1));
        // Edges are stored left to right, although the second curve was drawn from x 1000 to 0.
        // The flag keeps the winding apart from the stored order, and two of the four pieces carry
        // it.
        down += (e.flags & TessEdge::kWindingDown) != 0;
    }
    EXPECT_EQ(down, 2);
    // The stages are called by hand and in order: the sweep makes the regions, flattening makes
    // the points and triangulation joins them. Chords lie inside this convex outline, so the
    // triangles may cover slightly less than the exact area, hence the half percent.
    shape.sweepFills();
    ASSERT_TRUE(shape.flatten(1));
    group->triangulate();
    // Two parabolic segments of height 250: 2 * (2/3) * 1000 * 250.
    EXPECT_NEAR(shape.triangleArea(), 333333, 333333 * 0.005);
}

TEST(FillTriangulate, AStraightStripOfOneRegionIsTwoTrianglesOverItsCorners)
{
    const auto shape = tessellate(kSquare, false);
    const FillGroup& group = *shape->fillGroups()[0];
    ASSERT_EQ(group.regions().size(), 1u);
    // The list holds vertex indices, three to a triangle, so 6 entries are two triangles.
    ASSERT_EQ(group.triangles().size(), 6u);
    EXPECT_DOUBLE_EQ(shape->triangleArea(), 10000);
}

TEST(FillTriangulate, AStripThatStartsAtAPointStartsWithTwoEqualCorners)
{
    const auto shape = tessellate("M 0 50\nL 100 0\nL 100 100\nZ\n", false);
    const FillGroup& group = *shape->fillGroups()[0];
    const FillRegion& head = group.regions().front();
    ASSERT_EQ(head.prev, FillRegion::kNone);
    const std::vector<float>& p = shape->points();
    // Points are stored as x, y pairs, so corner k is at 2 * k and 2 * k + 1. The strip's first
    // two corners must coincide, since the shape begins at the single point (0, 50).
    EXPECT_EQ(p[2 * head.firstCorner], p[2 * head.firstCorner + 2]);
    EXPECT_EQ(p[2 * head.firstCorner + 1], p[2 * head.firstCorner + 3]);
    EXPECT_NEAR(shape->triangleArea(), 5000, 1e-3);
}

TEST(FillTriangulate, ALongConcaveRunOutgrowsNoFixedStack)
{
    // A top that sags into the shape: one strip whose top chain keeps its
    // 400 reflex vertices pending until the bottom's last corner.
    std::string text = "M 0 1000\n";
    // The heights use integer division: x 5 gives 600 - 398 = 202 and x 1995 gives 600 - 0 = 600.
    // The values stay well above the bottom edge at y 1000, so the shape does not cross itself.
    for (int i = 0; i < 400; ++i) {
        const int x = 10 * i + 5;
        text += "L " + std::to_string(x) + " " + std::to_string(600 - (x - 2000) * (x - 2000) / 10000) + "\n";
    }
    text += "L 4000 200\nL 4000 1000\nZ\n";
    const auto shape = tessellate(text, false);
    EXPECT_NEAR(shape->triangleArea(), regionArea(*shape), regionArea(*shape) * 0.01);
}

TEST(FillTriangulate, AShapePastItsPointLimitIsRefused)
{
    std::string text = "M 0 0\n";
    // The 40000 vertices each have an x of their own, and the zigzag between 100 and 200 keeps
    // neighbours from lying on one straight line.
    for (int i = 0; i < 40000; ++i)
        text += "L " + std::to_string(i + 1) + " " + std::to_string(i % 2 ? 100 : 200) + "\n";
    text += "L 40001 0\nZ\n";
    TessPathResult result = readTessPath(text, false);
    ASSERT_TRUE(result.shape);
    // Reading the path succeeds; the refusal comes from flatten(), and usable() must then report
    // it.
    EXPECT_FALSE(result.shape->flatten(1));
    EXPECT_FALSE(result.shape->usable());
}

TEST(FillSweep, AShapeWhoseRegionsOutgrowTheirLinksIsRefused)
{
    // 1200 spikes around a centre: every slab holds hundreds of spans, far
    // more regions than 16-bit links name.
    std::string text;
    for (int i = 0; i < 1200; ++i) {
        // Even vertices lie at radius 2000 and odd ones at 40000, which makes 600 long spikes. The
        // first two are (2000, 0) and, 0.3 degrees on, (39999, 209).
        const double a = 2 * 3.14159265358979 * i / 1200, r = i % 2 ? 40000 : 2000;
        text += (i == 0 ? "M " : "L ") + std::to_string(int(r * std::cos(a))) + " " + std::to_string(int(r * std::sin(a)))
            + "\n";
    }
    TessPathResult result = readTessPath(text, true);
    ASSERT_TRUE(result.shape);
    EXPECT_TRUE(result.shape->fillGroups()[0]->overflowed());
    // After an overflow the group keeps no partial list, and flatten() refuses the shape as well.
    EXPECT_TRUE(result.shape->fillGroups()[0]->regions().empty());
    EXPECT_FALSE(result.shape->usable());
    EXPECT_FALSE(result.shape->flatten(1));
}

TEST(TessPathText, RefusesUnknownCommandsAndWrongCountsWithTheirLine)
{
    struct Case {
        const char* text;
        const char* error;
    } cases[] = {
        {"M 0 0\nX 1 2\n", "line 2: unknown command 'X' (M, L, Q or Z)"},
        {"M 0\n", "line 1: 'M' takes 2 integers"},
        {"L 1 2 3\n", "line 1: 'L' takes 2 integers"},
        {"Q 1 2 3 x\n", "line 1: 'Q' takes 4 integers"},
    };
    // The last case has four words after its command, but one is not an integer, so it gets the
    // same message as a wrong count. A refused text yields no shape.
    for (const Case& c : cases) {
        const TessPathResult result = readTessPath(c.text, false);
        EXPECT_FALSE(result.shape);
        EXPECT_EQ(result.error, c.error);
    }
}

} // namespace
} // namespace render
