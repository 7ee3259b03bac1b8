/*
 * Converts runs of wide four-channel pixels to and from 16-bit and 32-bit target rows. The format
 * picks one writer and one reader, which are called through the pointers held in the row. A span
 * that must keep what lies under it is read back, composited in a local buffer and written again
 * through the same pair. The 32-bit routines have a vector path and a scalar path, chosen at run
 * time by one flag, so a change to one path must be matched in the other.
 */
#include "render/raster/rows/RowProcs.h"

#include "render/raster/kernels/SpanKernels.h"
#include "render/raster/primitives/RasterFlags.h"
#include "render/raster/tables/RasterTables.h"

#include <algorithm>
#include <cstring>
#include <emmintrin.h>

namespace render {

// Added to an 8-bit channel before its low three bits are dropped, so an entry decides whether the
// channel rounds up. Channel 100 is 12 * 8 + 4: entries of 4 and more give 13, smaller ones 12.
const uint8_t kDitherMatrix[4][4] = {
    { 7, 0, 5, 1 },
    { 2, 6, 4, 3 },
    { 4, 3, 7, 2 },
    { 0, 6, 1, 5 },
};

namespace {


// Channels must already be within 0 to 255, as a larger value would spill into the next field. Bit
// 15 stays 0.
inline uint16_t pack16(uint32_t blue, uint32_t green, uint32_t red)
{
    return uint16_t((red >> 3) << 10 | (green >> 3) << 5 | (blue >> 3));
}

// The cap matters to pack16: 250 + 7 = 257 would shift to 32, one more than five bits hold.
inline uint32_t addSaturated(uint32_t channel, uint32_t d) { return std::min<uint32_t>((channel & 0xff) + d, 255); }

} // namespace

bool simdAvailableAfterTables()
{
    rasterInitTables();
    return simdAvailable();
}

void writeRow32(const RasterRow& target, int32_t x0, int32_t x1, const RPixel* pixels, bool opaque)
{
    uint32_t* row = reinterpret_cast<uint32_t*>(target.pixels) + x0;
    int32_t n = x1 - x0;
    uint32_t orMask = opaque ? 0xff000000u : 0;
    int32_t i = 0;
    if (simdAvailable()) {
        // The low bytes of the lanes packed to words: four pixels a store,
        // then two, then one (packed with zero lanes).
        const __m128i lowByte = _mm_set1_epi16(0xff);
        const __m128i mask = _mm_set1_epi32(int(orMask));
        const __m128i* src = reinterpret_cast<const __m128i*>(pixels);
        for (; i + 4 <= n; i += 4, src += 2) {
            // The pack saturates, so each word is first cut to its low byte; a word of 257 would
            // otherwise come out as 255 instead of 1.
            __m128i a = _mm_and_si128(_mm_loadu_si128(src), lowByte);
            __m128i b = _mm_and_si128(_mm_loadu_si128(src + 1), lowByte);
            _mm_storeu_si128(reinterpret_cast<__m128i*>(row + i), _mm_or_si128(_mm_packus_epi16(a, b), mask));
        }
        const __m128i zero = _mm_setzero_si128();
        // At most three pixels are left here. A run of 7 is written as 4, 2 and 1, and the
        // narrower load and stores keep the tail from touching memory past the run.
        if (i + 2 <= n) {
            __m128i a = _mm_and_si128(_mm_loadu_si128(src), lowByte);
            _mm_storel_epi64(reinterpret_cast<__m128i*>(row + i), _mm_or_si128(_mm_packus_epi16(a, zero), mask));
            i += 2;
            ++src;
        }
        if (i < n) {
            __m128i a = _mm_and_si128(_mm_loadl_epi64(src), lowByte);
            row[i] = uint32_t(_mm_cvtsi128_si32(_mm_or_si128(_mm_packus_epi16(a, zero), mask)));
        }
        return;
    }
    for (; i < n; ++i)
        row[i] = pixels[i].toWord() | orMask;
}

// The opaque flag is ignored, since this format stores no alpha.
void writeRow16(const RasterRow& target, int32_t x0, int32_t x1, const RPixel* pixels, bool)
{
    uint16_t* row = reinterpret_cast<uint16_t*>(target.pixels) + x0;
    int32_t n = x1 - x0;
    if (!target.settings->dither) {
        for (int32_t i = 0; i < n; ++i)
            row[i] = pack16(pixels[i].blue & 0xff, pixels[i].green & 0xff, pixels[i].red & 0xff);
        return;
    }
    // The matrix row follows y, but the column follows the pixels still to be written, not x. A
    // run of 7 starts at column 3 (green at 0), then its pairs take columns 2 and 3, 0 and 1, 2
    // and 3. Splitting a run into two calls can therefore change its dither.
    const uint8_t* m = kDitherMatrix[target.y & 3];
    int32_t i = 0;
    // An odd run starts with one pixel: blue and red take M[r][c], green
    //    M[r][c + 1], c = n & 3.
    if (n & 1) {
        uint32_t c = uint32_t(n) & 3;
        const RPixel& p = pixels[0];
        row[0] = pack16(addSaturated(p.blue, m[c]), addSaturated(p.green, m[(c + 1) & 3]), addSaturated(p.red, m[c]));
        i = 1;
        --n;
    }
    // Then pairs: the first takes M[r][c], the second M[r][c + 1].
    for (; n > 0; i += 2, n -= 2) {
        uint32_t c = uint32_t(n) & 3;
        uint32_t d0 = m[c];
        uint32_t d1 = m[(c + 1) & 3];
        const RPixel& a = pixels[i];
        const RPixel& b = pixels[i + 1];
        row[i] = pack16(addSaturated(a.blue, d0), addSaturated(a.green, d0), addSaturated(a.red, d0));
        row[i + 1] = pack16(addSaturated(b.blue, d1), addSaturated(b.green, d1), addSaturated(b.red, d1));
    }
}

void readRow32(const RasterRow& target, int32_t x0, int32_t x1, RPixel* out)
{
    const uint8_t* row = target.pixels + intptr_t(x0) * 4;
    int32_t n = x1 - x0;
    const bool opaqueTarget = target.format == kRasterFormat32Opaque;
    uint16_t alphaOr = target.settings->layeredColorsPresent && opaqueTarget ? 255 : 0;
    int32_t i = 0;
    if (simdAvailable()) {
        const __m128i zero = _mm_setzero_si128();
        // The arguments run from the highest word down, so the mask lands on words 3 and 7, the
        // alphas of the two pixels in a register.
        const __m128i alphaMask = _mm_set_epi16(short(alphaOr), 0, 0, 0, short(alphaOr), 0, 0, 0);
        for (; i + 8 <= n; i += 8)
            for (int q = 0; q < 2; ++q) {
                __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(row + (i + q * 4) * 4));
                __m128i* dst = reinterpret_cast<__m128i*>(out + i + q * 4);
                _mm_storeu_si128(dst, _mm_or_si128(_mm_unpacklo_epi8(v, zero), alphaMask));
                _mm_storeu_si128(dst + 1, _mm_or_si128(_mm_unpackhi_epi8(v, zero), alphaMask));
            }
    }
    for (; i < n; ++i) {
        const uint8_t* p = row + i * 4;
        out[i] = { p[0], p[1], p[2], uint16_t(p[3] | alphaOr) };
    }
}

