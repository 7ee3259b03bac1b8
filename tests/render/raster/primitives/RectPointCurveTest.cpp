/*
 * Pins down the integer arithmetic of three raster primitives: rectangles, points and quadratic
 * curves. Most tests build a value, pass it to a static function that writes its result through a
 * reference, and compare the outcome with figures worked out by hand. Rectangle initialisers run
 * xmin, xmax, ymin, ymax, and an empty rectangle is a marker value, not a zero area. Curves run
 * anchor, control, anchor, plus a line flag that makes the control point irrelevant to bounds and
 * flatness. Much of what is checked is rounding direction, ties and end points, where a tidier
 * formula would shift results by one unit.
 */
#include "render/raster/primitives/QuadCurve.h"
#include "render/raster/primitives/SPoint.h"
#include "render/raster/primitives/SRect.h"

#include <cstdint>
#include <gtest/gtest.h>

namespace {

// One degree in 16.16 fixed point for the angle tests, and the whole parameter range, t = 1, for
// splitAt.
constexpr int32_t kOne = 0x10000;

TEST(SRect, EmptyMaximalAndPoints)
{
    render::SRECT empty;
    EXPECT_EQ(empty, (render::SRECT { 0x7ffffff, 0x7ffffff, 0x7ffffff, 0x7ffffff }));
    EXPECT_TRUE(empty.isEmpty());
    render::SRECT maximal;
    render::SRECT::setMaximal(maximal);
    EXPECT_EQ(maximal, (render::SRECT { -4194304, 4194303, -4194304, 4194303 }));

    // The height of 101 is odd on purpose: the middle, (100 + 201) / 2 = 150.5, must come out as
    // 150.
    const render::SRECT r { 10, 20, 100, 201 };
    struct Case { int index; render::SPOINT point; };
    // Indices 0 to 3 are corners and 4 to 7 are side midpoints; 8 gives the centre, and so do the
    // out-of-range values 9 and -1.
    const Case cases[] = {
        { 0, { 10, 201 } }, { 1, { 20, 201 } }, { 2, { 20, 100 } }, { 3, { 10, 100 } },
        { 4, { 15, 201 } }, { 5, { 20, 150 } }, { 6, { 15, 100 } }, { 7, { 10, 150 } },
        { 8, { 15, 150 } }, { 9, { 15, 150 } }, { -1, { 15, 150 } },
    };
    for (auto c : cases)
        EXPECT_EQ(render::SRECT::getPoint(r, c.index), c.point) << c.index;
}

TEST(SRect, ScalingAndRemapping)
{
    struct Case { int32_t factor; render::SRECT out; };
    // Powers of two shift each side, which rounds towards minus infinity, so -5 by 16 gives -1
    // rather than 0. The factors 3 and 1 leave the rectangle untouched.
    const Case cases[] = {
        { 4, { -2, 10, 0, -1 } },   // -5 >> 2 = -2, -1 >> 2 = -1
        { 2, { -3, 20, 0, -1 } }, { 16, { -1, 2, 0, -1 } }, { 3, { -5, 40, 0, -1 } }, { 1, { -5, 40, 0, -1 } },
    };
    for (auto c : cases) {
        render::SRECT r { -5, 40, 0, -1 };
        render::SRECT::divideBySubsamples(r, c.factor);
        EXPECT_EQ(r, c.out) << c.factor;
    }
    // Scaling doubles the marker like an ordinary coordinate, so the result no longer equals the
    // empty rectangle. Callers that need emptiness kept must test for it first.
    render::SRECT scaled = render::SRECT::empty();
    render::SRECT::scale(scaled, 2);   // no test for emptiness
    EXPECT_EQ(scaled.xmin, 0x7ffffff * 2);

    render::SRECT r { 10, 30, 0, 10 };
    // A side moves by the shift of the matching reference side, times the rectangle's own width
    // over the old reference width. Here xmin moves by 10 * 20 / 100 = 2 to 12, xmax stays because
    // 100 maps to 100, and ymax moves by -50 * 10 / 100 = -5 to 5.
    render::SRECT::remapSides(r, { 0, 100, 0, 100 }, { 10, 100, 0, 50 });
    EXPECT_EQ(r, (render::SRECT { 12, 30, 0, 5 }));
    render::SRECT flat { 0, 4, 0, 4 };
    // With the divisor taken as 1, xmin moves by (9 - 7) * 4 = 8 and xmax by (10 - 7) * 4 = 12,
    // from 4 to 16.
    render::SRECT::remapSides(flat, { 7, 7, 0, 10 }, { 9, 10, 0, 10 });   // zero width counts as 1
    EXPECT_EQ(flat, (render::SRECT { 8, 16, 0, 4 }));

    render::SRECT grown;
    // The first point replaces the marker on all four sides. A plain minimum and maximum would
    // leave xmax and ymax at 0x7ffffff.
    render::SRECT::unionPoint(grown, { 5, -5 });
    EXPECT_EQ(grown, (render::SRECT { 5, 5, -5, -5 }));
    render::SRECT::unionPoint(grown, { -1, 7 });
    EXPECT_EQ(grown, (render::SRECT { -1, 5, -5, 7 }));
}

TEST(SPoint, LengthsAnglesAndPolar)
{
    struct Case { render::SPOINT v; int32_t approx, exact; };
    // The approximate length is the sum of the absolute parts less half the smaller one, the half
    // rounded down: 3 + 4 - 1 = 6 and 7 + 7 - 3 = 11. The exact length drops its fraction, so
    // 9.899 becomes 9.
    const Case cases[] = { { { 3, 4 }, 6, 5 }, { { -10, 0 }, 10, 10 }, { { -7, -7 }, 11, 9 }, { { 0, 0 }, 0, 0 } };
    for (auto c : cases) {
        EXPECT_EQ(render::SPOINT::approxLength(c.v), c.approx) << c.v.x;
        EXPECT_EQ(render::SPOINT::length(c.v), c.exact) << c.v.x;
        EXPECT_EQ(render::SPOINT::approxDistance(c.v, { 0, 0 }), c.approx);
        EXPECT_EQ(render::SPOINT::distance({ 1, 1 }, { c.v.x + 1, c.v.y + 1 }), c.exact);
    }
    render::SPOINT v { 3, 4 };
    render::SPOINT::setLength(v, 10);
    EXPECT_EQ(v, (render::SPOINT { 6, 8 }));
    // A zero vector has no direction to stretch, so it stays zero whatever length is asked for.
    render::SPOINT zero;
    render::SPOINT::setLength(zero, 10);
    EXPECT_EQ(zero, (render::SPOINT { 0, 0 }));
    render::SPOINT half { 1, 0 };
    // A negative length turns the vector round: (1, 0) at -3 becomes (-3, 0).
    render::SPOINT::setLength(half, -3);
    EXPECT_EQ(half, (render::SPOINT { -3, 0 }));

    // The angle is that of the vector from the second point to the first, with positive y at 90
    // degrees: (5, 15) - (5, 5) = (0, 10).
    EXPECT_EQ(render::SPOINT::angleTo({ 5, 15 }, { 5, 5 }), 90 * kOne);
    EXPECT_EQ(render::SPOINT::angleTo({ 0, 0 }, { 5, 0 }), 180 * kOne);
    EXPECT_EQ(render::SPOINT::polar({ 10, 10 }, 100, 90 * kOne), (render::SPOINT { 10, 110 }));
    EXPECT_EQ(render::SPOINT::polar({ 0, 0 }, 100, 180 * kOne), (render::SPOINT { -100, 0 }));
    EXPECT_EQ(render::SPOINT::polar({ 0, 0 }, 100, 30 * kOne).y, 50);
}

// Takes the points in curve order, with the control in the middle, and returns by value so that a
// test can write a curve inline.
render::QuadCurve curve(render::SPOINT a, render::SPOINT c, render::SPOINT b)
{
    render::QuadCurve q;
    render::QuadCurve::setCurve(q, a, c, b);
    return q;
}

TEST(QuadCurve, LinesKeepTheirMidpoint)
{
    render::QuadCurve q;
    render::QuadCurve::setLine(q, { -3, 10 }, { 0, 3 });
    // (-3 + 0) >> 1 is -2, where a division would give -1; y is 13 >> 1 = 6.
    EXPECT_EQ(q.control, (render::SPOINT { -2, 6 }));   // arithmetic halving
    EXPECT_EQ(q.isLine, 1);
    // Float coordinates round to nearest with halves going to the even neighbour: 0.5 becomes 0,
    // 1.5 becomes 2 and 2.5 becomes 2.
    render::QuadCurve::setLineF(q, { 0.5f, 2.5f }, { 1.5f, 3.5f });
    EXPECT_EQ(q.anchor1, (render::SPOINT { 0, 2 }));
    EXPECT_EQ(q.anchor2, (render::SPOINT { 2, 4 }));
    EXPECT_EQ(q.control, (render::SPOINT { 1, 3 }));
    render::QuadCurve::setCurveF(q, { 0.5f, 1.5f }, { 2.5f, 3.5f }, { -0.5f, -1.5f });
    EXPECT_EQ(q.control, (render::SPOINT { 2, 4 }));
    EXPECT_EQ(q.anchor2, (render::SPOINT { 0, -2 }));
    EXPECT_EQ(q.isLine, 0);

    // The control lies far off the chord although the line flag is set. Flatness, sharpness and
    // bounds must go by the flag and ignore it.
    render::QuadCurve far = { { 0, 0 }, { 500, 900 }, { 10, 0 }, 1 };
    EXPECT_EQ(render::QuadCurve::flatness(far), 0);
    EXPECT_FALSE(render::QuadCurve::isSharp(far));
    render::SRECT box;
    render::QuadCurve::controlBounds(box, far);
    EXPECT_EQ(box, (render::SRECT { 0, 10, 0, 0 }));

    render::QuadCurve reversed;
    render::QuadCurve::setReversed(reversed, far);
    EXPECT_EQ(reversed.anchor1, far.anchor2);
    EXPECT_EQ(reversed.isLine, 1);
    render::QuadCurve::reverse(reversed);
    EXPECT_EQ(reversed.anchor1, far.anchor1);
}

TEST(QuadCurve, BoundsFlatnessSharpness)
{
    render::QuadCurve arch = curve({ 0, 0 }, { 10, 10 }, { 20, 0 });
    render::SRECT box;
    render::QuadCurve::controlBounds(box, arch);
    EXPECT_EQ(box, (render::SRECT { 0, 20, 0, 10 }));
    render::QuadCurve::tightBounds(box, arch);
    EXPECT_EQ(box, (render::SRECT { 0, 20, 0, 5 }));   // the apex lies halfway to the control
    render::QuadCurve::tightBounds(box, curve({ 0, 0 }, { 30, 0 }, { 10, 0 }));
    EXPECT_EQ(box, (render::SRECT { 0, 18, 0, 0 }));   // t = 0.6: 0 + 0.36 * -50 + 2 * 0.6 * 30
    render::QuadCurve::tightBounds(box, curve({ 0, 0 }, { 5, 5 }, { 10, 10 }));
    EXPECT_EQ(box, (render::SRECT { 0, 10, 0, 10 }));   // monotonic: the anchors alone

    // The control (10, 10) lies 10 from the chord's midpoint (10, 0), twice as far as the curve
    // itself bends.
    EXPECT_EQ(render::QuadCurve::flatness(arch), 10);
    // A sharp curve needs both a control far from the chord and a chord that is short beside that
    // deviation; each of the next two cases lacks one of them.
    EXPECT_TRUE(render::QuadCurve::isSharp(curve({ 0, 0 }, { 0, 100 }, { 10, 0 })));
    EXPECT_FALSE(render::QuadCurve::isSharp(curve({ 0, 0 }, { 50, 5 }, { 100, 0 })));   // deviation 5
    EXPECT_FALSE(render::QuadCurve::isSharp(curve({ 0, 0 }, { 50, 40 }, { 100, 0 })));  // long chord
}

TEST(QuadCurve, Splitting)
{
    render::QuadCurve first, second;
    render::QuadCurve::splitHalf(curve({ 0, 0 }, { 10, 10 }, { 20, 0 }), first, second);
    EXPECT_EQ(first.control, (render::SPOINT { 5, 5 }));
    EXPECT_EQ(first.anchor2, (render::SPOINT { 10, 5 }));
    EXPECT_EQ(second.anchor1, (render::SPOINT { 10, 5 }));
    EXPECT_EQ(second.control, (render::SPOINT { 15, 5 }));
    render::QuadCurve::splitHalf(curve({ -1, -1 }, { 0, 0 }, { 0, 0 }), first, second);
    EXPECT_EQ(first.control, (render::SPOINT { -1, -1 }));   // (-1 + 0) >> 1

    // At t = 1/4 the controls are points a quarter along each leg: (10, 20) and (40, 80) + (40,
    // -80) / 4 = (50, 60). The join lies a quarter of the way between those two, at (20, 30).
    render::QuadCurve::splitAt(curve({ 0, 0 }, { 40, 80 }, { 80, 0 }), kOne / 4, first, second);
    EXPECT_EQ(first.control, (render::SPOINT { 10, 20 }));
    EXPECT_EQ(second.control, (render::SPOINT { 50, 60 }));
    EXPECT_EQ(first.anchor2, (render::SPOINT { 20, 30 }));
    EXPECT_EQ(second.anchor1, first.anchor2);
    EXPECT_EQ(second.isLine, 0);
}

TEST(QuadCurve, RayCrossings)
{
    struct Case { const char* what; render::QuadCurve q; render::SPOINT point; uint16_t count; };
    render::QuadCurve flat;
    render::QuadCurve::setLine(flat, { 0, 50 }, { 100, 50 });
    render::QuadCurve vertical;
    render::QuadCurve::setLine(vertical, { 10, 0 }, { 10, 100 });
    // Here y = 100t and x = 200t(1 - t), so at height 50 the curve is at x = 50. The ray runs
    // towards positive x, hence a crossing from x = 10 and none from x = 60.
    const render::QuadCurve bulge = curve({ 0, 0 }, { 100, 50 }, { 0, 100 });
    // A segment owns its top end but not its bottom one. Two segments meeting at a height
    // therefore count once together, and a horizontal line counts for nothing.
    const Case cases[] = {
        { "horizontal, on it", flat, { 50, 50 }, 0 },
        { "horizontal, left", flat, { -10, 50 }, 0 },
        { "vertical, left", vertical, { 0, 50 }, 1 },
        { "vertical, right", vertical, { 20, 50 }, 0 },
        { "vertical, top end", vertical, { 0, 0 }, 1 },
        { "vertical, bottom end", vertical, { 0, 100 }, 0 },   // half-open
        { "bulge, inside", bulge, { 10, 50 }, 1 },
        { "bulge, beyond its apex", bulge, { 60, 50 }, 0 },
        { "bulge, left of it", bulge, { -5, 50 }, 1 },
        { "bulge, above", bulge, { 10, -1 }, 0 },
    };
    for (const Case& c : cases)
        EXPECT_EQ(render::QuadCurve::crossings(c.q, c.point), c.count) << c.what;
}

TEST(QuadCurve, RefitKeepsTheLongerLegScaled)
{
    render::QuadCurve out;
    // The leg from the control to the nearer-matching anchor is scaled by new chord over old:
    // (-10, 10) * 40 / 20 added to (40, 0) gives (20, 20).
    render::QuadCurve::refit(out, curve({ 0, 0 }, { 10, 10 }, { 20, 0 }), { 0, 0 }, { 40, 0 });
    EXPECT_EQ(out.control, (render::SPOINT { 20, 20 }));   // tie: the second leg, from p1
    render::QuadCurve::refit(out, curve({ 0, 0 }, { 2, 10 }, { 20, 0 }), { 100, 100 }, { 110, 100 });
    EXPECT_EQ(out.control, (render::SPOINT { 101, 105 }));   // second leg (-18, 10) at half size
    render::QuadCurve::refit(out, curve({ 0, 0 }, { 18, 10 }, { 20, 0 }), { 100, 100 }, { 110, 100 });
    EXPECT_EQ(out.control, (render::SPOINT { 109, 105 }));   // first leg (18, 10) from p0
    render::QuadCurve::refit(out, curve({ 5, 5 }, { 8, 9 }, { 5, 5 }), { 0, 0 }, { 1, 1 });
    EXPECT_EQ(out.control, (render::SPOINT { 4, 5 }));       // zero chord: scale 1, leg (3, 4) from p1
    EXPECT_EQ(out.anchor1, (render::SPOINT { 0, 0 }));
    EXPECT_EQ(out.isLine, 0);
}

} // namespace

