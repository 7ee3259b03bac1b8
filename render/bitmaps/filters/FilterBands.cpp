/*
 * Splits one filter application into kernel calls by rows. The caller locks with lockFilterStores,
 * runs renderFilterBands and unlocks both stores afterwards. copyForReading serves the case where
 * a kernel would otherwise read pixels it has already overwritten.
 */
#include "render/bitmaps/filters/FilterBands.h"

#include "render/bitmaps/bands/BandWorkers.h"
#include "render/bitmaps/core/LockablePixelStore.h"
#include "render/bitmaps/filters/FilterHost.h"
#include "render/bitmaps/pixelops/PixelAddress.h"
#include "render/bitmaps/pixelops/StoreBlit.h"

#include <atomic>

namespace render {

SRECT filterRows(const SRECT& r, int32_t top, int32_t bottom)
{
    return { r.xmin, r.xmax, r.ymin + top, r.ymin + bottom };
}

bool renderFilterBands(FilterHost& host, FilterEffect& effect, const FilterBand& whole, int64_t minPixels)
{
    const SRECT& d = whole.destinationRect;
    // Bands may finish on different threads, hence the atomic. A failed band clears the flag but
    // does not stop the others.
    std::atomic<bool> ok { true };
    auto band = [&](int32_t top, int32_t bottom) {
        if (top >= bottom)
            return;
        FilterBand part = whole;
        part.sourceRect = filterRows(whole.sourceRect, top, bottom);
        part.destinationRect = filterRows(d, top, bottom);
        part.auxRect = filterRows(whole.auxRect, top, bottom);
        if (!effect.renderPixels(host, part))
            ok = false;
    };
    // Widened to 64 bits before multiplying so a large area cannot overflow. 80 by 50 gives 4000,
    // which does not exceed a limit of 4000, so no workers are passed.
    int64_t pixels = int64_t(d.xmax - d.xmin) * (d.ymax - d.ymin);
    runInBands(pixels > minPixels ? host.bandWorkers() : nullptr, BandJobType::Filter, false, 0, d.ymax - d.ymin,
               band);
    return ok;
}

bool lockFilterStores(LockablePixelStore& source, LockablePixelStore& destination, const SRECT& destinationRect)
{
    PixelRect lock = toPixelRect(destinationRect);
    if (!source.lock(nullptr, 0))
        return false;
    if (!destination.lock(&lock, 0)) {
        // The source was locked first, so it must be released here.
        source.unlock(false);
        return false;
    }
    return true;
}

std::unique_ptr<LockablePixelStore> copyForReading(FilterHost& host, LockablePixelStore& source, const SRECT& area)
{
    std::unique_ptr<LockablePixelStore> copy =
        host.createBitmapSurface(source.width(), source.height(), source.format(), FilterHost::kTemporarySurface);
    // Same coordinates as in the source, so the caller's rectangles fit the copy too.
    if (copy && !area.isEmpty())
        copyPixels(source, area, *copy, { area.xmin, area.ymin });
    return copy;
}

} // namespace render
