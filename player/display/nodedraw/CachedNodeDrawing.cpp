#include "player/display/nodedraw/CachedNodeDrawing.h"

#include "player/core/globals/CTGlobals.h"
#include "player/core/player/CorePlayer.h"
#include "player/display/character/KindRules.h"
#include "player/display/character/SCharacter.h"
#include "player/display/hooks/DisplayRegions.h"
#include "player/display/nodedraw/SoftwareNodeDrawer.h"
#include "player/display/list/RasterContextPainter.h"
#include "player/display/list/SObject.h"
#include "player/display/renderpass/RenderPass.h"
#include "player/display/renderpass/RenderRaster.h"
#include "player/display/renderpass/TransformState.h"
#include "player/display/surface/RenderSurface.h"
#include "render/bitmaps/core/LockablePixelStore.h"
#include "render/raster/blend/BlendMode.h"

#include <optional>

namespace coreplayer {

namespace {

// The surface's raster for the walk of the node's subtree: every node
// counts as touching the (whole-surface) repaint.
class SurfaceWalkRaster final : public RenderRaster {
public:
    explicit SurfaceWalkRaster(render::RasterContext& context) : m_painter(context) { }
    int32_t antialias() const override { return m_painter.antialias(); }
    bool intersectsDirtyRects(const SubsampleRect&) const override { return true; }
    bool addShape(render::REdge* edges, render::RColor* colors, uintptr_t clip, const BlendStack* blend) override
    {
        return m_painter.addShape(edges, colors, clip, blend);
    }
    void addClipEdges(render::REdge* edges) override { m_painter.addClipEdges(edges); }
    void nextLayer(const BlendStack& blend) override { m_painter.nextLayer(blend); }
    bool drawsThroughDisplay() const override { return false; }
    void paint() override { m_painter.paint(); }
    render::RasterContext* rasterContext() override { return m_painter.rasterContext(); }

private:
    RasterContextPainter m_painter;
};

// The node's subtree as the surface's content; what the walk made stays
// until the update has flushed it.
class SubtreeContent final : public SurfaceContent {
public:
    SubtreeContent(SObject* node, RenderPass& outer, NodeDrawer& drawer) : m_node(node), m_outer(outer), m_drawer(drawer) { }
    void draw(render::RasterContext& context, const render::MATRIX& matrix, const render::ColorTransform& ct) override
    {
        if (!m_raster) {
            m_raster.emplace(context);
            m_pass.emplace(*m_raster, m_outer.list, &m_drawer);
            m_pass->regions = m_outer.regions;
        }
        // Over the cleared (transparent) pixels, not over an opaque background.
        context.settings().blendWithTarget = true;
        TransformState state;
        state.matrix = matrix;
        state.colorTransform = ct;
        // A mask found by its own parent chain lands in the surface as the
        // node's content does: back from the stage through the node's
        // matrix, then into the surface.
        render::MATRIX own = m_node->contentMatrix(), chain = m_node->parentChainState(false).matrix, placed, inverse;
        render::MATRIX::concat(own, chain, placed);
        if (render::MATRIX::invert(placed, inverse, true)) {
            render::MATRIX toSurface, content = matrix;
            render::MATRIX::concat(inverse, content, toSurface);
            m_pass->stageToSurface = toSurface;
        }
        m_node->updateForRender(*m_pass, state, m_node->pushScrollClip(*m_pass, matrix, nullptr));
    }

private:
    SObject* m_node;
    RenderPass& m_outer;
    NodeDrawer& m_drawer;
    std::optional<SurfaceWalkRaster> m_raster;
    std::optional<RenderPass> m_pass;
};

// The surface's shape added through the walk's raster: clipped by the
// enclosing clip and inside the node's blend layers.
class WalkShapeSink final : public SurfaceShapeSink {
public:
    WalkShapeSink(RenderRaster& raster, render::RColor* clip, const BlendStack& blend)
        : m_raster(raster), m_clip(clip ? reinterpret_cast<uintptr_t>(clip) : RenderRaster::kNoClip),
          m_blend(blend.empty() ? nullptr : &blend)
    {
    }
    void add(render::REdge* edges, render::RColor* fill) override { m_raster.addShape(edges, fill, m_clip, m_blend); }

private:
    RenderRaster& m_raster;
    uintptr_t m_clip;
    const BlendStack* m_blend;
};

} // namespace

// ---- Filter host ----

int32_t PlayerFilterHost::contentVersion() const { return m_player.contentVersion(); }

bool PlayerFilterHost::isBitmapSizeAllowed(int32_t width, int32_t height) const
{
    return m_player.isBitmapSizeValid(width, height);
}

std::unique_ptr<render::LockablePixelStore> PlayerFilterHost::createBitmapSurface(int32_t width, int32_t height,
                                                                          int32_t format, int32_t)
{
    auto store = std::make_unique<render::CpuPixelStore>(m_player.globals().pixelStoreLock(), width, height, format);
    if (!store->isValid())
        return nullptr;
    return store;
}

// ---- Surfaces ----

CachedNodeSurface::CachedNodeSurface(CorePlayer& player, RenderSurface& owner, int32_t characterType,
                                     NodeContentSeam* contentSeam)
    : record(&owner), view(player.globals().pixelStoreLock()), filterHost(player), host(player),
      stores(&player.bitmapCache(), characterType, false), layout(stores, owner.filters()),
      context(&player.rasterHost()), update(layout, context, view, filterHost), seam(contentSeam),
      space(nullptr, &player)
{
    resetDrawer();
}

CachedNodeSurface::~CachedNodeSurface() = default;

void CachedNodeSurface::resetDrawer()
{
    drawer = std::make_unique<SoftwareNodeDrawer>();
    drawer->setContentSeam(seam);
    drawer->cachedDrawing().setSurfaceSpace(&space);
    // A 3D node's surface holds its flat content: the 3D nodes inside it
    // are projected on their own after it.
    drawer->cachedDrawing().setSkips3D(record->surface3D() != nullptr);
}

CachedNodeDrawing::CachedNodeDrawing() = default;
CachedNodeDrawing::~CachedNodeDrawing() = default;

CachedNodeSurface* CachedNodeDrawing::surfaceOf(const SObject* node) const
{
    auto it = m_surfaces.find(node);
    return it == m_surfaces.end() ? nullptr : it->second.get();
}

CachedNodeSurface& CachedNodeDrawing::slotOf(SObject* node, RenderSurface& record, CorePlayer& player)
{
    auto& slot = m_surfaces[node];
    if (!slot || slot->record != &record)
        slot = std::make_unique<CachedNodeSurface>(player, record, node->characterType(), m_seam);
    return *slot;
}

namespace {

// The record keeps pixels: bitmap caching or filters, no opaque
// background, not 3D.
bool keepsPlainPixels(const SObject& node)
{
    const RenderSurface* record = node.aux().cacheSurface;
    if (!record || node.is3D() || (record->options() & RenderSurface::kOpaqueBackgroundOption))
        return false;
    const bool filtered = (record->options() & RenderSurface::kFiltersOption) && record->filters().count() > 0;
    return filtered || record->cacheAsBitmap();
}

} // namespace

bool CachedNodeDrawing::masksWithPixels(const SObject* node) const
{
    const SObject* mask = node->aux().maskPartner;
    return !m_space && mask && !(node->flags() & SObject::kIsMask) && keepsPlainPixels(*node) &&
           keepsPlainPixels(*mask) && !(node->aux().cacheSurface->options() & RenderSurface::kScrollRectOption) &&
           !(mask->aux().cacheSurface->options() & RenderSurface::kScrollRectOption);
}

CachedNodeSurface* CachedNodeDrawing::updateMask(SObject* mask, RenderPass& pass, RenderSurface& target,
                                                 CorePlayer& player)
{
    RenderSurface& record = *mask->aux().cacheSurface;
    CachedNodeSurface& s = slotOf(mask, record, player);
    const bool filtered = (record.options() & RenderSurface::kFiltersOption) && record.filters().count() > 0;
    s.stores.params.reasons = CachedSurfaceParams::kCacheAsBitmap | (filtered ? CachedSurfaceParams::kFilters : 0);
    const TransformState placed = concatenated(mask->parentChainState(false), *mask);
    SubsampleRect content = SubsampleRect::empty();
    if (!mask->contentDeviceBounds(placed, content, target.antialiasFactor()) || content.isEmpty())
        return nullptr;
    layOutAndUpdate(s, mask, pass, record, target, {placed.matrix, placed.colorTransform}, content.r, false);
    return s.stores.active() && s.layout.width() > 0 && s.layout.height() > 0 ? &s : nullptr;
}

namespace {

// The node's filters run by the raster's GPU renderer over the texture of
// its stored pixels.
class SurfaceFilteredDraw final : public GpuFilteredDraw {
public:
    explicit SurfaceFilteredDraw(CachedSurfaceUpdate& update) : m_update(update) { }
    bool run(render::TextureSource& pixels) override { return m_update.drawFilteredOnGpu(pixels, render::kBlendNormal); }

private:
    CachedSurfaceUpdate& m_update;
};

} // namespace

void CachedNodeDrawing::useGpuFilters(CachedNodeSurface& s, render::GpuFilterRunner* runner)
{
    const bool wasOnGpu = s.stores.flags() & CachedSurfaceStores::kGpuMode;
    s.update.setGpuFilters(runner);
    if (runner) {
        s.stores.setFlags(CachedSurfaceStores::kGpuMode);
        return;
    }
    s.stores.clearFlags(CachedSurfaceStores::kGpuMode);
    // The filter store was left alone while the GPU filtered.
    if (wasOnGpu)
        s.stores.setFlags(CachedSurfaceStores::kRerunFilters);
}

bool CachedNodeDrawing::drawFilteredOnGpu(CachedNodeSurface& s, RenderRaster& raster)
{
    render::LockablePixelStore* pixels = s.stores.mainStore();
    if (!pixels || s.layout.width() <= 0 || s.layout.height() <= 0)
        return false;
    SurfaceFilteredDraw draw(s.update);
    SubsampleRect area;
    area.r = s.layout.deviceBounds();
    return raster.drawFiltered(*pixels, s.layout.width(), s.layout.height(), area, draw);
}

bool CachedNodeDrawing::drawCached(SObject* node, const TransformState& parent, const TransformState& state,
                                   RenderPass& pass, render::RColor* clip)
{
    RenderSurface* record = node->aux().cacheSurface;
    RenderSurface* target = m_space ? m_space : node->surface();
    CorePlayer* player = node->player();
    // The stored pixels reach the target as shapes through the walk's
    // raster: the context only builds their colour sources.
    render::RasterContext* targetContext = pass.raster.colourContext();
    if (m_skips3D && node->is3D())
        return true;
    if (!record || !target || !player || !targetContext)
        return false;
    const bool filtered = (record->options() & RenderSurface::kFiltersOption) && record->filters().count() > 0;
    const bool scrolls = record->options() & RenderSurface::kScrollRectOption;
    WalkShapeSink sink(pass.raster, clip, state.blend);
    if (node->is3D()) {
        // Inside a cached surface the projection onto the stage is carried
        // into the surface's pixels; without that mapping nothing is drawn.
        if (m_space && !pass.stageToSurface)
            return true;
        const render::MATRIX* toTarget = m_space ? &*pass.stageToSurface : nullptr;
        return drawProjected(node, state, pass, *record, *target, *player, *targetContext, sink, toTarget);
    }
    // A scroll rectangle alone keeps no pixels: the walk clips and scrolls.
    if (!filtered && !record->cacheAsBitmap())
        return false;
    // A cacheAsBitmapMatrix record counts while the node caches as a bitmap.
    const CacheAsBitmapRecord* info =
        record->cacheAsBitmap() && !(node->flags() & SObject::kIsMask) ? node->aux().cacheAsBitmap : nullptr;
    if (info && scrolls)
        return false;

    CachedNodeSurface& s = slotOf(node, *record, *player);
    s.stores.clearFlags(CachedSurfaceStores::kDrawnIn3D);
    CachedSurfaceParams& params = s.stores.params;
    params.reasons = CachedSurfaceParams::kCacheAsBitmap | (filtered ? CachedSurfaceParams::kFilters : 0);
    if (scrolls) {
        const RenderSurface::ScrollRect& r = record->scrollRect();
        params.reasons |= CachedSurfaceParams::kScrollRect;
        params.scrollX = r.x;
        params.scrollY = r.y;
        params.scrollWidth = r.width;
        params.scrollHeight = r.height;
    }

    // The subtree's bounds under the node's device matrix, or under the
    // record's matrix at the target's sub-samples.
    SubsampleRect content = SubsampleRect::empty();
    render::MATRIX cacheMatrix;
    if (info) {
        const float perTwip = float(target->antialiasFactor()) / 20.0f;
        render::MATRIX toSubsamples, recordMatrix = info->matrix;
        render::MATRIX::setScaleFloat(perTwip, perTwip, toSubsamples);
        render::MATRIX::concat(recordMatrix, toSubsamples, cacheMatrix);
        TransformState cacheState = state;
        cacheState.matrix = cacheMatrix;
        if (!node->contentDeviceBounds(cacheState, content, target->antialiasFactor()) || content.isEmpty())
            return false;
    } else if (!node->subtreeDeviceBounds(parent, content, target->antialiasFactor()) || content.isEmpty()) {
        return false;
    }

    // The layout moves the content by the scroll position itself.
    render::MATRIX own = node->matrix(), parentMatrix = parent.matrix, placed;
    render::MATRIX::concat(own, parentMatrix, placed);
    // A bitmap mask is painted first; the node's pixels are painted again
    // whole whenever it or the mask changed, and multiplied by it.
    CachedNodeSurface* mask = nullptr;
    if (masksWithPixels(node)) {
        mask = updateMask(node->aux().maskPartner, pass, *target, *player);
        if (!mask)
            return true;   // nothing shows through an empty mask
        if (!render::SRECT::equalWithin(mask->layout.deviceBounds(), s.maskedBy, 0) ||
            mask->update.repaintCount() != s.maskRepaints || s.layout.hasDirty())
            record->setRepaint(true);
        s.maskedBy = mask->layout.deviceBounds();
        s.maskRepaints = mask->update.repaintCount();
    }
    const uint64_t start = pass.regions ? pass.regions->now() : 0;
    // In gpu mode the filters of a node outside clips and blend groups run
    // on the GPU as it is drawn; the update then leaves the filter store.
    render::GpuFilterRunner* runner = filtered && !info && !clip && state.blend.empty() && !m_space
                                          ? pass.raster.gpuFilterRunner() : nullptr;
    useGpuFilters(s, runner);
    layOutAndUpdate(s, node, pass, *record, *target, {placed, state.colorTransform}, content.r, false,
                    info ? &cacheMatrix : nullptr, mask);
    if (runner && s.update.filtersOnGpu()) {
        if (drawFilteredOnGpu(s, pass.raster)) {
            if (pass.regions)
                pass.regions->nodeDrawn(".rend.update.cached.surface", *node, s.layout.deviceBounds(), start);
            return true;
        }
        // Not drawn this once (a refused chain was filtered already).
        if (s.update.filtersOnGpu())
            s.update.filterOnCpu();
    }
    const bool drawn = s.update.drawAsBitmapFill(*targetContext, sink);
    if (drawn && pass.regions)
        pass.regions->nodeDrawn(".rend.update.cached.surface", *node, s.layout.deviceBounds(), start);
    return drawn;
}

void CachedNodeDrawing::layOutAndUpdate(CachedNodeSurface& s, SObject* node, RenderPass& pass, RenderSurface& record,
                                        RenderSurface& target, const DrawingRecord& drawing, render::SRECT bounds, bool has3D,
                                        const render::MATRIX* cacheMatrix, CachedNodeSurface* mask)
{
    s.layout.setBounds(cacheMatrix ? *cacheMatrix : drawing.matrix, bounds, target.antialiasFactor(),
                       s.host.contentVersion(), cacheMatrix != nullptr);
    DrawingRecord drawn = drawing;
    LayoutNode layoutNode;
    layoutNode.isSprite = kinds::isClip(node->characterType());
    layoutNode.changed = record.repaint();
    layoutNode.has3D = has3D;
    layoutNode.hasCacheInfo = cacheMatrix != nullptr;
    s.layout.layout(layoutNode, drawn, target, s.host);
    if (record.repaint()) {
        s.layout.markAllDirty();
        s.resetDrawer();
        record.setRepaint(false);
    }
    // A flat surface passes its dirty areas on to the target; a projected
    // one repaints its projected area instead.
    if (!has3D)
        s.layout.propagateDirty(target);
    // The mask multiplies the whole of what is painted.
    if (mask && s.layout.hasDirty())
        s.layout.markAllDirty();
    if (s.space.antialiasFactor() != target.antialiasFactor())
        s.space.setAntialiasFactor(target.antialiasFactor());
    SubtreeContent subtree(node, pass, *s.drawer);
    const uint64_t start = pass.regions ? pass.regions->now() : 0;
    if (s.update.update(subtree, drawing, target.pixelFormat(), mask ? &mask->layout : nullptr) && pass.regions)
        pass.regions->nodeDrawn(".rend.update.surface", *node, s.layout.deviceBounds(), start);
}

bool CachedNodeDrawing::drawProjected(SObject* node, const TransformState& state, RenderPass& pass,
                                      RenderSurface& record, RenderSurface& target, CorePlayer& player,
                                      render::RasterContext& targetContext, SurfaceShapeSink& sink,
                                      const render::MATRIX* toTarget)
{
    const render::Projection3D* perspective = node->getPerspectiveProjection();
    render::Matrix44 eye;
    if (!perspective || !node->eyeMatrix(*perspective, eye))
        return false;
    const int32_t aa = target.antialiasFactor();
    // The flat content: local twips at the target's sub-samples, without
    // the 3D nodes inside (drawn after it, each through its own matrix).
    TransformState flat;
    render::MATRIX::setScaleFloat(float(aa) / 20.0f, float(aa) / 20.0f, flat.matrix);
    flat.colorTransform = state.colorTransform;
    // With a scroll rectangle the content is moved by the scroll position
    // (and clipped to the window when the surface is painted); the local
    // twips, and with them the projection, stay.
    if (render::SRECT window; node->scrollWindow(window)) {
        render::MATRIX scroll, scale = flat.matrix;
        render::MATRIX::setTranslation(-window.xmin, -window.ymin, scroll, true);
        render::MATRIX::concat(scroll, scale, flat.matrix);
    }
    SubsampleRect content = SubsampleRect::empty();
    if (!node->contentDeviceBounds(flat, content, aa, true))
        return false;
    Surface3D& record3D = *record.surface3D();
    if (content.isEmpty()) {
        record3D.projectedBounds = render::SRECT::empty();
        drawNested3D(node, state, pass, target, player, targetContext, sink, toTarget);
        return true;
    }

    CachedNodeSurface& s = slotOf(node, record, player);
    const bool filtered = (record.options() & RenderSurface::kFiltersOption) && record.filters().count() > 0;
    s.stores.params.reasons = CachedSurfaceParams::k3DTransform | (filtered ? CachedSurfaceParams::kFilters : 0) |
                              (record.cacheAsBitmap() ? CachedSurfaceParams::kCacheAsBitmap : 0);
    layOutAndUpdate(s, node, pass, record, target, {flat.matrix, flat.colorTransform}, content.r, true);

    // Stored pixels to local twips, then to eye space.
    const render::SRECT& device = s.layout.deviceBounds();
    render::Matrix44 view;
    render::Matrix3DMath::makeTranslation(view, float(device.xmin / aa), float(device.ymin / aa), 0, render::Matrix3DMath::kSet);
    render::Matrix3DMath::makeScale(view, 20.0f, 20.0f, 20.0f, 0);
    render::Matrix3DMath::multiply(view, view, eye);
    render::Projection3D projection = *perspective;
    render::SRECT polygon;
    // Without a store (it could not be made) the node draws nothing this time.
    if (!s.projected.draw(s.layout, view, projection, targetContext, sink, polygon, toTarget))
        polygon = render::SRECT::empty();
    record3D.projectedBounds = polygon;
    drawNested3D(node, state, pass, target, player, targetContext, sink, toTarget);
    return true;
}

void CachedNodeDrawing::drawNested3D(SObject* node, const TransformState& state, RenderPass& pass, RenderSurface& target,
                                     CorePlayer& player, render::RasterContext& targetContext, SurfaceShapeSink& sink,
                                     const render::MATRIX* toTarget)
{
    for (SObject* c = node->firstChild(); c; c = c->nextSibling()) {
        if (!c->is3D() || (c->flags() & (SObject::kIsMask | SObject::kVisible)) != SObject::kVisible ||
            c->aux().clipDepth)
            continue;
        const TransformState inner = concatenated(state, *c);
        if (drawProjected(c, inner, pass, *c->aux().cacheSurface, target, player, targetContext, sink, toTarget))
            c->setFlags(SObject::kRendered);
    }
}

} // namespace coreplayer