namespace {

TEST(SRect, InflateDeflateAndTolerance)
{
    const render::SRECT square { 0, 10, 0, 10 };
    struct Grow { const char* what; render::SRECT in; int32_t n; render::SRECT out; };
    const Grow grows[] = {
        { "empty stays empty", render::SRECT::empty(), 100, render::SRECT::empty() },
        { "by -6 inverts to empty", square, -6, render::SRECT::empty() },
        { "by -5 leaves a point", square, -5, { 5, 5, 5, 5 } },
        { "by 3", square, 3, { -3, 13, -3, 13 } },
    };
    for (const Grow& g : grows) {
        render::SRECT r = g.in;
        render::SRECT::inflate(r, g.n);
        EXPECT_EQ(r, g.out) << g.what;
        render::SRECT d = g.in;
        render::SRECT::deflate(d, -g.n);
        EXPECT_EQ(d, g.out) << g.what << " (deflate)";
    }

    struct Near { render::SRECT a, b; int32_t tol; bool equal; };
    // Emptiness is settled before distance, so an empty rectangle matches another empty one and
    // nothing else. In the last row the gap is 0xfffffffe, which in 32 bits would wrap to -2 and
    // pass as near.
    const Near nears[] = {
        { square, { 1, 11, 0, 10 }, 1, true },
        { square, { 1, 11, 0, 10 }, 0, false },
        { square, render::SRECT::empty(), 1000, false },
        { render::SRECT::empty(), square, 1000, false },
        { render::SRECT::empty(), render::SRECT::empty(), 0, true },
        { { -0x7fffffff, 0, 0, 0 }, { 0x7fffffff, 0, 0, 0 }, 0x7fffffff, false },
    };
    for (const Near& n : nears)
        EXPECT_EQ(render::SRECT::equalWithin(n.a, n.b, n.tol), n.equal) << n.b.xmin << " tol " << n.tol;

    render::SRECT p = render::SRECT::empty();
    render::SRECT::unionPoint(p, { 7, -3 });
    EXPECT_EQ(p, (render::SRECT { 7, 7, -3, -3 }));
}

TEST(SRect, UnionIgnoresEmptyRectangles)
{
    const render::SRECT a { 0, 10, 0, 10 };
    struct Case { const char* what; render::SRECT b; render::SRECT join; };
    // The join is the bounding box, gaps included. An empty operand must be left out, since its
    // marker would otherwise stretch xmax and ymax to 0x7ffffff; both argument orders are tried.
    const Case cases[] = {
        { "overlap", { 5, 15, -5, 5 }, { 0, 15, -5, 10 } },
        { "apart", { 11, 20, 0, 10 }, { 0, 20, 0, 10 } },
        { "inside", { 2, 3, 2, 3 }, a },
        { "empty", render::SRECT::empty(), a },
    };
    for (const Case& c : cases) {
        render::SRECT out;
        render::SRECT::unionRect(out, a, c.b);
        EXPECT_EQ(out, c.join) << c.what;
        render::SRECT::unionRect(out, c.b, a);
        EXPECT_EQ(out, c.join) << c.what << " (swapped)";
    }
    render::SRECT none;
    render::SRECT::unionRect(none, render::SRECT::empty(), render::SRECT::empty());
    EXPECT_TRUE(none.isEmpty());
}

} // namespace
