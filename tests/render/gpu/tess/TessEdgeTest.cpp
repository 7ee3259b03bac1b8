// The edge geometry of the shape tessellator: orientation, straightness,
// evaluation, splits and crossings.

#include "render/gpu/tess/EdgeCrossings.h"
#include "render/gpu/tess/TessEdge.h"

#include <gtest/gtest.h>

#include <cmath>

namespace render {
namespace {

TEST(TessEdge, OrientPutsTheLeftmostEndFirstAndTogglesTheDirectionBits)
{
    struct Case {
        TessEdge edge;
        int32_t x0, y0, x1, y1;
        uint16_t flags;
    } cases[] = {
        {TessEdge::line(10, 5, 0, 0), 0, 0, 10, 5, TessEdge::kStraight | TessEdge::kReversed | TessEdge::kWindingDown},
        {TessEdge::line(0, 0, 10, 5), 0, 0, 10, 5, TessEdge::kStraight},
        {TessEdge::line(5, 10, 5, 0), 5, 0, 5, 10, TessEdge::kStraight | TessEdge::kReversed | TessEdge::kWindingDown},
        {TessEdge::line(5, 0, 5, 10), 5, 0, 5, 10, TessEdge::kStraight},
    };
    for (Case& c : cases) {
        c.edge.orient();
        EXPECT_EQ(c.edge.x0, c.x0);
        EXPECT_EQ(c.edge.y0, c.y0);
        EXPECT_EQ(c.edge.x1, c.x1);
        EXPECT_EQ(c.edge.y1, c.y1);
        EXPECT_EQ(c.edge.flags, c.flags);
    }
}

TEST(TessEdge, ACurveIsStraightWithItsControlAtTheMidpointOnTheChordOrOnAnEnd)
{
    struct Case {
        int32_t cx, cy;
        bool straight;
    } cases[] = {
        {1, 1, true},    // (0 + 3) / 2 truncated
        {2, 2, true},    // on the open chord
        {3, 3, true},    // an end
        {0, 0, true},
        {1, 2, false},
        {4, 4, false},   // on the line, beyond the chord
    };
    for (const Case& c : cases) {
        const TessEdge e = TessEdge::curve(0, 0, c.cx, c.cy, 3, 3);
        EXPECT_EQ(e.isStraight(), c.straight) << c.cx << "," << c.cy;
    }
}

TEST(TessEdge, EvaluatesLinesAndMonotoneCurvesAtX)
{
    const TessEdge line = TessEdge::line(0, 0, 100, 50);
    EXPECT_EQ(line.yAtX(-5), 0);
    EXPECT_EQ(line.yAtX(30), 15);
    EXPECT_EQ(line.yAtX(33), 16);   // 16.5 truncated
    EXPECT_EQ(line.yAtX(200), 50);

    // x(t) = 100t, y(t) = 200t - 100t^2.
    const TessEdge curve = TessEdge::curve(0, 0, 50, 100, 100, 100);
    EXPECT_EQ(curve.yAtX(50), 75);
    for (int32_t x = 1; x < 100; x += 7) {
        const double t = x / 100.0, exact = 200 * t - 100 * t * t;
        EXPECT_NEAR(curve.yAtX(x), exact, 2.0) << x;   // truncated sums on every halving
        // The float halving keeps y exact for an x truncated on the way.
        EXPECT_NEAR(curve.yAtXFloat(x), exact, 2.0) << x;
    }
    const TessEdge::YAndDirection at = curve.yAndDirectionAtX(50);
    EXPECT_EQ(at.y, 75);
    EXPECT_GT(at.dx, 0);
    EXPECT_GT(at.dy, 0);
}

TEST(TessEdge, EvaluatingACurveThatTurnsInXEnds)
{
    // Not monotone in x: the halving has no exact answer for some x and
    // stops after its bound.
    const TessEdge curve = TessEdge::curve(0, 0, 300, 50, 100, 100);
    for (int32_t x = 1; x < 100; x += 3) {
        const int32_t y = curve.yAtX(x);
        EXPECT_GE(y, 0);
        EXPECT_LE(y, 100);
    }
}

TEST(TessEdge, StartDirectionIsTheForwardDifferenceOverTheFirstSixteenth)
{
    const TessEdge curve = TessEdge::curve(0, 0, 64, 0, 128, 256);
    const TessPoint d = curve.startDirection();
    // B(1/16) - P0 = (C - P0)/8 + (P0 - 2C + P1)/256.
    EXPECT_EQ(d.x, 8);
    EXPECT_EQ(d.y, 1);
}

TEST(TessEdge, SplitsKeepTheCapOfTheHalfThatHoldsThePathEnd)
{
    struct Case {
        bool reversed;
        uint16_t first, second;
    } cases[] = {
        {false, TessEdge::kStartCap, TessEdge::kEndCap},
        {true, TessEdge::kEndCap, TessEdge::kStartCap},
    };
    for (const Case& c : cases) {
        TessEdge e = TessEdge::curve(0, 0, 50, 100, 100, 0);
        e.flags = TessEdge::kStartCap | TessEdge::kEndCap | TessEdge::kStroked
            | (c.reversed ? TessEdge::kReversed | TessEdge::kWindingDown : 0);
        TessEdge second;
        e.splitAt(0x8000, false, second);
        EXPECT_EQ(e.x1, 50);
        EXPECT_EQ(e.y1, 50);
        EXPECT_EQ(second.x0, 50);
        EXPECT_EQ(second.y0, 50);
        EXPECT_EQ(e.flags & TessEdge::kCapBits, c.first);
        EXPECT_EQ(second.flags & TessEdge::kCapBits, c.second);
        EXPECT_TRUE(e.flags & TessEdge::kStroked);
        EXPECT_TRUE(second.flags & TessEdge::kStroked);
    }
}

TEST(TessEdge, AWideSplitFormsDifferencesThatOverflow32Bits)
{
    TessEdge e = TessEdge::curve(-2000000000, 0, 2000000000, 2000000000, 2000000000, 0);
    TessEdge second;
    e.splitAt(0x8000, true, second);
    EXPECT_EQ(e.x1, 1000000000);
    EXPECT_EQ(e.y1, 1000000000);
    EXPECT_EQ(second.x1, 2000000000);
}

TEST(TessEdge, SplitsAtTheXTurningPointOrClampsOneWithinAFractionOfAnEnd)
{
    TessEdge e = TessEdge::curve(0, 0, 100, 50, 0, 100);
    TessEdge second;
    ASSERT_TRUE(e.splitAtXExtremum(second, false));
    EXPECT_EQ(e.x1, 50);
    EXPECT_EQ(e.cx, e.x1);
    EXPECT_EQ(second.cx, second.x0);

    // The turning point lies 1/100002 of the way in: clamped, not split.
    TessEdge nearEnd = TessEdge::curve(0, 0, -1, 5000, 100000, 10000);
    EXPECT_FALSE(nearEnd.splitAtXExtremum(second, false));
    EXPECT_TRUE(nearEnd.flags & TessEdge::kStraight);
    EXPECT_EQ(nearEnd.cx, 0);

    TessEdge yTurn = TessEdge::curve(0, 0, 50, 100, 100, 0);
    ASSERT_TRUE(yTurn.splitAtYExtremum(second, false));
    EXPECT_EQ(yTurn.y1, 50);
    EXPECT_EQ(second.y0, 50);
}

TEST(TessEdge, FlattensCurvesWithinTheirDepthAndNormalsAlongTheTangent)
{
    float points[2 * TessEdge::kMaxFlattenPoints], normals[2 * TessEdge::kMaxFlattenPoints];
    const TessEdge line = TessEdge::line(0, 0, 10, 0);
    EXPECT_EQ(line.flattenWithNormals(points, normals, 1, 7), 4);
    EXPECT_EQ(normals[0], 0);
    EXPECT_EQ(normals[1], 10);

    const TessEdge curve = TessEdge::curve(0, 0, 500, 1000, 1000, 0);
    const int32_t coarse = curve.flatten(points, 100);
    const int32_t fine = curve.flatten(points, 0.01f);
    EXPECT_LT(coarse, fine);
    EXPECT_LE(fine, 2 * TessEdge::kMaxFlattenPoints);
    EXPECT_EQ(curve.flatten(points, 0), 2 * TessEdge::kMaxFlattenPoints);   // depth 7: 128 pieces
    EXPECT_EQ(points[0], 0);
    EXPECT_EQ(points[fine - 2], 1000);
    const int32_t n = curve.flattenWithNormals(points, normals, 10, 7);
    for (int32_t i = 0; i < n; i += 2) {
        // Every normal is perpendicular to the curve's tangent there: the
        // tangent of this curve at x has dy/dx = 2 - 4x/1000.
        const double slope = 2 - 4 * points[i] / 1000.0;
        EXPECT_NEAR(normals[i] + normals[i + 1] * slope, 0, 1e-3 * std::hypot(normals[i], normals[i + 1]));
    }
}

TEST(EdgeCrossings, AnEndOnTheOtherLineCrossesOnlyWhenItsOtherEndIsNegative)
{
    struct Case {
        int64_t bx0, by0, bx1, by1;
        bool crosses;
    } cases[] = {
        {5, 0, 5, 10, true},      // end on the line, other end negative
        {5, 0, 5, -10, false},    // end on the line, other end positive
        {5, -10, 5, 10, true},
        {15, -10, 15, 10, false}, // beyond the segment
    };
    for (const Case& c : cases) {
        int32_t ta = 0, tb = 0;
        EXPECT_EQ(intersectSegments(0, 0, 10, 0, c.bx0, c.by0, c.bx1, c.by1, ta, tb), c.crosses)
            << c.bx0 << "," << c.by0 << " " << c.bx1 << "," << c.by1;
    }
}

TEST(EdgeCrossings, FindsLineLineLineCurveAndCurveCurveCrossingsInAFixedOrder)
{
    float p[8], q[8];
    const TessEdge a = TessEdge::line(0, 0, 100, 100), b = TessEdge::line(0, 100, 100, 0);
    ASSERT_EQ(intersectEdges(a, 0, b, 32, p), 1);
    EXPECT_FLOAT_EQ(p[0], 50);
    EXPECT_FLOAT_EQ(p[1], 50);
    EXPECT_EQ(intersectEdges(a, 0, TessEdge::line(0, 10, 100, 110), 32, p), 0);   // parallel

    // y = 200t - 100t^2 over x = 100t, against y = 40: crossing near x = 22.5.
    const TessEdge curve = TessEdge::curve(0, 0, 50, 100, 100, 100);
    const TessEdge flat = TessEdge::line(0, 40, 100, 40);
    ASSERT_EQ(intersectEdges(curve, 0, flat, 32, p), 1);
    EXPECT_NEAR(p[0], 22.5, 1.0);
    EXPECT_NEAR(p[1], 40, 1.0);

    // Two arches crossing twice; the order of the pair does not change the points.
    const TessEdge up = TessEdge::curve(0, 0, 500, 1000, 1000, 0);
    const TessEdge down = TessEdge::curve(0, 500, 500, -500, 1000, 500);
    const int32_t n = intersectEdges(up, 0, down, 32, p);
    ASSERT_EQ(n, 2);
    ASSERT_EQ(intersectEdges(down, 32, up, 0, q), n);
    for (int32_t i = 0; i < 2 * n; ++i)
        EXPECT_EQ(p[i], q[i]);
    EXPECT_LT(p[0], p[2]);
    for (int32_t i = 0; i < n; ++i) {
        // Both arches are symmetric about x = 500 and meet where
        // 500t(1-t)*4 = 500 - 1000*...: at y = 250 by symmetry of the sum.
        EXPECT_NEAR(p[2 * i + 1], 250, 8);
    }
}

TEST(CurveStepper, WalksEightStepsAndEndsOnTheCurvesEnd)
{
    CurveStepper s;
    const TessEdge curve = TessEdge::curve(0, 0, 500, 1000, 1000, 0);
    s.init(curve);
    EXPECT_EQ(s.index(), -1);
    int steps = 0;
    for (s.step(); !s.finished(); s.step()) {
        const double t = (s.index() + 1) / 8.0;
        EXPECT_NEAR(double(s.nextX) / 256, 1000 * t, 1.0);
        EXPECT_NEAR(double(s.nextY) / 256, 2000 * t * (1 - t), 1.0);
        ++steps;
    }
    EXPECT_EQ(steps, 8);
    EXPECT_EQ(s.nextX, 1000 << 8);
    EXPECT_EQ(s.nextY, 0);
}

} // namespace
} // namespace render