void readRow16(const RasterRow& target, int32_t x0, int32_t x1, RPixel* out)
{
    const uint8_t* row = target.pixels + intptr_t(x0) * 2;
    // Fills the low three bits so that 31 reads as 255, while 0 stays 0. Packing without dither
    // gives the value back: 1 reads as 15, and 15 >> 3 is 1.
    auto expand = [](uint32_t v) { return uint16_t(v ? v * 8 + 7 : 0); };
    for (int32_t i = 0; i < x1 - x0; ++i) {
        uint16_t v;
        std::memcpy(&v, row + i * 2, 2);
        out[i] = { expand(v & 31), expand((v >> 5) & 31), expand((v >> 10) & 31), 255 };
    }
}

void compositeOver(const RPixel* source, RPixel* destination, int32_t n)
{
    if (simdAvailable())
        compositeOverVector(source, destination, n);
    else
        compositeOverReference(source, destination, n);
}

void writeSpanPreservingTarget(const RasterRow& row, int32_t x0, int32_t x1, const RPixel* pixels)
{
    if (!row.settings->blendWithTarget) {
        row.writer(row, x0, x1, pixels, false);
        return;
    }
    SpanPixels below;
    // The run is cut into pieces that fit the local buffer, and pixels[0] belongs to x0, hence the
    // offset. Compositing goes into the buffer, so the caller's pixels stay unchanged.
    for (int32_t at = x0; at < x1; at += kMaxSpan) {
        int32_t end = std::min(x1, at + kMaxSpan);
        row.reader(row, at, end, below);
        compositeOver(pixels + (at - x0), below, end - at);
        row.writer(row, at, end, below, false);
    }
}

// Both 32-bit formats share one pair; the opaque one differs only in the alpha that readRow32 may
// force.
RowWriter rowWriterFor(int32_t format) { return format == kRasterFormat16 ? writeRow16 : writeRow32; }

RowReader rowReaderFor(int32_t format) { return format == kRasterFormat16 ? readRow16 : readRow32; }

} // namespace render
