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

bool outside(int32_t v, int32_t a, int32_t b) { return v < std::min(a, b) || v > std::max(a, b); }

// Edges made for reading a drawing back are never painted: they keep level
// segments and tall curves whole.
bool readingBack(const EdgeDisplayState* display) { return display && display->allStrokesAsCentreLines; }

int64_t span(int32_t a, int32_t c, int32_t b) { return int64_t(std::max({a, c, b})) - std::min({a, c, b}); }

// Whether the curve lies wholly above or wholly below the rows from 'low'
// to 'high' (its pieces then do too).
bool beyondRows(const QuadCurve& q, int32_t low, int32_t high)
{
    return std::max({q.anchor1.y, q.control.y, q.anchor2.y}) < low ||
           std::min({q.anchor1.y, q.control.y, q.anchor2.y}) > high;
}

// Where a curve with coordinates a, c, b turns (16.16, strictly inside).
int32_t turnAt(int32_t a, int32_t c, int32_t b)
{
    const int64_t m = int64_t(a) - 2 * int64_t(c) + b;
    const int64_t t = m == 0 ? kFixedOne / 2 : ((int64_t(a) - c) << 16) / m;
    return int32_t(std::clamp<int64_t>(t, 1, kFixedOne - 1));
}

} // namespace

EdgeBuilder::EdgeBuilder(RasterPool& memory, const RasterHost* player, const EdgeDisplayState* displayList)
    : m_memory(memory), m_displayList(displayList), m_contentVersion(player ? player->contentVersion() : INT32_MAX)
{
}

void EdgeBuilder::collectBounds(const QuadCurve& q)
{
    const int slot = mode == kMappedPass ? 1 : 0;
    for (RColor* c : {leftColor, rightColor}) {
        if (!c)
            continue;
        SRECT& r = RColor::getBoundsRects(*c)[slot];
        for (const SPOINT* p : {&q.anchor1, &q.control, &q.anchor2}) {
            SPOINT point = *p;
            if (m_hasInverse)
                MATRIX::transformPoint(m_inverse, *p, point);
            SRECT::unionPoint(r, point);
        }
    }
}

void EdgeBuilder::addCurve(const QuadCurve& segment)
{
    if (mode != kBuildEdges) {
        collectBounds(segment);
        if (mode != kMappedPass)
            return;
    }
    splitCurve(segment);
}

void EdgeBuilder::splitCurve(const QuadCurve& segment)
{
    const QuadCurve& q = segment;
    if (!q.isLine && depth < kMaxDepth) {
        // Old content's edges are clamped to 16-bit rows: a curve wholly
        // beyond them ends up level, and makes no edge, however it is split.
        if (shortEdges() && !readingBack(m_displayList) && beyondRows(q, kShortEdgeMin, kShortEdgeMax))
            return;
        QuadCurve first, second;
        if (outside(q.control.y, q.anchor1.y, q.anchor2.y)) {
            // At the turn in y both halves meet with a level tangent.
            int32_t t = fixedDiv(q.anchor1.y - q.control.y, q.anchor1.y - 2 * q.control.y + q.anchor2.y);
            QuadCurve::splitAt(q, std::clamp(t, 1, kFixedOne - 1), first, second);
            first.control.y = second.control.y = first.anchor2.y;
        } else if (!readingBack(m_displayList) && beyondRows(q, SRECT::kMaximalMin, SRECT::kMaximalMax)) {
            // The depth bound fills the maximal rectangle's rows with
            // pieces of at most kMaxCurveRows (2^kMaxDepth of them). Beyond
            // those rows, outside the range it serves, a curve is not cut
            // by height (up to that many edges for each segment), only
            // where it turns in x, so that its edges still bound it tightly.
            if (!outside(q.control.x, q.anchor1.x, q.anchor2.x)) {
                makeEdge(q);
                return;
            }
            QuadCurve::splitAt(q, turnAt(q.anchor1.x, q.control.x, q.anchor2.x), first, second);
            first.control.x = second.control.x = first.anchor2.x;
        } else if ((!readingBack(m_displayList) && std::abs(int64_t(q.anchor2.y) - q.anchor1.y) > REdge::kMaxCurveRows - 2) ||
                   (shortEdges() && (span(q.anchor1.x, q.control.x, q.anchor2.x) > kShortEdgeSpan ||
                                     span(q.anchor1.y, q.control.y, q.anchor2.y) > kShortEdgeSpan))) {
            QuadCurve::splitHalf(q, first, second);
        } else {
            makeEdge(q);
            return;
        }
        ++depth;
        splitCurve(first);
        splitCurve(second);
        --depth;
        return;
    }
    makeEdge(q);
}

void EdgeBuilder::makeEdge(const QuadCurve& piece)
{
    SPOINT a = piece.anchor1, c = piece.control, b = piece.anchor2;
    if (shortEdges()) {
        for (SPOINT* p : {&a, &c, &b}) {
            p->x = std::clamp(p->x, kShortEdgeMin, kShortEdgeMax);
            p->y = std::clamp(p->y, kShortEdgeMin, kShortEdgeMax);
        }
    }
    int8_t direction = 1;
    if (a.y > b.y) {
        std::swap(a, b);
        direction = -1;
    }
    // Level edges add no coverage; a drawing being read back keeps them.
    if (a.y == b.y && !readingBack(m_displayList))
        return;
    REdge* e = new (m_memory.allocateUninitialized(sizeof(REdge))) REdge;
    e->color1 = leftColor;
    e->color2 = rightColor;
    e->anchor1 = a;
    e->anchor2 = b;
    e->isLine = piece.isLine;
    e->control = piece.isLine ? SPOINT {(a.x + b.x) >> 1, (a.y + b.y) >> 1} : SPOINT {c.x, std::clamp(c.y, a.y, b.y)};
    e->rule = fillRule;
    e->direction = direction;
    e->centreLineWidth = centreLineWidth;
    e->next = m_edges;
    m_edges = e;
}

} // namespace render
