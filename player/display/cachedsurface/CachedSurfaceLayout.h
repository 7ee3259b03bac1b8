#pragma once
// The per-frame layout of a node's cached surface: the bounds the bounds pass
// records (content bounds, growth by the filters, the matrix into surface
// sub-samples) and the invalidation pass's decisions: size, origin and
// format, whether the surface may keep pixels at all (size limits, with one
// console warning), which parts of the stored pixels must be painted again,
// which areas of the target must be redrawn, and whether a scroll can move
// the stored pixels instead of repainting them.
//
// Coordinates: the target's sub-samples (pixels times the anti-alias factor
// aa) unless stated; the surface's own dirty rectangles are sub-samples of
// the surface, 0..width·aa × 0..height·aa. With a cacheAsBitmapMatrix record
// the content is laid out under that matrix and the stored pixels are drawn
// to the target through snappedMatrix. The 3D origins are not laid out here
// (see docs/display.md).

#include "player/display/cachedsurface/CachedSurfaceStores.h"
#include "player/display/renderpass/TransformState.h"
#include "player/display/surface/DirtyRects.h"
#include "render/bitmaps/filters/FilterEffect.h"
#include "render/raster/primitives/ColorTransform.h"
#include "render/raster/primitives/Matrix.h"
#include "render/raster/primitives/SRect.h"

#include <cstdint>
#include <string>
#include <vector>

namespace render { class FilterEffectList; }

namespace coreplayer {

namespace versions {
// A cached surface's filtered bounds are widened the older way.
inline bool widensFilteredBoundsForOldContent(int32_t contentVersion) { return contentVersion <= 8; }
} // namespace versions

class RenderSurface;

// What the layout asks of the player: the content version's rules, the
// bitmap size limit and the debugger console.
class CachedSurfaceHost {
public:
    static constexpr int kWarn3DSurfaceTooBig = 98;
    static constexpr int kWarnFilterTooBig = 99;

    virtual ~CachedSurfaceHost() = default;
    virtual int32_t contentVersion() const = 0;
    // CorePlayer::isBitmapSizeValid.
    virtual bool isBitmapSizeValid(int64_t width, int64_t height) = 0;
    // A console warning for a connected debugger; nothing without one.
    virtual void consoleWarning(int id, const std::vector<std::string>& texts) = 0;
};

// The node as the layout sees it this frame.
struct LayoutNode {
    bool visible = true;
    bool isMask = false;
    bool isSprite = true;             // character type 6 or 97
    bool hasDrawingContent = false;   // a drawing list of its own
    bool changed = false;             // node flags 0x8000001
    bool childChanged = false;        // node flag 0x2
    bool has3D = false;               // the surface has a Surface3D
    bool hasCacheInfo = false;        // a cacheAsBitmapMatrix record
};

// The matrix and colour transform from the node's content (twips) to the
// target (sub-samples).
struct DrawingRecord {
    render::MATRIX matrix;
    render::ColorTransform colorTransform;
};

// log2 of the anti-alias factor.
int32_t subsampleShift(int32_t aa);
bool equalTransforms(const render::ColorTransform& a, const render::ColorTransform& b);

class CachedSurfaceLayout {
public:
    // Layout flag bits (beside the store flags of CachedSurfaceStores).
    static constexpr uint32_t kWasVisible = 0x4;
    static constexpr uint32_t kHadFilters = 0x10;
    static constexpr uint32_t kRedrawAll = 0x20;
    static constexpr uint32_t kWarningSent = 0x40;

    CachedSurfaceLayout(CachedSurfaceStores& stores, render::FilterEffectList& filters);

    // ---- Bounds pass ----
    // Records bounds, localRect, matrix and filteredBounds from the node
    // matrix 'd' and its content bounds 'b' in the target; 'b' becomes the
    // bounds that count for the parent (grown by the filters). With a
    // cacheAsBitmapMatrix record ('hasCacheInfo', 'd' the record's matrix to
    // sub-samples) the bounds grow by two pixels instead of being snapped.
    void setBounds(const render::MATRIX& d, render::SRECT& b, int32_t aa, int32_t contentVersion, bool hasCacheInfo = false);
    // The content bounds snapped outward to whole pixels (one pixel wider
    // at the right and bottom for old content) become the filtered bounds;
    // with filters each filter grows them and 'r' (in 'rUnits' per pixel).
    void growFilteredBounds(render::SRECT& r, int32_t rUnits, bool widenForOldContent);

    // ---- Invalidation pass ----
    // Lays the surface out under 'record' (rewritten for the children: the
    // surface's own space); 'clip' is the display list's current clip
    // rectangle, null for none. True when the pixels or their place changed.
    bool layout(const LayoutNode& node, DrawingRecord& record, RenderSurface& target, CachedSurfaceHost& host,
                const render::SRECT* clip = nullptr);
    // After the children were walked: the surface's dirty rectangles, grown
    // by the filters and placed in the target, become the target's.
    void propagateDirty(RenderSurface& target);
    bool cannotKeepPixels(CachedSurfaceHost& host) const;
    // Moves the origins and the device rectangles by (dx, dy).
    void shiftBounds(int32_t dx, int32_t dy);

