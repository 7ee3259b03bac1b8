// The offset sides of a thick stroke's segment.

#include "render/raster/stroke/StrokeOffsets.h"

#include <algorithm>
#include <cmath>

namespace render {

namespace strokeoffsets {

namespace {

// The left normal of the direction from p to q (not yet scaled).
SPOINT leftNormal(const SPOINT& p, const SPOINT& q) { return {q.y - p.y, p.x - q.x}; }
SPOINT plus(const SPOINT& p, const SPOINT& v) { return {p.x + v.x, p.y + v.y}; }
SPOINT minus(const SPOINT& p, const SPOINT& v) { return {p.x - v.x, p.y - v.y}; }

} // namespace

// Of the four grid points around the exact offset (half the width along the
// unit normal), the one whose distance from the centre line (its projection
// on the unit normal) comes nearest half the width. Rounding each coordinate
// on its own puts the sides up to 0.7 sub-samples off half the width on
// slants and curves, the same way along the whole segment.
SPOINT halfWidthNormal(const SPOINT& normal, int32_t width)
{
    if (normal.x == 0 && normal.y == 0)
        return normal;
    const double length = std::hypot(double(normal.x), double(normal.y));
    const double ux = normal.x / length, uy = normal.y / length;
    const double half = width / 2.0;
    const double fx = std::floor(ux * half), fy = std::floor(uy * half);
    // Ranked by the distance's error, then the error along the line, then
    // narrower before wider (so an odd width on an axis stays as it was).
    SPOINT best = normal;
    double bestKey[3] = {0, 0, 0};
    bool first = true;
    for (double x : {fx, fx + 1})
        for (double y : {fy, fy + 1}) {
            const double distance = x * ux + y * uy;
            const double key[3] = {std::abs(distance - half), std::abs(x * uy - y * ux), distance > half ? 1.0 : 0.0};
            bool better = first;
            for (int i = 0; i < 3 && !better; ++i) {
                if (key[i] < bestKey[i] - 1e-9)
                    better = true;
                else if (key[i] > bestKey[i] + 1e-9)
                    break;
            }
            if (better) {
                best = {int32_t(x), int32_t(y)};
                std::copy(key, key + 3, bestKey);
                first = false;
            }
        }
    return best;
}

Sides sidesOf(const QuadCurve& g, int32_t width)
{
    Sides s;
    // The normals at both ends, half the width long.
    s.n1 = halfWidthNormal(g.control == g.anchor1 ? leftNormal(g.anchor1, g.anchor2) : leftNormal(g.anchor1, g.control), width);
    s.n2 = s.n1;
    if (!g.isLine)
        s.n2 = halfWidthNormal(g.control == g.anchor2 ? leftNormal(g.anchor1, g.anchor2) : leftNormal(g.control, g.anchor2), width);
    const SPOINT l1 = plus(g.anchor1, s.n1), l2 = plus(g.anchor2, s.n2);
    const SPOINT r1 = minus(g.anchor1, s.n1), r2 = minus(g.anchor2, s.n2);
    if (g.isLine) {
        QuadCurve::setLine(s.left, l1, l2);
        QuadCurve::setLine(s.right, r1, r2);
    } else {
        QuadCurve::refit(s.left, g, l1, l2);
        QuadCurve::refit(s.right, g, r1, r2);
    }
    return s;
}

} // namespace strokeoffsets

} // namespace render
