/*
 * Turns a node that shows a bitmap into the edges of a rectangle plus the colour source that
 * paints it. The bitmap comes from the character's bitmap reference or else from the bitmap
 * character it places; node, parent and request then supply the drawing options. Only when
 * drawBitmapRectangle succeeds are the edges and the source handed over to 'out'.
 */
#include "player/display/draw/BitmapNodeEdges.h"

#include "player/core/player/CorePlayer.h"
#include "player/display/character/SCharacter.h"
#include "player/display/draw/SoftwareNodeDrawer.h"
#include "player/display/drawing/DrawingRecords.h"
#include "player/display/fills/BitmapFills.h"
#include "player/display/node/SObject.h"
#include "player/display/render/TransformState.h"
#include "player/display/runner/MovieCharacter.h"
#include "player/loading/bitmaps/BitmapBuilder.h"
#include "render/bitmaps/core/SBitmapCore.h"
#include "render/raster/color/RColor.h"
#include "render/raster/context/RasterHost.h"
#include "render/raster/edges/EdgeBuilder.h"

namespace coreplayer {

namespace {

SBitmapCore* placedCore(SCharacter& c, CorePlayer* player)
{
    auto* movieCharacter = dynamic_cast<MovieCharacter*>(&c);
    SCharacter* source = movieCharacter ? movieCharacter->bitmapSource : nullptr;
    if (!source || source->kind != kCharBitmap)
        return nullptr;
    SCharacter::BitmapData& bits = source->bitmap();
    // Built over the character's data on first use and kept in the character, so later draws find
    // it again.
    if (!bits.core && source->data)
        bits.core = new SBitmapCore(nullptr, nullptr, source->data, source->dataLength);
    // Runs for a kept core too; without a player the core is returned as it stands.
    if (bits.core && player)
        ensureBits(*bits.core, *player, nullptr, false);
    return bits.core;
}

} // namespace

void buildBitmapNodeEdges(const NodeDrawRequest& r, NodeEdges& out)
{
    SObject& node = *r.node;
    SCharacter* c = node.character();
    if (!c)
        return;
    BitmapRectangle what;
    // A bitmap reference brings its own smoothing and snapping; a placed bitmap starts from the
    // defaults of BitmapRectangle.
    if (BitmapDataRef* ref = c->bitmapRef.get()) {
        ref->prepareForDrawing();
        what.bitmap = ref->bitmap();
        what.smoothing = ref->smoothing();
        what.snapping = PixelSnapping(ref->pixelSnapping());
    } else {
        what.bitmap = placedCore(*c, node.player());
    }
    if (!what.bitmap)
        return;
    const SObject* parent = node.parent();
    // The parent's bit can only switch smoothing on, never off.
    if (parent && (parent->aux().optionBits & SObjectAuxiliaryData::kSmoothChildBitmaps))
        what.smoothing = true;
    what.clipLayer = node.aux().clipDepth != 0;
    what.fullDraw = !r.hitTestOnly;
    what.colorTransform = r.state->colorTransform;
    RectangleTarget target;
    target.antialias = r.display ? r.display->antialias : 1;
    const bool floatPlayer = !r.host || r.host->isVersion8Content();
    auto* source = new RColor();
    REdge* edges = nullptr;
    if (!drawBitmapRectangle(what, r.state->matrix, target, floatPlayer, r.context, *source, edges, out.pool)) {
        // The source is not yet in out.colors, so nobody else would free it.
        RColor::destroy(*source);
        delete source;
        return;
    }
    source->next = out.colors;
    out.colors = source;
    // Assigned, not chained: edges already in 'out' would be dropped from it.
    out.edges = edges;
}

} // namespace coreplayer
