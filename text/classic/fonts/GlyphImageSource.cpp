/*
 * Puts a colour source for glyph images at the head of a node's colour list, with a rectangle of
 * edges for it to fill, and finds such a source again by its owner.
 */
#include "text/classic/fonts/GlyphImageSource.h"

#include "player/display/nodedraw/SoftwareNodeDrawer.h"
#include "player/display/fills/RectangleEdges.h"
#include "render/raster/color/RColor.h"
#include "render/raster/context/RasterContext.h"
#include "render/raster/glyphs/GlyphImageRun.h"

#include <cstring>
#include <new>

namespace coreplayer::text {

render::SRECT roundOutToFour(const render::SRECT& r)
{
    // The mask also rounds negative values outwards: a minimum of -5 becomes -8, a maximum of -5
    // becomes -4.
    render::SRECT out = r;
    out.xmin &= ~3;
    out.ymin &= ~3;
    out.xmax = (out.xmax + 3) & ~3;
    out.ymax = (out.ymax + 3) & ~3;
    return out;
}

render::RColor* addGlyphImageSource(NodeEdges& node, const GlyphSourceRequest& request)
{
    void* memory = ::operator new(sizeof(render::RColor), std::nothrow);
    if (!memory)
        return nullptr;
    std::memset(memory, 0, sizeof(render::RColor));
    render::RColor* c = new (memory) render::RColor();
    render::RColor::setKind(*c, render::ColorKind::GreyGlyphs);
    c->layerOrder = node.layerCounter++;
    c->context = node.context;
    c->seeThrough = 1;
    c->next = node.colors;
    node.colors = c;
    // kindData is read as a GlyphImageRun only once setKind has made the colour GreyGlyphs.
    auto* run = static_cast<render::GlyphImageRun*>(c->kindData);
    run->glyphContext = request.context;
    run->ownerKey = request.owner;
    render::MATRIX identity;
    render::MATRIX::setIdentity(identity, false);
    RectangleTarget target;
    target.antialias = request.antialias;
    target.version9Rules = request.version9Rules;
    addRectangleEdges(request.deviceBounds, identity, c, target, node.edges, nullptr, node.pool, nullptr);
    if (node.context && node.context->target().store && !node.hitTestOnly)
        render::RColor::buildCache(*c, node.context);
    return c;
}

render::RColor* findGlyphImageSource(NodeEdges& node, const void* owner)
{
    // The kind is tested before the cast, because kindData has this layout for GreyGlyphs colours
    // alone.
    for (render::RColor* c = node.colors; c; c = c->next)
        if (c->kind == render::ColorKind::GreyGlyphs && static_cast<render::GlyphImageRun*>(c->kindData)->ownerKey == owner)
            return c;
    return nullptr;
}

} // namespace coreplayer::text
