/*
 * Turns a matrix in twips, a colour transform and a blend mode into pixels of a destination store.
 * Bitmap sources, scaled copies included, end in drawCoreIntoStore, which either blits or
 * rasterizes one bitmap-filled rectangle; display subtrees go through a render pass whose painter
 * is attached to the store. Both rasterizing routes rescale the caller's matrix in place to
 * sub-samples, so a DrawState is used up by the draw and anything that needs twips has to be
 * computed before it. The subtree route also alters the live nodes while it draws and restores
 * them before it returns.
 */
#include "player/bitmaps/engine/BitmapDrawing.h"

#include "player/bitmaps/engine/BitmapDataImpl.h"
#include "player/core/player/CorePlayer.h"
#include "player/display/fills/BitmapFills.h"
#include "player/display/list/DisplayList.h"
#include "player/display/list/RasterContextPainter.h"
#include "player/display/list/SObject.h"
#include "player/display/renderpass/NodeDrawer.h"
#include "player/display/renderpass/RenderPass.h"
#include "player/display/renderpass/TransformState.h"
#include "render/bitmaps/core/BitmapCache.h"
#include "render/bitmaps/core/BitmapCacheItem.h"
#include "render/bitmaps/core/LockablePixelStore.h"
#include "render/bitmaps/pixelops/PixelSource.h"
#include "render/bitmaps/pixelops/StoreBlit.h"
#include "render/raster/bitmap/BitmapFill.h"
#include "render/raster/blend/FilterList.h"
#include "render/raster/color/RColor.h"
#include "render/raster/context/RasterContext.h"
#include "render/raster/primitives/PixelOps.h"
#include "render/raster/primitives/RasterPool.h"

#include <cstring>
#include <vector>

