// The displacement map's measurement, bounds, application and kernel.

#include "base/Saturating.h"
#include "render/bitmaps/core/LockablePixelStore.h"
#include "render/bitmaps/filters/DisplacementMapEffect.h"
#include "render/bitmaps/filters/DisplacementMapSource.h"
#include "render/bitmaps/filters/FilterBands.h"
#include "render/bitmaps/filters/FilterHost.h"
#include "render/bitmaps/filters/FilterVersionRules.h"
#include "render/bitmaps/pixelops/PixelAddress.h"
#include "render/bitmaps/pixelops/StoreBlit.h"
#include "render/bitmaps/pixelops/StoreFill.h"
#include "render/raster/primitives/PixelOps.h"

#include <algorithm>
#include <climits>
#include <cmath>
#include <cstring>

namespace render {

namespace {

// The bit position of component c's channel, or -1 for none.
int32_t channelShift(int32_t component)
{
    static constexpr int8_t kShifts[8] = { 16, 8, -1, 0, -1, -1, -1, 24 };
    // Exactly one channel must be named: 2 gives shift 8, while a combination such as 3 gives -1
    // and that axis does not move.
    return component >= 1 && component <= 8 ? kShifts[component - 1] : -1;
}

uint32_t load(const uint8_t* base, int32_t stride, int64_t x, int64_t y)
{
    uint32_t v;
    memcpy(&v, base + y * stride + 4 * x, 4);
    return v;
}

SRECT moved(const SRECT& r, int32_t dx, int32_t dy)
{
    return r.isEmpty() ? r : SRECT { r.xmin + dx, r.xmax + dx, r.ymin + dy, r.ymax + dy };
}

// Zero-width and inverted rectangles are rejected too, which lets partsOutside build its strips
// without checking them first.
bool hasArea(const SRECT& r) { return !r.isEmpty() && r.xmin < r.xmax && r.ymin < r.ymax; }

// The parts of 'outer' outside 'inner': up to four strips.
int32_t partsOutside(const SRECT& outer, const SRECT& inner, SRECT parts[4])
{
    SRECT common;
    SRECT::intersect(common, outer, inner);
    if (common.isEmpty()) {
        parts[0] = outer;
        return hasArea(outer) ? 1 : 0;
    }
    // The top and bottom strips take the full width, corners included, and the side strips just
    // the common rows, so no pixel is in two parts. For outer 0..10 by 0..10 and inner 2..12 by
    // 3..8 the strips hold 30, 20 and 10 pixels, and the right one is dropped.
    SRECT candidates[4] = {
        { outer.xmin, outer.xmax, outer.ymin, common.ymin },
        { outer.xmin, outer.xmax, common.ymax, outer.ymax },
        { outer.xmin, common.xmin, common.ymin, common.ymax },
        { common.xmax, outer.xmax, common.ymin, common.ymax },
    };
    int32_t n = 0;
    for (const SRECT& c : candidates)
        if (hasArea(c))
            parts[n++] = c;
    return n;
}

// |truncate(scale * maxOffset / 256)|: how far a pixel may move.
int32_t reach(double filterScale, double deviceScale, int32_t maxOffset)
{
    // A scale of 10 on a device scale of 2 with a largest offset of 128 gives 10 pixels. A
    // negative scale reaches just as far, hence the absolute value.
    double v = std::trunc(filterScale * deviceScale * maxOffset / 256);
    return int32_t(std::min(std::fabs(v), double(INT32_MAX / 4)));
}

int64_t wrapped(int64_t v, int64_t size)
{
    // The remainder takes the sign of v in C++, so negatives are lifted: with size 10, -1 gives 9
    // and 12 gives 2.
    int64_t r = v % size;
    return r < 0 ? (r + size) % size : r;
}

} // namespace

void DisplacementMapEffect::measureMap()
{
    if (!m_map)
        return;
    LockablePixelStore* store = m_map->resolvePendingImage();
    // Set before the store is tested, so a map that cannot be read is not tried again and the
    // maxima keep their values. Without a map the flag stays clear.
    mapMeasured = 1;
    if (!store || !isCpuStore(*store) || !store->lock(nullptr, 0))
        return;
    maxOffsetX = maxOffsetY = 0;
    int32_t sx = channelShift(componentX), sy = channelShift(componentY);
    int32_t stride;
    const uint8_t* base = pixelAddress(*store, { 0, 0, 0, 0 }, &stride);
    bool premultiplied = store->format() == kStoreArgb;
    // A null base ends the loop at once instead of returning, so that the unlock below still runs.
    for (int32_t y = 0; base && y < store->height(); ++y)
        for (int32_t x = 0; x < store->width(); ++x) {
            uint32_t p = load(base, stride, x, y);
            if (premultiplied)
                p = unpremultiplyPixel(p);
            // Offsets are distances from 128 in either direction: channel values from 100 to 200
            // give a maximum of 72. An axis without a channel stays at 0.
            if (sx >= 0)
                maxOffsetX = std::max(maxOffsetX, std::abs(int32_t((p >> sx) & 0xff) - 128));
            if (sy >= 0)
                maxOffsetY = std::max(maxOffsetY, std::abs(int32_t((p >> sy) & 0xff) - 128));
        }
    store->unlock(false);
}

void DisplacementMapEffect::computeBounds(const SRECT& sourceBounds, const SRECT& inRect, SRECT& outRect,
                                          int32_t unitsPerPixel, const FilterScale& scale)
{
    // A mode other than colour over the whole source keeps the rectangle.
    outRect = inRect;
    bool colour = mode == int32_t(DisplacementMode::Color);
    if (!colour && SRECT::equalWithin(inRect, sourceBounds, 0))
        return;
    // Grown by the map's reach on each side.
    if (!mapMeasured)
        measureMap();
    // An empty rectangle is not grown, as margins would give it an area. The reach is in pixels,
    // so unitsPerPixel converts it to the rectangle's units: 10 pixels at 20 units add 200 per
    // side.
    if (!outRect.isEmpty()) {
        int32_t ex = reach(scaleX, scale.x, maxOffsetX) * unitsPerPixel;
        int32_t ey = reach(scaleY, scale.y, maxOffsetY) * unitsPerPixel;
        outRect = { outRect.xmin - ex, outRect.xmax + ex, outRect.ymin - ey, outRect.ymax + ey };
    }
    // A mode other than colour stays inside the source.
    if (!colour)
        SRECT::intersect(outRect, outRect, sourceBounds);
}

void DisplacementMapEffect::fetchQuad(const uint8_t* pixels, int32_t rowStride, int64_t x, int64_t y, int32_t W,
                                      int32_t H, uint32_t out[4]) const
{
    const int64_t xs[2] = { x, x + 1 }, ys[2] = { y, y + 1 };
    // Bit 0 of k picks the column and bit 1 the row, so k 2 is (x, y + 1). The blending weights in
    // renderPixels rely on this order.
    for (int k = 0; k < 4; ++k) {
        int64_t px = xs[k & 1], py = ys[k >> 1];
        switch (DisplacementMode(mode)) {
        // Each neighbour wraps by itself, so the right neighbour of column W - 1 is column 0.
        case DisplacementMode::Wrap:
            px = wrapped(px, W);
            py = wrapped(py, H);
            break;
        case DisplacementMode::Color:
            if (px < 0 || px >= W || py < 0 || py >= H) {
                // The edge is tested per neighbour, so a quad across the border blends source and
                // colour. The colour must already be premultiplied, which applyToStores sees to;
                // continue moves on to the next neighbour without a load.
                out[k] = premultipliedColor;
                continue;
            }
            break;
        default:   // clamp and ignore
            px = std::clamp<int64_t>(px, 0, W - 1);
            py = std::clamp<int64_t>(py, 0, H - 1);
            break;
        }
        out[k] = load(pixels, rowStride, px, py);
    }
}

bool DisplacementMapEffect::applyToStores(FilterHost& host, LockablePixelStore* source, const SRECT& sourceRect,
                                          LockablePixelStore* destination, const SRECT& destinationRect,
                                          const SRECT& sourceBounds, const FilterScale& scale)
{
    if (!source || !destination)
        return false;
    // The map at the device scale.
    LockablePixelStore* mapStore = nullptr;
    if (m_map) {
        mapStore = m_map->resolvePendingImage();
        // Adding 0.99 before truncating rounds nearly every fraction up: 101 pixels at 1.5 give
        // 152. At scale 1 the size is unchanged and the bitmap's own store is used.
        int32_t w = int32_t(std::trunc(scale.x * m_map->width() + 0.99));
        int32_t h = int32_t(std::trunc(scale.y * m_map->height() + 0.99));
        if (mapStore && (w != m_map->width() || h != m_map->height())) {
            mapStore = m_map->makeScaledStore(w, h);
            if (!mapStore)
                return false;
        }
    }
    // Margins of the colour mode (the map measured first, as the bounds are).
    bool colour = mode == int32_t(DisplacementMode::Color);
    // The margins just below use the maxima, and computeBounds, which would also measure, runs
    // after them.
    if (colour && !mapMeasured)
        measureMap();
    int32_t bx = colour ? reach(scaleX, scale.x, maxOffsetX) : 0;
    int32_t by = colour ? reach(scaleY, scale.y, maxOffsetY) : 0;
    // The source rectangle that feeds destinationRect, and the colour premultiplied.
    SRECT o;
    computeBounds(sourceBounds, sourceRect, o, 1, scale);
    // Must precede the fills and the kernel, both of which use this value. The colour is made
    // opaque first so that scaling by its alpha yields a premultiplied pixel.
    premultipliedColor = scalePixelByAlpha(color | 0xff000000u, color >> 24);
    if (o.isEmpty() || destinationRect.isEmpty())
        return true;
    // The destination region and the source's place in it.
    SRECT d = moved(destinationRect, bx, by);
    // These shifts turn source coordinates into destination ones. With a reach of 10 and a source
    // from 0, o starts at -10; a destination at 5 makes d start at 15, so the shift is 25 and
    // source column 0 lands on 25.
    int32_t shiftX = d.xmin - o.xmin, shiftY = d.ymin - o.ymin;
    SRECT placedBounds = moved(sourceBounds, shiftX, shiftY);
    std::unique_ptr<LockablePixelStore> copy;
    if (source == destination && versions::displacementReadsSelfFromCopy(host.contentVersion())) {
        // The whole store is copied, because a displaced read can land far from the rectangle
        // being drawn.
        copy = copyForReading(host, *source, storeBounds(*source));
        if (!copy)
            return false;
        source = copy.get();
    }
    // Beyond the source: the colour.
    SRECT parts[4];
    // The parts array is reused further down, so these strips are filled before the next call
    // overwrites them.
    for (int32_t i = 0, n = partsOutside(d, placedBounds, parts); i < n; ++i)
        fillRect(*destination, parts[i], premultipliedColor);
    // Without a map the source is copied unmoved.
    if (!mapStore) {
        copyPixels(*source, sourceRect, *destination, { d.xmin, d.ymin });
        return true;
    }
    // The map's rectangle, placed like the source.
    int64_t mapX = base::saturatingToInt64(mapPoint.x * scale.x), mapY = base::saturatingToInt64(mapPoint.y * scale.y);
    int64_t mapRight = mapX + mapStore->width(), mapBottom = mapY + mapStore->height();
    // The sides are summed in 64 bits and tested here, so the narrowing casts that follow lose
    // nothing. A map placed beyond the 32-bit range displaces nothing, and the call still
    // succeeds.
    if (mapX < INT32_MIN || mapY < INT32_MIN || mapRight > INT32_MAX || mapBottom > INT32_MAX)
        return true;
    SRECT placedMap = moved({ int32_t(mapX), int32_t(mapRight), int32_t(mapY), int32_t(mapBottom) }, shiftX, shiftY);
    SRECT insideBounds;
    SRECT::intersect(insideBounds, d, placedBounds);
    // Source pixels that the map does not cover are copied unmoved, shifted back to source
    // coordinates for reading.
    for (int32_t i = 0, n = partsOutside(insideBounds, placedMap, parts); i < n; ++i)
        copyPixels(*source, moved(parts[i], -shiftX, -shiftY), *destination, { parts[i].xmin, parts[i].ymin });
    SRECT displaced;
    SRECT::intersect(displaced, d, placedMap);
    // The kernel writes straight to memory, so its rectangle must lie inside the store.
    SRECT::intersect(displaced, displaced, storeBounds(*destination));
    if (displaced.isEmpty())
        return true;
    // One rectangle is expressed in three coordinate systems. With a shift of 25 and a map at
    // source column 5, the map is placed at 30; a displaced area from 40 then reads source column
    // 15 and map column 10.
    SRECT feeding = moved(displaced, -shiftX, -shiftY);
    SRECT mapRect = moved(displaced, -placedMap.xmin, -placedMap.ymin);
    PixelRect mapLock = toPixelRect(mapRect);
    if (!lockFilterStores(*source, *destination, displaced))
        return false;
    // Source and destination are already locked here, so a failure must release both before
    // returning.
    if (!mapStore->lock(&mapLock, 0)) {
        destination->unlock(false);
        source->unlock(false);
        return false;
    }
    renderFilterBands(host, *this, { source, feeding, destination, displaced, sourceBounds, scale, mapRect, mapStore },
                      0);
    mapStore->unlock(false);
    destination->unlock(false);
    source->unlock(false);
    return true;
}

bool DisplacementMapEffect::renderPixels(FilterHost&, const FilterBand& band)
{
    LockablePixelStore *source = band.source, *destination = band.destination, *map = band.auxStore;
    // The map's scales in 1/65536 pixel.
    int64_t sx = int64_t(std::trunc(double(scaleX) * band.scale.x * 256));
    int64_t sy = int64_t(std::trunc(double(scaleY) * band.scale.y * 256));
    // Reads stay inside both the bounds and the store.
    int32_t W = source ? std::min(band.sourceBounds.xmax - band.sourceBounds.xmin, source->width()) : 0;
    int32_t H = source ? std::min(band.sourceBounds.ymax - band.sourceBounds.ymin, source->height()) : 0;
    // Nothing to do outside memory or without area.
    const SRECT& r = band.destinationRect;
    if (!hasArea(r) || W <= 0 || H <= 0)
        return true;
    if (!source || !destination || !map || !isCpuStore(*source) || !isCpuStore(*destination) || !isCpuStore(*map))
        return true;
    int32_t srcStride, dstStride, mapStride;
    const uint8_t* src = pixelAddress(*source, { 0, 0, 0, 0 }, &srcStride);
    uint8_t* dst = pixelAddress(*destination, r, &dstStride);
    // The map address is the corner of the band's auxiliary rectangle, so i and j index the map
    // directly, whereas the source is addressed from its pixel (0, 0).
    const uint8_t* mapPixels = pixelAddress(*map, band.auxRect, &mapStride);
    if (!src || !dst || !mapPixels)
        return true;
    int32_t shiftX = channelShift(componentX), shiftY = channelShift(componentY);
    bool mapPremultiplied = map->format() == kStoreArgb;
    bool ignore = mode == int32_t(DisplacementMode::Ignore);
    // Each destination pixel reads the source where its map pixel points.
    for (int32_t j = 0; j < r.ymax - r.ymin; ++j) {
        uint8_t* out = dst + int64_t(j) * dstStride;
        int64_t y0 = int64_t(band.sourceRect.ymin) + j;
        for (int32_t i = 0; i < r.xmax - r.xmin; ++i) {
            int64_t x0 = int64_t(band.sourceRect.xmin) + i;
            uint32_t m = load(mapPixels, mapStride, i, j);
            if (mapPremultiplied)
                m = unpremultiplyPixel(m);
            // The offsets in 1/256 pixel from the map's channels, 128 meaning none.
            int64_t ox = shiftX >= 0 ? ((int64_t((m >> shiftX) & 0xff) - 128) * sx) >> 8 : 0;
            // The shift rounds down, which keeps the fraction positive for negative offsets: value
            // 100 at scale 10 gives -280, that is -2 whole pixels plus 232 / 256.
            int64_t oy = shiftY >= 0 ? ((int64_t((m >> shiftY) & 0xff) - 128) * sy) >> 8 : 0;
            // The whole-pixel point; the ignore mode keeps the unmoved one outside the source.
            int64_t x = x0 + (ox >> 8), y = y0 + (oy >> 8);
            // Each axis is judged alone, so a point too far right returns to its own column but
            // keeps its vertical move.
            if (ignore) {
                if (x < 0 || x >= W)
                    x = x0;
                if (y < 0 || y >= H)
                    y = y0;
            }
            // The point and its three neighbours,
            uint32_t q[4];
            fetchQuad(src, srcStride, x, y, W, H, q);
            // weighted by the offsets' fractions.
            uint32_t fx = uint32_t(ox & 0xff), fy = uint32_t(oy & 0xff);
            // Without a fraction on either axis the first pixel is the result, and blending is
            // skipped.
            uint32_t pixel = q[0];
            if (fx || fy) {
                // The weights are truncated, so they add up to 256 at most. A channel sum
                // therefore stays within 255 * 256 = 65280 and cannot spill into its neighbour.
                uint32_t w00 = ((256 - fy) * (256 - fx)) >> 8, w10 = ((256 - fy) * fx) >> 8;
                uint32_t w01 = (fy * (256 - fx)) >> 8, w11 = (fy * fx) >> 8;
                // Two channels share one multiplication, 16 bits apart. Values 200 and 100 at
                // weight 128 each add to 38400, and the high byte is 150.
                uint32_t rb = (q[0] & 0x00ff00ffu) * w00 + (q[1] & 0x00ff00ffu) * w10 + (q[2] & 0x00ff00ffu) * w01
                              + (q[3] & 0x00ff00ffu) * w11;
                uint32_t ag = ((q[0] >> 8) & 0x00ff00ffu) * w00 + ((q[1] >> 8) & 0x00ff00ffu) * w10
                              + ((q[2] >> 8) & 0x00ff00ffu) * w01 + ((q[3] >> 8) & 0x00ff00ffu) * w11;
                // Alpha and green were shifted down before weighting, so their high bytes already
                // sit in the right place; red and blue still need the shift.
                pixel = ((rb >> 8) & 0x00ff00ffu) | (ag & 0xff00ff00u);
            }
            memcpy(out + 4 * int64_t(i), &pixel, 4);
        }
    }
    return true;
}

} // namespace render
