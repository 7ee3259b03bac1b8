/*
 * Creates and remembers what one render walk needs: clip colour sources, edge copies and one shape
 * per node. The pass owns the sources and copies, while a shape's edges and colours stay with the
 * drawer.
 */
#include "player/display/renderpass/RenderPass.h"

#include "player/display/renderpass/RenderRaster.h"
#include "player/display/renderpass/TransformState.h"
#include "render/raster/context/RasterContext.h"

#include <cstdlib>
#include <new>

namespace coreplayer {

// The source was created in place in calloc memory, so its destructor is run by hand and the
// memory goes back through free, not delete.
void RenderPass::ColourDeleter::operator()(render::RColor* colour) const
{
    colour->~RColor();
    std::free(colour);
}

render::RColor* RenderPass::newClipSource()
{
    // Colour sources live in zero-filled memory.
    void* memory = std::calloc(1, sizeof(render::RColor));
    if (!memory)
        throw std::bad_alloc();
    render::RColor* source = render::RColor::create(memory, false);
    render::RColor::setKind(*source, render::ColorKind::ClipMask);
    // The walk activates only edges whose colour is built.
    if (render::RasterContext* context = raster.colourContext(); context && context->target().store)
        render::RColor::buildCache(*source, context);
    m_clipColours.emplace_back(source);
    return source;
}

NodeShape RenderPass::shapeOf(SObject* node, const TransformState& state)
{
    if (auto it = m_shapes.find(node); it != m_shapes.end())
        return it->second;
    // An empty result is remembered too, so the drawer is not asked again. The first state wins: a
    // later call with another state gets the same edges.
    NodeShape shape = drawer ? drawer->draw(node, state, raster, false) : NodeShape();
    m_shapes[node] = shape;
    return shape;
}

NodeShape RenderPass::drawnShape(const SObject* node) const
{
    auto it = m_shapes.find(node);
    return it == m_shapes.end() ? NodeShape() : it->second;
}

render::RColor* RenderPass::clipSourceOf(const SObject* node) const
{
    auto it = m_clipSources.find(node);
    return it == m_clipSources.end() ? nullptr : it->second;
}

render::REdge* RenderPass::lendEdge(const render::REdge& edge)
{
    // Appending to a deque does not move its elements, so pointers lent earlier stay valid.
    render::REdge& copy = m_lentEdges.emplace_back(edge);
    // The links still point into the original's lists; clearing them lets the copy be chained on
    // its own.
    copy.next = nullptr;
    copy.bucketNext = nullptr;
    return &copy;
}

} // namespace coreplayer
