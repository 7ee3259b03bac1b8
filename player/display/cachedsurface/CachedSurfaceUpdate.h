#pragma once
// Bringing a laid-out cached surface's pixels up to date and drawing them:
// the dirty rectangles are repainted through the surface's own raster
// context (each cleared to transparent, the node's content drawn under the
// content matrix, flushed), a pending scroll moves the stored pixels first,
// the filter chain runs from the main store into the filter store, and the
// stored pixels are copied into the target's store.
//
// Software rendering only; the GPU branches and drawing as a bitmap fill are
// not here (see docs/architecture.md).

#include "player/display/cachedsurface/BitmapSurfaceSource.h"
#include "player/display/cachedsurface/CachedSurfaceLayout.h"
#include "render/bitmaps/filters/FilterHost.h"

#include <cstdint>
#include <vector>

namespace coreplayer {

class LockablePixelStore;
class RasterContext;

// The node's content as the surface paints it: its shapes added to the
// context under 'matrix' (content twips to surface sub-samples) with 'ct'.
class SurfaceContent {
public:
    virtual ~SurfaceContent() = default;
    virtual void draw(RasterContext& context, const MATRIX& matrix, const ColorTransform& ct) = 0;
};

class CachedSurfaceUpdate {
public:
    // 'context' is the surface's own raster context; 'view' makes its stores
    // and 'filterHost' the filters' temporary stores.
    CachedSurfaceUpdate(CachedSurfaceLayout& layout, RasterContext& context, BitmapSurfaceSource& view,
                        FilterHost& filterHost);

    // Brings the stores up to date under 'record', the node's matrix and
    // colour transform to the target (as given to the layout, before its
    // rewrite). True when pixels were painted or filtered.
    bool update(SurfaceContent& content, const DrawingRecord& record, int32_t targetFormat);
    // Copies the stored (filtered) pixels that fall in 'targetDirty' (target
    // pixels) onto the target store; false without a store to copy.
    bool blitToTarget(LockablePixelStore& target, const SRECT& targetDirty);

    // Passes painted so far, and the rectangles (surface pixels) of the last update.
    int64_t repaintCount() const { return m_repaints; }
    const std::vector<SRECT>& lastRepainted() const { return m_lastRepainted; }
    int64_t filterRuns() const { return m_filterRuns; }

private:
    void paintRect(SurfaceContent& content, const MATRIX& matrix, const ColorTransform& ct, const SRECT& pixels);
    bool applyFilters();
    bool applyFilterChain();

    CachedSurfaceLayout& m_layout;
    RasterContext& m_context;
    BitmapSurfaceSource& m_view;
    FilterHost& m_filterHost;
    int32_t m_phaseX = 0;
    int32_t m_phaseY = 0;
    int64_t m_repaints = 0;
    int64_t m_filterRuns = 0;
    std::vector<SRECT> m_lastRepainted;
};

} // namespace coreplayer
