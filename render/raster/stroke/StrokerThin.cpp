// Strokes of 1 to 3 sub-samples: the centre line moved by whole sub-samples
// across its minor axis into two sides. A width of 1 covers [v, v + 1] in
// the minor coordinate v whatever the direction.

#include "render/raster/stroke/Stroker.h"

#include <cstdlib>

namespace render {

namespace {

constexpr int32_t kMaxThinSplits = 16;

int32_t sign(int32_t v) { return (v > 0) - (v < 0); }
SPOINT plus(const SPOINT& p, const SPOINT& v) { return {p.x + v.x, p.y + v.y}; }

// The moves of the + and - sides for the chord from a1 to a2.
void thinMoves(const SPOINT& a1, const SPOINT& a2, int32_t width, SPOINT& plusMove, SPOINT& minusMove)
{
    bool xMajor = std::abs(a1.x - a2.x) >= std::abs(a2.y - a1.y);
    int32_t hx = a1.x == a2.x ? 0 : (a1.x < a2.x ? -1 : 1);
    int32_t hy = a1.y == a2.y ? 0 : (a2.y < a1.y ? -1 : 1);
    int32_t h = xMajor ? hx : hy;
    int32_t p = 0, m = 0;
    if (width == 3) {
        p = h;
        m = -2 * h;
    } else if (width == 2) {
        p = h;
        m = -h;
    } else if (h != 0) {
        bool minusSide = xMajor ? a1.x < a2.x : a2.y < a1.y;
        (minusSide ? m : p) = 1;
    }
    plusMove = xMajor ? SPOINT {0, p} : SPOINT {p, 0};
    minusMove = xMajor ? SPOINT {0, m} : SPOINT {m, 0};
}

// Whether the curve turns neither in x nor in y and keeps its major axis.
bool isSimple(const QuadCurve& c)
{
    SPOINT leg1 {c.control.x - c.anchor1.x, c.control.y - c.anchor1.y};
    SPOINT leg2 {c.anchor2.x - c.control.x, c.anchor2.y - c.control.y};
    bool yMajor1 = std::abs(leg1.x) < std::abs(leg1.y);
    bool yMajor2 = std::abs(leg2.x) < std::abs(leg2.y);
    bool turnsInY = c.anchor1.y != c.control.y && sign(leg1.y) * sign(leg2.y) < 0;
    bool turnsInX = c.anchor1.x != c.control.x && sign(leg1.x) * sign(leg2.x) < 0;
    return yMajor1 == yMajor2 && !turnsInY && !turnsInX;
}

} // namespace

void Stroker::strokeThinLine(const QuadCurve& line)
{
    SPOINT plusMove, minusMove;
    thinMoves(line.anchor1, line.anchor2, width, plusMove, minusMove);
    SPOINT plus1 = plus(line.anchor1, plusMove), plus2 = plus(line.anchor2, plusMove);
    SPOINT minus1 = plus(line.anchor1, minusMove), minus2 = plus(line.anchor2, minusMove);
    emitLine(plus2, plus1);
    emitLine(minus1, minus2);
    recordThin(plus1, plus2, minus1, minus2, line.anchor1, line.anchor2);
}

void Stroker::strokeThinCurve(const QuadCurve& curve) { thinCurvePiece(curve, 0); }

void Stroker::thinCurvePiece(const QuadCurve& c, int32_t splits)
{
    if (QuadCurve::flatness(c) > 2 && !isSimple(c) && splits < kMaxThinSplits) {
        QuadCurve first, second;
        QuadCurve::splitHalf(c, first, second);
        thinCurvePiece(first, splits + 1);
        thinCurvePiece(second, splits + 1);
        return;
    }
    SPOINT plusMove, minusMove;
    thinMoves(c.anchor1, c.anchor2, width, plusMove, minusMove);
    QuadCurve plusCurve, minusCurve;
    QuadCurve::setCurve(plusCurve, plus(c.anchor2, plusMove), plus(c.control, plusMove), plus(c.anchor1, plusMove));
    QuadCurve::setCurve(minusCurve, plus(c.anchor1, minusMove), plus(c.control, minusMove), plus(c.anchor2, minusMove));
    addCurve(plusCurve);
    addCurve(minusCurve);
    recordThin(plusCurve.anchor2, plusCurve.anchor1, minusCurve.anchor1, minusCurve.anchor2, c.anchor1, c.anchor2);
}

// The join to the previous piece (straight), or the start; then the end.
void Stroker::recordThin(const SPOINT& plus1, const SPOINT& plus2, const SPOINT& minus1, const SPOINT& minus2,
                         const SPOINT& a1, const SPOINT& a2)
{
    if (!noteStart(plus1, a1, minus1)) {
        emitLine(plus1, lastLeft);
        emitLine(lastRight, minus1);
    }
    noteEnd(plus2, a2, minus2);
}

} // namespace render
