/*
 * Forwards the render walk's calls to a RasterContext, dropping the blend stacks, and leaves
 * painting to a callback supplied by the owner.
 */
#include "player/display/render/RasterContextTarget.h"

#include "render/raster/context/RasterContext.h"

namespace coreplayer {

int32_t RasterContextTarget::antialias() const { return m_context.antialias; }

bool RasterContextTarget::intersectsDirtyRects(const SubsampleRect& rect) const
{
    // An empty rectangle is answered here, without asking the context.
    return !rect.isEmpty() && m_context.intersectsDirtyRects(rect.r);
}

bool RasterContextTarget::addShape(REdge* edges, RColor* colors, uintptr_t clip, const BlendStack*)
{
    return m_context.addShape(edges, colors, clip, nullptr) != 0;
}

void RasterContextTarget::addClipEdges(REdge* edges) { m_context.addEdges(edges, false); }

void RasterContextTarget::nextLayer(const BlendStack&) { m_context.nextLayer(nullptr); }

bool RasterContextTarget::drawsThroughDisplay() const { return m_context.drawsThroughDisplay(); }

void RasterContextTarget::paint()
{
    // The callback is optional; without one, the call does nothing.
    if (m_paint)
        m_paint();
}

} // namespace coreplayer
