// Round arcs (joins and caps), miter joins and square caps.

#include "render/raster/stroke/Stroker.h"

#include "base/fixedmath/FixedTrig.h"
#include "render/raster/primitives/FixedPoint.h"

#include <algorithm>
#include <cmath>
#include <initializer_list>

namespace render {

namespace {

constexpr int32_t kFullTurn = 0x1680000;      // 360 degrees, 16.16
constexpr int32_t kHalfTurn = 0xb40000;       // 180
constexpr int32_t kOneDegree = 0x10000;
constexpr int32_t kArcPiece = 0x2d0000;       // 45: the largest piece of an arc
constexpr int32_t kMaxArcPieces = 8;

SPOINT midpoint(const SPOINT& p, const SPOINT& q) { return {(p.x + q.x) >> 1, (p.y + q.y) >> 1}; }

struct FloatPair {
    float x, y;
};
FloatPair toFloat(const SPOINT& p) { return {float(p.x), float(p.y)}; }

} // namespace

// Near points are joined straight. Only a turn of more than 1 and at most
// 180 degrees is an arc: the inner side of a join (a reflex turn) becomes a
// straight edge. The arc is cut into pieces of at most 45 degrees whose
// controls lie on the circle of radius (width / 2) / cos(piece / 2).
void Stroker::addRoundArc(const SPOINT& p, const SPOINT& q, const SPOINT& centre)
{
    if (SPOINT::approxDistance(p, q) < 5) {
        emitLine(p, q);
        return;
    }
    int32_t a = SPOINT::angleTo(p, centre);
    int32_t b = SPOINT::angleTo(q, centre);
    int64_t turns = (int64_t(std::max(a, b)) - a + kFullTurn - 1) / kFullTurn;
    int64_t start = a + kFullTurn * turns;
    int64_t sweep = start - b;
    if (sweep <= kOneDegree || sweep > kHalfTurn) {
        emitLine(p, q);
        return;
    }
    int32_t n = std::max(int32_t((sweep + kArcPiece - kOneDegree) / kArcPiece), 1);
    int32_t step = int32_t(-sweep / n);
    int32_t radius = width >= -1 && width <= 1 ? 0 : fixedDiv(width / 2, base::fixedCosDegrees(step >> 1, 16, 16));
    SPOINT controls[kMaxArcPieces];
    for (int32_t i = 0; i < n; ++i)
        controls[i] = SPOINT::polar(centre, radius, int32_t(start + step / 2 + int64_t(i) * step));
    SPOINT from = p;
    for (int32_t i = 0; i < n; ++i) {
        SPOINT to = i < n - 1 ? midpoint(controls[i], controls[i + 1]) : q;
        QuadCurve piece;
        QuadCurve::setCurve(piece, from, controls[i], to);
        addCurve(piece);
        from = to;
    }
}

// Single-precision float arithmetic on the integer coordinates, in the
// order written; round() is to nearest, ties to even.
void Stroker::addMiterJoin(const QuadCurve& previous, const QuadCurve& current, const SPOINT& centre, Side side)
{
    // The tangent pieces: the last sixteenth of A, the first of B.
    QuadCurve first, second, aPiece = previous, bPiece = current;
    if (!previous.isLine) {
        QuadCurve::splitAt(previous, 0xf000, first, second);
        aPiece = second;
    }
    if (!current.isLine) {
        QuadCurve::splitAt(current, 0x1000, first, second);
        bPiece = first;
    }
    SPOINT e = aPiece.anchor2, f = bPiece.anchor1;
    FloatPair p1 = toFloat(aPiece.anchor1), p2 = toFloat(bPiece.anchor1);
    FloatPair d1 {float(aPiece.anchor2.x - aPiece.anchor1.x), float(aPiece.anchor2.y - aPiece.anchor1.y)};
    FloatPair d2 {float(bPiece.anchor2.x - bPiece.anchor1.x), float(bPiece.anchor2.y - bPiece.anchor1.y)};
    auto emit = [&](std::initializer_list<SPOINT> points) {
        // The right side runs E..F, the left side F..E.
        const SPOINT* begin = points.begin();
        size_t n = points.size();
        for (size_t i = 0; i + 1 < n; ++i) {
            if (side == Side::Right)
                emitLine(begin[i], begin[i + 1]);
            else
                emitLine(begin[n - 1 - i], begin[n - 2 - i]);
        }
    };
    // The tangent lines meet beyond the end of A and before the start of B.
    float den = d1.x * d2.y - d1.y * d2.x;
    if (den != 0) {
        float s = (d2.x * (p1.y - p2.y) - d2.y * (p1.x - p2.x)) / den;
        float t = (d1.x * (p1.y - p2.y) - d1.y * (p1.x - p2.x)) / den;
        if (s > 1 && t < 0) {
            // The miter point, kept when within the limit.
            SPOINT m {aPiece.anchor1.x + roundToInt(d1.x * s), aPiece.anchor1.y + roundToInt(d1.y * s)};
            FloatPair cm {float(centre.x - m.x), float(centre.y - m.y)};
            float length = 2 * std::sqrt(cm.x * cm.x + cm.y * cm.y);
            float limit = float(miterLimit) * float(width) / 256;
            if (length <= limit) {
                emit({e, m, f});
                return;
            }
            // Cut square at limit / 2 from the centre (in floats of the
            // points themselves, so not the same cut once moved).
            positionRules |= kPlacedByPosition;
            float k = 1 - limit / length;
            FloatPair q {float(m.x) + cm.x * k, float(m.y) + cm.y * k};
            FloatPair cut {-(float(centre.y) - float(m.y)), float(centre.x) - float(m.x)};
            float den1 = d1.x * cut.y - d1.y * cut.x;
            float den2 = d2.x * cut.y - d2.y * cut.x;
            if (den1 != 0 && den2 != 0) {
                float u = (cut.x * (p1.y - q.y) - cut.y * (p1.x - q.x)) / den1;
                float v = (cut.x * (p2.y - q.y) - cut.y * (p2.x - q.x)) / den2;
                SPOINT x1 {aPiece.anchor1.x + roundToInt(d1.x * u), aPiece.anchor1.y + roundToInt(d1.y * u)};
                SPOINT x2 {bPiece.anchor1.x + roundToInt(d2.x * v), bPiece.anchor1.y + roundToInt(d2.y * v)};
                emit({e, x1, x2, f});
                return;
            }
        }
    }
    // Bevel.
    emit({e, f});
}

// Half the width beyond the end between the offset points p and q.
void Stroker::addSquareCap(const SPOINT& p, const SPOINT& q)
{
    SPOINT h {(q.x - p.x) / 2, (q.y - p.y) / 2};
    SPOINT p2 {p.x - h.y, p.y + h.x};
    SPOINT q2 {q.x - h.y, q.y + h.x};
    emitLine(p, p2);
    emitLine(p2, q2);
    emitLine(q2, q);
}

} // namespace render
