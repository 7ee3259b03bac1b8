#pragma once
// A 2-D node drawn from its own cached surface (bitmap caching, filters):
// each visit lays the surface out under the node's device matrix, repaints
// what is stale by walking the node's subtree into the surface's raster
// context, runs the filters into the filter store and adds the stored pixels
// to the target's raster context as one bitmap-filled quadrilateral.
//
// The subtree is drawn by a drawer of the surface's own, so the edges the
// player's drawer keeps (and hit tests read) stay in the target's space.
// The stored pixels are added through the walk's raster under the
// enclosing clip and inside the node's blend layers. A cached node inside a
// cached node is drawn from its own surface into the outer one. A node with
// a cacheAsBitmapMatrix record is painted under that matrix and its stored
// pixels drawn through its own. Rasters that do not paint are left to the
// direct walk (drawCached answers false), as is a scroll rectangle with a
// cacheAsBitmapMatrix record.
//
// A 3D node without a 3D node above it is drawn the same way into its
// surface, flat (local twips at the target's sub-samples), and the stored
// pixels are drawn projected through the node's 3D matrix and perspective.
// Its 3D children are left out of the surface and drawn after it, each
// projected through its own matrix and the outer node's (two phases).

#include "player/display/cachedsurface/BitmapSurfaceSource.h"
#include "player/display/cachedsurface/CachedSurfaceLayout.h"
#include "player/display/cachedsurface/CachedSurfaceStores.h"
#include "player/display/cachedsurface/CachedSurfaceUpdate.h"
#include "player/display/cachedsurface/PlayerSurfaceHost.h"
#include "player/display/cachedsurface/ProjectedSurfaceDraw.h"
#include "render/bitmaps/filters/FilterHost.h"
#include "player/display/surface/RenderSurface.h"
#include "render/raster/context/RasterContext.h"

#include <memory>
#include <unordered_map>

namespace render { class GpuFilterRunner; class RColor; }

namespace coreplayer {

class CorePlayer;
class NodeContentSeam;
class RenderPass;
class RenderRaster;
class RenderSurface;
class SObject;
class SoftwareNodeDrawer;
struct TransformState;

// The filters' temporary stores and limits over the node's player.
class PlayerFilterHost final : public render::FilterHost {
public:
    explicit PlayerFilterHost(CorePlayer& player) : m_player(player) { }
    int32_t contentVersion() const override;
    bool isBitmapSizeAllowed(int32_t width, int32_t height) const override;
    std::unique_ptr<render::LockablePixelStore> createBitmapSurface(int32_t width, int32_t height, int32_t format,
                                                            int32_t flags) override;
    render::BandWorkers* bandWorkers() override { return nullptr; }

private:
    CorePlayer& m_player;
};

// The parts of one node's surface that persist from frame to frame.
struct CachedNodeSurface {
    CachedNodeSurface(CorePlayer& player, RenderSurface& record, int32_t characterType, NodeContentSeam* seam);
    ~CachedNodeSurface();
    // A drawer of the subtree's edges in the surface's space, made again
    // whenever the surface is repainted whole (its edges stay valid until
    // something below changes).
    void resetDrawer();

    RenderSurface* record;
    CpuSurfaceView view;
    PlayerFilterHost filterHost;
    PlayerSurfaceHost host;
    CachedSurfaceStores stores;
    CachedSurfaceLayout layout;
    render::RasterContext context;
    CachedSurfaceUpdate update;
    NodeContentSeam* seam;
    // The bitmap mask's place and repaints when it was last applied.
    render::SRECT maskedBy = render::SRECT::empty();
    int64_t maskRepaints = -1;
    // The surface's space for the cached nodes inside it.
    RenderSurface space;
    std::unique_ptr<SoftwareNodeDrawer> drawer;
    ProjectedSurfaceDraw projected;
};

class CachedNodeDrawing {
public:
    CachedNodeDrawing();
    ~CachedNodeDrawing();

    // True when the node (under 'state', its own device state; 'parent' its
    // parent's) was drawn from its surface.
    bool drawCached(SObject* node, const TransformState& parent, const TransformState& state, RenderPass& pass,
                    render::RColor* clip);
    void forget(const SObject* node) { m_surfaces.erase(node); }
    // A node that keeps pixels masked by a node that keeps pixels (neither
    // with an opaque background, neither 3D): the mask multiplies the
    // node's pixels by its alpha.
    bool masksWithPixels(const SObject* node) const;
    // The drawer of a surface's content: the nodes inside draw into that
    // surface, 'space' standing for it (its anti-alias factor and format;
    // invalidations are not tracked, the outer surface repaints whole when
    // anything below it changes). 3D nodes inside are drawn flat there.
    void setSurfaceSpace(RenderSurface* space) { m_space = space; }
    // The content of a 3D node's surface: the 3D nodes inside count as
    // drawn (they are projected after it, each through its own matrix).
    void setSkips3D(bool on) { m_skips3D = on; }
    void setContentSeam(NodeContentSeam* seam) { m_seam = seam; }
    // The node's surface parts; null when it has none.
    CachedNodeSurface* surfaceOf(const SObject* node) const;

private:
    // The node's surface parts, made again for a new record.
    CachedNodeSurface& slotOf(SObject* node, RenderSurface& record, CorePlayer& player);
    // A 3D node projected onto the stage; with 'toTarget' (stage sub-samples
    // to a cached surface's) into that surface instead.
    bool drawProjected(SObject* node, const TransformState& state, RenderPass& pass, RenderSurface& record,
                       RenderSurface& target, CorePlayer& player, render::RasterContext& targetContext,
                       SurfaceShapeSink& sink, const render::MATRIX* toTarget);
    // The 3D children of a projected node, projected over it in child order.
    void drawNested3D(SObject* node, const TransformState& state, RenderPass& pass, RenderSurface& target,
                      CorePlayer& player, render::RasterContext& targetContext, SurfaceShapeSink& sink,
                      const render::MATRIX* toTarget);
    // Lays the surface out for content of 'bounds' drawn with 'drawing' (or,
    // with a cacheAsBitmapMatrix record, painted under 'cacheMatrix') and
    // repaints what changed of it from the node's subtree.
    static void layOutAndUpdate(CachedNodeSurface& s, SObject* node, RenderPass& pass, RenderSurface& record,
                                RenderSurface& target, const DrawingRecord& drawing, render::SRECT bounds, bool has3D,
                                const render::MATRIX* cacheMatrix = nullptr, CachedNodeSurface* mask = nullptr);
    // Hands the node's filters to 'runner' (gpu mode) or, with none, back
    // to the update.
    static void useGpuFilters(CachedNodeSurface& s, render::GpuFilterRunner* runner);
    // The stored pixels filtered by the raster's GPU renderer; false when
    // it drew nothing.
    static bool drawFilteredOnGpu(CachedNodeSurface& s, RenderRaster& raster);
    // The mask's surface brought up to date (laid out and painted, not
    // drawn); null when it has nothing to mask with.
    CachedNodeSurface* updateMask(SObject* mask, RenderPass& pass, RenderSurface& target, CorePlayer& player);

    std::unordered_map<const SObject*, std::unique_ptr<CachedNodeSurface>> m_surfaces;
    NodeContentSeam* m_seam = nullptr;
    RenderSurface* m_space = nullptr;
    bool m_skips3D = false;
};

} // namespace coreplayer
