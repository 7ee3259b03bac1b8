/*
 * Reads and writes single pixels in a bitmap's store and copies rectangles between two bitmaps.
 * Scripts deal in straight colours while a kStoreArgb store holds premultiplied words, so the
 * pixel functions convert on the way in and out. The two write functions only change the store;
 * marking the change is left to pixelChanged, whereas copyBitmapPixels invalidates what it wrote
 * itself.
 */
#include "player/bitmaps/engine/BitmapPixelAccess.h"

#include "platform/threads/ProcessorCount.h"
#include "player/bitmaps/engine/BitmapDataImpl.h"
#include "player/bitmaps/engine/BitmapDrawing.h"
#include "render/bitmaps/core/LockablePixelStore.h"
#include "render/bitmaps/pixelops/PixelSource.h"
#include "render/bitmaps/pixelops/StoreBlit.h"
#include "render/raster/primitives/PixelOps.h"

#include <algorithm>
#include <memory>

namespace coreplayer {

namespace {

bool outside(const BitmapDataImpl& bitmap, int32_t x, int32_t y)
{
    const render::LockablePixelStore* store = bitmap.store();
    return x < 0 || y < 0 || x >= store->width() || y >= store->height();
}

// Both far edges count as inside here and in touches, though xmax and ymax lie one past the last
// pixel. A rectangle that merely abuts the other therefore passes too, which costs at most an
// unneeded aside copy.
bool inside(render::SPOINT p, const render::SRECT& r) { return p.x >= r.xmin && p.x <= r.xmax && p.y >= r.ymin && p.y <= r.ymax; }

bool touches(const render::SRECT& a, const render::SRECT& b)
{
    return a.xmin <= b.xmax && b.xmin <= a.xmax && a.ymin <= b.ymax && b.ymin <= a.ymax;
}

} // namespace

uint32_t readPixel32(const BitmapDataImpl& bitmap, int32_t x, int32_t y)
{
    if (outside(bitmap, x, y))
        return 0;
    const uint32_t p = bitmap.row(y)[x];
    return bitmap.store()->format() == render::kStoreArgb ? render::unpremultiplyPixel(p) : p;
}

bool writePixel(BitmapDataImpl& bitmap, int32_t x, int32_t y, uint32_t rgb)
{
    if (outside(bitmap, x, y))
        return false;
    uint32_t& p = bitmap.row(y)[x];
    // The colour is made opaque first, then scaled by the alpha already in the pixel, so the
    // stored word stays premultiplied.
    uint32_t v = rgb | 0xff000000u;
    if (bitmap.store()->format() == render::kStoreArgb)
        v = render::scalePixelByAlpha(v, p >> 24);
    p = v;
    return true;
}

bool writePixel32(BitmapDataImpl& bitmap, int32_t x, int32_t y, uint32_t argb)
{
    if (outside(bitmap, x, y))
        return false;
    bitmap.row(y)[x] = bitmap.store()->format() == render::kStoreArgb ? premultiplyColour(argb) : (argb | 0xff000000u);
    return true;
}

void pixelChanged(BitmapDataImpl& bitmap, int32_t x, int32_t y)
{
    // Without users or while updates are locked, nothing is marked. The far edges are exclusive:
    // pixel (3, 5) gives {3, 4, 5, 6}.
    if (!bitmap.updatesLocked() && bitmap.hasUsers())
        bitmap.invalidate(render::SRECT { x, x + 1, y, y + 1 }, true);
}

render::SRECT copyBitmapPixels(BitmapDataImpl& destinationBitmap, BitmapDataImpl& sourceBitmap, render::SRECT s,
    render::SPOINT d, render::LockablePixelStore* alpha, const render::SPOINT* alphaPoint, bool mergeAlpha)
{
    render::LockablePixelStore& source = *sourceBitmap.store();
    render::LockablePixelStore& destination = *destinationBitmap.store();
    std::unique_ptr<render::CpuPixelStore> copy;
    if (&source == &destination && !s.isEmpty()) {
        const int64_t w = int64_t(s.xmax) - s.xmin, h = int64_t(s.ymax) - s.ymin;
        const render::SRECT target { d.x, int32_t(std::min<int64_t>(d.x + w, INT32_MAX)), d.y,
                             int32_t(std::min<int64_t>(d.y + h, INT32_MAX)) };
        // The destination corner lies in the source and after its corner in row order, so a
        // forward copy would overwrite pixels before reading them. For a source at (0, 0) sized 10
        // by 10, moving to (2, 0) qualifies.
        const bool readsWritten = inside(d, s) && (d.y > s.ymin || (d.y == s.ymin && d.x > s.xmin));
        // For large copies on several processors, overlap in whichever direction also calls for
        // the aside copy.
        const bool banded = w * h > render::kBandedCopyPixels && platform::PlatformGetProcessorCount() >= 2 && touches(target, s);
        if (readsWritten || banded) {
            copy = std::make_unique<render::CpuPixelStore>(destination.globalsLock(), int32_t(w), int32_t(h), source.format());
            if (!copy->isValid())
                return {};
            render::PixelSource whole = render::PixelSource::fromStore(source);
            render::blitPixelStores(whole, *copy, s, render::SPOINT { 0, 0 }, nullptr, nullptr, true, nullptr);
            // The source is now the copy, so its rectangle restarts at the origin: {10, 30, 5, 15}
            // becomes {0, 20, 0, 10}. The destination point stays.
            s = render::SRECT { 0, int32_t(w), 0, int32_t(h) };
        }
    }
    render::PixelSource from = render::PixelSource::fromStore(copy ? *copy : source);
    render::SRECT written;
    render::blitPixelStores(from, destination, s, d, alpha, alpha ? alphaPoint : nullptr, !mergeAlpha, &written);
    if (!written.isEmpty())
        destinationBitmap.invalidate(written, true);
    return written;
}

} // namespace coreplayer
