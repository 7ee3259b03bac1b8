/*
 * Turns a rectangle under a matrix into four straight sides, and hands each to the stroker when
 * one is given or adds it as a raster edge at the front of the caller's list. The corners are
 * transformed first, then clamped for lists that limit coordinates, then possibly rounded outward
 * to whole device pixels, so each step sees the result of the one before. Player rules choose the
 * winding and fill rule. A separate pass works on a finished list and pulls a plain upright
 * rectangle inward onto the pixel grid.
 */
#include "player/display/fills/RectangleEdges.h"

#include "render/raster/bitmap/BitmapFill.h"
#include "render/raster/color/RColor.h"
#include "render/raster/context/REdge.h"
#include "render/raster/primitives/QuadCurve.h"
#include "render/raster/primitives/RasterPool.h"
#include "render/raster/stroke/Stroker.h"

#include <algorithm>
#include <new>

namespace coreplayer {

namespace {

constexpr int32_t kCoordinateLimit = 32767;

// Both roundings need 's' to be a power of two, since they mask the low bits. Negative values
// round by direction, not towards zero: with s = 4, floorTo(-5) is -8 and ceilTo(-5) is -4.
int32_t floorTo(int32_t v, int32_t s) { return v & ~(s - 1); }
int32_t ceilTo(int32_t v, int32_t s) { return (v + s - 1) & ~(s - 1); }

// A quarter turn keeps the sides upright too but has non-zero b and c, so it does not count here.
bool axisAligned(const render::MATRIX& m)
{
    return m.isFloat() ? (m.fl.b == 0 && m.fl.c == 0) : (m.fx.b == 0 && m.fx.c == 0);
}

} // namespace

bool addLineEdge(const render::SPOINT& from, const render::SPOINT& to, render::RColor* source, render::REdge*& list, render::RasterPool& pool, uint8_t rule)
{
    void* memory = pool.allocate(sizeof(render::REdge));
    // On failure the list is left as it was.
    if (!memory)
        return false;
    render::REdge* e = new (memory) render::REdge();
    render::QuadCurve q;
    // Storing the upper point first lets later code read anchor1 as the top, while 'direction'
    // keeps the way the side ran, which a non-zero fill needs. A horizontal side counts as running
    // down.
    if (from.y <= to.y) {
        render::QuadCurve::setLine(q, from, to);
        e->direction = 1;
    } else {
        render::QuadCurve::setLine(q, to, from);
        e->direction = -1;
    }
    e->anchor1 = q.anchor1;
    e->control = q.control;
    e->anchor2 = q.anchor2;
    e->isLine = q.isLine;
    e->rule = rule;
    e->color1 = source;
    e->next = list;
    list = e;
    return true;
}

void addEdgeOrStroke(const render::SPOINT& from, const render::SPOINT& to, render::RColor* source, uint8_t rule, const RectangleTarget& target,
    render::REdge*& list, render::Stroker* stroker, render::RasterPool& pool)
{
    // The stroker gets the side in its original direction, horizontal ones included, because the
    // outline needs all four.
    if (stroker) {
        render::QuadCurve q;
        render::QuadCurve::setLine(q, from, to);
        stroker->addSegment(q);
        return;
    }
    if (from.y == to.y && !target.readBack)
        return;
    addLineEdge(from, to, source, list, pool, rule);
}

void addRectangleEdges(const render::SRECT& rect, const render::MATRIX& matrix, render::RColor* source, const RectangleTarget& target,
    render::REdge*& list, render::Stroker* stroker, render::RasterPool& pool, const RectangleBitmap* bitmap)
{
    render::SPOINT p[4];
    for (int i = 0; i < 4; ++i)
        render::MATRIX::transformPoint(matrix, render::SRECT::getPoint(rect, i), p[i]);
    if (!target.softwareOnly && target.limitsCoordinates) {
        for (render::SPOINT& q : p) {
            q.x = std::clamp(q.x, -kCoordinateLimit, kCoordinateLimit);
            q.y = std::clamp(q.y, -kCoordinateLimit, kCoordinateLimit);
        }
    }
    const int32_t s = target.antialias;
    // With s = 1 each coordinate is already a whole pixel. The colour kind is tested before
    // bitmapDataOf reads the fill's bitmap data.
    if (s != 1 && axisAligned(matrix) && bitmap && bitmap->core && source && source->kind == render::ColorKind::Bitmap) {
        const render::MATRIX& inverse = render::bitmapDataOf(*source).inverse;
        // Holds when the inverse steps over more than one bitmap pixel per target pixel on both
        // axes, for an unsmoothed bitmap with alpha.
        const bool magnifiedSharp = inverse.fx.a > render::MATRIX::kOne && inverse.fx.d > render::MATRIX::kOne && bitmap->hasAlpha
            && !bitmap->smoothed;
        if (bitmap->snapEdges || magnifiedSharp) {
            // Outward rounding that treats p[3] as the corner of least x and y and p[1] as the
            // greatest. With s = 4, a side from 5 to 14 becomes 4 to 16.
            p[3].x = floorTo(p[3].x, s);
            p[3].y = floorTo(p[3].y, s);
            p[0].x = floorTo(p[0].x, s);
            p[2].y = floorTo(p[2].y, s);
            p[0].y = ceilTo(p[0].y, s);
            p[1].x = ceilTo(p[1].x, s);
            p[1].y = ceilTo(p[1].y, s);
            p[2].x = ceilTo(p[2].x, s);
        }
    }
    if (stroker) {
        stroker->fillRule = render::REdge::kRuleNonZero;
        stroker->beginStroke(1, source);
    }
    // The two tables run round the rectangle in opposite directions, and the fill rule changes
    // with them.
    if (target.softwareOnly && target.version9Rules) {
        static constexpr int kSides[4][2] = { { 2, 3 }, { 3, 0 }, { 0, 1 }, { 1, 2 } };
        for (const auto& side : kSides)
            addEdgeOrStroke(p[side[0]], p[side[1]], source, render::REdge::kRuleEvenOdd, target, list, stroker, pool);
    } else {
        static constexpr int kSides[4][2] = { { 0, 3 }, { 3, 2 }, { 2, 1 }, { 1, 0 } };
        for (const auto& side : kSides)
            addEdgeOrStroke(p[side[0]], p[side[1]], source, render::REdge::kRuleNonZero, target, list, stroker, pool);
    }
    if (stroker)
        stroker->endStroke();
}

void snapRectangleEdges(render::REdge* list, int32_t s)
{
    // Exactly two edges are expected, which is what an upright rectangle leaves once its
    // horizontal sides are skipped.
    if (!list || !list->next || list->next->next)
        return;
    render::REdge* a = list;
    render::REdge* b = list->next;
    const bool vertical = a->isLine && b->isLine && a->anchor1.x == a->anchor2.x && b->anchor1.x == b->anchor2.x;
    if (!vertical || a->anchor1.y != b->anchor1.y || a->anchor2.y != b->anchor2.y)
        return;
    render::REdge* left = a->anchor1.x < b->anchor1.x ? a : b;
    render::REdge* right = left == a ? b : a;
    // Inward rounding takes less than s from each side, so a width above 4 s cannot collapse or
    // cross over. With s = 4, sides at 5 and 30 move to 8 and 28.
    if (right->anchor1.x - left->anchor1.x > 4 * s) {
        const int32_t l = ceilTo(left->anchor1.x, s), r = floorTo(right->anchor1.x, s);
        left->anchor1.x = left->anchor2.x = left->control.x = l;
        right->anchor1.x = right->anchor2.x = right->control.x = r;
    }
    if (a->anchor2.y - a->anchor1.y > 4 * s) {
        // Both values are taken before the loop, which overwrites the anchors of 'a' that they
        // come from.
        const int32_t top = ceilTo(a->anchor1.y, s), bottom = floorTo(a->anchor2.y, s);
        for (render::REdge* e : { a, b }) {
            e->anchor1.y = top;
            e->anchor2.y = bottom;
            e->control.y = (top + bottom) >> 1;
        }
    }
}

} // namespace coreplayer
