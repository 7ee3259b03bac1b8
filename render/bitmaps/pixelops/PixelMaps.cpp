#include "render/bitmaps/pixelops/PixelMaps.h"

#include "render/bitmaps/pixelops/StoreBlit.h"
#include "render/bitmaps/pixelops/StoreRectLock.h"
#include "render/raster/geometry/PixelOps.h"

namespace coreplayer {

namespace {

bool is32Bit(const LockablePixelStore& store) { return store.format() == kStoreArgbOpaque || store.format() == kStoreArgb; }

// Calls map(source word, destination word) -> new destination word for each
// pair of the clipped rectangles, in row order.
template <typename Map>
void forEachPair(LockablePixelStore& source, LockablePixelStore& destination, const SRECT& sourceRect,
                 SPOINT destinationPoint, Map map)
{
    if (!is32Bit(source) || !is32Bit(destination) || !source.isValid() || !destination.isValid())
        return;
    SRECT s, d;
    if (!clipBlitRects(source.width(), source.height(), destination.width(), destination.height(), sourceRect,
                       destinationPoint, s, d))
        return;
    StoreRectLock from(source, s);
    if (!from.ok())
        return;
    StoreRectLock to(destination, d);
    if (!to.ok())
        return;
    const uint32_t w = uint32_t(s.xmax - s.xmin);
    const uint32_t h = uint32_t(s.ymax - s.ymin);
    for (uint32_t y = 0; y < h; ++y)
        for (uint32_t x = 0; x < w; ++x) {
            uint32_t* out = to.pixel(x, y);
            *out = map(*from.pixel(x, y), *out);
        }
}

uint32_t straight(const LockablePixelStore& store, uint32_t word)
{
    return store.format() == kStoreArgb ? unpremultiplyPixel(word) : word;
}

// A straight pixel in the store's form.
uint32_t stored(const LockablePixelStore& store, uint32_t pixel)
{
    return store.format() == kStoreArgb ? scalePixelByAlpha(pixel | 0xff000000u, pixel >> 24) : pixel | 0xff000000u;
}

bool passes(uint32_t v, uint32_t t, int32_t operation)
{
    switch (operation) {
    case kLess: return v < t;
    case kGreater: return v > t;
    case kEqual: return v == t;
    case kNotEqual: return v != t;
    case kLessOrEqual: return v <= t;
    case kGreaterOrEqual: return v >= t;
    default: return false;
    }
}

int32_t channelShift(uint32_t channel)
{
    switch (channel) {
    case 1: return 16;
    case 2: return 8;
    case 4: return 0;
    case 8: return 24;
    default: return -1;
    }
}

} // namespace

uint32_t threshold(LockablePixelStore& source, LockablePixelStore& destination, const SRECT& sourceRect,
                   SPOINT destinationPoint, uint32_t thresholdValue, uint32_t colour, uint32_t mask, int32_t operation,
                   bool copySource)
{
    uint32_t count = 0;
    const uint32_t t = thresholdValue & mask;
    forEachPair(source, destination, sourceRect, destinationPoint, [&](uint32_t s, uint32_t d) {
        if (passes(s & mask, t, operation)) {
            ++count;
            return colour;
        }
        return copySource ? s : d;
    });
    return count;
}

void paletteMap(LockablePixelStore& source, LockablePixelStore& destination, const SRECT& sourceRect,
                SPOINT destinationPoint, const uint32_t* red, const uint32_t* green, const uint32_t* blue,
                const uint32_t* alpha)
{
    forEachPair(source, destination, sourceRect, destinationPoint, [&](uint32_t s, uint32_t) {
        const uint32_t p = straight(source, s);
        const uint32_t a = p >> 24, r = (p >> 16) & 0xff, g = (p >> 8) & 0xff, b = p & 0xff;
        const uint32_t sum = (red ? red[r] : r << 16) + (green ? green[g] : g << 8) + (blue ? blue[b] : b)
                             + (alpha ? alpha[a] : a << 24);
        return stored(destination, sum);
    });
}

void merge(LockablePixelStore& destination, LockablePixelStore& source, const SRECT& sourceRect,
           SPOINT destinationPoint, uint32_t redMultiplier, uint32_t greenMultiplier, uint32_t blueMultiplier,
           uint32_t alphaMultiplier)
{
    const bool transparent = destination.format() == kStoreArgb;
    forEachPair(source, destination, sourceRect, destinationPoint, [&](uint32_t s, uint32_t d) {
        const uint32_t sp = straight(source, s), dp = straight(destination, d);
        auto mix = [&](int32_t shift, uint32_t m) {
            const uint32_t dc = (dp >> shift) & 0xff, sc = (sp >> shift) & 0xff;
            return (((dc * (256u - m) + sc * m) >> 8) & 0xff) << shift;
        };
        const uint32_t rgb = mix(16, redMultiplier) | mix(8, greenMultiplier) | mix(0, blueMultiplier);
        if (!transparent)
            return rgb | 0xff000000u;
        const uint32_t a = mix(24, alphaMultiplier) >> 24;
        return scalePixelByAlpha(rgb | 0xff000000u, a);
    });
}

void copyChannel(LockablePixelStore& destination, LockablePixelStore& source, const SRECT& sourceRect,
                 SPOINT destinationPoint, uint32_t sourceChannel, uint32_t destinationChannel)
{
    const int32_t from = channelShift(sourceChannel);
    const int32_t to = channelShift(destinationChannel);
    forEachPair(source, destination, sourceRect, destinationPoint, [&](uint32_t s, uint32_t d) {
        const uint32_t value = from < 0 ? 0 : (straight(source, s) >> from) & 0xff;
        uint32_t p = straight(destination, d);
        if (to >= 0)
            p = (p & ~(0xffu << to)) | (value << to);
        return stored(destination, p);
    });
}

} // namespace coreplayer
