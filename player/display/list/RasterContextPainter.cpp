/*
 * Passes the render walk's shapes, clip edges and layers to a RasterContext, and keeps the
 * context's layer stack in step with the walk's blend stack. matchLayers does this before a shape
 * or a new layer is handed on, by comparing the walk's groups with the tag m_levelGroups holds for
 * each level of m_layers. Both attach and detach empty the stack, so no level passes from one
 * target to the next.
 */
#include "player/display/list/RasterContextPainter.h"

#include "player/display/renderpass/TransformState.h"
#include "render/raster/context/RasterContext.h"

#include <algorithm>

namespace coreplayer {

RasterContextPainter::RasterContextPainter(render::RasterContext& context) : m_context(context) { }

void RasterContextPainter::attach(render::LockablePixelStore& store, const render::SRECT& bounds, const render::SRECT* rects, int32_t count, int32_t antialias)
{
    m_context.attachTarget(&store, &bounds, antialias);
    m_context.setDirtyRects(rects, count);
    m_context.resetEdges();
    // The pass fills the background into the store itself: blends and
    // see-through colours composite over what is there.
    m_context.settings().blendWithTarget = true;
    render::FilterList::clear(m_layers);
}

void RasterContextPainter::detach()
{
    m_context.resetEdges();
    m_context.attachTarget(nullptr, nullptr, 0);
    render::FilterList::clear(m_layers);
}

int32_t RasterContextPainter::antialias() const { return m_context.settings().antialias; }

bool RasterContextPainter::intersectsDirtyRects(const SubsampleRect& rect) const
{
    return !rect.isEmpty() && m_context.intersectsDirtyRects(rect.r);
}

render::FilterList* RasterContextPainter::matchLayers(const BlendStack* blend)
{
    const int32_t wanted = blend ? blend->size() : 0;
    int32_t keep = 0;
    // Levels stay up to the first group that differs: with 5, 7 on the stack and 5, 9 wanted, 5
    // stays, 7 is popped and 9 pushed.
    while (keep < wanted && keep < m_layers.count && m_levelGroups[keep] == blend->at(keep).group)
        ++keep;
    // The context's own levels survive only above a full match, since a level below them can't be
    // popped without them.
    if (keep == wanted) {
        while (keep < m_layers.count && m_levelGroups[keep] == kContextLevel)
            ++keep;
    }
    while (m_layers.count > keep)
        m_layers.pop();
    for (int32_t i = m_layers.count; i < wanted; ++i) {
        const BlendEntry& entry = blend->at(i);
        // After a refused push the stack stays shorter than the walk's, and the next call tries
        // the rest again.
        if (!m_layers.push(entry.mode, entry.colorTransform ? &*entry.colorTransform : nullptr, entry.shader))
            break;
        m_levelGroups[i] = entry.group;
    }
    return m_layers.count ? &m_layers : nullptr;
}

bool RasterContextPainter::addShape(render::REdge* edges, render::RColor* colors, uintptr_t clip, const BlendStack* blend)
{
    render::FilterList* layers = matchLayers(blend);
    const int32_t before = m_layers.count;
    const bool taken = m_context.addShape(edges, colors, clip, layers) != 0;
    // Levels the context pushed during the call get its own tag, so the next match does not take
    // an old group number for theirs.
    std::fill(m_levelGroups + before, m_levelGroups + m_layers.count, kContextLevel);
    return taken;
}

void RasterContextPainter::addClipEdges(render::REdge* edges) { m_context.addEdges(edges, false); }

void RasterContextPainter::nextLayer(const BlendStack& blend) { m_context.nextLayer(matchLayers(&blend)); }

bool RasterContextPainter::drawsThroughDisplay() const { return m_context.drawsThroughDisplay(); }

void RasterContextPainter::paint() { m_context.flush(); }

} // namespace coreplayer
