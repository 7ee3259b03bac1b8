/*
 * Applies a box blur to rectangles of pixel stores, directly or as a filter effect. applyToStores
 * and renderPixels both end in blurRect, which clips, copies when there is nothing to blur,
 * converts the source format if needed, locks the stores and lets blurBothAxes do the work.
 * applyToStores first lays out the source with cleared margins, either in the destination itself
 * or in a temporary surface. computeBounds and applyToStores derive their margins from the same
 * two functions and must keep doing so, or the blurred fringe would not match the space reserved
 * for it.
 */
#include "render/bitmaps/filters/BlurEffect.h"

#include "base/vmpi/VMPIAlloc.h"
#include "render/bitmaps/bands/BandWorkers.h"
#include "render/bitmaps/core/LockablePixelStore.h"
#include "render/bitmaps/filters/BoxBlur.h"
#include "render/bitmaps/filters/FilterArguments.h"
#include "render/bitmaps/filters/FilterHost.h"
#include "render/bitmaps/filters/FilterVersionRules.h"
#include "render/bitmaps/pixelops/PixelAddress.h"
#include "render/bitmaps/pixelops/StoreBlit.h"
#include "render/bitmaps/pixelops/StoreFill.h"
#include "render/raster/primitives/FixedPoint.h"

#include <algorithm>

