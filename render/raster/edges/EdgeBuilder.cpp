#include "render/raster/edges/EdgeBuilder.h"

#include "render/raster/color/RColor.h"
#include "render/raster/context/REdge.h"
#include "render/raster/context/RasterHost.h"
#include "render/raster/primitives/FixedPoint.h"
#include "render/raster/primitives/RasterPool.h"

#include <algorithm>
#include <climits>
#include <cstdlib>
#include <new>
#include <utility>

namespace render {

namespace {

// Edges made for reading a drawing back are never painted: they keep their
// segments as given (no orientation, no splitting, level ones too).
bool capturing(const EdgeDisplayState* display) { return display && display->allStrokesAsCentreLines; }

int64_t distance(int32_t a, int32_t b) { return std::abs(int64_t(b) - a); }

bool fitsShort(int32_t v) { return v >= INT16_MIN && v <= INT16_MAX; }

// Whether the segment's hull lies wholly above or below the rows from
// 'low' to 'high' (its pieces then do too).
bool beyondRows(const QuadCurve& q, int32_t low, int32_t high)
{
    SRECT k;
    QuadCurve::controlBounds(k, q);
    return k.ymax < low || k.ymin > high;
}

// The 16.16 parameter of a curve's turn in y, from its own points: the
// rounded half of (y0 - cy) * 2^17 / (y0 - 2 cy + y2).
int32_t turnInY(const QuadCurve& s)
{
    const int32_t n = int32_t(uint32_t(s.anchor1.y) - uint32_t(s.control.y));
    const int32_t a = int32_t(uint32_t(s.anchor1.y) - 2u * uint32_t(s.control.y) + uint32_t(s.anchor2.y));
    if (a == 0)
        return kFixedOne / 2;
    const int64_t q = (int64_t(n) * (int64_t(1) << 17)) / a;
    return int32_t((q >> 1) + (q & 1));
}

// Where a curve with coordinates a, c, b turns (16.16, strictly inside).
int32_t turnAt(int32_t a, int32_t c, int32_t b)
{
    const int64_t m = int64_t(a) - 2 * int64_t(c) + b;
    const int64_t t = m == 0 ? kFixedOne / 2 : ((int64_t(a) - c) << 16) / m;
    return int32_t(std::clamp<int64_t>(t, 1, 0xffff));
}

// 1 when the curve's control lies within about two units of its chord's
// middle (lines always).
uint8_t flatFlag(const QuadCurve& w)
{
    if (w.isLine)
        return 1;
    const int32_t dx = std::abs(((w.anchor1.x + w.anchor2.x) >> 1) - w.control.x);
    const int32_t dy = std::abs(((w.anchor1.y + w.anchor2.y) >> 1) - w.control.y);
    const int32_t d = dx + dy - (std::min(dx, dy) >> 1);
    return d < 2 ? 1 : 0;
}

} // namespace

EdgeBuilder::EdgeBuilder(RasterPool& memory, const RasterHost* player, const EdgeDisplayState* displayList)
    : EdgeBuilder(memory, player ? player->contentVersion() : INT32_MAX, displayList)
{
}

EdgeBuilder::EdgeBuilder(RasterPool& memory, int32_t contentVersion, const EdgeDisplayState* displayList)
    : m_memory(memory), m_displayList(displayList), m_contentVersion(contentVersion)
{
}

void EdgeBuilder::subdivide(const QuadCurve& first, const QuadCurve& second)
{
    if (depth >= kMaxDepth)
        return;
    ++depth;
    addCurve(first);
    addCurve(second);
    --depth;
}

void EdgeBuilder::splitInHalves(const QuadCurve& segment)
{
    QuadCurve first, second;
    QuadCurve::splitHalf(segment, first, second);
    subdivide(first, second);
}

bool EdgeBuilder::levelSmallTurn(QuadCurve& w)
{
    int32_t& cy = w.control.y;
    const int32_t y0 = w.anchor1.y, y2 = w.anchor2.y;
    if (cy < y0 && int64_t(y0) - cy < 3)
        cy = y0;
    else if (cy > y2 && int64_t(cy) - y2 < 3)
        cy = y2;
    else if (cy < y0 || cy > y2)
        return false;
    return true;
}

void EdgeBuilder::addCurve(const QuadCurve& segment)
{
    const QuadCurve& s = segment;
    const bool capture = capturing(m_displayList);
    // Old content keeps no edge wholly above or below its 16-bit rows: a
    // piece there would be dropped however it was split. (Bounds still
    // take every piece.)
    if (mode == kBuildEdges && shortEdges() && beyondRows(s, kShortEdgeMin, kShortEdgeMax)) {
        positionRules |= kPlacedByPosition;
        return;
    }
    QuadCurve w = s;
    int8_t direction = 1;
    if (!capture) {
        if (s.anchor1.y > s.anchor2.y) {
            std::swap(w.anchor1, w.anchor2);
            direction = -1;
        }
        if (s.isLine) {
            if (shortEdges() &&
                (distance(w.anchor1.y, w.anchor2.y) > kShortEdgeSpan || distance(w.anchor1.x, w.anchor2.x) > kShortEdgeSpan)) {
                splitInHalves(s);
                return;
            }
        } else {
            const int32_t y0 = w.anchor1.y, y2 = w.anchor2.y;
            if (!levelSmallTurn(w)) {
                QuadCurve first, second;
                QuadCurve::splitAt(s, turnInY(s), first, second);
                subdivide(first, second);
                return;
            }
            if (mode == kBuildEdges && beyondRows(w, SRECT::kMaximalMin, SRECT::kMaximalMax)) {
                positionRules |= kPlacedByPosition;
                // Rows beyond the maximal rectangle are never painted: a
                // curve there is cut only where it turns in x (so that its
                // edges still bound it tightly), not by size, which would
                // make 2^kMaxDepth pieces of every segment.
                if (w.control.x < std::min(w.anchor1.x, w.anchor2.x) || w.control.x > std::max(w.anchor1.x, w.anchor2.x)) {
                    QuadCurve first, second;
                    QuadCurve::splitAt(s, turnAt(s.anchor1.x, s.control.x, s.anchor2.x), first, second);
                    subdivide(first, second);
                    return;
                }
            } else {
                const int32_t dy = int32_t(uint32_t(y2) - uint32_t(y0));
                if (y2 >= 1 && dy < 0 && y0 < 0)
                    positionRules |= kPlacedByPosition;
                if (dy > REdge::kMaxCurveRows || (y2 >= 1 && dy < 0 && y0 < 0) ||
                    (m_contentVersion >= 8 && distance(w.anchor1.x, w.anchor2.x) > REdge::kMaxCurveRows)) {
                    splitInHalves(s);
                    return;
                }
            }
        }
        if (w.anchor1.y == w.anchor2.y)
            return;
    }
    if (mode != kBuildEdges) {
        collectBounds(w);
        if (mode & kBoundsOnly)
            return;
    }
    makeEdge(s, w, direction);
}

void EdgeBuilder::collectBounds(const QuadCurve& w)
{
    QuadCurve mapped = w;
    if (m_hasInverse) {
        for (SPOINT* p : {&mapped.anchor1, &mapped.control, &mapped.anchor2})
            MATRIX::transformPoint(m_inverse, SPOINT(*p), *p);
    }
    SRECT r;
    QuadCurve::tightBounds(r, mapped);
    for (RColor* c : {leftColor, rightColor}) {
        if (!c)
            continue;
        SRECT* rects = RColor::getBoundsRects(*c);
        const bool filled = c->kind == ColorKind::Bitmap || c->kind == ColorKind::Gradient;
        if (mode & kFirstOfFills) {
            if (filled)
                SRECT::unionRect(rects[0], rects[0], r);
        } else if (mode & kFirstOfAll) {
            SRECT::unionRect(rects[0], rects[0], r);
        }
        if ((mode & kSecondOfFills) && filled)
            SRECT::unionRect(rects[1], rects[1], r);
    }
}

void EdgeBuilder::makeEdge(const QuadCurve& s, const QuadCurve& w, int8_t direction)
{
    QuadCurve out = w;
    if (shortEdges()) {
        bool fits = true;
        for (SPOINT* p : {&out.anchor1, &out.control, &out.anchor2}) {
            fits = fits && fitsShort(p->x) && fitsShort(p->y);
            p->x = int16_t(p->x);
            p->y = int16_t(p->y);
        }
        if (!fits) {
            positionRules |= kPlacedByPosition;
            SRECT k;
            QuadCurve::controlBounds(k, w);
            if (k.ymax < kShortEdgeMin || k.ymin > kShortEdgeMax)
                return;
            int32_t x;
            if (k.xmax < kShortEdgeMin) {
                x = kShortEdgeMin;
            } else if (k.xmin > kShortEdgeMax) {
                x = kShortEdgeMax;
            } else {
                splitInHalves(s);
                return;
            }
            const int32_t top = w.anchor1.y < kShortEdgeMin ? kShortEdgeMin : int16_t(w.anchor1.y);
            const int32_t bottom = w.anchor2.y > kShortEdgeMax ? kShortEdgeMax : int16_t(w.anchor2.y);
            out.anchor1 = {x, top};
            out.anchor2 = {x, bottom};
            out.control = {x, (top + bottom) / 2};
            out.isLine = 1;
        }
    }
    void* place = m_memory.allocateUninitialized(sizeof(REdge));
    if (!place)
        return;
    REdge* e = new (place) REdge;
    e->color1 = leftColor;
    e->color2 = rightColor;
    e->anchor1 = out.anchor1;
    e->control = out.control;
    e->anchor2 = out.anchor2;
    e->isLine = out.isLine;
    e->flat = flatFlag(w);
    e->rule = fillRule;
    e->direction = direction;
    e->centreLineWidth = centreLineWidth;
    e->next = m_edges;
    m_edges = e;
}

} // namespace render
