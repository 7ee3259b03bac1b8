// A node's scroll rectangle: its content draws moved by minus the scroll
// position and clipped to the rectangle.

#include "player/display/list/SObject.h"

#include "player/display/cachedsurface/SurfaceQuadEdges.h"
#include "player/display/renderpass/RenderPass.h"
#include "player/display/renderpass/RenderRaster.h"
#include "player/display/surface/RenderSurface.h"

namespace coreplayer {

// Returns false, leaving window unwritten, unless the node has a cache surface with
// kScrollRectOption set; the methods below take false to mean no shift and no clip.
bool SObject::scrollWindow(render::SRECT& window) const
{
    const RenderSurface* own = m_aux->cacheSurface;
    if (!own || !(own->options() & RenderSurface::kScrollRectOption))
        return false;
    const RenderSurface::ScrollRect& r = own->scrollRect();
    // The fields run xmin, xmax, ymin, ymax: x 10, y 20, width 100, height 50 gives {10, 110, 20,
    // 70}.
    window = {r.x, r.x + r.width, r.y, r.y + r.height};
    return true;
}

render::MATRIX SObject::contentMatrix() const
{
    render::SRECT window;
    if (!scrollWindow(window))
        return m_matrix;
    render::MATRIX scroll, own = m_matrix, out;
    render::MATRIX::setTranslation(-window.xmin, -window.ymin, scroll, m_matrix.isFloat());
    // The shift is in the node's own units, so it comes before m_matrix: content at (10, 20) lands
    // where (0, 0) would without scrolling.
    render::MATRIX::concat(scroll, own, out);
    return out;
}

bool SObject::scrollWindowContains(const render::MATRIX& content, const render::SPOINT& point) const
{
    render::SRECT window;
    if (!scrollWindow(window))
        return true;
    render::MATRIX inverse;
    // Without an inverse the point can't be taken back to window coordinates, so it counts as
    // outside.
    if (!render::MATRIX::invert(content, inverse, true))
        return false;
    render::FloatPoint local;
    render::MATRIX::transformPointF(inverse, render::FloatPoint {float(point.x), float(point.y)}, local);
    // Half-open on both axes: with xmin 10 and xmax 110, 10 is inside and 110 is not, and an empty
    // window contains no point.
    return local.x >= float(window.xmin) && local.x < float(window.xmax) && local.y >= float(window.ymin) &&
           local.y < float(window.ymax);
}

render::RColor* SObject::pushScrollClip(RenderPass& pass, const render::MATRIX& content, render::RColor* clip)
{
    render::SRECT window;
    if (!scrollWindow(window))
        return clip;
    const render::SPOINT local[4] = {{window.xmin, window.ymin}, {window.xmax, window.ymin}, {window.xmax, window.ymax},
                             {window.xmin, window.ymax}};
    render::SPOINT corners[4];
    // Each corner is transformed on its own, so a rotated window clips as a rotated quad, not as
    // its bounding box.
    for (int i = 0; i < 4; ++i)
        render::MATRIX::transformPoint(content, local[i], corners[i]);
    render::RColor* source = pass.newClipSource();
    render::REdge quad[4];
    const int count = buildQuadEdges(corners, source, quad);
    render::REdge* first = nullptr;
    render::REdge** link = &first;
    for (int i = 0; i < count; ++i) {
        // quad is a local array, so the raster is handed copies lent by the pass.
        render::REdge* copy = pass.lendEdge(quad[i]);
        copy->rule = render::REdge::kRuleNonZero;
        *link = copy;
        link = &copy->next;
    }
    if (first)
        pass.raster.addClipEdges(first);
    // An empty window clips everything away.
    pass.raster.addShape(nullptr, source, clip ? reinterpret_cast<uintptr_t>(clip) : RenderRaster::kClipLevel, nullptr);
    return source;
}

} // namespace coreplayer
