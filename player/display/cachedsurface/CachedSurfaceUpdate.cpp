#include "player/display/cachedsurface/CachedSurfaceUpdate.h"

#include "render/bitmaps/core/LockablePixelStore.h"
#include "render/bitmaps/filters/FilterEffectList.h"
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

SRECT wholeOf(int32_t w, int32_t h) { return {0, w, 0, h}; }

// The layout's dirty rectangles in surface pixels, clipped to 'limit';
// empty ones are left out.
std::vector<SRECT> dirtyPixels(const CachedSurfaceLayout& layout, const SRECT& limit)
{
    std::vector<SRECT> out;
    const DirtyRects& dirty = layout.dirty();
    for (int i = 0; i < dirty.count; ++i) {
        SRECT pixels = dirty.rects[i];
        SRECT::divideBySubsamples(pixels, layout.antialias());
        SRECT::intersect(pixels, pixels, limit);
        if (!pixels.isEmpty())
            out.push_back(pixels);
    }
    return out;
}

} // namespace

CachedSurfaceUpdate::CachedSurfaceUpdate(CachedSurfaceLayout& layout, RasterContext& context,
                                         BitmapSurfaceSource& view, FilterHost& filterHost)
    : m_layout(layout), m_context(context), m_view(view), m_filterHost(filterHost)
{
}

CachedSurfaceUpdate::~CachedSurfaceUpdate()
{
    if (m_bitmapFill) {
        RColor::releaseCache(*m_bitmapFill);
        RColor::destroy(*m_bitmapFill);
    }
}

