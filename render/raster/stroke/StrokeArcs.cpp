// The round arcs of a thick stroke.

#include "render/raster/stroke/StrokeArcs.h"

#include "base/fixedmath/FixedTrig.h"
#include "render/raster/primitives/FixedPoint.h"

#include <algorithm>

namespace render {

namespace strokearcs {

namespace {

constexpr int32_t kFullTurn = 0x1680000;      // 360 degrees, 16.16
constexpr int32_t kHalfTurn = 0xb40000;       // 180
constexpr int32_t kOneDegree = 0x10000;
constexpr int32_t kArcPiece = 0x2d0000;       // 45: the largest piece of an arc

SPOINT midpoint(const SPOINT& p, const SPOINT& q) { return {(p.x + q.x) >> 1, (p.y + q.y) >> 1}; }

Arc straight(const SPOINT& p, const SPOINT& q)
{
    Arc arc;
    arc.count = 1;
    QuadCurve::setLine(arc.pieces[0], p, q);
    return arc;
}

} // namespace

Arc roundArc(const SPOINT& p, const SPOINT& q, const SPOINT& centre, int32_t width)
{
    if (SPOINT::approxDistance(p, q) < 5)
        return straight(p, q);
    int32_t a = SPOINT::angleTo(p, centre);
    int32_t b = SPOINT::angleTo(q, centre);
    // Adds the fewest full turns that bring the start up to b or beyond, so the sweep is never
    // negative. From 10 to 350 degrees one turn is added: start 370, sweep 20.
    int64_t turns = (int64_t(std::max(a, b)) - a + kFullTurn - 1) / kFullTurn;
    int64_t start = a + kFullTurn * turns;
    int64_t sweep = start - b;
    if (sweep <= kOneDegree || sweep > kHalfTurn)
        return straight(p, q);
    Arc arc;
    // The one degree of slack avoids a sliver piece: 45.5 degrees stay one piece, 90 give 134 / 45
    // = 2, and 180 give 224 / 45 = 4, inside the array.
    arc.count = std::max(int32_t((sweep + kArcPiece - kOneDegree) / kArcPiece), 1);
    int32_t step = int32_t(-sweep / arc.count);
    // Controls lie outside the stroke's circle so that the curve reaches it: half width 20 with
    // 45-degree pieces gives about 20 / 0.924 = 21.6.
    int32_t radius = width >= -1 && width <= 1 ? 0 : fixedDiv(width / 2, base::fixedCosDegrees(step >> 1, 16, 16));
    SPOINT controls[kMaxArcPieces];
    for (int32_t i = 0; i < arc.count; ++i)
        controls[i] = SPOINT::polar(centre, radius, int32_t(start + step / 2 + int64_t(i) * step));
    SPOINT from = p;
    for (int32_t i = 0; i < arc.count; ++i) {
        // The first piece starts at p and the last ends at q exactly, so rounding in the controls
        // opens no gap at the ends.
        SPOINT to = i < arc.count - 1 ? midpoint(controls[i], controls[i + 1]) : q;
        QuadCurve::setCurve(arc.pieces[i], from, controls[i], to);
        from = to;
    }
    return arc;
}

} // namespace strokearcs

} // namespace render
