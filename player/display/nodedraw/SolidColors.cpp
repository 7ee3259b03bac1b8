/*
 * Allocates a solid colour source, numbers it from the node's layer counter, links it at the head
 * of the node's colour list and sets its channels before building its span cache.
 */
#include "player/display/nodedraw/SolidColors.h"

#include "player/display/nodedraw/SoftwareNodeDrawer.h"
#include "render/raster/color/RColor.h"
#include "render/raster/context/RasterContext.h"

#include <cstring>
#include <new>

namespace coreplayer {

render::RColor* newSolidColor(NodeEdges& node, uint32_t argb, const render::ColorTransform* transform)
{
    void* memory = ::operator new(sizeof(render::RColor), std::nothrow);
    if (!memory)
        return nullptr;
    std::memset(memory, 0, sizeof(render::RColor));
    render::RColor* c = new (memory) render::RColor();
    c->layerOrder = node.layerCounter++;
    c->context = node.context;
    c->next = node.colors;
    node.colors = c;
    // 0x80ff0000 splits into red 255, green 0, blue 0 and alpha 128.
    render::RColor::setupSolid(*c, transform, int32_t((argb >> 16) & 0xff), int32_t((argb >> 8) & 0xff), int32_t(argb & 0xff),
        int32_t(argb >> 24));
    if (node.context && node.context->target().store && !node.hitTestOnly)
        render::RColor::buildCache(*c, node.context);
    return c;
}

} // namespace coreplayer
