/*
 * Applies a colour transform in place to the pixels of a CPU store. applyColorTransform locks the
 * store and hands out bands of rows; applyColorTransformBand picks the path. When only the alpha
 * multiplier can have an effect, 32-bit pixels are scaled as whole words. Otherwise four 256-entry
 * tables are built, and each pixel goes through unpack, a lookup and pack.
 */
#include "render/bitmaps/bands/BandWorkers.h"
#include "render/bitmaps/core/LockablePixelStore.h"
#include "render/bitmaps/pixelops/PixelAddress.h"
#include "render/bitmaps/pixelops/PixelRowProcs.h"
#include "render/bitmaps/pixelops/StoreFill.h"
#include "render/raster/primitives/ColorTransform.h"
#include "render/raster/tables/RasterTables.h"

#include <algorithm>
#include <cstring>

namespace render {

namespace {

struct ChannelTables {
    uint8_t red[256], green[256], blue[256], alpha[256];
};

// Multipliers count in 256ths, offsets in whole channel steps: mul 128 and add 10 take 200 to
// (2560 + 25600) >> 8 = 110. Results outside 0..255 are clamped.
void fillTable(uint8_t* table, int32_t mul, int32_t add)
{
    for (int32_t i = 0; i < 256; ++i)
        table[i] = uint8_t(std::clamp((add * 256 + i * mul) >> 8, 0, 255));
}

// A pixel of any store format as four 8-bit channels and back. 555 values
// v read as 8v + 7 (0 stays 0) and are written as c >> 3.
uint32_t unpack(const uint8_t* p, int32_t format)
{
    if (format != 0) {
        uint32_t v;
        memcpy(&v, p, 4);
        return v;
    }
    uint16_t v;
    memcpy(&v, p, 2);
    auto widen = [](uint32_t c) { return c ? 8 * c + 7 : 0; };
    return 0xff000000u | widen((v >> 10) & 31) << 16 | widen((v >> 5) & 31) << 8 | widen(v & 31);
}

// Dropping the low three bits undoes the widening in unpack: a 5-bit 12 is read as 103, and 103 >>
// 3 is 12 again. A 555 pixel loses its alpha here.
void pack(uint8_t* p, int32_t format, uint32_t v)
{
    if (format != 0) {
        memcpy(p, &v, 4);
        return;
    }
    uint16_t packed = uint16_t(((v >> 19) & 31) << 10 | ((v >> 11) & 31) << 5 | ((v >> 3) & 31));
    memcpy(p, &packed, 2);
}

// Mode 0: every channel through its table.
uint32_t lookUpAll(uint32_t v, const ChannelTables& t)
{
    return uint32_t(t.alpha[v >> 24]) << 24 | uint32_t(t.red[(v >> 16) & 0xff]) << 16 |
           uint32_t(t.green[(v >> 8) & 0xff]) << 8 | t.blue[v & 0xff];
}

// Mode 1: colours unpremultiplied, looked up and premultiplied by the new
// alpha.
uint32_t lookUpPremultiplied(uint32_t v, const ChannelTables& t, const uint32_t* reciprocal)
{
    uint32_t alpha = v >> 24;
    uint32_t newAlpha = t.alpha[alpha];
    // Also keeps alpha 0 away from the reciprocal lookup, since its table entry is forced to 0.
    if (newAlpha == 0)
        return 0;
    auto channel = [&](uint32_t c, const uint8_t* table) {
        // A colour larger than its alpha would unpremultiply to more than 255 and index past the
        // table, hence the limit.
        uint32_t straight = alpha == 255 ? c : std::min<uint32_t>((c * reciprocal[alpha]) >> 8, 255);
        uint32_t looked = table[straight];
        // Multiplies by newAlpha + 1, so alpha 255 returns the value exactly; 200 at alpha 127
        // gives 200 * 128 >> 8 = 100.
        return (looked + looked * newAlpha) >> 8;
    };
    return newAlpha << 24 | channel((v >> 16) & 0xff, t.red) << 16 | channel((v >> 8) & 0xff, t.green) << 8 |
           channel(v & 0xff, t.blue);
}

} // namespace

void applyColorTransformBand(LockablePixelStore& store, const SRECT& band, const ColorTransform& transform)
{
    // The band inside the store.
    SRECT area;
    // The caller's rectangle is not clipped before banding, so each band is limited to the store
    // here.
    SRECT::intersect(area, band, storeBounds(store));
    if (area.isEmpty())
        return;
    int32_t stride;
    uint8_t* row = pixelAddress(store, area, &stride);
    int32_t format = store.format();
    int32_t bpp = bytesPerStorePixel(format);
    if (!row || !bpp)
        return;
    int32_t width = area.xmax - area.xmin;
    const ColorTransform::Terms& t = transform.terms;

    // Alpha only: the four channels of 32-bit pixels times the alpha
    // multiplier (0..256). 555 pixels have no four channels to scale.
    if (format != 0 && t.rMul == 256 && t.gMul == 256 && t.bMul == 256 && t.aAdd == 0 && t.rAdd == 0 && t.gAdd == 0
        && t.bAdd == 0) {
        // A factor above 256 could push a channel past its eight bits.
        uint32_t m = uint32_t(std::clamp<int32_t>(t.aMul, 0, 256));
        for (int32_t y = area.ymin; y < area.ymax; ++y, row += stride) {
            auto* p = reinterpret_cast<uint32_t*>(row);
            for (int32_t x = 0; x < width; ++x)
                p[x] = scaleChannels(p[x], m);
        }
        return;
    }

    // Through channel tables.
    bool straight = t.aMul >= 256 && t.aAdd >= 0 && format != 2;
    ChannelTables tables;
    fillTable(tables.red, t.rMul, t.rAdd);
    fillTable(tables.green, t.gMul, t.gAdd);
    fillTable(tables.blue, t.bMul, t.bAdd);
    fillTable(tables.alpha, t.aMul, t.aAdd);
    // An alpha offset must not make fully transparent pixels visible: with aAdd 50, alpha 0 stays
    // 0.
    tables.alpha[0] = 0;
    const uint32_t* reciprocal = rasterInitTables().unpremultiply;
    for (int32_t y = area.ymin; y < area.ymax; ++y, row += stride) {
        uint8_t* p = row;
        for (int32_t x = 0; x < width; ++x, p += bpp) {
            uint32_t v = unpack(p, format);
            pack(p, format, straight ? lookUpAll(v, tables) : lookUpPremultiplied(v, tables, reciprocal));
        }
    }
}

void applyColorTransform(LockablePixelStore& store, const SRECT& rect, const ColorTransform& transform,
                         BandWorkers* workers)
{
    if (transform.kind == ColorTransform::kIdentity || !isCpuStore(store) || rect.isEmpty())
        return;
    PixelRect lockRect = toPixelRect(rect);
    if (!store.lock(&lockRect, 0))
        return;
    ColorTransform copy = transform;
    auto band = [&](int32_t top, int32_t bottom) {
        // Rows here are store rows, not offsets into rect, because the bands run from rect.ymin to
        // rect.ymax.
        applyColorTransformBand(store, { rect.xmin, rect.xmax, top, bottom }, copy);
    };
    runInBands(workers, BandJobType::ColorTransform, true, rect.ymin, rect.ymax, band);
    store.unlock(false);
}

} // namespace render
