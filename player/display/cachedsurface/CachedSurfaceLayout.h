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
// (see docs/architecture.md).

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

namespace coreplayer {

namespace versions {
// A cached surface's filtered bounds are widened the older way.
inline bool widensFilteredBoundsForOldContent(int32_t contentVersion) { return contentVersion <= 8; }
} // namespace versions

class FilterEffectList;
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
    MATRIX matrix;
    ColorTransform colorTransform;
};

// log2 of the anti-alias factor.
int32_t subsampleShift(int32_t aa);
bool equalTransforms(const ColorTransform& a, const ColorTransform& b);

class CachedSurfaceLayout {
public:
    // Layout flag bits (beside the store flags of CachedSurfaceStores).
    static constexpr uint32_t kWasVisible = 0x4;
    static constexpr uint32_t kHadFilters = 0x10;
    static constexpr uint32_t kRedrawAll = 0x20;
    static constexpr uint32_t kWarningSent = 0x40;

    CachedSurfaceLayout(CachedSurfaceStores& stores, FilterEffectList& filters);

    // ---- Bounds pass ----
    // Records bounds, localRect, matrix and filteredBounds from the node
    // matrix 'd' and its content bounds 'b' in the target; 'b' becomes the
    // bounds that count for the parent (grown by the filters). With a
    // cacheAsBitmapMatrix record ('hasCacheInfo', 'd' the record's matrix to
    // sub-samples) the bounds grow by two pixels instead of being snapped.
    void setBounds(const MATRIX& d, SRECT& b, int32_t aa, int32_t contentVersion, bool hasCacheInfo = false);
    // The content bounds snapped outward to whole pixels (one pixel wider
    // at the right and bottom for old content) become the filtered bounds;
    // with filters each filter grows them and 'r' (in 'rUnits' per pixel).
    void growFilteredBounds(SRECT& r, int32_t rUnits, bool widenForOldContent);

    // ---- Invalidation pass ----
    // Lays the surface out under 'record' (rewritten for the children: the
    // surface's own space); 'clip' is the display list's current clip
    // rectangle, null for none. True when the pixels or their place changed.
    bool layout(const LayoutNode& node, DrawingRecord& record, RenderSurface& target, CachedSurfaceHost& host,
                const SRECT* clip = nullptr);
    // After the children were walked: the surface's dirty rectangles, grown
    // by the filters and placed in the target, become the target's.
    void propagateDirty(RenderSurface& target);
    bool cannotKeepPixels(CachedSurfaceHost& host) const;
    // Moves the origins and the device rectangles by (dx, dy).
    void shiftBounds(int32_t dx, int32_t dy);

    // ---- The surface's own dirty list ----
    void addDirty(const SRECT& subsamples);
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
    const SRECT& bounds() const { return m_bounds; }
    const SRECT& filteredBounds() const { return m_filteredBounds; }
    const SRECT& deviceRect() const { return m_deviceRect; }
    const SRECT& deviceBounds() const { return m_deviceBounds; }
    const SRECT& visibleBounds() const { return m_visibleBounds; }
    int32_t originX() const { return m_originX; }
    int32_t originY() const { return m_originY; }
    int32_t filterOriginX() const { return m_filterOriginX; }
    int32_t filterOriginY() const { return m_filterOriginY; }
    const MATRIX& matrix() const { return m_matrix; }
    const MATRIX& originMatrix() const { return m_originMatrix; }
    const MATRIX& scrollMatrix() const { return m_scrollMatrix; }
    // Surface sub-samples to the target's, with a cacheAsBitmapMatrix record.
    const MATRIX& snappedMatrix() const { return m_snappedMatrix; }
    bool hasCacheInfo() const { return m_hasCacheInfo; }
    const ColorTransform& colorTransform() const { return m_colorTransform; }
    const ColorTransform& drawColorTransform() const { return m_drawColorTransform; }
    int32_t scrollDx() const { return m_scrollDx; }
    int32_t scrollDy() const { return m_scrollDy; }
    void clearScroll() { m_scrollDx = m_scrollDy = 0; }
    uint32_t flags() const { return m_flags; }
    void setFlags(uint32_t bits) { m_flags |= bits; }
    void clearFlags(uint32_t bits) { m_flags &= ~bits; }
    bool hasFilters() const;
    RenderSurface* target() const { return m_target; }
    CachedSurfaceStores& stores() { return m_stores; }
    FilterEffectList& filters() { return m_filters; }
    // The scale the filters use (the stage scale; 1 until a stage gives one).
    const FilterScale& filterScale() const { return m_filterScale; }
    void setFilterScale(const FilterScale& scale) { m_filterScale = scale; }

private:
    void invalidateTarget(RenderSurface& target, const SRECT& r) const;
    // Sub-sample scroll offset: the scroll position under the record's
    // linear part, rounded down to whole pixels.
    SPOINT scrollOffset(const MATRIX& record) const;
    void scrollPixelsBy(const LayoutNode& node, const DrawingRecord& record, RenderSurface& target, bool wasVisible);

    CachedSurfaceStores& m_stores;
    FilterEffectList& m_filters;
    RenderSurface* m_target = nullptr;
    int32_t m_aa = 2;
    uint32_t m_flags = 0;
    FilterScale m_filterScale;

    SRECT m_bounds = {0, 0, 0, 0};
    SRECT m_filteredBounds = {0, 0, 0, 0};
    SRECT m_previousBounds;
    SRECT m_localRect;
    MATRIX m_matrix;
    MATRIX m_previousMatrix;
    MATRIX m_previousRecordMatrix;
    ColorTransform m_colorTransform;
    ColorTransform m_previousColorTransform;
    ColorTransform m_drawColorTransform;
    ColorTransform m_previousDrawColorTransform;
    MATRIX m_originMatrix;
    MATRIX m_scrollMatrix;
    MATRIX m_snappedMatrix;
    MATRIX m_previousSnappedMatrix;
    bool m_hasCacheInfo = false;
    SRECT m_deviceRect;
    SRECT m_deviceBounds;
    SRECT m_visibleBounds;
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
