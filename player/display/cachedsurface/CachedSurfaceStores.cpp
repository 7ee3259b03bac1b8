/*
 * Owns the main and filter pixel stores of one cached surface and decides when each has to be made
 * again. Sizes come in through layout() or setSizes(); allocateStores() then tests the stores it
 * is asked for, drops a stale one and makes a new one at the m_alloc sizes. A SurfaceStoreItem
 * beside each store reports its bytes to the bitmap cache and lets the cache take the store away
 * through purgeStore(). The staleness tests also reset the m_alloc sizes, so they have to run
 * before those sizes are used.
 */
#include "player/display/cachedsurface/CachedSurfaceStores.h"

#include "player/display/character/KindRules.h"
#include "render/bitmaps/core/BitmapCache.h"

#include <algorithm>

namespace coreplayer {

namespace {

// The format after a reset, equal to the initial m_format in the class.
constexpr int32_t kNoFormat = 3;

// 4 * w * h < 3 * area: the needed area fell below three quarters.
bool shrunkByAQuarter(int32_t w, int32_t h, int32_t aw, int32_t ah)
{
    // The 64-bit products keep large areas from overflowing. Against a 100x100 store, 75x100 is
    // not a shrink (30000 < 30000 is false) but 74x100 is (29600 < 30000). Allocation sizes still
    // at 0 or -1 give false for any real size.
    return 4 * int64_t(w) * h < 3 * int64_t(aw) * ah;
}

bool isCpuStore(render::LockablePixelStore& store)
{
    return store.gpuCompositing() == nullptr;
}

} // namespace

SurfaceStoreItem::SurfaceStoreItem(render::BitmapCache* cache, CachedSurfaceStores& owner, bool filterStore)
    : render::BitmapCacheItem(cache, filterStore ? render::kCacheFilterSurface : render::kCacheCachedSurface)
    , m_owner(owner)
    , m_filterStore(filterStore)
{
}

SurfaceStoreItem::~SurfaceStoreItem()
{
    detach();
}

uint32_t SurfaceStoreItem::byteSize() const
{
    // Asks the owner on each call, so the figure follows the store held now and is 0 once it was
    // dropped.
    const render::LockablePixelStore* store = m_filterStore ? m_owner.filterStore() : m_owner.mainStore();
    return store ? static_cast<uint32_t>(store->byteSize()) : 0;
}

bool SurfaceStoreItem::canPurge() const
{
    // update() works on raw pointers to the stores while it paints and filters, so neither may go
    // during that time.
    if (m_owner.updating())
        return false;
    const int32_t type = m_owner.characterType();
    if (kinds::isText(type))
        return false;
    // A store locked for drawing still has to be read by a paint. kDrawnIn3D holds back the main
    // store but not the filter store.
    const uint32_t locks = m_filterStore ? CachedSurfaceStores::kFilterLockedForDrawing
                                         : CachedSurfaceStores::kMainLockedForDrawing | CachedSurfaceStores::kDrawnIn3D;
    return !(m_owner.flags() & locks);
}

void SurfaceStoreItem::purge()
{
    m_owner.purgeStore(m_filterStore);
}

CachedSurfaceStores::CreationFlags CachedSurfaceStores::creationFlags(bool onGpu, bool drawingTarget, bool has3D,
                                                                      bool vectorMasked, bool hasFilters)
{
    // GPU mode decides alone. update() passes false for everything but hasFilters and so gets {
    // 0x4101, 0x2101 }.
    if (onGpu)
        return { 0x4010, 0x4010 };
    if (drawingTarget && !has3D && !vectorMasked)
        return hasFilters ? CreationFlags { 0x4101, 0x400 } : CreationFlags { 0x4000, 0x2101 };
    return { 0x4101, 0x2101 };
}

CachedSurfaceStores::CachedSurfaceStores(render::BitmapCache* cache, int32_t characterType, bool gpuMode)
    : m_cache(cache)
    , m_characterType(characterType)
    , m_flags(gpuMode ? kGpuMode : 0)
{
}

CachedSurfaceStores::~CachedSurfaceStores()
{
    // Goes through the drop methods so that a store still locked for drawing is unlocked before it
    // is deleted.
    releaseStores(false);
}

void CachedSurfaceStores::layout(int32_t width, int32_t height, int32_t filteredWidth, int32_t filteredHeight)
{
    m_width = width;
    m_height = height;
    m_filteredWidth = filteredWidth;
    m_filteredHeight = filteredHeight;
    // A failed allocation kept the surface inactive until now; try again.
    m_flags &= ~kAllocationFailed;
    // While the surface stays active, a change of size keeps the old stores; allocateStores()
    // later decides whether they still fit.
    m_active = params.keepsPixels() && width >= 1 && height >= 1;
    if (!m_active) {
        dropMain();
        dropFilter();
        m_mainItem.reset();
        m_filterItem.reset();
    }
}

void CachedSurfaceStores::setSizes(int32_t width, int32_t height, int32_t filteredWidth, int32_t filteredHeight)
{
    m_width = width;
    m_height = height;
    m_filteredWidth = filteredWidth;
    m_filteredHeight = filteredHeight;
}

void CachedSurfaceStores::activate()
{
    m_flags &= ~kAllocationFailed;
    m_active = true;
}

void CachedSurfaceStores::deactivate()
{
    releaseStores(false);
    m_active = false;
}

// Makes no store itself: allocateStores() later finds it missing and starts from the sizes kept
// here.
bool CachedSurfaceStores::discardStaleStores(int32_t targetFormat, bool rotated)
{
    if (m_width < 1 || m_height < 1)
        return false;
    const bool onGpu = m_flags & kGpuMode;
    bool dropped = false;
    if (m_main && mainStoreStale(targetFormat, rotated, onGpu)) {
        m_mainItem.reset();
        dropMain();
        // mainStoreStale() has zeroed these after a large shrink, and max() then yields the new
        // size; otherwise the earlier, larger size stays.
        m_allocWidth = std::max(m_allocWidth, m_width);
        m_allocHeight = std::max(m_allocHeight, m_height);
        m_format = wantedFormat(targetFormat, rotated);
        dropped = true;
    }
    if ((params.reasons & CachedSurfaceParams::kFilters) && m_filter && filterStoreStale(onGpu)) {
        m_filterItem.reset();
        dropFilter();
        m_allocFilteredWidth = std::max(m_allocFilteredWidth, m_filteredWidth);
        m_allocFilteredHeight = std::max(m_allocFilteredHeight, m_filteredHeight);
        dropped = true;
    }
    return dropped;
}

int32_t CachedSurfaceStores::wantedFormat(int32_t targetFormat, bool rotated) const
{
    if ((params.reasons & CachedSurfaceParams::kFilters) || !(params.reasons & CachedSurfaceParams::kOpaqueBackground)
        || rotated || (m_flags & kGpuMode))
        return render::kStoreArgb;
    return targetFormat != render::kStoreRgb555 ? render::kStoreArgbOpaque : render::kStoreRgb555;
}

// True means a new store is needed, also when there is none yet. After a large shrink it zeroes
// the allocation sizes as a side effect. A 200x100 store asked for 100x100 gives 40000 < 60000, so
// the caller's max(0, 100) makes 100x100; asked for 180x100 it is kept if the format still
// matches.
bool CachedSurfaceStores::mainStoreStale(int32_t targetFormat, bool rotated, bool onGpu)
{
    if (m_width <= 0 || m_height <= 0)
        return false;
    if (m_main && isCpuStore(*m_main)) {
        const int32_t sw = m_main->width(), sh = m_main->height();
        if (sw < m_width || sh < m_height)
            return true;
        if (shrunkByAQuarter(m_width, m_height, sw, sh)) {
            m_allocWidth = m_allocHeight = 0;
            return true;
        }
        // In GPU mode even a slightly larger store is stale; on an exact fit the format alone
        // decides.
        if (!onGpu || (sw == m_width && sh == m_height))
            return m_main->format() != wantedFormat(targetFormat, rotated);
        return true;
    }
    if (shrunkByAQuarter(m_width, m_height, m_allocWidth, m_allocHeight))
        m_allocWidth = m_allocHeight = 0;
    return true;
}

bool CachedSurfaceStores::filterStoreStale(bool)
{
    if (m_filteredWidth <= 0 || m_filteredHeight <= 0)
        return false;
    const int32_t fw = m_filteredWidth, fh = m_filteredHeight;
    if (m_filter && isCpuStore(*m_filter)) {
        const int32_t sw = m_filter->width(), sh = m_filter->height();
        if (sw < fw || sh < fh)
            return true;
        // Unlike a main store, one larger in either direction is stale at once, and the zeroed
        // sizes let the caller's max() arrive at the filtered size.
        if (sw > fw || sh > fh || shrunkByAQuarter(fw, fh, sw, sh)) {
            m_allocFilteredWidth = m_allocFilteredHeight = 0;
            return true;
        }
        return m_filter->format() != render::kStoreArgb;
    }
    if (shrunkByAQuarter(fw, fh, m_allocFilteredWidth, m_allocFilteredHeight))
        m_allocFilteredWidth = m_allocFilteredHeight = 0;
    return true;
}

// Both stores are made in m_format; with filters wantedFormat() returns kStoreArgb, which
// filterStoreStale() expects. Success also replaces the cache item, which the caller then has to
// attach.
std::unique_ptr<render::LockablePixelStore> CachedSurfaceStores::make(BitmapSurfaceSource* view, int32_t w, int32_t h,
                                                              int32_t flags, bool filterStore)
{
    std::unique_ptr<render::LockablePixelStore> store = view->createBitmapSurface(w, h, m_format, flags);
    if (!store) {
        m_flags |= kAllocationFailed;
        return nullptr;
    }
    if (!isCpuStore(*store))
        return nullptr;
    auto& item = filterStore ? m_filterItem : m_mainItem;
    item = std::make_unique<SurfaceStoreItem>(m_cache, *this, filterStore);
    return store;
}

bool CachedSurfaceStores::allocateStores(BitmapSurfaceSource* view, int32_t targetFormat, bool rotated,
                                         bool needMain, bool needFilter, CreationFlags creation)
{
    if (!view)
        return false;
    const bool onGpu = m_flags & kGpuMode;
    if (needMain && mainStoreStale(targetFormat, rotated, onGpu)) {
        if (onGpu) {
            m_allocWidth = m_width;
            m_allocHeight = m_height;
        } else {
            m_allocWidth = std::max(m_allocWidth, m_width);
            m_allocHeight = std::max(m_allocHeight, m_height);
        }
        // The item goes first, so it detaches while the owner still holds the store that
        // byteSize() reports.
        m_mainItem.reset();
        dropMain();
        m_format = wantedFormat(targetFormat, rotated);
        m_main = make(view, m_allocWidth, m_allocHeight, creation.main, false);
        if (!m_main) {
            m_mainItem.reset();
            m_active = false;
            return false;
        }
        // Attached only after m_main is set, because byteSize() reads the store through the owner
        // and would give 0 before.
        m_mainItem->attach();
    }
    if (needFilter && filterStoreStale(onGpu)) {
        m_allocFilteredWidth = std::max(m_allocFilteredWidth, m_filteredWidth);
        m_allocFilteredHeight = std::max(m_allocFilteredHeight, m_filteredHeight);
        m_filterItem.reset();
        dropFilter();
        m_filter = make(view, m_allocFilteredWidth, m_allocFilteredHeight, creation.filter, true);
        if (!m_filter) {
            // Without a filter store the main store and m_active stay as they are.
            m_filterItem.reset();
            return false;
        }
        m_filterItem->attach();
        // The new store holds no filter output, so update() must filter the whole surface and not
        // just the dirty rectangles.
        m_flags |= kRerunFilters;
    }
    return true;
}

void CachedSurfaceStores::releaseStores(bool reset)
{
    m_phaseLocked = false;
    m_mainItem.reset();
    dropMain();
    m_filterItem.reset();
    dropFilter();
    if (reset) {
        // With -1 here mainStoreStale() and discardStaleStores() return false until a new size is
        // set. The filtered sizes are left alone.
        m_width = m_height = m_allocWidth = m_allocHeight = -1;
        m_format = kNoFormat;
        previousParams = params;
        m_active = false;
    }
}

void CachedSurfaceStores::dropMain()
{
    // The flag stands for one held lock, undone here once.
    if (m_main && (m_flags & kMainLockedForDrawing))
        m_main->unlock(false);
    m_flags &= ~kMainLockedForDrawing;
    m_main.reset();
}

void CachedSurfaceStores::dropFilter()
{
    if (m_filter && (m_flags & kFilterLockedForDrawing))
        m_filter->unlock(false);
    m_flags &= ~kFilterLockedForDrawing;
    m_filter.reset();
}

bool CachedSurfaceStores::lockForDrawing(bool filterStore)
{
    render::LockablePixelStore* store = filterStore ? m_filter.get() : m_main.get();
    const uint32_t flag = filterStore ? kFilterLockedForDrawing : kMainLockedForDrawing;
    if (!store)
        return false;
    // Repeated paints share the one lock, which matches the single unlock when the store is
    // dropped.
    if (m_flags & flag)
        return true;
    if (!store->lock(nullptr, 0))
        return false;
    m_flags |= flag;
    return true;
}

void CachedSurfaceStores::purgeStore(bool filterStore)
{
    // Makes update() keep the sub-pixel phase of the earlier paint, so the repainted content lands
    // on the same fractions of a pixel.
    m_phaseLocked = true;
    auto& item = filterStore ? m_filterItem : m_mainItem;
    // The item stays: it is attached again with the next store.
    item->detach();
    if (filterStore)
        dropFilter();
    else
        dropMain();
    m_redrawNeeded = true;
}

} // namespace coreplayer