bool CachedSurfaceUpdate::update(SurfaceContent& content, const DrawingRecord& record, int32_t targetFormat,
                                 const CachedSurfaceLayout* mask)
{
    m_lastRepainted.clear();
    CachedSurfaceStores& stores = m_layout.stores();
    // Only an active surface that keeps pixels, with a size, updates.
    if (!stores.active() || !stores.params.keepsPixels() || m_layout.width() <= 0 || m_layout.height() <= 0)
        return false;
    stores.setUpdating(true);
    const bool hasFilters = m_layout.hasFilters();
    const bool scrollPending = m_layout.scrollDx() != 0 || m_layout.scrollDy() != 0;
    bool rerun = stores.flags() & CachedSurfaceStores::kRerunFilters;

    // The stores needed: the main one unless only the filter output has to be kept.
    const bool needFilter = hasFilters;
    const bool needMain = !(needFilter && !scrollPending && !m_layout.hasDirty() && !rerun &&
                            !stores.filterStoreStale(false) && stores.mainStore());
    const LockablePixelStore* before = stores.mainStore();
    const bool rotated = MATRIX::isRotatedOrSkewed(record.matrix);
    const CachedSurfaceStores::CreationFlags creation =
        CachedSurfaceStores::creationFlags(false, false, false, false, hasFilters);
    if (!stores.allocateStores(&m_view, targetFormat, rotated, needMain, needFilter, creation)) {
        if (!stores.mainStore())
            stores.deactivate();
        stores.setUpdating(false);
        return false;
    }
    LockablePixelStore* main = stores.mainStore();
    if (main != before) {
        // A new store holds nothing yet.
        m_layout.clearScroll();
        m_layout.markAllDirty();
    }

    // A pending scroll moves the stored pixels.
    bool scrolled = false;
    if (main && (m_layout.scrollDx() != 0 || m_layout.scrollDy() != 0)) {
        scrollPixels(*main, m_layout.scrollDx(), m_layout.scrollDy(), m_layout.height(), m_layout.width());
        m_layout.clearScroll();
        scrolled = true;
    }

    // The dirty rectangles, each painted on its own.
    bool result = false;
    const bool anythingDirty = m_layout.hasDirty();
    if (main && anythingDirty) {
        const int32_t aa = m_layout.antialias();
        // Content to surface sub-samples: the record's matrix as laid out,
        // else the node's under the origin.
        MATRIX origin = m_layout.originMatrix(), recordMatrix = record.matrix, r = m_layout.matrix();
        if (!m_layout.hasCacheInfo())
            MATRIX::concat(origin, recordMatrix, r);
        if (stores.phaseLocked()) {
            r.tx = m_phaseX | (r.tx & -aa);
            r.ty = m_phaseY | (r.ty & -aa);
        } else {
            m_phaseX = r.tx & (aa - 1);
            m_phaseY = r.ty & (aa - 1);
        }
        const ColorTransform ct = hasFilters ? ColorTransform() : m_layout.colorTransform();
        const SRECT limit = wholeOf(m_layout.filteredWidth(), m_layout.filteredHeight());
        for (const SRECT& pixels : dirtyPixels(m_layout, limit)) {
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
    if (hasFilters && (rerun || anythingDirty || scrolled) && stores.mainStore() && stores.filterStore()) {
        const bool chain = scrolled || rerun || !anythingDirty || m_layout.filters().count() > 1;
        if (chain ? applyFilterChain() : applyFilters())
            ++m_filterRuns;
        result = true;
    }

    m_layout.clearDirty();
    stores.clearFlags(CachedSurfaceStores::kRerunFilters);
    m_context.resetEdges();
    stores.setUpdating(false);
    return result;
}

void CachedSurfaceUpdate::applyMask(const CachedSurfaceLayout& mask)
{
    LockablePixelStore* main = m_layout.stores().mainStore();
    CachedSurfaceLayout& maskLayout = const_cast<CachedSurfaceLayout&>(mask);
    CachedSurfaceStores& maskStores = maskLayout.stores();
    LockablePixelStore* source = mask.hasFilters() ? maskStores.filterStore() : maskStores.mainStore();
    if (!main || !main->lock(nullptr, 0))
        return;
    const int32_t aa = m_layout.antialias(), w = m_layout.width(), h = m_layout.height();
    // Both rectangles in target pixels.
    const SRECT self = {m_layout.originX() / aa, m_layout.originX() / aa + w, m_layout.originY() / aa,
                        m_layout.originY() / aa + h};
    const int32_t mw = mask.hasFilters() ? mask.filteredWidth() : mask.width();
    const int32_t mh = mask.hasFilters() ? mask.filteredHeight() : mask.height();
    const SRECT masking = {mask.filterOriginX() / aa, mask.filterOriginX() / aa + mw, mask.filterOriginY() / aa,
                           mask.filterOriginY() / aa + mh};
    SRECT overlap;
    SRECT::intersect(overlap, self, masking);
    if (!source || overlap.isEmpty() || mw <= 0 || mh <= 0 || !source->lock(nullptr, 0)) {
        fillRect(*main, wholeOf(w, h), 0);
        main->unlock(true);
        return;
    }
    for (int32_t y = overlap.ymin; y < overlap.ymax; ++y) {
        auto* row = reinterpret_cast<uint32_t*>(main->getPixels() + int64_t(y - self.ymin) * main->getRowBytes()) +
                    (overlap.xmin - self.xmin);
        const auto* alpha =
            reinterpret_cast<const uint32_t*>(source->getPixels() + int64_t(y - masking.ymin) * source->getRowBytes()) +
            (overlap.xmin - masking.xmin);
        multiplyRowByMaskAlpha(row, alpha, overlap.xmax - overlap.xmin);
    }
    source->unlock(false);
    // Outside the overlap, in the surface's pixels.
    const SRECT in = {overlap.xmin - self.xmin, overlap.xmax - self.xmin, overlap.ymin - self.ymin,
                      overlap.ymax - self.ymin};
    for (const SRECT& strip : {SRECT {0, w, 0, in.ymin}, SRECT {0, w, in.ymax, h}, SRECT {0, in.xmin, in.ymin, in.ymax},
                               SRECT {in.xmax, w, in.ymin, in.ymax}})
        if (strip.xmax > strip.xmin && strip.ymax > strip.ymin)
            fillRect(*main, strip, 0);
    main->unlock(true);
}

void CachedSurfaceUpdate::paintRect(SurfaceContent& content, const MATRIX& matrix, const ColorTransform& ct,
                                    const SRECT& pixels)
{
    LockablePixelStore& main = *m_layout.stores().mainStore();
    const PixelRect area {pixels.xmin, pixels.xmax, pixels.ymin, pixels.ymax};
    if (!main.lock(&area, 0))
        return;
    fillRect(main, pixels, 0);
    m_context.attachTarget(&main, &pixels, m_layout.antialias());
    m_context.resetEdges();
    content.draw(m_context, matrix, ct);
    m_context.flush();
    main.unlock(false);
    ++m_repaints;
    m_lastRepainted.push_back(pixels);
}

bool CachedSurfaceUpdate::applyFilters()
{
    CachedSurfaceStores& stores = m_layout.stores();
    FilterEffect* effect = m_layout.filters().head();
    const SRECT source = wholeOf(m_layout.width(), m_layout.height());
    bool applied = false;
    for (const SRECT& in : dirtyPixels(m_layout, source)) {
        SRECT out;
        effect->computeBounds(source, in, out, 1, m_layout.filterScale());
        applied |= effect->applyToStores(m_filterHost, stores.mainStore(), in, stores.filterStore(), out, source,
                                         m_layout.filterScale());
        if (!isIdentityTransform(m_layout.colorTransform())) {
            SRECT margin = {0, 100, 0, 100}, grown;
            effect->computeBounds(margin, margin, grown, 1, m_layout.filterScale());
            SRECT onStore = {out.xmin - grown.xmin, out.xmax - grown.xmin, out.ymin - grown.ymin,
                             out.ymax - grown.ymin};
            applyColorTransform(*stores.filterStore(), onStore, m_layout.colorTransform(), nullptr);
        }
    }
    return applied;
}

bool CachedSurfaceUpdate::applyFilterChain()
{
    CachedSurfaceStores& stores = m_layout.stores();
    LockablePixelStore* input = stores.mainStore();
    std::unique_ptr<LockablePixelStore> intermediate;
    SRECT inputRect = wholeOf(m_layout.width(), m_layout.height());
    bool applied = true;
    for (FilterEffect* e = m_layout.filters().head(); e; e = e->nextInList()) {
        SRECT out;
        e->computeBounds(inputRect, inputRect, out, 1, m_layout.filterScale());
        std::unique_ptr<LockablePixelStore> made;
        LockablePixelStore* output = stores.filterStore();
        if (e->nextInList()) {
            made = m_filterHost.createBitmapSurface(out.xmax - out.xmin, out.ymax - out.ymin, kStoreArgb,
                                                    kIntermediateFlags);
            if (!made)
                return false;
            output = made.get();
        } else {
            fillRect(*output, wholeOf(output->width(), output->height()), 0);
        }
        applied &= e->applyToStores(m_filterHost, input, inputRect, output, out, inputRect, m_layout.filterScale());
        // The intermediate input is freed once used.
        intermediate = std::move(made);
        input = intermediate ? intermediate.get() : output;
        inputRect = wholeOf(out.xmax - out.xmin, out.ymax - out.ymin);
    }
    if (!isIdentityTransform(m_layout.colorTransform()))
        applyColorTransform(*stores.filterStore(), wholeOf(m_layout.filteredWidth(), m_layout.filteredHeight()),
                            m_layout.colorTransform(), nullptr);
    return applied;
}

bool CachedSurfaceUpdate::blitToTarget(LockablePixelStore& target, const SRECT& targetDirty)
{
    CachedSurfaceStores& stores = m_layout.stores();
    LockablePixelStore* source = m_layout.hasFilters() ? stores.filterStore() : stores.mainStore();
    if (!source)
        return false;
    const int32_t aa = m_layout.antialias();
    const int32_t x = m_layout.filterOriginX() / aa, y = m_layout.filterOriginY() / aa;
    SRECT rect = {x, x + m_layout.filteredWidth(), y, y + m_layout.filteredHeight()};
    SRECT::intersect(rect, rect, targetDirty);
    if (rect.isEmpty())
        return true;
    const SRECT fromStore = {rect.xmin - x, rect.xmax - x, rect.ymin - y, rect.ymax - y};
    PixelSource pixels = PixelSource::fromStore(*source);
    blitPixelStores(pixels, target, fromStore, {rect.xmin, rect.ymin}, nullptr, nullptr, false, nullptr);
    return true;
}

bool CachedSurfaceUpdate::canBlit(const DrawingRecord& record, int32_t targetFormat) const
{
    const bool hasBackground = m_layout.stores().params.reasons & CachedSurfaceParams::kOpaqueBackground;
    if (targetFormat == kStoreRgb555 && !hasBackground)
        return false;
    MATRIX a = record.matrix, b = m_layout.matrix();
    if (!MATRIX::equalsLinearWithin(a, b, 0, a.isFloat() || b.isFloat()))
        return false;
    if (!isIdentityTransform(m_layout.drawColorTransform()))
        return false;
    const int32_t aa = m_layout.antialias();
    const SRECT& device = m_layout.deviceBounds();
    return aa * m_layout.filteredWidth() == device.xmax - device.xmin &&
           aa * m_layout.filteredHeight() == device.ymax - device.ymin;
}

bool CachedSurfaceUpdate::draw(RasterContext& target, LockablePixelStore& targetStore, const SRECT& targetDirty,
                               const DrawingRecord& record, int32_t targetFormat)
{
    if (canBlit(record, targetFormat)) {
        target.flush();
        if (blitToTarget(targetStore, targetDirty))
            return true;
    }
    return drawAsBitmapFill(target);
}

bool CachedSurfaceUpdate::drawAsBitmapFill(RasterContext& target)
{
    ContextShapeSink sink(target);
    return drawAsBitmapFill(target, sink);
}

bool CachedSurfaceUpdate::drawAsBitmapFill(RasterContext& target, SurfaceShapeSink& sink)
{
    CachedSurfaceStores& stores = m_layout.stores();
    const bool filtered = m_layout.hasFilters();
    LockablePixelStore* source = filtered ? stores.filterStore() : stores.mainStore();
    if (!source || !stores.lockForDrawing(filtered))
        return false;
    if (!m_bitmapFill)
        m_bitmapFill = std::make_unique<RColor>();
    else
        RColor::releaseCache(*m_bitmapFill);
    const int32_t w = filtered ? m_layout.filteredWidth() : m_layout.width();
    const int32_t h = filtered ? m_layout.filteredHeight() : m_layout.height();
    m_bitmapView.attachPixelStore(source, w, h);

    // Stored pixels to target pixels (16.16): a translation to deviceBounds,
    // or snappedMatrix with a cacheAsBitmapMatrix record.
    const int32_t aa = m_layout.antialias();
    const SRECT& device = m_layout.deviceBounds();
    MATRIX toTarget;
    MATRIX::setIdentity(toTarget, false);
    SPOINT corners[4] = {{device.xmin, device.ymin}, {device.xmax, device.ymin}, {device.xmax, device.ymax},
                         {device.xmin, device.ymax}};
    if (m_layout.hasCacheInfo()) {
        const MATRIX& snapped = m_layout.snappedMatrix();
        toTarget.fx = {int32_t(std::lround(double(MATRIX::getA(snapped)) * 65536)),
                       int32_t(std::lround(double(MATRIX::getB(snapped)) * 65536)),
                       int32_t(std::lround(double(MATRIX::getC(snapped)) * 65536)),
                       int32_t(std::lround(double(MATRIX::getD(snapped)) * 65536))};
        toTarget.tx = int32_t((int64_t(snapped.tx) << 16) / aa);
        toTarget.ty = int32_t((int64_t(snapped.ty) << 16) / aa);
        // The stored (filtered) rectangle; an opaque background without
        // filters leaves out the two-pixel growth.
        SRECT stored = m_layout.filteredBounds();
        const SRECT& bounds = m_layout.bounds();
        stored = {stored.xmin - bounds.xmin, stored.xmax - bounds.xmin, stored.ymin - bounds.ymin,
                  stored.ymax - bounds.ymin};
        if ((stores.params.reasons & CachedSurfaceParams::kOpaqueBackground) && !filtered)
            SRECT::inflate(stored, -2 * aa);
        const SPOINT local[4] = {{stored.xmin, stored.ymin}, {stored.xmax, stored.ymin}, {stored.xmax, stored.ymax},
                                 {stored.xmin, stored.ymax}};
        for (int i = 0; i < 4; ++i)
            MATRIX::transformPoint(snapped, local[i], corners[i]);
    } else {
        toTarget.tx = (device.xmin / aa) << 16;
        toTarget.ty = (device.ymin / aa) << 16;
    }
    MATRIX fill;
    MATRIX::setScaleFixed(0x140000, 0x140000, fill);
    const ColorTransform ct = m_layout.drawColorTransform();
    setupBitmap(*m_bitmapFill, &ct, &m_bitmapView, fill, true, true);
    MATRIX inverse;
    MATRIX::invert(toTarget, inverse, false);
    inverse.type = MATRIX::kFixedInverse;
    bitmapDataOf(*m_bitmapFill).inverse = inverse;
    RColor::buildCache(*m_bitmapFill, &target);

    if (buildQuadEdges(corners, m_bitmapFill.get(), m_bitmapFillEdges) == 0)
        return true;
    sink.add(m_bitmapFillEdges, m_bitmapFill.get());
    return true;
}

} // namespace coreplayer
