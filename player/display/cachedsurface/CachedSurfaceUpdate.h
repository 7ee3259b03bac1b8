#pragma once
// Bringing a laid-out cached surface's pixels up to date and drawing them:
// the dirty rectangles are repainted through the surface's own raster
// context (each cleared to transparent, the node's content drawn under the
// content matrix, flushed), a pending scroll moves the stored pixels first,
// the filter chain runs from the main store into the filter store, and the
// stored pixels are drawn into the target: copied into its store when they
// land one pixel per pixel with nothing applied on the way, else as one
// bitmap-filled quadrilateral added to the target's raster context.
//
// In gpu mode, with a GPU filter runner attached, the filters run on the
// GPU when the node is drawn (drawFilteredOnGpu) and the update leaves the
// filter store alone; a chain the GPU cannot run is filtered here instead.

#include "player/display/cachedsurface/BitmapSurfaceSource.h"
#include "player/display/cachedsurface/CachedSurfaceLayout.h"
#include "player/display/cachedsurface/SurfaceQuadEdges.h"
#include "render/bitmaps/filters/FilterHost.h"

#include "render/bitmaps/core/SBitmapCore.h"
#include "render/raster/context/REdge.h"

#include <cstdint>
#include <memory>
#include <vector>

namespace render { class GpuFilterRunner; class LockablePixelStore; class RColor; class RasterContext; class TextureSource; }

namespace coreplayer {


// The node's content as the surface paints it: its shapes added to the
// context under 'matrix' (content twips to surface sub-samples) with 'ct'.
class SurfaceContent {
public:
    virtual ~SurfaceContent() = default;
    virtual void draw(render::RasterContext& context, const render::MATRIX& matrix, const render::ColorTransform& ct) = 0;
};

class CachedSurfaceUpdate {
public:
    // 'context' is the surface's own raster context; 'view' makes its stores
    // and 'filterHost' the filters' temporary stores.
    CachedSurfaceUpdate(CachedSurfaceLayout& layout, render::RasterContext& context, BitmapSurfaceSource& view,
                        render::FilterHost& filterHost);
    ~CachedSurfaceUpdate();
    CachedSurfaceUpdate(const CachedSurfaceUpdate&) = delete;
    CachedSurfaceUpdate& operator=(const CachedSurfaceUpdate&) = delete;

    // Brings the stores up to date under 'record', the node's matrix and
    // colour transform to the target (as given to the layout, before its
    // rewrite). True when pixels were painted or filtered. With 'mask' (a
    // bitmap mask's laid-out surface) the painted pixels are multiplied by
    // its alpha before the filters run.
    bool update(SurfaceContent& content, const DrawingRecord& record, int32_t targetFormat,
                const CachedSurfaceLayout* mask = nullptr);
    // The main store's pixels times the alpha of 'mask''s stored pixels
    // where the two overlap in the target; transparent elsewhere.
    void applyMask(const CachedSurfaceLayout& mask);
    // Draws the stored pixels into 'target' (whose store is 'targetStore')
    // over 'targetDirty' (pixels) under 'record' as given to the layout:
    // a copy when canBlit holds (the pending paint flushed first), else a
    // bitmap fill. False without a store to draw.
    bool draw(render::RasterContext& target, render::LockablePixelStore& targetStore, const render::SRECT& targetDirty,
              const DrawingRecord& record, int32_t targetFormat);
    // The pixels can be copied: the record keeps the layout's linear part,
    // nothing is applied on the way, one stored pixel per target pixel, and
    // a 555 target only under an opaque background.
    bool canBlit(const DrawingRecord& record, int32_t targetFormat) const;
    // Copies the stored (filtered) pixels that fall in 'targetDirty' (target
    // pixels) onto the target store; false without a store to copy.
    bool blitToTarget(render::LockablePixelStore& target, const render::SRECT& targetDirty);
    // The stored pixels as one quadrilateral over deviceBounds filled with a
    // bitmap of the store, through drawColorTransform; its colour source is
    // built for 'target' and the shape goes to 'sink' (by default 'target'
    // itself, unclipped).
    bool drawAsBitmapFill(render::RasterContext& target);
    bool drawAsBitmapFill(render::RasterContext& target, SurfaceShapeSink& sink);

    // The GPU renderer that filters the node in gpu mode (null: none).
    void setGpuFilters(render::GpuFilterRunner* runner) { m_gpuFilters = runner; }
    // In gpu mode with a runner, unless the GPU refused this chain: a
    // refused chain is filtered by the update, when something changed, as
    // without a GPU (until the node's filter list changes).
    bool filtersOnGpu() const;
    // Draws the node filtered by the GPU: 'surface' is the texture of the
    // main store's pixels; the chain lands on the runner's current target
    // where the unfiltered pixels would, under the draw colour transform, in
    // 'blend' mode. When the GPU cannot run the chain, the filters run here
    // into the filter store and the answer is false: the caller draws that
    // store as it does without a GPU; later draws of the same chain answer
    // false at once and the update keeps the filter store.
    bool drawFilteredOnGpu(render::TextureSource& surface, int32_t blend);
    // Runs the chain on the CPU into the filter store now, for a draw the
    // GPU could not finish this once (the GPU keeps the chain after it).
    bool filterOnCpu();

    // Passes painted so far, and the rectangles (surface pixels) of the last update.
    int64_t repaintCount() const { return m_repaints; }
    const std::vector<render::SRECT>& lastRepainted() const { return m_lastRepainted; }
    int64_t filterRuns() const { return m_filterRuns; }

private:
    void paintRect(SurfaceContent& content, const render::MATRIX& matrix, const render::ColorTransform& ct, const render::SRECT& pixels);
    bool applyFilters();
    bool applyFilterChain();

    CachedSurfaceLayout& m_layout;
    render::RasterContext& m_context;
    BitmapSurfaceSource& m_view;
    render::FilterHost& m_filterHost;
    render::GpuFilterRunner* m_gpuFilters = nullptr;
    // The filter list's revision when the GPU refused its chain.
    bool m_gpuRefused = false;
    uint32_t m_refusedRevision = 0;
    int32_t m_phaseX = 0;
    int32_t m_phaseY = 0;
    int64_t m_repaints = 0;
    int64_t m_filterRuns = 0;
    std::vector<render::SRECT> m_lastRepainted;
    // What drawing as a bitmap fill keeps until the target's paint ran.
    std::unique_ptr<render::RColor> m_bitmapFill;
    render::SBitmapCore m_bitmapView;
    render::REdge m_bitmapFillEdges[4];
};

} // namespace coreplayer
