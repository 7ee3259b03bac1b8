/*
 * Reads an edge list two edges at a time as the sides of upright rectangles and fills them through
 * the store. A first pass checks the whole list and collects the pairs, so an unsuitable shape is
 * refused before anything is drawn. A second pass clips, converts to pixels and fills, and a
 * refusal there can come after some rectangles are already in the store.
 */
#include "player/display/fastpaths/RectangleFastPath.h"

#include "render/bitmaps/core/GpuCompositing.h"
#include "render/raster/color/RColor.h"
#include "render/raster/context/REdge.h"

#include <algorithm>

namespace coreplayer {

namespace {

bool isVertical(const render::REdge& e)
{
    return e.anchor1.x == e.control.x && e.control.x == e.anchor2.x;
}

struct Pair {
    const render::REdge* first;
    const render::REdge* second;
};

// Rounds sub-samples to the nearest pixel, halves upward for positive values: with f = 4, 5 gives
// 1 and 6 gives 2.
int32_t toPixel(int32_t v, int32_t f)
{
    return (v + f / 2) / f;
}

} // namespace

bool fillRectangles(const render::REdge* edges, const RectangleFill& fill)
{
    if (!edges || !fill.store)
        return false;
    Pair pairs[kMaxFastRectangles];
    int32_t n = 0;
    // The step of two is valid because the body has already refused a missing partner, so an odd
    // edge count returns false.
    for (const render::REdge* e = edges; e; e = e->next->next) {
        const render::REdge* f = e->next;
        if (!f || n == kMaxFastRectangles)
            return false;
        if (!isVertical(*e) || !isVertical(*f) || e->anchor1.x == f->anchor1.x)
            return false;
        if (e->color2 || e->anchor1.y == e->anchor2.y)
            return false;
        const render::RColor* c = e->color1;
        if (!c || c != f->color1 || c->kind != render::ColorKind::Solid)
            return false;
        // A colour source may own one rectangle only; a second pair with the same source refuses
        // the shape.
        for (int32_t i = 0; i < n; ++i) {
            if (pairs[i].first->color1 == c)
                return false;
        }
        pairs[n++] = { e, f };
    }
    const int32_t a = std::max(1, fill.antialias);
    // Filled from the last pair to the first, so where rectangles overlap the earlier pair lands
    // on top.
    for (int32_t i = n - 1; i >= 0; --i) {
        const render::REdge& e = *pairs[i].first;
        const render::REdge& f = *pairs[i].second;
        render::SRECT r { std::min(e.anchor1.x, f.anchor1.x), std::max(e.anchor1.x, f.anchor1.x),
            std::min(e.anchor1.y, f.anchor1.y), std::max(e.anchor2.y, f.anchor2.y) };
        // An empty area means no limit, not that nothing is visible.
        if (!fill.area.isEmpty())
            render::SRECT::intersect(r, r, fill.area);
        if (r.isEmpty())
            return false;
        render::SRECT p { toPixel(r.xmin, a), toPixel(r.xmax, a), toPixel(r.ymin, a), toPixel(r.ymax, a) };
        p = { std::clamp(std::min(p.xmin, p.xmax), 0, fill.storeWidth), std::clamp(std::max(p.xmin, p.xmax), 0, fill.storeWidth),
            std::clamp(std::min(p.ymin, p.ymax), 0, fill.storeHeight), std::clamp(std::max(p.ymin, p.ymax), 0, fill.storeHeight) };
        if (fill.clip)
            render::SRECT::intersect(p, p, *fill.clip);
        if (p.isEmpty() || p.xmin >= p.xmax || p.ymin >= p.ymax)
            return false;
        const uint32_t colour = e.color1->color.toWord();
        // With no blend pending, a zero colour word needs no fill and the rectangle counts as
        // done.
        if (colour == 0 && fill.blendStackEmpty)
            continue;
        if (!fill.store->fillRect(p.xmin, p.ymin, p.xmax, p.ymax, colour, fill.state))
            return false;
    }
    return true;
}

} // namespace coreplayer