namespace render {

namespace {

// Slightly above 1, so that rounding in the scaled size does not turn an unblurred axis into a
// blurred one.
constexpr double kNoBlur = 1.00001;

SRECT moved(const SRECT& r, int32_t dx, int32_t dy)
{
    // An empty rectangle is returned with its coordinates unshifted.
    if (r.isEmpty())
        return r;
    return { r.xmin + dx, r.xmax + dx, r.ymin + dy, r.ymax + dy };
}

// Fills the parts of 'region' (placed at 'at' in 'store') that lie outside
// 'bounds' with 0.
void clearOutside(LockablePixelStore& store, const SRECT& region, const SRECT& bounds, SPOINT at)
{
    SRECT inside;
    SRECT::intersect(inside, region, bounds);
    int32_t dx = at.x - region.xmin, dy = at.y - region.ymin;
    // Nothing of the region is covered, so all of it is cleared.
    if (inside.isEmpty()) {
        fillRect(store, moved(region, dx, dy), 0);
        return;
    }
    // The top and bottom strips span the full width, and the side strips only the rows between
    // them, so no pixel is filled twice. For a region of 0-10 both ways and bounds of x 2-8, y
    // 3-20, the strips are the top three rows, an empty bottom, and columns 0-2 and 8-10 of rows
    // 3-10.
    const SRECT parts[4] = {
        { region.xmin, region.xmax, region.ymin, inside.ymin },
        { region.xmin, region.xmax, inside.ymax, region.ymax },
        { region.xmin, inside.xmin, inside.ymin, inside.ymax },
        { inside.xmax, region.xmax, inside.ymin, inside.ymax },
    };
    for (const SRECT& part : parts)
        if (part.xmin < part.xmax && part.ymin < part.ymax)
            fillRect(store, moved(part, dx, dy), 0);
}

// Both axes of one locked, clipped rectangle pair of 32-bit CPU stores.
void blurBothAxes(const BlurParams& p, LockablePixelStore& source, const SRECT& src, LockablePixelStore& destination,
                  const SRECT& dst, double bx, double by)
{
    int32_t srcStride, dstStride;
    uint8_t* from = pixelAddress(source, src, &srcStride);
    uint8_t* to = pixelAddress(destination, dst, &dstStride);
    if (!from || !to)
        return;
    int32_t width = src.xmax - src.xmin, height = src.ymax - src.ymin;
    // Holds the image turned on its side: for 300 by 200 pixels, 300 rows of 200 pixels each.
    auto* scratch = static_cast<uint8_t*>(VMPI_alloc(size_t(width) * size_t(height) * 4));
    // This pass blurs along x and writes each row as a column; the next one blurs along y and
    // turns the image back. The source is fully read before the destination is written, which lets
    // both be the same rectangle. An axis whose size is below 1 is treated as size 1.
    blurRows(from, srcStride, scratch, height * 4, width, height, p.quality, std::max(bx, 1.0));
    blurRows(scratch, height * 4, to, dstStride, height, width, p.quality, std::max(by, 1.0));
    VMPI_free(scratch);
}

} // namespace

// Size 1 means no blur at any scale, so only the part above 1 is scaled: a blur of 5 at scale 2
// gives 9. Sizes below 1 can come out negative, which is why users of the result raise it to 1.
double effectiveBlurSize(double blur, double scale) { return (blur - 1) * scale + 1; }

// Half the blur's total reach, in pixels per side. With a quality factor of 1, a size of 4 gives 5
// >> 1 = 2.
int32_t blurMargin(double effectiveSize, int32_t quality)
{
    return roundToInt(std::max(effectiveSize, 1.0) * double(blurQualityFactor(quality)) + 1) >> 1;
}

bool blurRect(FilterHost& host, const BlurParams& p, LockablePixelStore& source, const SRECT& sourceRect,
              LockablePixelStore& destination, SPOINT point, const FilterScale& scale)
{
    // Clip both rectangles together.
    SRECT src = sourceRect;
    SRECT dst { point.x, point.x + (sourceRect.xmax - sourceRect.xmin), point.y,
                point.y + (sourceRect.ymax - sourceRect.ymin) };
    // Trimming one rectangle trims the other equally, so the pixels still correspond one to one.
    if (!clipRectPair(source.width(), source.height(), destination, src, dst))
        return false;
    // 32-bit destinations only.
    int32_t format = destination.format();
    if (format != 1 && format != 2)
        return false;
    double bx = effectiveBlurSize(p.blurX, scale.x), by = effectiveBlurSize(p.blurY, scale.y);
    // Nothing to blur: a plain copy.
    if (p.quality == 0 || (bx <= kNoBlur && by <= kNoBlur)) {
        copyPixels(source, src, destination, { dst.xmin, dst.ymin });
        return true;
    }
    // A source of another format is first converted.
    std::unique_ptr<LockablePixelStore> converted;
    LockablePixelStore* from = &source;
    if (source.format() != format) {
        converted = host.createBitmapSurface(src.xmax - src.xmin, src.ymax - src.ymin, format,
                                             FilterHost::kTemporarySurface);
        if (!converted)
            return false;
        copyPixels(source, src, *converted, { 0, 0 });
        from = converted.get();
        // The converted surface holds just the clipped rectangle, placed at its origin, so the
        // source rectangle has to be restated.
        src = storeBounds(*converted);
    }
    // Only pixels in memory are blurred.
    if (!isCpuStore(*from) || !isCpuStore(destination))
        return false;
    // Source and destination may be one store, as applyToStores passes them. It is then locked
    // twice and unlocked twice.
    PixelRect srcLock = toPixelRect(src), dstLock = toPixelRect(dst);
    if (!from->lock(&srcLock, 0))
        return false;
    if (!destination.lock(&dstLock, 0)) {
        // The source is already locked here and must be let go before giving up.
        from->unlock(false);
        return false;
    }
    blurBothAxes(p, *from, src, destination, dst, bx, by);
    destination.unlock(false);
    from->unlock(false);
    return true;
}

// An argument that is not given leaves the parameter at its default; given ones are limited to the
// permitted range first.
BlurEffect::BlurEffect(const FilterArguments& args)
{
    if (args.has(0))
        m_params.blurX = filterclamps::blurSize(args.number(0));
    if (args.has(1))
        m_params.blurY = filterclamps::blurSize(args.number(1));
    if (args.has(2))
        m_params.quality = filterclamps::quality(args.integer(2));
}

void BlurEffect::computeBounds(const SRECT&, const SRECT& inRect, SRECT& outRect, int32_t unitsPerPixel,
                               const FilterScale& scale)
{
    // Margins are computed in pixels and then converted to the rectangle's units: 3 pixels at 20
    // units per pixel widen each side by 60.
    int32_t mx = blurMargin(effectiveBlurSize(m_params.blurX, scale.x), m_params.quality) * unitsPerPixel;
    int32_t my = blurMargin(effectiveBlurSize(m_params.blurY, scale.y), m_params.quality) * unitsPerPixel;
    outRect = { inRect.xmin - mx, inRect.xmax + mx, inRect.ymin - my, inRect.ymax + my };
}

// Shifts the destination rectangle by the margins, clips it to the store and fills it from a
// source region of the same size that starts one margin to the left of and above the source
// rectangle. That leaves room for the blur to spread. Returns false when a store is missing or the
// clipped rectangle is empty.
bool BlurEffect::applyToStores(FilterHost& host, LockablePixelStore* source, const SRECT& sourceRect,
                               LockablePixelStore* destination, const SRECT& destinationRect,
                               const SRECT& sourceBounds, const FilterScale& scale)
{
    if (!source || !destination)
        return false;
    double bx = effectiveBlurSize(m_params.blurX, scale.x), by = effectiveBlurSize(m_params.blurY, scale.y);
    int32_t mx = blurMargin(bx, m_params.quality), my = blurMargin(by, m_params.quality);
    // The working region in the destination.
    SRECT unclipped = moved(destinationRect, mx, my);
    SRECT q;
    SRECT::intersect(q, unclipped, storeBounds(*destination));
    if (q.isEmpty())
        return false;
    // The source region that feeds q.
    SRECT region { sourceRect.xmin - mx, sourceRect.xmin - mx + (q.xmax - q.xmin), sourceRect.ymin - my,
                   sourceRect.ymin - my + (q.ymax - q.ymin) };
    SPOINT qCorner { q.xmin, q.ymin };

    // In place when q is the whole destination and the blur fits it.
    bool whole = q == storeBounds(*destination);
    bool inPlace = false;
    if (whole) {
        // These content versions blur in place whenever the whole destination is covered, whatever
        // its area or blur size.
        if (versions::blursWholeDestinationInPlace(host.contentVersion())) {
            inPlace = true;
        } else {
            int64_t area = int64_t(sourceRect.xmax - sourceRect.xmin) * (sourceRect.ymax - sourceRect.ymin);
            BandWorkers* pool = host.bandWorkers();
            int32_t threads = pool ? pool->available(kMaxBandWorkers, false) : 0;
            // The rows each thread would get, with the calling thread included: 400 rows and 3
            // workers make 100.
            int32_t bandHeight = (sourceRect.ymax - sourceRect.ymin) / (threads + 1);
            // Work that counts as banded goes through the temporary surface: a large area, an
            // unclipped destination and bands at least as tall as the scaled vertical blur.
            bool banded = area > kBandedFilterPixels && unclipped == q && bandHeight >= m_params.blurY * scale.y
                          && pool != nullptr;
            // The blur may be at most half the destination rectangle in each direction; at 100
            // pixels wide, that is up to 50.
            inPlace = (destinationRect.xmax - destinationRect.xmin) * 0.5 >= bx
                      && (destinationRect.ymax - destinationRect.ymin) * 0.5 >= by && !banded;
        }
    }
    if (inPlace) {
        // Only the source's bounds are read: a store larger than them (a
        // kept surface store) holds nothing of this source beyond them.
        clearOutside(*destination, region, sourceBounds, qCorner);
        SRECT inside;
        // The surroundings are zeroed and the covered part copied before blurring, so that old
        // destination pixels do not bleed into the result.
        SRECT::intersect(inside, region, sourceBounds);
        if (!inside.isEmpty())
            copyPixels(*source, inside, *destination,
                       { qCorner.x + (inside.xmin - region.xmin), qCorner.y + (inside.ymin - region.ymin) });
        return blurRect(host, m_params, *destination, q, *destination, qCorner, scale);
    }

    // Through a temporary surface with a border of the margins plus one.
    SRECT grown { region.xmin - mx - 1, region.xmax + mx + 1, region.ymin - my - 1, region.ymax + my + 1 };
    // The extra border lets source pixels just outside the region contribute to its edges. Using
    // the destination's format spares blurRect a conversion.
    std::unique_ptr<LockablePixelStore> temp = host.createBitmapSurface(
        grown.xmax - grown.xmin, grown.ymax - grown.ymin, destination->format(), FilterHost::kTemporarySurface);
    if (!temp)
        return false;
    clearOutside(*temp, grown, sourceBounds, { 0, 0 });
    SRECT inside;
    SRECT::intersect(inside, grown, sourceBounds);
    if (!inside.isEmpty())
        copyPixels(*source, inside, *temp, { inside.xmin - grown.xmin, inside.ymin - grown.ymin });
    SRECT all = storeBounds(*temp);
    if (!blurRect(host, m_params, *temp, all, *temp, { 0, 0 }, scale))
        return false;
    // In the temporary surface the region starts at (mx + 1, my + 1). Only this part is copied
    // out; the border has served its purpose.
    SRECT part = moved(region, -grown.xmin, -grown.ymin);
    copyPixels(*temp, part, *destination, qCorner);
    return true;
}

bool BlurEffect::renderPixels(FilterHost& host, const FilterBand& band)
{
    if (!band.source || !band.destination)
        return false;
    // The size comes from the source rectangle; of the destination rectangle only the corner is
    // used.
    blurRect(host, m_params, *band.source, band.sourceRect, *band.destination,
             { band.destinationRect.xmin, band.destinationRect.ymin }, band.scale);
    return true;
}

std::unique_ptr<FilterEffect> BlurEffect::clone() const
{
    auto copy = std::make_unique<BlurEffect>();
    copy->m_params = m_params;
    return copy;
}

bool BlurEffect::equals(const FilterEffect& other) const
{
    // The id is compared first, so the cast is reached only for another blur.
    return other.filterId() == FilterId::Blur && static_cast<const BlurEffect&>(other).m_params == m_params;
}

} // namespace render