namespace coreplayer {

namespace {

// Without a player there is no display tree to ask, and the fixed-point form is taken.
bool floatFormOf(const BitmapOwner& owner) { return owner.player && owner.player->displayTree().floatMatrices; }

// From twips to sub-samples at 'factor', keeping the matrix's form.
void rescaleToSubsamples(render::MATRIX& m, int32_t factor)
{
    // 20 twips make a pixel and a pixel has 'factor' sub-samples per side, so the scale is factor
    // / 20. At factor 4 a translation of 100 twips (5 pixels) becomes 20 sub-samples; the product
    // is taken in 64 bits so that a large translation cannot overflow before the division.
    const double s = factor * 0.05;
    render::MATRIX::set(m, render::MATRIX::getA(m) * s, render::MATRIX::getB(m) * s, render::MATRIX::getC(m) * s, render::MATRIX::getD(m) * s,
                int32_t(int64_t(m.tx) * factor / 20), int32_t(int64_t(m.ty) * factor / 20));
}

// Cores in other formats are not blitted by drawCoreIntoStore; they take the rasterizing route
// even when nothing transforms them.
bool isDirectColour(int32_t format) { return format == render::kBitmap16 || format == render::kBitmap32; }

// The saved render state of one node of a drawn subtree.
struct SavedNode {
    SObject* node;
    SubsampleRect drawnBounds;
    uint32_t flags;
};

// Drops the drawer's edges of every node of the subtree: they were built for
// the stage, or for this drawing. Through the player, as a node made by a
// core without a player of its own does not know the drawer.
void freeDrawerCaches(CorePlayer& player, SObject& node)
{
    node.freeCacheTree(false);
    NodeDrawer* drawer = player.displayTree().drawer;
    if (!drawer)
        return;
    // The walk keeps its own stack, and each node's cache is freed before its children are looked
    // up.
    std::vector<SObject*> pending { &node };
    while (!pending.empty()) {
        SObject* n = pending.back();
        pending.pop_back();
        drawer->freeCache(n);
        for (SObject* c = n->firstChild(); c; c = c->nextSibling())
            pending.push_back(c);
    }
}

// Parents come before their children in 'out', which holds raw node pointers: the subtree must not
// lose nodes until the list has been used to restore it.
void saveSubtree(SObject& node, std::vector<SavedNode>& out)
{
    out.push_back({ &node, node.drawnBounds, node.flags() });
    for (SObject* c = node.firstChild(); c; c = c->nextSibling())
        saveSubtree(*c, out);
}

} // namespace

// Alpha is first forced to 255 so that scaling the whole pixel leaves the original alpha in the
// top byte: 0x80ff0000 becomes 0xffff0000, and scaled by 128 gives 0x80800000.
uint32_t premultiplyColour(uint32_t colour) { return render::scalePixelByAlpha(colour | 0xff000000u, colour >> 24); }

DrawState DrawState::identity(bool floatForm)
{
    DrawState s;
    render::MATRIX::setIdentity(s.matrix, floatForm);
    return s;
}

// Names match exactly, case included, and must not be null. On an unknown name 'out' is left as it
// was, so a default DrawQuality keeps factor -1, which drawDisplayObject replaces with the display
// list's factor.
bool drawQualityFromName(const char* name, DrawQuality& out)
{
    static const struct {
        const char* name;
        DrawQuality quality;
    } kTable[] = {
        { "low", { 1, false, false } },     { "medium", { 2, false, false } },     { "high", { 4, false, false } },
        { "best", { 4, true, false } },     { "8x8", { 8, false, false } },        { "16x16", { 16, false, false } },
        { "8x8linear", { 8, false, true } }, { "16x16linear", { 16, false, true } },
    };
    for (const auto& row : kTable) {
        if (std::strcmp(row.name, name) == 0) {
            out = row.quality;
            return true;
        }
    }
    return false;
}

// Changes '*state' when it rasterizes: the matrix comes back in sub-samples. The direct copy
// leaves it alone, so callers cannot count on either form afterwards.
void drawCoreIntoStore(render::LockablePixelStore& store, render::SBitmapCore& core, const BitmapOwner& owner, DrawState* state,
                       const render::SRECT* clip, bool smoothing, int32_t factor)
{
    const int32_t w = core.width();
    const int32_t h = core.height();
    const render::SRECT bounds { 0, w, 0, h };
    const render::SRECT area = clip ? *clip : bounds;
    DrawState identity = DrawState::identity(floatFormOf(owner));
    DrawState& s = state ? *state : identity;
    // The direct copy.
    core.lockBits(false);
    // The copy is taken only if rasterizing could add nothing: identity matrix, no colour
    // transform, normal blending and a clip equal to the whole core. For a 100 x 50 core, a clip
    // of 0..100 by 0..50 is blitted, while one ending at 99 is rasterized.
    const bool direct = isDirectColour(core.format()) && render::MATRIX::isIdentity(s.matrix) && s.colorTransform.kind == 0
        && (!s.hasBlendMode || s.blendMode == 1) && area == bounds;
    core.unlockBits();
    if (direct) {
        render::PixelSource source = render::PixelSource::fromBitmap(core);
        render::blitPixelStores(source, store, bounds, render::SPOINT { 0, 0 }, nullptr, nullptr, false, nullptr);
        source.release();
        return;
    }
    // The raster context needs the player's raster host, so an owner without a player gets only
    // the direct copy and any other draw leaves the store unchanged.
    if (!owner.player || area.isEmpty())
        return;
    if (factor <= 0)
        factor = owner.antialias();
    rescaleToSubsamples(s.matrix, factor);
    render::RasterContext context(&owner.player->rasterHost());
    context.attachTarget(&store, &area, factor);
    context.setDirtyRects(&area, 1);
    context.resetEdges();
    context.settings().blendWithTarget = true;
    context.settings().qualityFlags = smoothing ? render::kQualitySmoothing : 0;
    render::RColor source {};
    render::RasterPool pool(1024);
    render::REdge* edges = nullptr;
    BitmapRectangle what;
    what.bitmap = &core;
    what.smoothing = smoothing;
    what.snapping = PixelSnapping::Never;
    what.colorTransform = s.colorTransform;
    RectangleTarget target;
    target.antialias = factor;
    // The draw's blend mode is the one level of the shape's layer stack.
    render::FilterList layers;
    // Mode 1 is normal blending and needs no layer, so the list stays empty for it.
    if (s.hasBlendMode && s.blendMode > 1)
        layers.push(s.blendMode, nullptr);
    // The core stays locked until the flush is done, since the bitmap fill refers to its pixels.
    core.lockBits(false);
    // No edges means that the rectangle gave nothing to fill; the cleanup below still runs.
    if (drawBitmapRectangle(what, s.matrix, target, s.matrix.isFloat(), &context, source, edges, pool) && edges) {
        context.addShape(edges, &source, 0, &layers);
        context.flush();
    }
    core.unlockBits();
    // The pool and the layer list are declared after the context and so are destroyed before it.
    // Edges and target are therefore dropped here, while both still exist.
    context.resetEdges();
    context.attachTarget(nullptr, nullptr, 0);
    render::RColor::releaseCache(source);
    render::RColor::destroy(source);
}

void drawScaledCopy(render::LockablePixelStore& copy, render::SBitmapCore& source, int32_t sourceWidth, int32_t sourceHeight,
                    const BitmapOwner& owner, int32_t antialias)
{
    DrawState s = DrawState::identity(true);
    // The scale aims one pixel past the copy on each axis and the clip cuts that off: a source 100
    // wide onto a copy 50 wide is scaled by 51 / 100 = 0.51. The state starts in float form
    // because the scale is written as floats.
    render::MATRIX::setScaleFloat(float(copy.width() + 1) / float(sourceWidth), float(copy.height() + 1) / float(sourceHeight),
                          s.matrix);
    const render::SRECT clip { 0, copy.width(), 0, copy.height() };
    drawCoreIntoStore(copy, source, owner, &s, &clip, false, antialias);
}

void drawBitmapData(BitmapDataImpl& destination, BitmapDataImpl& source, DrawState& state, const render::SRECT& clip,
                    bool smoothing, int32_t factor)
{
    render::LockablePixelStore* store = destination.store();
    if (!store)
        return;
    render::SRECT changed;
    // Computed before the draw, because drawCoreIntoStore may turn the matrix into sub-samples.
    render::MATRIX::transformRect(state.matrix, render::SRECT { 0, 20 * source.getWidth(), 0, 20 * source.getHeight() }, changed);
    if (!changed.isEmpty()) {
        // Twips to whole pixels, growing outwards for positive edges: 30..41 twips becomes pixels
        // 1..3, so partly covered pixels count as changed.
        changed = render::SRECT { changed.xmin / 20, (changed.xmax + 19) / 20, changed.ymin / 20, (changed.ymax + 19) / 20 };
        render::SRECT::intersect(changed, changed, clip);
    }
    // A source with a pending core is drawn from that core; only otherwise is its store wrapped in
    // a temporary core for the draw.
    if (render::SBitmapCore* pending = source.pendingCore()) {
        if (destination.owner().cache() && pending->cacheItem())
            pending->cacheItem()->touch();
        drawCoreIntoStore(*store, *pending, destination.owner(), &state, &clip, smoothing, factor);
    } else if (render::LockablePixelStore* from = source.store()) {
        render::SBitmapCore view;
        view.attachPixelStore(from, from->width(), from->height());
        drawCoreIntoStore(*store, view, destination.owner(), &state, &clip, smoothing, factor);
        view.freeMipChain();
    }
    destination.invalidate(changed, true);
}

// Walks depth first and stops at the first refusal, whose kind and owner go into 'refusal'. Nodes
// owned by the drawer itself are not put to checkAccess, and a null 'access' passes every node. A
// node with two leaf children counts 3.
int32_t checkDrawAccess(DrawAccess* access, const std::string& drawer, SObject& node, DrawRefusal& refusal)
{
    if (access) {
        const std::string owner = access->ownerOf(node);
        if (!owner.empty() && owner != drawer) {
            const int32_t answer = access->checkAccess(drawer, owner);
            if (answer != 1) {
                refusal.kind = answer;
                refusal.url = owner;
                return -1;
            }
        }
    }
    int32_t count = 1;
    for (SObject* c = node.firstChild(); c; c = c->nextSibling()) {
        const int32_t n = checkDrawAccess(access, drawer, *c, refusal);
        if (n < 0)
            return -1;
        count += n;
    }
    return count;
}

int32_t drawDisplayObject(BitmapDataImpl& destination, DrawAccess* access, const std::string& drawer, SObject& node,
                          DrawState& state, const render::SRECT& clip, DrawRefusal& refusal, int32_t factor, bool best,
                          bool linear)
{
    // Checked before any node is touched, so a refused draw has nothing to restore.
    if (checkDrawAccess(access, drawer, node, refusal) < 0)
        return -5;
    // A core without a player of its own (a headless one) draws with the
    // player of the node's display list.
    DisplayList* list = node.getDisplayList();
    CorePlayer* player = destination.owner().player;
    if (!player && list)
        player = list->player();
    render::LockablePixelStore* store = destination.store();
    if (!player || !store || clip.isEmpty())
        return 0;
    if (!list)
        list = player->displayTree().rootList;
    // Replaced before the matrix is rescaled, since the matrix, the painter and the final division
    // must all use the same factor.
    if (factor == -1 || factor > 16)
        factor = DisplayList::antialiasFactorOf(list);
    rescaleToSubsamples(state.matrix, factor);

    // The node's own matrix and colour transform are neutralised; the
    // subtree's render state is saved and given back afterwards.
    const render::MATRIX ownMatrix = node.matrix();
    const render::ColorTransform ownColour = node.aux().colorTransform;
    const uint8_t ownBlend = node.aux().blendMode;
    // The identity takes float form if either the node or the display tree uses it, so that float
    // matrices are not mixed with a fixed-point one.
    render::MATRIX::setIdentity(node.matrix(), ownMatrix.isFloat() || player->displayTree().floatMatrices);
    node.setColorTransform(render::ColorTransform());
    node.setBlendMode(1);
    std::vector<SavedNode> saved;
    // Has to run before the loop below overwrites the drawn bounds.
    saveSubtree(node, saved);
    freeDrawerCaches(*player, node);
    render::SRECT changed = node.subtreeBounds(state.matrix, false, SObject::kWithStrokes);   // the node and its children
    for (SavedNode& s : saved) {
        // Every node of the subtree is drawn: the walk's culling reads these.
        render::SRECT::setMaximal(s.node->drawnBounds.r);
    }
    if (!changed.isEmpty()) {
        render::RasterContext context(&player->rasterHost());
        render::RasterSettings& settings = context.settings();
        // At factor 1 no quality flag is set, not even when 'best' is asked for.
        settings.qualityFlags = factor == 1 ? 0 : (best ? render::kQualityBest | render::kQualitySmoothing : render::kQualitySmoothing);
        settings.linearLight = linear;
        RasterContextPainter painter(context);
        painter.attach(*store, clip, &clip, 1, factor);
        {
            // The pass lives in its own block: painting happens while it exists, and the painter
            // is detached from the store only after it has ended.
            RenderPass pass(painter, list, player->displayTree().drawer);
            TransformState top = TransformState::identity(state.matrix.isFloat());
            // The caller's matrix and colour transform take the place of the node's own, which
            // were neutralised above.
            top.matrix = state.matrix;
            top.colorTransform = state.colorTransform;
            if (state.hasBlendMode && state.blendMode > 1)
                top.blend.push(BlendEntry { pass.newBlendGroup(), state.blendMode, std::nullopt, nullptr });
            // The depth is raised only around the walk and must be lowered again on every way out
            // of it.
            ++player->displayTree().drawingDepth;
            node.renderNode(pass, top, nullptr);
            --player->displayTree().drawingDepth;
            painter.paint();
        }
        painter.detach();
    }
    // Everything is put back.
    freeDrawerCaches(*player, node);
    for (const SavedNode& s : saved) {
        s.node->drawnBounds = s.drawnBounds;
        // All bits are cleared first, so flags raised during the drawing do not survive next to
        // the saved ones.
        s.node->clearFlags(~0u);
        s.node->setFlags(s.flags);
    }
    node.matrix() = ownMatrix;
    node.setColorTransform(ownColour);
    node.setBlendMode(ownBlend);
    if (!changed.isEmpty()) {
        // The bounds came from the rescaled matrix and are in sub-samples; the clip is in pixels,
        // so the division comes before the intersection.
        render::SRECT::divideBySubsamples(changed, factor);
        render::SRECT::intersect(changed, changed, clip);
    }
    destination.invalidate(changed, true);
    return 0;
}

} // namespace coreplayer
