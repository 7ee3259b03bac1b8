#include "player/display/renderpass/RenderPass.h"

#include "player/display/renderpass/RenderRaster.h"
#include "player/display/renderpass/TransformState.h"
#include "render/raster/context/RasterContext.h"

#include <cstdlib>
#include <new>

namespace coreplayer {

void RenderPass::ColourDeleter::operator()(RColor* colour) const
{
    colour->~RColor();
    std::free(colour);
}

RColor* RenderPass::newClipSource()
{
    // Colour sources live in zero-filled memory.
    void* memory = std::calloc(1, sizeof(RColor));
    if (!memory)
        throw std::bad_alloc();
    RColor* source = RColor::create(memory, false);
    RColor::setKind(*source, ColorKind::ClipMask);
    // The walk activates only edges whose colour is built.
    if (RasterContext* context = raster.rasterContext(); context && context->target().store)
        RColor::buildCache(*source, context);
    m_clipColours.emplace_back(source);
    return source;
}

NodeShape RenderPass::shapeOf(SObject* node, const TransformState& state)
{
    if (auto it = m_shapes.find(node); it != m_shapes.end())
        return it->second;
    NodeShape shape = drawer ? drawer->draw(node, state, raster, false) : NodeShape();
    m_shapes[node] = shape;
    return shape;
}

NodeShape RenderPass::drawnShape(const SObject* node) const
{
    auto it = m_shapes.find(node);
    return it == m_shapes.end() ? NodeShape() : it->second;
}

RColor* RenderPass::clipSourceOf(const SObject* node) const
{
    auto it = m_clipSources.find(node);
    return it == m_clipSources.end() ? nullptr : it->second;
}

REdge* RenderPass::lendEdge(const REdge& edge)
{
    REdge& copy = m_lentEdges.emplace_back(edge);
    copy.next = nullptr;
    copy.bucketNext = nullptr;
    return &copy;
}

} // namespace coreplayer
