// The fetchers of bitmap fills: source pixels of each bitmap format into
// wide pixels (nearest and bilinear) or straight into the target format.
// Bilinear blends wrap: the right neighbour of the last column is column 0,
// the row below the last row is row 0.

#include "render/raster/bitmap/BitmapFill.h"

#include "render/bitmaps/core/TextureSource.h"
#include "render/raster/kernels/SpanKernels.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>

namespace render {

namespace {

// Maps 0 to 0 and any other v to 8v + 7, so 1 gives 15 and 31 gives 255. Shifting the result right
// by three gives v back, which lets to555 recover the same five bits.
uint16_t expand5(uint32_t v) { return uint16_t(v ? 8 * v + 7 : 0); }

// The low five bits are blue and come first, as RPixel's members run blue, green, red, alpha. Bit
// 15 is ignored and alpha is always 255.
RPixel from16(uint16_t p) { return { expand5(p & 31), expand5((p >> 5) & 31), expand5((p >> 10) & 31), 255 }; }

// Copies bytes instead of casting the pointer, so a pixel address need not be aligned for a 16-bit
// read.
uint16_t load16(const uint8_t* p)
{
    uint16_t v;
    std::memcpy(&v, p, 2);
    return v;
}

uint32_t load32(const uint8_t* p)
{
    uint32_t v;
    std::memcpy(&v, p, 4);
    return v;
}

// One source pixel of a format, as a wide pixel.
template <int Format>
RPixel pixelAt(const BitmapFetchState& s, int32_t x, int32_t y)
{
    const uint8_t* row = s.bits + intptr_t(y) * s.rowBytes;
    // Format 3 looks the byte up in the palette, 4 and 5 load words, and the rest ask the
    // provider. The provider field is read again for each pixel, and a null provider yields word
    // 0.
    if constexpr (Format == 3)
        return RPixel::fromWord(s.palette[row[x]]);
    else if constexpr (Format == 4)
        return from16(load16(row + intptr_t(x) * 2));
    else if constexpr (Format == 5)
        return RPixel::fromWord(load32(row + intptr_t(x) * 4));
    else
        return RPixel::fromWord(*s.provider ? (*s.provider)->copyFrameRgb(x, y) : 0);
}

// Stands in for formats without a fetcher. It still advances (u, v) by n steps, as callers that
// fetch a run in pieces continue from there.
void zeroFetch(const BitmapFetchState& s, int32_t& u, int32_t& v, int32_t n, RPixel* out)
{
    std::memset(static_cast<void*>(out), 0, sizeof(RPixel) * size_t(n));
    u += s.a * n;
    v += s.b * n;
}

template <int Format>
void nearestWide(const BitmapFetchState& s, int32_t& u, int32_t& v, int32_t n, RPixel* out)
{
    // The shift drops the fraction, so u = 0x18000 reads column 1. There is no bounds test here:
    // the caller must keep all n positions inside the bitmap.
    for (int32_t k = 0; k < n; ++k, u += s.a, v += s.b)
        out[k] = pixelAt<Format>(s, u >> 16, v >> 16);
}

RPixel blend(const RPixel& c00, const RPixel& c10, const RPixel& c01, const RPixel& c11, int32_t u, int32_t v)
{
    // Only the top eight fraction bits count: u = 0x18000 gives fx = 128.
    uint32_t fx = (uint32_t(u) >> 8) & 255, fy = (uint32_t(v) >> 8) & 255;
    uint32_t w00 = ((256 - fx) * (256 - fy)) >> 8;
    uint32_t w10 = (fx * (256 - fy)) >> 8;
    uint32_t w01 = ((256 - fx) * fy) >> 8;
    // The last weight takes whatever the three shifts rounded away, so the four always sum to 256
    // and a flat colour stays unchanged. With fx = fy = 1 the weights are 254, 0, 0 and 2.
    uint32_t w11 = 256 - w00 - w10 - w01;
    auto mix = [&](uint16_t a, uint16_t b, uint16_t c, uint16_t d) {
        return uint16_t((a * w00 + b * w10 + c * w01 + d * w11) >> 8);
    };
    return { mix(c00.blue, c10.blue, c01.blue, c11.blue), mix(c00.green, c10.green, c01.green, c11.green),
        mix(c00.red, c10.red, c01.red, c11.red), mix(c00.alpha, c10.alpha, c01.alpha, c11.alpha) };
}

bool wantsAreaSample(const BitmapFetchState& s)
{
    // One axis stepping more than a whole bitmap pixel is enough. A step of exactly 0x10000 stays
    // bilinear.
    return s.bestQuality
        && (std::max(std::abs(s.a), std::abs(s.c)) > 0x10000 || std::max(std::abs(s.b), std::abs(s.d)) > 0x10000);
}

template <int Format>
void bilinearWide(const BitmapFetchState& s, int32_t& u, int32_t& v, int32_t n, RPixel* out)
{
    // The area sampler advances u and v itself, so returning at once keeps the contract of n
    // steps.
    if (wantsAreaSample(s)) {
        areaSample(s, u, v, n, out);
        return;
    }
    for (int32_t k = 0; k < n; ++k, u += s.a, v += s.b) {
        int32_t x = u >> 16, y = v >> 16;
        // In a bitmap one pixel wide, column 0 becomes its own right neighbour, so no read leaves
        // the row.
        int32_t x1 = x + 1 == s.width ? 0 : x + 1, y1 = y + 1 == s.height ? 0 : y + 1;
        out[k] = blend(pixelAt<Format>(s, x, y), pixelAt<Format>(s, x1, y), pixelAt<Format>(s, x, y1),
            pixelAt<Format>(s, x1, y1), u, v);
    }
}

// Sets up a span kernel so that its neighbour reads wrap just as in bilinearWide. The start
// position is passed by value, so callers must copy endX and endY back afterwards.
BilinearSpanParams wrappingParams(const BitmapFetchState& s, int32_t u, int32_t v, int32_t n, void* out)
{
    BilinearSpanParams p;
    p.dx = s.a;
    p.dy = s.b;
    p.x = u;
    p.y = v;
    p.lastColumn = s.width - 1;
    p.lastRow = s.height - 1;
    // The step right counts pixels while the step down counts bytes. A width of 100 gives -99; a
    // height of 4 with 400-byte rows gives -1200.
    p.rightStepAtLastColumn = -(s.width - 1);
    p.downStepAtLastRow = -(s.height - 1) * s.rowBytes;
    p.pixels = s.bits;
    p.stride = s.rowBytes;
    p.count = n;
    p.out = out;
    return p;
}

void bilinearWide5(const BitmapFetchState& s, int32_t& u, int32_t& v, int32_t n, RPixel* out)
{
    if (wantsAreaSample(s)) {
        areaSample(s, u, v, n, out);
        return;
    }
    BilinearSpanParams p = wrappingParams(s, u, v, n, out);
    bilinearSpanToWide(p);
    // The kernel moved only its own copy of the position. Without these two lines the next piece
    // of a run would start at the old place.
    u = p.endX;
    v = p.endY;
}

// ---- Direct fetchers: opaque owners, so 32-bit results carry alpha 255.

uint16_t to555(const RPixel& p) { return uint16_t((p.red >> 3) << 10 | (p.green >> 3) << 5 | (p.blue >> 3)); }

template <int Format>
void direct16(const BitmapFetchState& s, int32_t& u, int32_t& v, int32_t n, uint8_t* out)
{
    for (int32_t k = 0; k < n; ++k, u += s.a, v += s.b) {
        uint16_t word;
        // Format 4 already has the target layout, so its word is copied untouched, bit 15
        // included. Other formats go through a wide pixel and lose the low three bits of each
        // channel.
        if constexpr (Format == 4)
            word = load16(s.bits + intptr_t(v >> 16) * s.rowBytes + intptr_t(u >> 16) * 2);
        else
            word = to555(pixelAt<Format>(s, u >> 16, v >> 16));
        std::memcpy(out + intptr_t(k) * 2, &word, 2);
    }
}

template <int Format>
void direct32(const BitmapFetchState& s, int32_t& u, int32_t& v, int32_t n, uint8_t* out)
{
    for (int32_t k = 0; k < n; ++k, u += s.a, v += s.b) {
        // Forces alpha to 255 whatever the source word held.
        uint32_t word = pixelAt<Format>(s, u >> 16, v >> 16).toWord() | 0xff000000u;
        std::memcpy(out + intptr_t(k) * 4, &word, 4);
    }
}

void directBilinear32(const BitmapFetchState& s, int32_t& u, int32_t& v, int32_t n, uint8_t* out)
{
    BilinearSpanParams p = wrappingParams(s, u, v, n, out);
    bilinearSpanTo32(p);
    // Overwrites the alpha byte the kernel may have blended, to match direct32.
    for (int32_t k = 0; k < n; ++k)
        out[intptr_t(k) * 4 + 3] = 0xff;
    u = p.endX;
    v = p.endY;
}

} // namespace

WideFetcher wideNearestFetcher(int32_t format)
{
    switch (format) {
    case 3: return nearestWide<3>;
    case 4: return nearestWide<4>;
    case 5: return nearestWide<5>;
    case 6: return nearestWide<6>;
    default: return zeroFetch;
    }
}

// Format 6 has no bilinear version and would fetch zeros here, so buildBitmap picks the nearest
// fetcher for it.
WideFetcher wideBilinearFetcher(int32_t format)
{
    switch (format) {
    case 3: return bilinearWide<3>;
    case 4: return bilinearWide<4>;
    case 5: return bilinearWide5;
    default: return zeroFetch;
    }
}

// Unlike the wide lookups this can return null. bitmapFill then fetches wide pixels and sends them
// through the row writer.
DirectFetcher directFetcher(int32_t targetFormat, int32_t format)
{
    bool sixteen = targetFormat == 0;
    switch (format) {
    case 3: return sixteen ? direct16<3> : direct32<3>;
    case 4: return sixteen ? direct16<4> : direct32<4>;
    case 5: return sixteen ? direct16<5> : direct32<5>;
    case 6: return sixteen ? direct16<6> : direct32<6>;
    default: return nullptr;
    }
}

DirectFetcher directBilinearFetcher(int32_t format) { return format == 5 ? directBilinear32 : nullptr; }

} // namespace render
