#pragma once
// The pixel stores of a node's cached surface: the main store with the
// node's rendered content and the filter store with the filtered result,
// their sizes, formats and reallocation rules, and their accounting in the
// player's bitmap cache (".mem.bitmap.cache" for the main store,
// ".mem.bitmap.filter" for the filter store), where they can be purged.
//
// Main stores grow to the largest size seen and are made again smaller only
// when the needed area falls below three quarters of the store's; filter
// stores always match the filtered size.

#include "player/display/cachedsurface/BitmapSurfaceSource.h"
#include "player/display/cachedsurface/CachedSurfaceParams.h"
#include "render/bitmaps/core/BitmapCacheItem.h"

#include <cstdint>
#include <memory>

namespace render { class BitmapCache; }

namespace coreplayer {

class CachedSurfaceStores;

// A store of a cached surface as the bitmap cache sees it.
class SurfaceStoreItem final : public render::BitmapCacheItem {
public:
    SurfaceStoreItem(render::BitmapCache* cache, CachedSurfaceStores& owner, bool filterStore);
    ~SurfaceStoreItem() override;

    uint32_t byteSize() const override;
    bool canPurge() const override;
    void purge() override;
    void rebuild() override { }

private:
    CachedSurfaceStores& m_owner;
    bool m_filterStore;
};

class CachedSurfaceStores {
public:
    // Flag bits.
    static constexpr uint32_t kGpuMode = 0x1;
    static constexpr uint32_t kAllocationFailed = 0x2;
    static constexpr uint32_t kRerunFilters = 0x8;
    static constexpr uint32_t kMainLockedForDrawing = 0x80;
    static constexpr uint32_t kFilterLockedForDrawing = 0x100;
    static constexpr uint32_t kDrawnIn3D = 0x200;

    // Creation flag words of the view.
    struct CreationFlags {
        int32_t main;
        int32_t filter;
    };
    // 'drawingTarget': the target's store draws through a drawing interface.
    static CreationFlags creationFlags(bool onGpu, bool drawingTarget, bool has3D, bool vectorMasked,
                                       bool hasFilters);

    // 'cache' may be null (nothing accounted); 'characterType' decides
    // which nodes keep their stores when the cache purges.
    CachedSurfaceStores(render::BitmapCache* cache, int32_t characterType, bool gpuMode);
    ~CachedSurfaceStores();
    CachedSurfaceStores(const CachedSurfaceStores&) = delete;
    CachedSurfaceStores& operator=(const CachedSurfaceStores&) = delete;

    CachedSurfaceParams params;
    CachedSurfaceParams previousParams;

    // The layout: the content and filtered sizes in pixels. Activates a
    // surface that keeps pixels and has content, and clears a failed
    // allocation so that the next update tries again.
    void layout(int32_t width, int32_t height, int32_t filteredWidth, int32_t filteredHeight);
    // The sizes alone, for a layout that decides activation itself.
    void setSizes(int32_t width, int32_t height, int32_t filteredWidth, int32_t filteredHeight);
    // Keeps pixels from now on; clears a failed allocation.
    void activate();
    // Drops both stores (sizes kept) and keeps no pixels.
    void deactivate();
    // Drops a main or filter store that no longer fits, growing the
    // allocation sizes and taking the wanted format; true when one was dropped.
    bool discardStaleStores(int32_t targetFormat, bool rotated);

    // 2 with filters, without an opaque background, rotated or in gpu mode;
    // else 1 over a target that is not 555, 0 over a 555 one.
    int32_t wantedFormat(int32_t targetFormat, bool rotated) const;
    bool mainStoreStale(int32_t targetFormat, bool rotated, bool onGpu);
    bool filterStoreStale(bool onGpu);
    // Makes what is missing or stale; false on failure. A store the view
    // cannot make sets kAllocationFailed and, without a main store, makes the
    // surface inactive; a store that is not a CPU store is refused without it.
    bool allocateStores(BitmapSurfaceSource* view, int32_t targetFormat, bool rotated, bool needMain,
                        bool needFilter, CreationFlags creation);
    // Drops both stores; with reset the surface is laid out anew.
    void releaseStores(bool reset);

    // Locks the main or filter store whole for a paint that reads it later;
    // it stays locked (kMainLockedForDrawing, kFilterLockedForDrawing) until
    // it is dropped. False without the store or when the lock is refused.
    bool lockForDrawing(bool filterStore);

    render::LockablePixelStore* mainStore() const { return m_main.get(); }
    render::LockablePixelStore* filterStore() const { return m_filter.get(); }
    uint32_t flags() const { return m_flags; }
    void setFlags(uint32_t bits) { m_flags |= bits; }
    void clearFlags(uint32_t bits) { m_flags &= ~bits; }
    bool active() const { return m_active; }
    // Draws stored pixels now: active with a main store.
    bool canDraw() const { return m_active && m_main; }
    int32_t format() const { return m_format; }
    int32_t width() const { return m_width; }
    int32_t height() const { return m_height; }
    int32_t allocWidth() const { return m_allocWidth; }
    int32_t allocHeight() const { return m_allocHeight; }
    int32_t filteredWidth() const { return m_filteredWidth; }
    int32_t filteredHeight() const { return m_filteredHeight; }
    void setFormat(int32_t format) { m_format = format; }
    void setPhaseLocked(bool on) { m_phaseLocked = on; }
    bool phaseLocked() const { return m_phaseLocked; }
    bool updating() const { return m_updating; }
    void setUpdating(bool on) { m_updating = on; }
    // Set when the cache purged a store: the display list must redraw.
    bool redrawNeeded() const { return m_redrawNeeded; }
    void clearRedrawNeeded() { m_redrawNeeded = false; }
    int32_t characterType() const { return m_characterType; }

private:
    friend class SurfaceStoreItem;
    void purgeStore(bool filterStore);
    // Deletes the store, unlocking it first when it is locked for drawing.
    void dropMain();
    void dropFilter();
    std::unique_ptr<render::LockablePixelStore> make(BitmapSurfaceSource* view, int32_t w, int32_t h, int32_t flags,
                                             bool filterStore);

    render::BitmapCache* m_cache;
    int32_t m_characterType;
    uint32_t m_flags;
    bool m_active = false;
    bool m_phaseLocked = false;
    bool m_updating = false;
    bool m_redrawNeeded = false;
    int32_t m_format = 3;
    int32_t m_width = -1;
    int32_t m_height = -1;
    int32_t m_allocWidth = -1;
    int32_t m_allocHeight = -1;
    int32_t m_filteredWidth = 0;
    int32_t m_filteredHeight = 0;
    int32_t m_allocFilteredWidth = 0;
    int32_t m_allocFilteredHeight = 0;
    std::unique_ptr<render::LockablePixelStore> m_main;
    std::unique_ptr<render::LockablePixelStore> m_filter;
    std::unique_ptr<SurfaceStoreItem> m_mainItem;
    std::unique_ptr<SurfaceStoreItem> m_filterItem;
};

} // namespace coreplayer
