/*
 * Turns a glyph's outline from font units into device lines and cubics, shifting segments to
 * darken the glyph and passing heights through a hint map. Segments shifted separately no longer
 * meet, so one is kept queued until its successor is known and the two can be joined. A move
 * likewise waits for a first segment, so a contour without segments emits nothing. begin must
 * precede the path calls, and closing a contour, which moveTo also does, joins its last segment to
 * its first. The current point stays unshifted throughout; only queued elements carry offsets.
 */
#include "text/engine/fonts/cff/CffGlyphPath.h"

#include "text/engine/fonts/math/FixedMath.h"

#include <algorithm>
#include <cstdlib>

namespace fontengine {

namespace {

// Darkening offsets along diagonals.
constexpr int32_t kPlus07 = 45875, kMinus07 = -45874, k17 = 111411, k03 = 19661;
// An intersection this close to the unshifted corner of an axis-aligned
// line snaps to it (0.1 unit).
constexpr int32_t kSnapDistance = 6554;

int32_t add(int32_t a, int32_t b) { return int32_t(std::clamp<int64_t>(int64_t(a) + b, INT32_MIN, INT32_MAX)); }
PathPoint shifted(PathPoint p, PathPoint by) { return {add(p.x, by.x), add(p.y, by.y)}; }

// The first point after p[0] that differs from it (the end when none).
PathPoint secondPoint(PathKind kind, const PathPoint p[4])
{
    // Lines leave the two middle points at zero, so looking at them would give a false direction.
    if (kind == PathKind::Cubic) {
        for (int i = 1; i < 3; ++i)
            if (!(p[i] == p[0]))
                return p[i];
    }
    return p[3];
}

// The last point before p[3] that differs from it (the start when none).
PathPoint beforeLast(PathKind kind, const PathPoint p[4])
{
    if (kind == PathKind::Cubic) {
        for (int i = 2; i > 0; --i)
            if (!(p[i] == p[3]))
                return p[i];
    }
    return p[0];
}

// The intersection of line a0-a1 with line b0-b1, in 1/2048 unit; false
// when they are parallel or a line has no length.
bool intersect(PathPoint a0, PathPoint a1, PathPoint b0, PathPoint b1, PathPoint& out)
{
    // Dropping 5 fraction bits here is undone by the multiplication by 32 at the end.
    auto q = [](int32_t v) { return int64_t(v) >> 5; };
    int64_t ax = q(a0.x), ay = q(a0.y), adx = q(a1.x) - ax, ady = q(a1.y) - ay;
    int64_t bx = q(b0.x), by = q(b0.y), bdx = q(b1.x) - bx, bdy = q(b1.y) - by;
    __int128 denominator = __int128(adx) * bdy - __int128(ady) * bdx;
    if (denominator == 0)
        return false;
    // numerator / denominator is the fraction of the way along a0-a1. For (0,0)-(10,0) and
    // (4,-5)-(4,5) it is 40 / 100, giving (4,0). Multiplying before dividing keeps precision, and
    // the triple products need more than 64 bits.
    __int128 numerator = __int128(bx - ax) * bdy - __int128(by - ay) * bdx;
    __int128 x = ax + __int128(adx) * numerator / denominator;
    __int128 y = ay + __int128(ady) * numerator / denominator;
    constexpr __int128 kLimit = INT32_MAX >> 5;
    // Nearly parallel lines can meet far away; beyond this limit the scaled result would not fit
    // 32 bits, so they count as not meeting.
    if (x > kLimit || x < -kLimit || y > kLimit || y < -kLimit)
        return false;
    out = {int32_t(x) * 32, int32_t(y) * 32};
    return true;
}

} // namespace

void CffGlyphPath::begin(const CffGlyphRun& run)
{
    m_run = run;
    m_current.init(run.hints);
    m_initial.init(run.hints);
    m_opening.init(run.hints);
    m_area = 0;
    int64_t larger = std::max(std::llabs(int64_t(run.darkenX)), std::llabs(int64_t(run.darkenY)));
    // A joined corner may lie this far, per axis, from the middle of the gap between two shifted
    // segments.
    m_miterLimit = int32_t(std::min<int64_t>(2 * larger, INT32_MAX));
    m_movePending = m_open = m_queued = false;
    m_point = m_contourStart = m_firstStart = m_firstNext = m_lastDevice = m_moveDevice = PathPoint{};
}

PathPoint CffGlyphPath::devicePoint(PathPoint p, CffHintMap& map) const
{
    // Only the height goes through the hint map; the horizontal part is left unhinted. Sums keep
    // 32 fraction bits, which is why the 16.16 origin is shifted left by 16, and are rounded to
    // 16.16 once at the end.
    const ScalerTransform& t = *m_run.transform;
    int64_t frameX = fixedTimesQ32(p.x, t.s) + fixedTimesQ32(p.y, t.k);
    int64_t frameY = map.map(p.y);
    int64_t x = mulQ32(t.r.a, frameX) + mulQ32(t.r.c, frameY) + (int64_t(m_run.originX) << 16);
    int64_t y = mulQ32(t.r.b, frameX) + mulQ32(t.r.d, frameY) + (int64_t(m_run.originY) << 16);
    return {q32ToFixed(x), q32ToFixed(y)};
}

PathPoint CffGlyphPath::offsetFor(PathPoint from, PathPoint to) const
{
    if (!m_run.darkening)
        return {};
    int64_t vx = int64_t(to.x) - from.x, vy = int64_t(to.y) - from.y;
    // Contours wound the other way have their ink on the opposite side, so the direction is
    // flipped before the offset is chosen.
    if (m_run.reverse) {
        vx = -vx;
        vy = -vy;
    }
    int32_t dx = m_run.darkenX, dy = m_run.darkenY;
    // Slopes below 1 in 2 count as horizontal: (10,4) does, (10,5) is diagonal. Rightward edges
    // stay put and leftward ones rise by twice dy, so the glyph grows upward from an unmoved
    // bottom, while upward and downward edges part by twice dx.
    if (2 * std::llabs(vy) < std::llabs(vx))
        return vx < 0 ? PathPoint{0, add(dy, dy)} : PathPoint{0, 0};
    if (2 * std::llabs(vx) < std::llabs(vy))
        return vy > 0 ? PathPoint{dx, dy} : PathPoint{int32_t(-int64_t(dx)), dy};
    // Diagonals move 0.7 of dx sideways, and vertically by dy plus or minus 0.7 of it, hence the
    // 1.7 and 0.3.
    if (vx < 0)
        return vy < 0 ? PathPoint{fixedMultiply(dx, kMinus07), fixedMultiply(dy, k17)}
                      : PathPoint{fixedMultiply(dx, kPlus07), fixedMultiply(dy, k17)};
    return vy < 0 ? PathPoint{fixedMultiply(dx, kMinus07), fixedMultiply(dy, k03)}
                  : PathPoint{fixedMultiply(dx, kPlus07), fixedMultiply(dy, k03)};
}

void CffGlyphPath::addArea(PathPoint from, PathPoint to)
{
    // Twice the signed area of the triangle with the origin; summed round a contour, its sign
    // shows the winding. The edge (2,0) to (2,3) adds 6 in 16.16. The sum is unsigned so that
    // overflow wraps in a defined way.
    __int128 cross = __int128(from.x) * to.y - __int128(to.x) * from.y;
    m_area = int64_t(uint64_t(m_area) + uint64_t(int64_t(cross >> 16)));
}

void CffGlyphPath::rebuildIfNew()
{
    CffHintMask& mask = m_run.interpreter->currentMask();
    if (!m_run.hints->hinted) {
        mask.isNew = false;
        return;
    }
    if (!m_current.valid() || mask.isNew)
        m_current.build(m_run.interpreter->horizontalStems(), mask, &m_initial);
}

void CffGlyphPath::moveTo(int32_t x, int32_t y)
{
    // Must come first, as it still needs the old contour's current and start points.
    closePath();
    m_point = m_contourStart = {x, y};
    m_movePending = true;
    // Brought up to date before the copy, so the saved map is the one in force at the contour's
    // start even if later masks replace it.
    rebuildIfNew();
    if (m_run.hints->hinted)
        m_opening.copyFrom(m_current);
}

void CffGlyphPath::emitLine(PathPoint to, CffHintMap& map)
{
    PathElement e;
    e.kind = PathKind::Line;
    // Starting from the last emitted point, not a fresh mapping of the segment's start, keeps the
    // path connected when the hint map changes.
    e.start = m_lastDevice;
    e.p1 = devicePoint(to, map);
    m_run.sink->line(e);
    m_lastDevice = e.p1;
}

void CffGlyphPath::emit(const Element& element, CffHintMap& map)
{
    if (element.kind == PathKind::Line) {
        emitLine(element.p[3], map);
        return;
    }
    PathElement e;
    e.kind = PathKind::Cubic;
    e.start = m_lastDevice;
    e.p1 = devicePoint(element.p[1], map);
    e.p2 = devicePoint(element.p[2], map);
    e.p3 = devicePoint(element.p[3], map);
    m_run.sink->cubic(e);
    m_lastDevice = e.p3;
}

void CffGlyphPath::flushAgainst(Element& next, CffHintMap& map)
{
    Element& q = m_queue;
    bool joined = true;
    // Ends that already coincide, as they do without darkening, need no join.
    if (!(q.p[3] == next.p[0])) {
        PathPoint corner;
        joined = intersect(beforeLast(q.kind, q.p), q.p[3], next.p[0], secondPoint(next.kind, next.p), corner);
        if (joined) {
            // Axis-aligned lines keep their unshifted corner when it is this close.
            bool axisAligned = q.p[3].x == beforeLast(q.kind, q.p).x || q.p[3].y == beforeLast(q.kind, q.p).y
                || next.p[0].x == secondPoint(next.kind, next.p).x || next.p[0].y == secondPoint(next.kind, next.p).y;
            if (axisAligned) {
                // The current point is still the unshifted corner, because callers advance it only
                // after push. Snapping to it removes the small error of the coarser intersection.
                if (std::llabs(int64_t(corner.x) - m_point.x) <= kSnapDistance)
                    corner.x = m_point.x;
                if (std::llabs(int64_t(corner.y) - m_point.y) <= kSnapDistance)
                    corner.y = m_point.y;
            }
            int64_t midX = (int64_t(q.p[3].x) + next.p[0].x) / 2, midY = (int64_t(q.p[3].y) + next.p[0].y) / 2;
            joined = std::llabs(corner.x - midX) <= m_miterLimit && std::llabs(corner.y - midY) <= m_miterLimit;
        }
        if (joined)
            q.p[3] = next.p[0] = corner;
    }
    emit(q, map);
    // With no acceptable corner, a straight line bridges the gap instead.
    if (!joined)
        emitLine(next.p[0], map);
    m_queued = false;
}

void CffGlyphPath::push(const Element& e)
{
    // The move goes to the shifted start of the first segment, which is unknown until that segment
    // arrives. Its start and direction are kept for the closing join.
    if (m_movePending) {
        PathElement move;
        move.kind = PathKind::Move;
        move.start = m_lastDevice;
        move.p1 = devicePoint(e.p[0], m_current);
        m_run.sink->move(move);
        m_lastDevice = m_moveDevice = move.p1;
        m_firstStart = e.p[0];
        m_firstNext = secondPoint(e.kind, e.p);
        m_open = true;
        m_movePending = false;
    }
    Element next = e;
    if (m_queued)
        flushAgainst(next, m_current);
    m_queue = next;
    m_queued = true;
}

void CffGlyphPath::lineTo(int32_t x, int32_t y)
{
    PathPoint to{x, y};
    // A segment without length has no direction to choose an offset from.
    if (to == m_point)
        return;
    addArea(m_point, to);
    PathPoint o = offsetFor(m_point, to);
    push({PathKind::Line, {shifted(m_point, o), {}, {}, shifted(to, o)}});
    m_point = to;
    // Done after push, so a segment drawn before a new mask is flushed under the old map before it
    // is replaced.
    rebuildIfNew();
}

void CffGlyphPath::curveTo(int32_t x1, int32_t y1, int32_t x2, int32_t y2, int32_t x3, int32_t y3)
{
    PathPoint p[4] = {m_point, {x1, y1}, {x2, y2}, {x3, y3}};
    if (p[1] == p[0] && p[2] == p[0] && p[3] == p[0])
        return;
    addArea(p[0], p[1]);
    addArea(p[1], p[2]);
    addArea(p[2], p[3]);
    // Each end takes the offset of its own tangent, and its control point moves with it, so both
    // end directions are kept.
    PathPoint first = offsetFor(p[0], secondPoint(PathKind::Cubic, p));
    PathPoint last = offsetFor(beforeLast(PathKind::Cubic, p), p[3]);
    push({PathKind::Cubic, {shifted(p[0], first), shifted(p[1], first), shifted(p[2], last), shifted(p[3], last)}});
    m_point = p[3];
    rebuildIfNew();
}

void CffGlyphPath::closePath()
{
    if (!m_open)
        return;
    if (!(m_point == m_contourStart)) {
        addArea(m_point, m_contourStart);
        PathPoint o = offsetFor(m_point, m_contourStart);
        push({PathKind::Line, {shifted(m_point, o), {}, {}, shifted(m_contourStart, o)}});
        m_point = m_contourStart;
    }
    if (m_queued) {
        // The closing join, against the contour's first segment, under the
        // map the contour was opened with.
        Element first{PathKind::Line, {m_firstStart, {}, {}, m_firstNext}};
        flushAgainst(first, m_run.hints->hinted ? m_opening : m_current);
        // The move was emitted before this corner was known, so a short line leads back to it when
        // the two differ.
        if (!(m_lastDevice == m_moveDevice)) {
            PathElement back;
            back.kind = PathKind::Line;
            back.start = m_lastDevice;
            back.p1 = m_moveDevice;
            m_run.sink->line(back);
            m_lastDevice = m_moveDevice;
        }
    }
    m_open = false;
    m_queued = false;
    // Segments that follow without a move open a new contour from the same start point.
    m_movePending = true;
}

} // namespace fontengine
