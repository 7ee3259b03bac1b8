/*
 * Turns a bitmap or video node into one filled rectangle, as edges plus a colour source. Each
 * builder picks the pixels and the matrix, then passes them to drawRectangleOf, which adds the
 * settings taken from the node, its parent and the request. When there is nothing to draw, the
 * edges and colours in the output stay as they were.
 */
#include "player/display/nodedraw/BitmapNodeEdges.h"

#include "player/core/player/PlayerFacts.h"
#include "player/display/character/SCharacter.h"
#include "player/display/nodedraw/SoftwareNodeDrawer.h"
#include "player/display/drawinglist/DrawingRecords.h"
#include "player/display/fills/BitmapFills.h"
#include "player/display/list/SObject.h"
#include "player/display/renderpass/TransformState.h"
#include "player/display/renderpass/Units.h"
#include "player/display/runner/MovieCharacter.h"
#include "player/loading/bitmaps/BitmapBuilder.h"
#include "render/bitmaps/core/PixelFormat.h"
#include "render/bitmaps/core/SBitmapCore.h"
#include "render/raster/color/RColor.h"
#include "render/raster/context/RasterHost.h"
#include "render/raster/edges/EdgeBuilder.h"

namespace coreplayer {

namespace {

render::SBitmapCore* placedCore(SCharacter& c, CorePlayer* player)
{
    auto* movieCharacter = dynamic_cast<MovieCharacter*>(&c);
    SCharacter* source = movieCharacter ? movieCharacter->bitmapSource : nullptr;
    if (!source || source->kind != kCharBitmap)
        return nullptr;
    SCharacter::BitmapData& bits = source->bitmap();
    // The core is made on first use and kept in the source character's data, so later draws of
    // that character reuse it.
    if (!bits.core && source->data)
        bits.core = new render::SBitmapCore(nullptr, nullptr, source->data, source->dataLength);
    if (bits.core && player)
        ensureBits(*bits.core, *player, nullptr, false);
    return bits.core;
}

bool drawRectangleOf(const NodeDrawRequest& r, NodeEdges& out, BitmapRectangle& what, const render::MATRIX& matrix);

} // namespace

void buildBitmapNodeEdges(const NodeDrawRequest& r, NodeEdges& out)
{
    SObject& node = *r.node;
    SCharacter* c = node.character();
    if (!c)
        return;
    BitmapRectangle what;
    // A link takes precedence: if it has no bitmap, nothing is drawn, and the character's decoded
    // image is not tried.
    if (BitmapDataRef* ref = c->bitmapRef.get()) {
        ref->prepareForDrawing();
        what.bitmap = ref->bitmap();
        what.smoothing = ref->smoothing();
        what.snapping = ref->pixelSnapping();
    } else {
        what.bitmap = placedCore(*c, node.player());
    }
    if (!what.bitmap)
        return;
    drawRectangleOf(r, out, what, r.state->matrix);
}

void buildVideoNodeEdges(const NodeDrawRequest& r, NodeEdges& out)
{
    SObject& node = *r.node;
    SCharacter* c = node.character();
    render::SBitmapCore* frame = node.aux().bitmapCore;
    // A frame source that keeps its picture (the scaled path) is the
    // bitmap's external source: the fill pulls its pixels.
    const bool pixels = frame && (frame->format() == render::kBitmapExternal ? frame->externalSource() != nullptr : frame->hasBits());
    // The size test also keeps the divisions below from dividing by zero.
    if (!c || !pixels || frame->width() <= 0 || frame->height() <= 0 || c->bounds.isEmpty())
        return;
    BitmapRectangle what;
    what.bitmap = frame;
    what.hasExternalSource = frame->format() == render::kBitmapExternal;
    what.smoothing = (c->videoFlags & SCharacter::kVideoSmoothing) != 0;
    // Frame pixels to the character's bounds, then the node's matrix.
    render::MATRIX stretch;
    // Scale is the bounds' size over the frame's size in twips: bounds 6400 wide and a 160 pixel
    // frame give 6400 / (160 * 20) = 2.
    render::MATRIX::setScaleFloat(float(double(c->bounds.xmax - c->bounds.xmin) / (double(frame->width()) * kTwipsPerPixel)),
                          float(double(c->bounds.ymax - c->bounds.ymin) / (double(frame->height()) * kTwipsPerPixel)),
                          stretch);
    stretch.tx = c->bounds.xmin;
    stretch.ty = c->bounds.ymin;
    render::MATRIX placed = r.state->matrix;
    render::MATRIX combined;
    render::MATRIX::concat(stretch, placed, combined);
    drawRectangleOf(r, out, what, combined);
}

namespace {

bool drawRectangleOf(const NodeDrawRequest& r, NodeEdges& out, BitmapRectangle& what, const render::MATRIX& matrix)
{
    SObject& node = *r.node;
    const SObject* parent = node.parent();
    // The parent's option can only turn smoothing on; without it the caller's choice stands.
    if (parent && (parent->aux().optionBits & SObjectAuxiliaryData::kSmoothChildBitmaps))
        what.smoothing = true;
    what.clipLayer = node.aux().clipDepth != 0;
    what.fullDraw = !r.hitTestOnly;
    what.colorTransform = r.state->colorTransform;
    RectangleTarget target;
    target.antialias = r.display ? r.display->antialias : 1;
    // A request without a host counts as version 8 content.
    const bool floatPlayer = !r.host || r.host->isVersion8Content();
    auto* source = new render::RColor();
    render::REdge* edges = nullptr;
    if (!drawBitmapRectangle(what, matrix, target, floatPlayer, r.context, *source, edges, out.pool)) {
        // The output has not taken the source yet, so it must be released here.
        render::RColor::destroy(*source);
        delete source;
        return false;
    }
    // On success the source passes to the output as the new head of its colour list, with earlier
    // sources behind it. The edges are not chained here: they replace the previous pointer.
    source->next = out.colors;
    out.colors = source;
    out.edges = edges;
    return true;
}

} // namespace

} // namespace coreplayer
