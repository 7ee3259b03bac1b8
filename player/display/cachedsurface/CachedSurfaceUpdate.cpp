/*
 * Brings a cached surface's pixels up to date and puts them on a target. update() makes the
 * stores, scrolls, repaints the dirty rectangles into the main store, applies the mask and runs
 * the filters into the filter store; each step reads what the one before left, so the order
 * matters. draw() later copies the result straight to the target when it fits pixel for pixel, and
 * otherwise draws it as a bitmap fill. With GPU filters the chain runs in drawFilteredOnGpu()
 * instead, with the CPU chain as its fallback. The steps share the layout, its stores and its
 * dirty list.
 */
#include "player/display/cachedsurface/CachedSurfaceUpdate.h"

#include "render/bitmaps/core/LockablePixelStore.h"
#include "render/bitmaps/filters/FilterEffectList.h"
#include "render/bitmaps/filters/GpuFilterRunner.h"
#include "render/bitmaps/pixelops/PixelRowProcs.h"
#include "render/bitmaps/pixelops/PixelSource.h"
#include "render/bitmaps/pixelops/StoreBlit.h"
#include "render/bitmaps/pixelops/StoreFill.h"
#include "player/display/cachedsurface/SurfaceQuadEdges.h"
#include "render/raster/bitmap/BitmapFill.h"
#include "render/raster/color/RColor.h"
#include "render/raster/context/RasterContext.h"

#include <cmath>
#include <memory>