    // ---- The surface's own dirty list ----
    void addDirty(const render::SRECT& subsamples);
    void markAllDirty();
    void clearDirty();
    const DirtyRects& dirty() const { return m_dirty; }
    bool hasDirty() const { return m_dirty.count > 0; }

    // ---- What the update and the drawing read ----
    int32_t antialias() const { return m_aa; }
    int32_t width() const { return m_stores.width(); }
    int32_t height() const { return m_stores.height(); }
    int32_t filteredWidth() const { return m_stores.filteredWidth(); }
    int32_t filteredHeight() const { return m_stores.filteredHeight(); }
    const render::SRECT& bounds() const { return m_bounds; }
    const render::SRECT& filteredBounds() const { return m_filteredBounds; }
    const render::SRECT& deviceRect() const { return m_deviceRect; }
    const render::SRECT& deviceBounds() const { return m_deviceBounds; }
    const render::SRECT& visibleBounds() const { return m_visibleBounds; }
    int32_t originX() const { return m_originX; }
    int32_t originY() const { return m_originY; }
    int32_t filterOriginX() const { return m_filterOriginX; }
    int32_t filterOriginY() const { return m_filterOriginY; }
    const render::MATRIX& matrix() const { return m_matrix; }
    const render::MATRIX& originMatrix() const { return m_originMatrix; }
    const render::MATRIX& scrollMatrix() const { return m_scrollMatrix; }
    // Surface sub-samples to the target's, with a cacheAsBitmapMatrix record.
    const render::MATRIX& snappedMatrix() const { return m_snappedMatrix; }
    bool hasCacheInfo() const { return m_hasCacheInfo; }
    const render::ColorTransform& colorTransform() const { return m_colorTransform; }
    const render::ColorTransform& drawColorTransform() const { return m_drawColorTransform; }
    int32_t scrollDx() const { return m_scrollDx; }
    int32_t scrollDy() const { return m_scrollDy; }
    void clearScroll() { m_scrollDx = m_scrollDy = 0; }
    uint32_t flags() const { return m_flags; }
    void setFlags(uint32_t bits) { m_flags |= bits; }
    void clearFlags(uint32_t bits) { m_flags &= ~bits; }
    bool hasFilters() const;
    RenderSurface* target() const { return m_target; }
    CachedSurfaceStores& stores() { return m_stores; }
    render::FilterEffectList& filters() { return m_filters; }
    // The scale the filters use (the stage scale; 1 until a stage gives one).
    const render::FilterScale& filterScale() const { return m_filterScale; }
    void setFilterScale(const render::FilterScale& scale) { m_filterScale = scale; }

private:
    void invalidateTarget(RenderSurface& target, const render::SRECT& r) const;
    // Sub-sample scroll offset: the scroll position under the record's
    // linear part, rounded down to whole pixels.
    render::SPOINT scrollOffset(const render::MATRIX& record) const;
    void scrollPixelsBy(const LayoutNode& node, const DrawingRecord& record, RenderSurface& target, bool wasVisible);

    CachedSurfaceStores& m_stores;
    render::FilterEffectList& m_filters;
    RenderSurface* m_target = nullptr;
    int32_t m_aa = 2;
    uint32_t m_flags = 0;
    render::FilterScale m_filterScale;

    render::SRECT m_bounds = {0, 0, 0, 0};
    render::SRECT m_filteredBounds = {0, 0, 0, 0};
    render::SRECT m_previousBounds;
    render::SRECT m_localRect;
    render::MATRIX m_matrix;
    render::MATRIX m_previousMatrix;
    render::MATRIX m_previousRecordMatrix;
    render::ColorTransform m_colorTransform;
    render::ColorTransform m_previousColorTransform;
    render::ColorTransform m_drawColorTransform;
    render::ColorTransform m_previousDrawColorTransform;
    render::MATRIX m_originMatrix;
    render::MATRIX m_scrollMatrix;
    render::MATRIX m_snappedMatrix;
    render::MATRIX m_previousSnappedMatrix;
    bool m_hasCacheInfo = false;
    render::SRECT m_deviceRect;
    render::SRECT m_deviceBounds;
    render::SRECT m_visibleBounds;
    int32_t m_originX = 0;
    int32_t m_originY = 0;
    int32_t m_filterOriginX = 0;
    int32_t m_filterOriginY = 0;
    int32_t m_scrollDx = 0;
    int32_t m_scrollDy = 0;
    bool m_laidOut = false;

    DirtyRects m_dirty;
};

} // namespace coreplayer
