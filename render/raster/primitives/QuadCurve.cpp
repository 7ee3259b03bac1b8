/*
 * Builds, measures and splits quadratic segments in integer coordinates, rounding float input on
 * entry. Both bounds functions gather points through SRECT::unionPoint; crossings uses
 * controlBounds to reject a piece and splitHalf to refine it. The isLine mark survives reversal
 * and splitting, and lets the bounds and flatness tests ignore the control.
 */
#include "render/raster/primitives/QuadCurve.h"

#include "render/raster/primitives/FixedPoint.h"

#include <algorithm>
#include <cmath>
#include <utility>

namespace render {

namespace {

SPOINT midpoint(const SPOINT& p, const SPOINT& q) { return { (p.x + q.x) >> 1, (p.y + q.y) >> 1 }; }
SPOINT minus(const SPOINT& p, const SPOINT& q) { return { p.x - q.x, p.y - q.y }; }
SPOINT rounded(const FloatPoint& p) { return { roundToInt(p.x), roundToInt(p.y) }; }
SPOINT lerp(const SPOINT& p, const SPOINT& q, int32_t t)
{
    return { p.x + fixedMul(t, q.x - p.x), p.y + fixedMul(t, q.y - p.y) };
}

int32_t sign(int32_t v) { return (v > 0) - (v < 0); }

// The extreme coordinate of one axis, or anchor1's when it lies at an end.
int32_t extreme(int32_t a1, int32_t c, int32_t a2)
{
    // The derivative on this axis is zero at t = n / den. For a1 = 0, c = 100, a2 = 0: n = -100,
    // den = -200, t = 0.5, and the result is 0 - 50 + 100 = 50.
    int32_t n = a1 - c;
    int32_t den = a1 - 2 * c + a2;
    // Differing signs put t below 0, and a den smaller than n puts it above 1: no turning point
    // between the anchors. Widening first keeps abs defined for the lowest int32_t.
    if (den == 0 || (n != 0 && sign(n) != sign(den)) || std::abs(int64_t(den)) < std::abs(int64_t(n)))
        return a1;
    int32_t t = n == 0 ? 0 : fixedDiv(n, den);
    return a1 + fixedMul(fixedMul(t, t), den) - 2 * fixedMul(t, n);
}

} // namespace

void QuadCurve::setCurve(QuadCurve& q, const SPOINT& anchor1, const SPOINT& control, const SPOINT& anchor2)
{
    q = { anchor1, control, anchor2, 0 };
}

void QuadCurve::setCurveF(QuadCurve& q, const FloatPoint& anchor1, const FloatPoint& control, const FloatPoint& anchor2)
{
    q = { rounded(anchor1), rounded(control), rounded(anchor2), 0 };
}

void QuadCurve::setLine(QuadCurve& q, const SPOINT& p0, const SPOINT& p1) { q = { p0, midpoint(p0, p1), p1, 1 }; }

void QuadCurve::setLineF(QuadCurve& q, const FloatPoint& p0, const FloatPoint& p1)
{
    FloatPoint mid { (p0.x + p1.x) * 0.5f, (p0.y + p1.y) * 0.5f };
    q = { rounded(p0), rounded(mid), rounded(p1), 1 };
}

void QuadCurve::setReversed(QuadCurve& out, const QuadCurve& q) { out = { q.anchor2, q.control, q.anchor1, q.isLine }; }

void QuadCurve::reverse(QuadCurve& q) { std::swap(q.anchor1, q.anchor2); }

void QuadCurve::controlBounds(SRECT& out, const QuadCurve& q)
{
    SRECT r = SRECT::empty();
    SRECT::unionPoint(r, q.anchor1);
    SRECT::unionPoint(r, q.anchor2);
    if (!q.isLine)
        SRECT::unionPoint(r, q.control);
    out = r;
}

void QuadCurve::tightBounds(SRECT& out, const QuadCurve& q)
{
    SRECT r = SRECT::empty();
    SRECT::unionPoint(r, q.anchor1);
    SRECT::unionPoint(r, q.anchor2);
    if (!q.isLine) {
        SRECT::unionPoint(r, { extreme(q.anchor1.x, q.control.x, q.anchor2.x),
                               extreme(q.anchor1.y, q.control.y, q.anchor2.y) });
    }
    out = r;
}

int32_t QuadCurve::flatness(const QuadCurve& q)
{
    if (q.isLine)
        return 0;
    // About twice the curve's own height over its chord: anchors (0, 0) and (100, 0) with control
    // (50, 40) give 40, though the curve rises 20.
    return SPOINT::approxLength(minus(midpoint(q.anchor1, q.anchor2), q.control));
}

bool QuadCurve::isSharp(const QuadCurve& q)
{
    if (q.isLine)
        return false;
    int32_t dev = SPOINT::approxDistance(q.control, midpoint(q.anchor1, q.anchor2));
    return dev > 6 && SPOINT::approxDistance(q.anchor1, q.anchor2) < 2 * dev;
}

void QuadCurve::splitHalf(const QuadCurve& q, QuadCurve& first, QuadCurve& second)
{
    SPOINT c1 = midpoint(q.anchor1, q.control);
    SPOINT c2 = midpoint(q.control, q.anchor2);
    SPOINT mid = midpoint(c1, c2);
    // Both halves are complete before either output is written, so first or second may be q
    // itself. They share mid exactly, leaving no gap.
    QuadCurve a { q.anchor1, c1, mid, q.isLine };
    QuadCurve b { mid, c2, q.anchor2, q.isLine };
    first = a;
    second = b;
}

void QuadCurve::splitAt(const QuadCurve& q, int32_t t, QuadCurve& first, QuadCurve& second)
{
    SPOINT c1 = lerp(q.anchor1, q.control, t);
    SPOINT c2 = lerp(q.control, q.anchor2, t);
    SPOINT mid = lerp(c1, c2, t);
    QuadCurve a { q.anchor1, c1, mid, q.isLine };
    QuadCurve b { mid, c2, q.anchor2, q.isLine };
    first = a;
    second = b;
}

uint16_t QuadCurve::crossings(const QuadCurve& q, const SPOINT& point, int depth)
{
    SRECT box;
    controlBounds(box, q);
    if (point.x > box.xmax || point.y < box.ymin || point.y >= box.ymax)
        return 0;
    // A box wholly to the right of the point needs no splitting: anchors on opposite sides of the
    // ray mean an odd number of crossings, on the same side an even one, so 1 or 0 keeps the
    // parity. The depth limit bounds the recursion.
    if (point.x >= box.xmin && depth <= 11) {
        float w = float(box.xmax - box.xmin);
        float h = float(box.ymax - box.ymin);
        if (truncToInt(std::sqrt(w * w + h * h)) > 4) {
            QuadCurve first, second;
            splitHalf(q, first, second);
            return uint16_t(crossings(first, point, depth + 1) + crossings(second, point, depth + 1));
        }
    }
    int32_t low = std::min(q.anchor1.y, q.anchor2.y);
    int32_t high = std::max(q.anchor1.y, q.anchor2.y);
    // Where one piece ends at height 5 and the next climbs on from it, a point at 5 counts once,
    // because low is included and high is not.
    return q.anchor1.y != q.anchor2.y && point.y >= low && point.y < high ? 1 : 0;
}

void QuadCurve::refit(QuadCurve& out, const QuadCurve& q, const SPOINT& p0, const SPOINT& p1)
{
    int32_t oldLength = SPOINT::distance(q.anchor1, q.anchor2);
    int32_t newLength = SPOINT::distance(p0, p1);
    int32_t k = oldLength == 0 ? kFixedOne : fixedDiv(newLength, oldLength);
    SPOINT leg1 = minus(q.control, q.anchor1);
    SPOINT leg2 = minus(q.control, q.anchor2);
    bool useFirst = SPOINT::approxLength(leg1) > SPOINT::approxLength(leg2);
    const SPOINT& base = useFirst ? p0 : p1;
    const SPOINT& leg = useFirst ? leg1 : leg2;
    // The longer leg is scaled but not turned. Anchors (0, 0) and (100, 0) with control (80, 40),
    // refitted to (0, 0) and (200, 0), give k = 2 and control (160, 80).
    SPOINT control { base.x + fixedMul(leg.x, k), base.y + fixedMul(leg.y, k) };
    out = { p0, control, p1, 0 };
}

} // namespace render