namespace coreplayer {

namespace {

// The flag word of intermediate filter stores: plain CPU stores.
constexpr int32_t kIntermediateFlags = 0x2100;

// SRECT lists xmin, xmax, ymin, ymax, so both x values come before the y values.
render::SRECT wholeOf(int32_t w, int32_t h) { return {0, w, 0, h}; }

// The layout's dirty rectangles in surface pixels, clipped to 'limit';
// empty ones are left out.
std::vector<render::SRECT> dirtyPixels(const CachedSurfaceLayout& layout, const render::SRECT& limit)
{
    std::vector<render::SRECT> out;
    const DirtyRects& dirty = layout.dirty();
    for (int i = 0; i < dirty.count; ++i) {
        render::SRECT pixels = dirty.rects[i];
        // Dirty rectangles are kept in sub-samples: with antialias 4, a span of 0 to 400 becomes
        // pixels 0 to 100.
        render::SRECT::divideBySubsamples(pixels, layout.antialias());
        render::SRECT::intersect(pixels, pixels, limit);
        if (!pixels.isEmpty())
            out.push_back(pixels);
    }
    return out;
}

} // namespace

CachedSurfaceUpdate::CachedSurfaceUpdate(CachedSurfaceLayout& layout, render::RasterContext& context,
                                         BitmapSurfaceSource& view, render::FilterHost& filterHost)
    : m_layout(layout), m_context(context), m_view(view), m_filterHost(filterHost)
{
}

CachedSurfaceUpdate::~CachedSurfaceUpdate()
{
    // The fill is created by the first drawAsBitmapFill() and may not exist. Its cache is released
    // before the colour itself is destroyed.
    if (m_bitmapFill) {
        render::RColor::releaseCache(*m_bitmapFill);
        render::RColor::destroy(*m_bitmapFill);
    }
}

bool CachedSurfaceUpdate::update(SurfaceContent& content, const DrawingRecord& record, int32_t targetFormat,
                                 const CachedSurfaceLayout* mask)
{
    // Cleared before the early return, so a skipped update reports no repainted rectangles.
    m_lastRepainted.clear();
    CachedSurfaceStores& stores = m_layout.stores();
    // Only an active surface that keeps pixels, with a size, updates.
    if (!stores.active() || !stores.params.keepsPixels() || m_layout.width() <= 0 || m_layout.height() <= 0)
        return false;
    // Blocks purging through SurfaceStoreItem::canPurge(). Each return below has to switch it off
    // again, or the stores could not be purged any more.
    stores.setUpdating(true);
    const bool hasFilters = m_layout.hasFilters();
    const bool scrollPending = m_layout.scrollDx() != 0 || m_layout.scrollDy() != 0;
    bool rerun = stores.flags() & CachedSurfaceStores::kRerunFilters;

    // The stores needed: the main one unless only the filter output has to be kept.
    const bool needFilter = hasFilters;
    // The main store can be left out only when the CPU filter output is still good: no scroll, no
    // dirty area, no rerun and a filter store that fits. The filter store is asked for even when
    // the filters run on the GPU, so filterOnCpu() has somewhere to write if the GPU refuses.
    const bool needMain = filtersOnGpu() || !(needFilter && !scrollPending && !m_layout.hasDirty() && !rerun &&
                            !stores.filterStoreStale(false) && stores.mainStore());
    const render::LockablePixelStore* before = stores.mainStore();
    const bool rotated = render::MATRIX::isRotatedOrSkewed(record.matrix);
    const CachedSurfaceStores::CreationFlags creation =
        CachedSurfaceStores::creationFlags(false, false, false, false, hasFilters);
    if (!stores.allocateStores(&m_view, targetFormat, rotated, needMain, needFilter, creation)) {
        // A failed main store takes the filter store with it. If just the filter store failed, the
        // main store stays and the surface remains active.
        if (!stores.mainStore())
            stores.deactivate();
        stores.setUpdating(false);
        return false;
    }
    render::LockablePixelStore* main = stores.mainStore();
    if (main != before) {
        // A new store holds nothing yet.
        m_layout.clearScroll();
        m_layout.markAllDirty();
    }

    // A pending scroll moves the stored pixels.
    bool scrolled = false;
    if (main && (m_layout.scrollDx() != 0 || m_layout.scrollDy() != 0)) {
        render::scrollPixels(*main, m_layout.scrollDx(), m_layout.scrollDy(), m_layout.height(), m_layout.width());
        m_layout.clearScroll();
        scrolled = true;
    }

    // The dirty rectangles, each painted on its own.
    bool result = false;
    // Read after markAllDirty(), so a newly made store counts as dirty and is painted in full.
    const bool anythingDirty = m_layout.hasDirty();
    if (main && anythingDirty) {
        const int32_t aa = m_layout.antialias();
        // Content to surface sub-samples: the record's matrix as laid out,
        // else the node's under the origin.
        render::MATRIX origin = m_layout.originMatrix(), recordMatrix = record.matrix, r = m_layout.matrix();
        if (!m_layout.hasCacheInfo())
            render::MATRIX::concat(origin, recordMatrix, r);
        // After a purge the old phase is kept: the whole-pixel part comes from the new matrix and
        // the fraction from the last free paint. With aa 4, a tx of 13 stores phase 1 (13 & 3); a
        // later tx of 22 becomes 20 | 1 = 21. The masks need aa to be a power of two.
        if (stores.phaseLocked()) {
            r.tx = m_phaseX | (r.tx & -aa);
            r.ty = m_phaseY | (r.ty & -aa);
        } else {
            m_phaseX = r.tx & (aa - 1);
            m_phaseY = r.ty & (aa - 1);
        }
        // With filters the content is painted untransformed; applyFilters() or applyFilterChain()
        // applies the colour transform to their output.
        const render::ColorTransform ct = hasFilters ? render::ColorTransform() : m_layout.colorTransform();
        const render::SRECT limit = wholeOf(m_layout.filteredWidth(), m_layout.filteredHeight());
        for (const render::SRECT& pixels : dirtyPixels(m_layout, limit)) {
            paintRect(content, r, ct, pixels);
            result = true;
        }
    }

    if (mask && result) {
        applyMask(*mask);
        // The filters run over the masked pixels as a whole.
        stores.setFlags(CachedSurfaceStores::kRerunFilters);
    }

    // The filters: over the dirty rectangles for one effect, else the chain.
    rerun = stores.flags() & CachedSurfaceStores::kRerunFilters;
    // On the GPU they run when the node is drawn.
    if (hasFilters && !filtersOnGpu() && (rerun || anythingDirty || scrolled) && stores.mainStore() && stores.filterStore()) {
        // Filtering by rectangle relies on the rest of the filter store still being valid. A
        // scroll moves all the pixels, a rerun means the old output cannot be kept, and several
        // effects need intermediate stores, so these take the whole chain.
        const bool chain = scrolled || rerun || !anythingDirty || m_layout.filters().count() > 1;
        if (chain ? applyFilterChain() : applyFilters())
            ++m_filterRuns;
        result = true;
    }

    // Cleared only now, since applyFilters() walks the dirty list a second time after painting.
    m_layout.clearDirty();
    stores.clearFlags(CachedSurfaceStores::kRerunFilters);
    m_context.resetEdges();
    stores.setUpdating(false);
    return result;
}

// Multiplies the main store by the mask's alpha where the two overlap and clears the rest. Example
// in x with aa 4: origin 40 and width 100 give 10 to 110, a mask at 80 with width 50 gives 20 to
// 70. The overlap 20 to 70 is 10 to 60 in the surface, so 0 to 10 and 60 to 100 are cleared.
void CachedSurfaceUpdate::applyMask(const CachedSurfaceLayout& mask)
{
    render::LockablePixelStore* main = m_layout.stores().mainStore();
    CachedSurfaceLayout& maskLayout = const_cast<CachedSurfaceLayout&>(mask);
    CachedSurfaceStores& maskStores = maskLayout.stores();
    // A filtered mask works with its filtered output, so size and origin below are the filtered
    // ones too.
    render::LockablePixelStore* source = mask.hasFilters() ? maskStores.filterStore() : maskStores.mainStore();
    if (!main || !main->lock(nullptr, 0))
        return;
    const int32_t aa = m_layout.antialias(), w = m_layout.width(), h = m_layout.height();
    // Both rectangles in target pixels.
    const render::SRECT self = {m_layout.originX() / aa, m_layout.originX() / aa + w, m_layout.originY() / aa,
                        m_layout.originY() / aa + h};
    const int32_t mw = mask.hasFilters() ? mask.filteredWidth() : mask.width();
    const int32_t mh = mask.hasFilters() ? mask.filteredHeight() : mask.height();
    // The mask's origin is divided by this surface's antialias, which relies on both layouts using
    // the same one.
    const render::SRECT masking = {mask.filterOriginX() / aa, mask.filterOriginX() / aa + mw, mask.filterOriginY() / aa,
                           mask.filterOriginY() / aa + mh};
    render::SRECT overlap;
    render::SRECT::intersect(overlap, self, masking);
    // Where the mask has no pixels nothing shows, so the whole surface is cleared. The source lock
    // is tried last, so this early return leaves no lock on the source.
    if (!source || overlap.isEmpty() || mw <= 0 || mh <= 0 || !source->lock(nullptr, 0)) {
        render::fillRect(*main, wholeOf(w, h), 0);
        main->unlock(true);
        return;
    }
    for (int32_t y = overlap.ymin; y < overlap.ymax; ++y) {
        // Steps by getRowBytes(), as rows may be longer than their pixels. Both stores are read as
        // 32-bit pixels.
        auto* row = reinterpret_cast<uint32_t*>(main->getPixels() + int64_t(y - self.ymin) * main->getRowBytes()) +
                    (overlap.xmin - self.xmin);
        const auto* alpha =
            reinterpret_cast<const uint32_t*>(source->getPixels() + int64_t(y - masking.ymin) * source->getRowBytes()) +
            (overlap.xmin - masking.xmin);
        render::multiplyRowByMaskAlpha(row, alpha, overlap.xmax - overlap.xmin);
    }
    source->unlock(false);
    // Outside the overlap, in the surface's pixels.
    const render::SRECT in = {overlap.xmin - self.xmin, overlap.xmax - self.xmin, overlap.ymin - self.ymin,
                      overlap.ymax - self.ymin};
    // Top and bottom strips span the full width, left and right ones just the rows between, so no
    // pixel is cleared twice. Empty strips are skipped.
    for (const render::SRECT& strip : {render::SRECT {0, w, 0, in.ymin}, render::SRECT {0, w, in.ymax, h}, render::SRECT {0, in.xmin, in.ymin, in.ymax},
                               render::SRECT {in.xmax, w, in.ymin, in.ymax}})
        if (strip.xmax > strip.xmin && strip.ymax > strip.ymin)
            render::fillRect(*main, strip, 0);
    main->unlock(true);
}

// Repaints one rectangle of the main store, which must exist. If the lock is refused, the old
// pixels stay and the rectangle is not recorded in m_lastRepainted.
void CachedSurfaceUpdate::paintRect(SurfaceContent& content, const render::MATRIX& matrix, const render::ColorTransform& ct,
                                    const render::SRECT& pixels)
{
    render::LockablePixelStore& main = *m_layout.stores().mainStore();
    const render::PixelRect area {pixels.xmin, pixels.xmax, pixels.ymin, pixels.ymax};
    if (!main.lock(&area, 0))
        return;
    // Cleared first, so that old content does not show through where the new content is
    // transparent.
    render::fillRect(main, pixels, 0);
    m_context.attachTarget(&main, &pixels, m_layout.antialias());
    m_context.resetEdges();
    content.draw(m_context, matrix, ct);
    // The context draws into the locked store, so its pending work has to be finished before the
    // unlock.
    m_context.flush();
    main.unlock(false);
    ++m_repaints;
    m_lastRepainted.push_back(pixels);
}

// Handles the list's head effect alone; update() comes here only with a single effect. The effect
// states how far each dirty rectangle spreads, and just that output area is written again.
bool CachedSurfaceUpdate::applyFilters()
{
    CachedSurfaceStores& stores = m_layout.stores();
    render::FilterEffect* effect = m_layout.filters().head();
    const render::SRECT source = wholeOf(m_layout.width(), m_layout.height());
    bool applied = false;
    for (const render::SRECT& in : dirtyPixels(m_layout, source)) {
        render::SRECT out;
        effect->computeBounds(source, in, out, 1, m_layout.filterScale());
        applied |= effect->applyToStores(m_filterHost, stores.mainStore(), in, stores.filterStore(), out, source,
                                         m_layout.filterScale());
        if (!isIdentityTransform(m_layout.colorTransform())) {
            // 'out' counts from the content's corner, while the filter store begins at the grown
            // corner. A probe rectangle at 0 shows how far the effect grows to the left and top.
            // If it grows by 8, grown.xmin is -8, and an output of 2 to 38 lies at 10 to 46 in the
            // store.
            render::SRECT margin = {0, 100, 0, 100}, grown;
            effect->computeBounds(margin, margin, grown, 1, m_layout.filterScale());
            render::SRECT onStore = {out.xmin - grown.xmin, out.xmax - grown.xmin, out.ymin - grown.ymin,
                             out.ymax - grown.ymin};
            render::applyColorTransform(*stores.filterStore(), onStore, m_layout.colorTransform(), nullptr);
        }
    }
    return applied;
}

// Each effect reads the output of the one before; the last writes to the filter store. An
// intermediate store begins at 0, so the rectangle is rebased each time: 100x50 grown by 4 on each
// side gives -4 to 104 and -4 to 54, and the next effect reads 108x58 from 0.
bool CachedSurfaceUpdate::applyFilterChain()
{
    CachedSurfaceStores& stores = m_layout.stores();
    render::LockablePixelStore* input = stores.mainStore();
    std::unique_ptr<render::LockablePixelStore> intermediate;
    render::SRECT inputRect = wholeOf(m_layout.width(), m_layout.height());
    bool applied = true;
    for (render::FilterEffect* e = m_layout.filters().head(); e; e = e->nextInList()) {
        render::SRECT out;
        e->computeBounds(inputRect, inputRect, out, 1, m_layout.filterScale());
        std::unique_ptr<render::LockablePixelStore> made;
        render::LockablePixelStore* output = stores.filterStore();
        if (e->nextInList()) {
            made = m_filterHost.createBitmapSurface(out.xmax - out.xmin, out.ymax - out.ymin, render::kStoreArgb,
                                                    kIntermediateFlags);
            // The filter store has not been touched at this point and keeps its earlier content.
            if (!made)
                return false;
            output = made.get();
        } else {
            // The filter store may hold an earlier result, which would remain wherever the last
            // effect does not write.
            render::fillRect(*output, wholeOf(output->width(), output->height()), 0);
        }
        // &= still makes the call after an earlier failure, so the remaining effects run and the
        // result is false.
        applied &= e->applyToStores(m_filterHost, input, inputRect, output, out, inputRect, m_layout.filterScale());
        // The intermediate input is freed once used.
        intermediate = std::move(made);
        input = intermediate ? intermediate.get() : output;
        inputRect = wholeOf(out.xmax - out.xmin, out.ymax - out.ymin);
    }
    if (!isIdentityTransform(m_layout.colorTransform()))
        render::applyColorTransform(*stores.filterStore(), wholeOf(m_layout.filteredWidth(), m_layout.filteredHeight()),
                            m_layout.colorTransform(), nullptr);
    return applied;
}

// A refusal holds for the filter list's revision at that time; once the list changes, the GPU is
// tried again.
bool CachedSurfaceUpdate::filtersOnGpu() const
{
    if (!m_gpuFilters || !(m_layout.stores().flags() & CachedSurfaceStores::kGpuMode))
        return false;
    return !m_gpuRefused || m_layout.filters().revision() != m_refusedRevision;
}

// True when the GPU drew the result. After a refusal it returns false with the CPU chain already
// tried, so the caller can draw from the filter store when filterOnCpu() succeeded.
bool CachedSurfaceUpdate::drawFilteredOnGpu(render::TextureSource& surface, int32_t blend)
{
    CachedSurfaceStores& stores = m_layout.stores();
    if (!filtersOnGpu() || !m_layout.hasFilters() || !stores.mainStore())
        return false;
    const int32_t aa = m_layout.antialias(), w = m_layout.width(), h = m_layout.height();
    const int32_t x = m_layout.originX() / aa, y = m_layout.originY() / aa;
    // The layout keeps a colour transform for after the filters or for
    // the draw, never both: the GPU applies whichever as the chain lands.
    const render::ColorTransform ct = isIdentityTransform(m_layout.drawColorTransform()) ? m_layout.colorTransform()
                                                                                         : m_layout.drawColorTransform();
    const render::FilterScale& scale = m_layout.filterScale();
    if (m_gpuFilters->runFilterChain(surface, wholeOf(w, h), {x, x + w, y, y + h}, m_layout.filters().head(), &ct,
                                     blend, float(scale.x), float(scale.y)))
        return true;
    // A filter the GPU cannot run: the whole chain on the CPU, now and,
    // from the update, whenever the pixels change.
    m_gpuRefused = true;
    m_refusedRevision = m_layout.filters().revision();
    filterOnCpu();
    return false;
}

// Counts a run only when the whole chain succeeded, and needs both stores to exist.
bool CachedSurfaceUpdate::filterOnCpu()
{
    CachedSurfaceStores& stores = m_layout.stores();
    if (!m_layout.hasFilters() || !stores.mainStore() || !stores.filterStore() || !applyFilterChain())
        return false;
    ++m_filterRuns;
    return true;
}

bool CachedSurfaceUpdate::blitToTarget(render::LockablePixelStore& target, const render::SRECT& targetDirty)
{
    CachedSurfaceStores& stores = m_layout.stores();
    render::LockablePixelStore* source = m_layout.hasFilters() ? stores.filterStore() : stores.mainStore();
    if (!source)
        return false;
    const int32_t aa = m_layout.antialias();
    const int32_t x = m_layout.filterOriginX() / aa, y = m_layout.filterOriginY() / aa;
    render::SRECT rect = {x, x + m_layout.filteredWidth(), y, y + m_layout.filteredHeight()};
    render::SRECT::intersect(rect, rect, targetDirty);
    // Nothing to copy counts as done, so draw() does not go on to the bitmap fill.
    if (rect.isEmpty())
        return true;
    // The same area counted from the store's corner: at x 10 with width 100 and a dirty area of 50
    // to 200, the target part is 50 to 110 and the store part 40 to 100.
    const render::SRECT fromStore = {rect.xmin - x, rect.xmax - x, rect.ymin - y, rect.ymax - y};
    render::PixelSource pixels = render::PixelSource::fromStore(*source);
    render::blitPixelStores(pixels, target, fromStore, {rect.xmin, rect.ymin}, nullptr, nullptr, false, nullptr);
    return true;
}

// Allows a plain copy only when stored pixels match target pixels one to one: the same scale and
// rotation, no colour transform left for the draw, and an equal size.
bool CachedSurfaceUpdate::canBlit(const DrawingRecord& record, int32_t targetFormat) const
{
    const bool hasBackground = m_layout.stores().params.reasons & CachedSurfaceParams::kOpaqueBackground;
    if (targetFormat == render::kStoreRgb555 && !hasBackground)
        return false;
    render::MATRIX a = record.matrix, b = m_layout.matrix();
    if (!render::MATRIX::equalsLinearWithin(a, b, 0, a.isFloat() || b.isFloat()))
        return false;
    // blitToTarget() passes no colour transform, so one that is still due has to go through the
    // bitmap fill.
    if (!isIdentityTransform(m_layout.drawColorTransform()))
        return false;
    const int32_t aa = m_layout.antialias();
    const render::SRECT& device = m_layout.deviceBounds();
    // Device bounds are in sub-samples: with antialias 4, a store 50 pixels wide needs bounds
    // exactly 200 wide.
    return aa * m_layout.filteredWidth() == device.xmax - device.xmin &&
           aa * m_layout.filteredHeight() == device.ymax - device.ymin;
}

bool CachedSurfaceUpdate::draw(render::RasterContext& target, render::LockablePixelStore& targetStore, const render::SRECT& targetDirty,
                               const DrawingRecord& record, int32_t targetFormat)
{
    if (canBlit(record, targetFormat)) {
        // The blit writes into the target's pixels directly, so shapes queued earlier must be
        // rasterized first or they would land on top.
        target.flush();
        if (blitToTarget(targetStore, targetDirty))
            return true;
    }
    return drawAsBitmapFill(target);
}

bool CachedSurfaceUpdate::drawAsBitmapFill(render::RasterContext& target)
{
    ContextShapeSink sink(target);
    return drawAsBitmapFill(target, sink);
}

// Hands the sink a quad with the stored pixels as its fill. The pixels are read later, so the
// store stays locked until it is dropped, and the fill, its edges and the bitmap view are members
// that outlive the call.
bool CachedSurfaceUpdate::drawAsBitmapFill(render::RasterContext& target, SurfaceShapeSink& sink)
{
    CachedSurfaceStores& stores = m_layout.stores();
    const bool filtered = m_layout.hasFilters();
    render::LockablePixelStore* source = filtered ? stores.filterStore() : stores.mainStore();
    if (!source || !stores.lockForDrawing(filtered))
        return false;
    if (!m_bitmapFill)
        m_bitmapFill = std::make_unique<render::RColor>();
    else
        render::RColor::releaseCache(*m_bitmapFill);
    const int32_t w = filtered ? m_layout.filteredWidth() : m_layout.width();
    const int32_t h = filtered ? m_layout.filteredHeight() : m_layout.height();
    m_bitmapView.attachPixelStore(source, w, h);

    // Stored pixels to target pixels (16.16): a translation to deviceBounds,
    // or snappedMatrix with a cacheAsBitmapMatrix record.
    const int32_t aa = m_layout.antialias();
    const render::SRECT& device = m_layout.deviceBounds();
    render::MATRIX toTarget;
    render::MATRIX::setIdentity(toTarget, false);
    render::SPOINT corners[4] = {{device.xmin, device.ymin}, {device.xmax, device.ymin}, {device.xmax, device.ymax},
                         {device.xmin, device.ymax}};
    if (m_layout.hasCacheInfo()) {
        const render::MATRIX& snapped = m_layout.snappedMatrix();
        // Scale and skew go to 16.16 with rounding: 1.5 becomes 98304.
        toTarget.fx = {int32_t(std::lround(double(render::MATRIX::getA(snapped)) * 65536)),
                       int32_t(std::lround(double(render::MATRIX::getB(snapped)) * 65536)),
                       int32_t(std::lround(double(render::MATRIX::getC(snapped)) * 65536)),
                       int32_t(std::lround(double(render::MATRIX::getD(snapped)) * 65536))};
        // Shifted before the division to keep the fraction: 10 sub-samples at aa 4 give 163840,
        // which is 2.5 pixels. The 64-bit value keeps the shift from overflowing.
        toTarget.tx = int32_t((int64_t(snapped.tx) << 16) / aa);
        toTarget.ty = int32_t((int64_t(snapped.ty) << 16) / aa);
        // The stored (filtered) rectangle; an opaque background without
        // filters leaves out the two-pixel growth.
        render::SRECT stored = m_layout.filteredBounds();
        const render::SRECT& bounds = m_layout.bounds();
        // Made relative to the content's corner, the origin that snappedMatrix starts from.
        stored = {stored.xmin - bounds.xmin, stored.xmax - bounds.xmin, stored.ymin - bounds.ymin,
                  stored.ymax - bounds.ymin};
        if ((stores.params.reasons & CachedSurfaceParams::kOpaqueBackground) && !filtered)
            render::SRECT::inflate(stored, -2 * aa);
        const render::SPOINT local[4] = {{stored.xmin, stored.ymin}, {stored.xmax, stored.ymin}, {stored.xmax, stored.ymax},
                                 {stored.xmin, stored.ymax}};
        // Each corner is transformed by itself, since a rotated surface is no longer an upright
        // rectangle.
        for (int i = 0; i < 4; ++i)
            render::MATRIX::transformPoint(snapped, local[i], corners[i]);
    } else {
        // Divided first here, so the offset is a whole pixel: 42 at aa 4 gives 10, not 10.5.
        toTarget.tx = (device.xmin / aa) << 16;
        toTarget.ty = (device.ymin / aa) << 16;
    }
    render::MATRIX fill;
    render::MATRIX::setScaleFixed(0x140000, 0x140000, fill);
    const render::ColorTransform ct = m_layout.drawColorTransform();
    render::setupBitmap(*m_bitmapFill, &ct, &m_bitmapView, fill, true, true);
    render::MATRIX inverse;
    // The fill looks up the stored pixel for a target pixel, so it needs the inverse mapping. It
    // is set before buildCache(), which then works from the final matrix.
    render::MATRIX::invert(toTarget, inverse, false);
    inverse.type = render::MATRIX::kFixedInverse;
    render::bitmapDataOf(*m_bitmapFill).inverse = inverse;
    render::RColor::buildCache(*m_bitmapFill, &target);

    // A quad without edges covers nothing, which counts as drawn.
    if (buildQuadEdges(corners, m_bitmapFill.get(), m_bitmapFillEdges) == 0)
        return true;
    sink.add(m_bitmapFillEdges, m_bitmapFill.get());
    return true;
}

} // namespace coreplayer
