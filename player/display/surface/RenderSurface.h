#pragma once
// The surface a display tree draws into, with the dirty region that says
// what the next render must repaint. Rectangles are in device sub-samples
// (pixels times the anti-alias factor); the bounds are the store's size in
// sub-samples, 2000 × 2000 pixels when there is no store with pixels.
//
// Reference counted: the display list and the nodes that draw into it hold
// references; the last release deletes it.

#include "player/display/renderpass/Units.h"
#include "player/display/surface/DirtyRects.h"
#include "player/display/surface/Surface3D.h"
#include "render/bitmaps/filters/FilterEffectList.h"
#include "render/raster/primitives/SRect.h"

#include <cstdint>
#include <memory>

namespace render { class LockablePixelStore; }

namespace coreplayer {

class CachedSurface;
class CorePlayer;
class DisplayList;

class RenderSurface {
public:
    static constexpr int32_t kNoStoreFormat = 3;
    static constexpr int32_t kDefaultSizePixels = 2000;
    // Mode 1 grows a rectangle by two pixels on every side first.
    static constexpr int kGrowMode = 1;
    // The 3D flag bits of a node's own cached surface: any of them set means
    // the node renders through a 3D transform.
    static constexpr uint32_t k3DActiveBits = 0x3e;

    RenderSurface(DisplayList* owner, CorePlayer* player);
    virtual ~RenderSurface();
    RenderSurface(const RenderSurface&) = delete;
    RenderSurface& operator=(const RenderSurface&) = delete;

    void retain() { ++m_refCount; }
    // Deletes the surface at zero.
    void release();
    int32_t refCount() const { return m_refCount; }

    // Stores the store (borrowed: not deleted with the surface), enables
    // tracking, recomputes the bounds and marks them all dirty.
    void setPixelStore(render::LockablePixelStore* store);
    render::LockablePixelStore* pixelStore() const { return m_store; }
    int32_t pixelFormat() const { return m_format; }

    // A rectangle in sub-samples. Ignored while tracking is off or the
    // surface is suspended, and when it does not touch the bounds.
    void invalidateRect(const render::SRECT& rect, int mode);
    void invalidateRect(const SubsampleRect& rect, int mode) { invalidateRect(rect.r, mode); }
    // Empties the dirty region and adds the bounds.
    void invalidateAll();
    void clearDirty();

    int32_t antialiasFactor() const { return m_antialiasFactor; }
    // Recomputes the bounds.
    void setAntialiasFactor(int32_t factor);

