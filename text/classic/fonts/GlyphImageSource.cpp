#include "text/classic/fonts/GlyphImageSource.h"

#include "player/display/nodedraw/SoftwareNodeDrawer.h"
#include "player/display/fills/RectangleEdges.h"
#include "render/raster/color/RColor.h"
#include "render/raster/context/RasterContext.h"
#include "render/raster/glyphs/GlyphImageRun.h"

#include <cstring>
#include <new>

namespace coreplayer::text {

SRECT roundOutToFour(const SRECT& r)
{
    SRECT out = r;
    out.xmin &= ~3;
    out.ymin &= ~3;
    out.xmax = (out.xmax + 3) & ~3;
    out.ymax = (out.ymax + 3) & ~3;
    return out;
}

RColor* addGlyphImageSource(NodeEdges& node, const GlyphSourceRequest& request)
{
    void* memory = ::operator new(sizeof(RColor), std::nothrow);
    if (!memory)
        return nullptr;
    std::memset(memory, 0, sizeof(RColor));
    RColor* c = new (memory) RColor();
    RColor::setKind(*c, ColorKind::GreyGlyphs);
    c->layerOrder = node.layerCounter++;
    c->context = node.context;
    c->seeThrough = 1;
    c->next = node.colors;
    node.colors = c;
    auto* run = static_cast<GlyphImageRun*>(c->kindData);
    run->glyphContext = request.context;
    run->ownerKey = request.owner;
    MATRIX identity;
    MATRIX::setIdentity(identity, false);
    RectangleTarget target;
    target.antialias = request.antialias;
    target.version9Rules = request.version9Rules;
    addRectangleEdges(request.deviceBounds, identity, c, target, node.edges, nullptr, node.pool, nullptr);
    if (node.context && node.context->target().store && !node.hitTestOnly)
        RColor::buildCache(*c, node.context);
    return c;
}

RColor* findGlyphImageSource(NodeEdges& node, const void* owner)
{
    for (RColor* c = node.colors; c; c = c->next)
        if (c->kind == ColorKind::GreyGlyphs && static_cast<GlyphImageRun*>(c->kindData)->ownerKey == owner)
            return c;
    return nullptr;
}

} // namespace coreplayer::text
