/*
 * Finds the points where two shape edges meet. intersectEdges rejects the pair when their y or x
 * ranges miss each other, then picks a solver by whether each edge is straight: two lines are
 * solved once, while a curve is walked through CurveStepper and its steps go to intersectSegments.
 * There integers decide whether a crossing exists, and floats only place it. Found writes into the
 * caller's array, which needs room for kMaxEdgeCrossings pairs.
 */
#include "render/gpu/tess/EdgeCrossings.h"
#include "base/Saturating.h"

#include <algorithm>

namespace render {

namespace {

using Wide = __int128;

int signOf(Wide v) { return v > 0 ? 1 : (v < 0 ? -1 : 0); }

// The side of the line on which (x, y) lies. For (0, 0) to (10, 0) and the point (5, 3) it is 0 *
// 5 - 10 * 3 = -30, so -1. The products are taken in 128 bits because two 64-bit differences can
// overflow 64.
int orientation(int64_t x0, int64_t y0, int64_t x1, int64_t y1, int64_t x, int64_t y)
{
    return signOf(Wide(y1 - y0) * (x - x0) - Wide(x1 - x0) * (y - y0));
}

// One end strictly negative, the other on the line or positive.
bool straddles(int s0, int s1)
{
    // Zero counts with the positive side, so a walk that passes through the line exactly at the
    // joint of two steps (signs -1, 0, 1) counts once. A segment lying along the line gives 0, 0
    // and does not cross.
    return (s0 < 0 && s1 >= 0) || (s1 < 0 && s0 >= 0);
}

struct Segment {
    int64_t x0, y0, x1, y1;
};

float curveAt(float p0, float c, float p1, float t)
{
    const float u = 1.0f - t;
    return u * u * p0 + 2.0f * t * u * c + t * t * p1;
}

struct Found {
    float* points;
    int32_t count = 0;
    bool full() const { return count >= kMaxEdgeCrossings; }
    void add(float x, float y)
    {
        points[2 * count] = x;
        points[2 * count + 1] = y;
        ++count;
    }
    // The point of 'curve' at step 'index', parameter 't' (16.16) along it.
    void addOnCurve(const TessEdge& curve, int32_t index, int32_t t)
    {
        // Eight steps of 65536 make 524288: step 2 at t = 32768 gives 163840 / 524288 = 0.3125.
        // The point then comes from the curve itself, not from the straight step that was tested.
        const float s = float((int64_t(index) * 65536 + t) * (1.0 / 524288.0));
        add(curveAt(float(curve.x0), float(curve.cx), float(curve.x1), s),
            curveAt(float(curve.y0), float(curve.cy), float(curve.y1), s));
    }
};

void crossLines(const TessEdge& a, const TessEdge& b, Found& found)
{
    const int64_t adx = int64_t(a.x1) - a.x0, ady = int64_t(a.y1) - a.y0;
    const int64_t bdx = int64_t(b.x1) - b.x0, bdy = int64_t(b.y1) - b.y0;
    if ((adx == 0 && ady == 0) || (bdx == 0 && bdy == 0))
        return;
    const Wide denominator = Wide(adx) * bdy - Wide(ady) * bdx;
    if (denominator == 0)
        return;
    if (!straddles(a.side(b.x0, b.y0), a.side(b.x1, b.y1)) || !straddles(b.side(a.x0, a.y0), b.side(a.x1, a.y1)))
        return;
    const float ex = float(int64_t(b.x0) - a.x0), ey = float(int64_t(b.y0) - a.y0);
    // For (0, 0)-(10, 10) and (0, 10)-(10, 0), t = (0 * -10 - 10 * 10) / (10 * -10 - 10 * 10) =
    // 0.5, the point (5, 5).
    const float t = (ex * float(bdy) - ey * float(bdx)) / (float(adx) * float(bdy) - float(ady) * float(bdx));
    found.add(float(a.x0) + t * float(adx), float(a.y0) + t * float(ady));
}

// The stepper moved past the steps that end left of 'from' (24.8).
void skipTo(CurveStepper& stepper, int64_t from)
{
    // init() leaves no current step, so one step() must come before nextX is compared. A step
    // ending exactly at 'from' is kept.
    stepper.step();
    while (!stepper.finished() && stepper.nextX < from)
        stepper.step();
}

void crossLineAndCurve(const TessEdge& line, const TessEdge& curve, int64_t from, int64_t to, Found& found)
{
    const Segment l{int64_t(line.x0) << 8, int64_t(line.y0) << 8, int64_t(line.x1) << 8, int64_t(line.y1) << 8};
    CurveStepper stepper;
    stepper.init(curve);
    skipTo(stepper, from);
    while (!stepper.finished() && !found.full()) {
        int32_t tl = 0, tc = 0;
        if (intersectSegments(l.x0, l.y0, l.x1, l.y1, stepper.x, stepper.y, stepper.nextX, stepper.nextY, tl, tc))
            found.addOnCurve(curve, stepper.index(), tc);
        // Checked after the test, so the step that reaches across 'to' still counts.
        if (stepper.nextX > to)
            break;
        stepper.step();
    }
}

void crossCurves(const TessEdge& a, const TessEdge& b, int64_t from, int64_t to, Found& found)
{
    CurveStepper sa, sb;
    sa.init(a);
    sb.init(b);
    skipTo(sa, from);
    skipTo(sb, from);
    while (!sa.finished() && !sb.finished() && !found.full()) {
        int32_t ta = 0, tb = 0;
        if (intersectSegments(sa.x, sa.y, sa.nextX, sa.nextY, sb.x, sb.y, sb.nextX, sb.nextY, ta, tb))
            found.addOnCurve(a, sa.index(), ta);
        if (sa.nextX > to && sb.nextX > to)
            break;
        // As in a merge, the curve whose step ends first moves on, which pairs the steps that
        // overlap in x.
        if (sa.nextX <= sb.nextX)
            sa.step();
        else
            sb.step();
    }
}

} // namespace

void CurveStepper::init(const TessEdge& edge, int32_t shift)
{
    const int64_t px = int64_t(edge.x0) << shift, py = int64_t(edge.y0) << shift;
    const int64_t cxs = int64_t(edge.cx) << shift, cys = int64_t(edge.cy) << shift;
    m_endX = int64_t(edge.x1) << shift;
    m_endY = int64_t(edge.y1) << shift;
    // With D = start - 2 * control + end, a step of 1/8 adds first / 8 + D / 64, then first grows
    // by D / 4. Unshifted x values 0, 0, 64 give D = 64 and first = 0, so nextX runs 1, 4, 9 and
    // on to 64.
    m_firstX = 2 * (cxs - px);
    m_firstY = 2 * (cys - py);
    const int64_t dX = px - 2 * cxs + m_endX, dY = py - 2 * cys + m_endY;
    m_secondX = dX >> 6;
    m_secondY = dY >> 6;
    m_growX = dX >> 2;
    m_growY = dY >> 2;
    x = nextX = px;
    y = nextY = py;
    m_counter = -1;
}

void CurveStepper::step()
{
    if (m_counter >= kSteps)
        return;
    ++m_counter;
    if (m_counter >= kSteps)
        return;
    x = nextX;
    y = nextY;
    // The shifts round down and the error adds up, so the last step is set to the true end point.
    if (m_counter == kSteps - 1) {
        nextX = m_endX;
        nextY = m_endY;
        return;
    }
    nextX = x + (m_firstX >> 3) + m_secondX;
    nextY = y + (m_firstY >> 3) + m_secondY;
    m_firstX += m_growX;
    m_firstY += m_growY;
}

bool intersectSegments(int64_t ax0, int64_t ay0, int64_t ax1, int64_t ay1,
                       int64_t bx0, int64_t by0, int64_t bx1, int64_t by1,
                       int32_t& ta, int32_t& tb)
{
    // Both tests are needed: one alone would accept a segment that cuts the other's line beyond
    // its ends. 'ta' and 'tb' stay untouched when the result is false.
    if (!straddles(orientation(ax0, ay0, ax1, ay1, bx0, by0), orientation(ax0, ay0, ax1, ay1, bx1, by1)))
        return false;
    if (!straddles(orientation(bx0, by0, bx1, by1, ax0, ay0), orientation(bx0, by0, bx1, by1, ax1, ay1)))
        return false;
    const int64_t adx = ax1 - ax0, ady = ay1 - ay0, bdx = bx1 - bx0, bdy = by1 - by0;
    const Wide denominator = Wide(adx) * bdy - Wide(ady) * bdx;
    if (denominator == 0)
        return false;
    const float d = float(adx) * float(bdy) - float(ady) * float(bdx);
    const float ex = float(bx0 - ax0), ey = float(by0 - ay0);
    const float sa = (ex * float(bdy) - ey * float(bdx)) / d;
    const float sb = (ex * float(ady) - ey * float(adx)) / d;
    ta = std::clamp(base::saturatingToInt32(double(sa) * 65536.0), 0, 65536);
    tb = std::clamp(base::saturatingToInt32(double(sb) * 65536.0), 0, 65536);
    return true;
}

int32_t intersectEdges(const TessEdge& a, uint32_t idA, const TessEdge& b, uint32_t idB, float* points)
{
    const TessEdge& first = idA <= idB ? a : b;
    const TessEdge& second = idA <= idB ? b : a;
    // The y ranges of the ends, and of the control point of a curve (the
    // tessellator's curves are monotone in y, where the two agree).
    auto top = [](const TessEdge& e) { return std::min({e.y0, e.y1, e.straight() ? e.y0 : e.cy}); };
    auto bottom = [](const TessEdge& e) { return std::max({e.y0, e.y1, e.straight() ? e.y0 : e.cy}); };
    const int32_t firstTop = top(first), firstBottom = bottom(first);
    const int32_t secondTop = top(second), secondBottom = bottom(second);
    if (firstBottom < secondTop || secondBottom < firstTop)
        return 0;
    // Relies on x0 <= x1 in both edges. Ranges that only touch, from == to, still go to a solver.
    const int64_t from = std::max(first.x0, second.x0), to = std::min(first.x1, second.x1);
    if (from > to)
        return 0;
    Found found{points};
    const bool firstStraight = first.straight(), secondStraight = second.straight();
    if (firstStraight && secondStraight)
        crossLines(first, second, found);
    else if (firstStraight)
        crossLineAndCurve(first, second, from << 8, to << 8, found);
    else if (secondStraight)
        crossLineAndCurve(second, first, from << 8, to << 8, found);
    else
        crossCurves(first, second, from << 8, to << 8, found);
    return found.count;
}

} // namespace render
