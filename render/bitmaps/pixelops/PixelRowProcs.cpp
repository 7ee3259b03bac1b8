#include "render/bitmaps/pixelops/PixelRowProcs.h"

#include "render/raster/primitives/RasterFlags.h"
#include "render/raster/tables/RasterTables.h"

#include <cstring>
#include <emmintrin.h>

namespace render {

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
// 16-bit lanes and give exactly the words of the scalar loops.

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

// The source-over step of the row blend, per byte:
// (s + ((d * (256 - alpha(s))) >> 8)) mod 256. No byte carries into its
// neighbour, whatever the words hold.
uint32_t blendOverBytes(uint32_t s, uint32_t d)
{
    uint32_t k = 256 - (s >> 24);
    uint32_t rb = ((((d & 0x00ff00ffu) * k) >> 8) & 0x00ff00ffu) + (s & 0x00ff00ffu);
    uint32_t ag = (((((d >> 8) & 0x00ff00ffu) * k) >> 8) & 0x00ff00ffu) + ((s >> 8) & 0x00ff00ffu);
    return (rb & 0x00ff00ffu) | (ag & 0x00ff00ffu) << 8;
}

// Four pixels of the same step: the products in 16-bit lanes, narrowed to
// bytes with saturation, then added to the source bytes with wrapping.
__m128i blendOverBytes4(__m128i s, __m128i d)
{
    const __m128i zero = _mm_setzero_si128();
    const __m128i k = _mm_sub_epi32(_mm_set1_epi32(256), _mm_srli_epi32(s, 24));
    const __m128i kLow = spreadToLanes(_mm_unpacklo_epi32(k, k));
    const __m128i kHigh = spreadToLanes(_mm_unpackhi_epi32(k, k));
    __m128i low = _mm_srli_epi16(_mm_mullo_epi16(_mm_unpacklo_epi8(d, zero), kLow), 8);
    __m128i high = _mm_srli_epi16(_mm_mullo_epi16(_mm_unpackhi_epi8(d, zero), kHigh), 8);
    return _mm_add_epi8(_mm_packus_epi16(low, high), s);
}

// Eight pixels from i on, every one through the blend formula (alpha 0 and
// 255 included, which gives their own results for premultiplied pixels).
void blendOverEight(uint8_t* dst, const uint8_t* src, int32_t i, bool vector)
{
    if (vector) {
        storePixels(dst, i, blendOverBytes4(loadPixels(src, i), loadPixels(dst, i)));
        storePixels(dst, i + 4, blendOverBytes4(loadPixels(src, i + 4), loadPixels(dst, i + 4)));
        return;
    }
    for (int32_t j = i; j < i + 8; ++j)
        store32(dst, j, blendOverBytes(load32(src, j), load32(dst, j)));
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
    // Runs of transparent pixels are skipped and runs of opaque ones copied;
    // any other pixel starts a step of eight while eight remain, else of one.
    const bool vector = vectorRows();
    int32_t i = 0;
    while (i < a.count) {
        uint32_t s = load32(a.src, i);
        uint32_t alpha = s >> 24;
        if (alpha == 0) {
            ++i;
        } else if (alpha == 255) {
            store32(a.dst, i++, s);
        } else if (a.count - i >= 8) {
            blendOverEight(a.dst, a.src, i, vector);
            i += 8;
        } else {
            store32(a.dst, i, blendOverBytes(s, load32(a.dst, i)));
            ++i;
        }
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

} // namespace render