    DisplayList* owner() const { return m_owner; }
    void setOwner(DisplayList* owner) { m_owner = owner; }
    CorePlayer* player() const { return m_player; }
    void setPlayer(CorePlayer* player) { m_player = player; }
    const render::SRECT& bounds() const { return m_bounds; }
    const render::SRECT& dirtyUnion() const { return m_dirtyUnion; }
    DirtyRects& dirty() { return m_dirty; }
    const DirtyRects& dirty() const { return m_dirty; }
    bool trackingEnabled() const { return m_trackingEnabled; }
    void setTrackingEnabled(bool on) { m_trackingEnabled = on; }
    bool suspended() const { return m_suspended; }
    void setSuspended(bool on) { m_suspended = on; }
    bool storeBorrowed() const { return m_storeBorrowed; }
    bool cacheDirty() const { return m_cacheDirty; }
    void setCacheDirty(bool on) { m_cacheDirty = on; }
    // Set by SObject::modify on every node drawing into the surface.
    bool bitsDirty() const { return m_bitsDirty; }
    void setBitsDirty(bool on) { m_bitsDirty = on; }
    // Of a node's own cached surface: its 3D flag bits, and whether it must
    // be repainted.
    uint32_t threeDFlags() const { return m_threeDFlags; }
    void setThreeDFlags(uint32_t bits) { m_threeDFlags = bits; }
    bool repaint() const { return m_repaint; }
    void setRepaint(bool on) { m_repaint = on; }
    // Of a node's own cached surface: bitmap caching, the option word and
    // the opaque background colour (0xAARRGGBB).
    static constexpr uint32_t kOpaqueBackgroundOption = 0x4;
    static constexpr uint32_t kScrollRectOption = 0x8;
    static constexpr uint32_t kFiltersOption = 0x10;
    // Set by a seek rebuild when the kept node's surface holds a render
    // object the replayed one lacks.
    static constexpr uint32_t kRenderObjectOption = 0x20;
    bool cacheAsBitmap() const { return m_cacheAsBitmap; }
    void setCacheAsBitmap(bool on) { m_cacheAsBitmap = on; }
    uint32_t options() const { return m_options; }
    void setOptions(uint32_t options) { m_options = options; }
    uint32_t opaqueColour() const { return m_opaqueColour; }
    void setOpaqueColour(uint32_t argb) { m_opaqueColour = argb; }
    // The cache options changed since the surface was last laid out.
    bool optionsChanged() const { return m_optionsChanged; }
    void setOptionsChanged(bool on) { m_optionsChanged = on; }
    // Of a node's own cached surface: the scroll rectangle (twips: x, y,
    // width, height) that counts while kScrollRectOption is set.
    struct ScrollRect {
        int32_t x = 0;
        int32_t y = 0;
        int32_t width = 0;
        int32_t height = 0;
    };
    const ScrollRect& scrollRect() const { return m_scrollRect; }
    void setScrollRect(const ScrollRect& rect) { m_scrollRect = rect; }
    // Of a node's own cached surface: its filters (owned clones) and the
    // filter flags (kFiltersReplaced once the list was replaced).
    static constexpr uint32_t kFiltersReplaced = 0x8;
    render::FilterEffectList& filters() { return m_filters; }
    const render::FilterEffectList& filters() const { return m_filters; }
    uint32_t filterFlags() const { return m_filterFlags; }
    void setFilterFlags(uint32_t flags) { m_filterFlags = flags; }
    // Of a node's own cached surface: the area (sub-samples of the surface
    // it is drawn into) it covered when last drawn.
    const SubsampleRect& lastDrawnArea() const { return m_lastDrawnArea; }
    void setLastDrawnArea(const SubsampleRect& area) { m_lastDrawnArea = area; }
    // The cached-surface operations when this is a node's cached surface
    // (bitmap caching, filters, 3D); null for a plain surface.
    virtual CachedSurface* cached() { return nullptr; }
    // The 3D record of a node's own cached surface; null until made.
    Surface3D* surface3D() const { return m_surface3D.get(); }
    Surface3D& ensureSurface3D();
    // Deletes the 3D record (the node is 2D again).
    void dropSurface3D() { m_surface3D.reset(); }
    // The size the node's content takes on its surface, in whole pixels.
    int32_t pixelWidth() const { return m_pixelWidth; }
    int32_t pixelHeight() const { return m_pixelHeight; }
    void setPixelSize(int32_t width, int32_t height)
    {
        m_pixelWidth = width;
        m_pixelHeight = height;
    }

private:
    void computeBounds();

    int32_t m_refCount = 1;
    DisplayList* m_owner;
    CorePlayer* m_player;
    int32_t m_antialiasFactor = 2;
    bool m_storeBorrowed = false;
    bool m_trackingEnabled = false;
    render::LockablePixelStore* m_store = nullptr;
    int32_t m_format = kNoStoreFormat;
    render::SRECT m_bounds;
    render::SRECT m_dirtyUnion;
    DirtyRects m_dirty;
    bool m_cacheDirty = true;
    bool m_suspended = false;
    bool m_bitsDirty = false;
    bool m_repaint = false;
    uint32_t m_threeDFlags = 0;
    bool m_cacheAsBitmap = false;
    bool m_optionsChanged = false;
    uint32_t m_options = 0;
    uint32_t m_opaqueColour = 0;
    SubsampleRect m_lastDrawnArea;
    ScrollRect m_scrollRect;
    render::FilterEffectList m_filters;
    uint32_t m_filterFlags = 0;
    std::unique_ptr<Surface3D> m_surface3D;
    int32_t m_pixelWidth = 0;
    int32_t m_pixelHeight = 0;
};

} // namespace coreplayer
