#include "render/bitmaps/pixelops/PixelRowProcs.h"

#include "render/raster/geometry/RasterFlags.h"
#include "render/raster/tables/RasterTables.h"

#include <cstring>
#include <emmintrin.h>

namespace coreplayer {

const uint8_t kExpand555[32] = { 0,   15,  23,  31,  39,  47,  55,  63,  71,  79,  87,  95,  95,  111, 119, 127,
                                 135, 143, 151, 159, 167, 175, 183, 191, 199, 207, 215, 223, 223, 239, 247, 255 };

namespace {

constexpr uint8_t kDither[7] = { 7, 0, 5, 1, 2, 6, 4 };

uint32_t load32(const uint8_t* p, int32_t i)
{
    uint32_t v;
    memcpy(&v, p + 4 * i, 4);
    return v;
}

void store32(uint8_t* p, int32_t i, uint32_t v) { memcpy(p + 4 * i, &v, 4); }

uint16_t load16(const uint8_t* p, int32_t i)
{
    uint16_t v;
    memcpy(&v, p + 2 * i, 2);
    return v;
}

void store16(uint8_t* p, int32_t i, uint16_t v) { memcpy(p + 2 * i, &v, 2); }

// Adds v to each colour byte with saturation at 255, then packs 555.
uint16_t ditherTo555(uint32_t pixel, uint32_t v)
{
    uint32_t out = 0;
    for (int shift = 0; shift < 24; shift += 8) {
        uint32_t c = ((pixel >> shift) & 0xff) + v;
        out |= (c > 255 ? 255 : c) << shift;
    }
    return uint16_t(((out >> 19) & 31) << 10 | ((out >> 11) & 31) << 5 | ((out >> 3) & 31));
}

// The vector paths below work on four pixels at a time with the channels in
// 16-bit lanes, red and blue in one register and alpha and green in the
// other, and give exactly the words of the scalar loops: a channel sum
// above 255 carries into the next channel as it does in the packed words.

// Bitmap operations can run before anything is drawn, so they build the
// tables that set the vector flag themselves.
bool vectorRows()
{
    rasterInitTables();
    return simdAvailable();
}

__m128i loadPixels(const uint8_t* p, int32_t i) { return _mm_loadu_si128(reinterpret_cast<const __m128i*>(p + 4 * i)); }

void storePixels(uint8_t* p, int32_t i, __m128i v) { _mm_storeu_si128(reinterpret_cast<__m128i*>(p + 4 * i), v); }

// (c * m) >> 8 for the red/blue and alpha/green lanes of v; m holds each
// pixel's factor in both of its 16-bit lanes.
void scaleLanes(__m128i v, __m128i m, __m128i& rb, __m128i& ag)
{
    const __m128i low = _mm_set1_epi32(0x00ff00ff);
    rb = _mm_srli_epi16(_mm_mullo_epi16(_mm_and_si128(v, low), m), 8);
    ag = _mm_srli_epi16(_mm_mullo_epi16(_mm_and_si128(_mm_srli_epi32(v, 8), low), m), 8);
}

// Each pixel's 32-bit value in both 16-bit lanes of its word.
__m128i spreadToLanes(__m128i values) { return _mm_or_si128(values, _mm_slli_epi32(values, 16)); }

int32_t blendOverVector(uint8_t* dst, const uint8_t* src, int32_t count)
{
    const __m128i low = _mm_set1_epi32(0x00ff00ff);
    const __m128i zero = _mm_setzero_si128();
    int32_t i = 0;
    for (; i + 4 <= count; i += 4) {
        __m128i s = loadPixels(src, i);
        __m128i d = loadPixels(dst, i);
        __m128i alpha = _mm_srli_epi32(s, 24);
        __m128i k = spreadToLanes(_mm_sub_epi32(_mm_set1_epi32(256), alpha));
        __m128i rb, ag;
        scaleLanes(d, k, rb, ag);
        rb = _mm_add_epi16(rb, _mm_and_si128(s, low));
        ag = _mm_add_epi16(ag, _mm_and_si128(_mm_srli_epi32(s, 8), low));
        __m128i blended = _mm_add_epi32(rb, _mm_slli_epi32(ag, 8));
        __m128i keep = _mm_cmpeq_epi32(alpha, zero);
        storePixels(dst, i, _mm_or_si128(_mm_and_si128(keep, d), _mm_andnot_si128(keep, blended)));
    }
    return i;
}

int32_t maskAlphaVector(uint32_t* dst, const uint32_t* mask, int32_t count)
{
    auto* bytes = reinterpret_cast<uint8_t*>(dst);
    const auto* maskBytes = reinterpret_cast<const uint8_t*>(mask);
    int32_t i = 0;
    for (; i + 4 <= count; i += 4) {
        __m128i p = loadPixels(bytes, i);
        __m128i am = _mm_srli_epi32(loadPixels(maskBytes, i), 24);
        __m128i rb, ag;
        scaleLanes(p, spreadToLanes(am), rb, ag);
        __m128i scaled = _mm_or_si128(rb, _mm_slli_epi32(ag, 8));
        __m128i keep = _mm_cmpeq_epi32(am, _mm_set1_epi32(255));
        storePixels(bytes, i, _mm_or_si128(_mm_and_si128(keep, p), _mm_andnot_si128(keep, scaled)));
    }
    return i;
}

} // namespace

void fillRow32(uint32_t* dst, int32_t count, uint32_t value)
{
    int32_t i = 0;
    if (vectorRows()) {
        const __m128i v = _mm_set1_epi32(int(value));
        auto* bytes = reinterpret_cast<uint8_t*>(dst);
        for (; i + 16 <= count; i += 16) {
            storePixels(bytes, i, v);
            storePixels(bytes, i + 4, v);
            storePixels(bytes, i + 8, v);
            storePixels(bytes, i + 12, v);
        }
        for (; i + 4 <= count; i += 4)
            storePixels(bytes, i, v);
    }
    for (; i < count; ++i)
        dst[i] = value;
}

uint32_t ditherValue(int32_t x, int32_t y) { return kDither[(x & 3) + (y & 3)]; }

void copyRow16(const RowProcArgs& a)
{
    if (a.count > 0)
        memmove(a.dst, a.src, size_t(a.count) * 2);
}

void copyRow32(const RowProcArgs& a)
{
    if (a.count > 0)
        memmove(a.dst, a.src, size_t(a.count) * 4);
}

void copyRowOpaque(const RowProcArgs& a)
{
    int32_t i = 0;
    if (vectorRows()) {
        const __m128i opaque = _mm_set1_epi32(int(0xff000000u));
        for (; i + 4 <= a.count; i += 4)
            storePixels(a.dst, i, _mm_or_si128(loadPixels(a.src, i), opaque));
    }
    for (; i < a.count; ++i)
        store32(a.dst, i, load32(a.src, i) | 0xff000000u);
}

void expandRow555(const RowProcArgs& a)
{
    for (int32_t i = 0; i < a.count; ++i) {
        uint16_t v = load16(a.src, i);
        store32(a.dst, i,
                0xff000000u | uint32_t(kExpand555[(v >> 10) & 31]) << 16 | uint32_t(kExpand555[(v >> 5) & 31]) << 8 |
                    kExpand555[v & 31]);
    }
}

void blendRowOver(const RowProcArgs& a)
{
    int32_t i = vectorRows() ? blendOverVector(a.dst, a.src, a.count) : 0;
    for (; i < a.count; ++i) {
        uint32_t s = load32(a.src, i);
        uint32_t alpha = s >> 24;
        if (alpha == 0)
            continue;
        store32(a.dst, i, alpha == 255 ? s : blendPixelOver(s, load32(a.dst, i)));
    }
}

void convertRowTo555(const RowProcArgs& a)
{
    for (int32_t i = 0; i < a.count; ++i)
        store16(a.dst, i, ditherTo555(load32(a.src, i), ditherValue(a.x + i, a.y)));
}

void blendRowOnto555(const RowProcArgs& a)
{
    for (int32_t i = 0; i < a.count; ++i) {
        uint32_t s = load32(a.src, i);
        uint32_t alpha = s >> 24;
        if (alpha == 0)
            continue;
        if (alpha != 255) {
            uint16_t d = load16(a.dst, i);
            uint32_t wide = 0xff000000u | uint32_t((d >> 10) & 31) << 19 | uint32_t((d >> 5) & 31) << 11 |
                            uint32_t(d & 31) << 3;
            s = blendPixelOver(s, wide);
        }
        store16(a.dst, i, ditherTo555(s, ditherValue(a.x + i, a.y)));
    }
}

PixelRowProc pixelRowProc(int32_t destinationFormat, int32_t sourceFormat)
{
    static constexpr PixelRowProc kProcs[9] = {
        copyRow16,    convertRowTo555, blendRowOnto555,   // to 555
        expandRow555, copyRow32,       blendRowOver,      // to opaque 32-bit
        expandRow555, copyRowOpaque,   blendRowOver,      // to premultiplied 32-bit
    };
    if (destinationFormat < 0 || destinationFormat > 2 || sourceFormat < 0 || sourceFormat > 2)
        return nullptr;
    return kProcs[destinationFormat * 3 + sourceFormat];
}

void multiplyRowByMaskAlpha(uint32_t* dst, const uint32_t* mask, int32_t count)
{
    int32_t i = vectorRows() ? maskAlphaVector(dst, mask, count) : 0;
    for (; i < count; ++i) {
        uint32_t am = mask[i] >> 24;
        if (am == 255)
            continue;
        dst[i] = am == 0 ? 0 : scaleChannels(dst[i], am);
    }
}

} // namespace coreplayer

