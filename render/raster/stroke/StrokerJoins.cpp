// Round arcs (joins and caps), miter joins and square caps.

#include "render/raster/stroke/Stroker.h"

#include "render/raster/primitives/FixedPoint.h"
#include "render/raster/stroke/StrokeArcs.h"
#include "render/raster/stroke/StrokeCaps.h"

#include <cmath>
#include <initializer_list>

namespace render {

namespace {

struct FloatPair {
    float x, y;
};
FloatPair toFloat(const SPOINT& p) { return {float(p.x), float(p.y)}; }

} // namespace

// The arc's pieces (strokearcs::roundArc): a straight edge for near points,
// a turn of at most a degree and the inner side of a join (a reflex turn).
void Stroker::addRoundArc(const SPOINT& p, const SPOINT& q, const SPOINT& centre)
{
    const strokearcs::Arc arc = strokearcs::roundArc(p, q, centre, width);
    for (int32_t i = 0; i < arc.count; ++i)
        addCurve(arc.pieces[i]);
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
    const strokecaps::SquareCap cap = strokecaps::squareCap(p, q);
    emitLine(cap.p, cap.p2);
    emitLine(cap.p2, cap.q2);
    emitLine(cap.q2, cap.q);
}

} // namespace render
