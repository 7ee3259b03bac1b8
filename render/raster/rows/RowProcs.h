#pragma once
// Moving wide pixels to and from a target row (RasterRow.h), and the one
// compositing rule of runs. x0..x1-1 are pixels of the row.

#include "render/raster/primitives/RPixel.h"
#include "render/raster/primitives/RasterFlags.h"
#include "render/raster/rows/RasterRow.h"

#include <cstdint>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace render {

// The vector flag once the tables that set it are built.
bool simdAvailableAfterTables();

// count copies of value: the solid fills of the walk and of pixel stores
// (inline: the walk fills a run of whole pixels with it). A store fill can
// come before anything is drawn, so an unset flag is asked again after the
// tables are built.
inline void fillRow32(uint32_t* dst, int32_t count, uint32_t value)
{
    int32_t i = 0;
#if defined(__SSE2__)
    if (simdAvailable() || simdAvailableAfterTables()) {
        const __m128i v = _mm_set1_epi32(int(value));
        for (; i + 16 <= count; i += 16) {
            _mm_storeu_si128(reinterpret_cast<__m128i*>(dst + i), v);
            _mm_storeu_si128(reinterpret_cast<__m128i*>(dst + i + 4), v);
            _mm_storeu_si128(reinterpret_cast<__m128i*>(dst + i + 8), v);
            _mm_storeu_si128(reinterpret_cast<__m128i*>(dst + i + 12), v);
        }
        for (; i + 4 <= count; i += 4)
            _mm_storeu_si128(reinterpret_cast<__m128i*>(dst + i), v);
    }
#endif
    for (; i < count; ++i)
        dst[i] = value;
}

// Each pixel becomes its word (RPixel::toWord), ORed with 0xff000000 when
// 'opaque'.
void writeRow32(const RasterRow& row, int32_t x0, int32_t x1, const RPixel* pixels, bool opaque);
// Channels to 5 bits, red << 10 | green << 5 | blue, with the ordered dither
// of the row's y when the dither setting is on.
void writeRow16(const RasterRow& row, int32_t x0, int32_t x1, const RPixel* pixels, bool opaque);
// The four bytes as channels; alpha forced to 255 for an opaque-format
// target that has layered colours.
void readRow32(const RasterRow& row, int32_t x0, int32_t x1, RPixel* out);
// A 5-bit value v becomes 0 for 0, else 8v + 7; alpha 255.
void readRow16(const RasterRow& row, int32_t x0, int32_t x1, RPixel* out);
// The writer and the reader of a target format.
RowWriter rowWriterFor(int32_t format);
RowReader rowReaderFor(int32_t format);

// destination = source + ((destination * (256 - source alpha)) >> 8) per
// channel, kept to 8 bits.
void compositeOver(const RPixel* source, RPixel* destination, int32_t n);
// With the destination-preserve setting (blendWithTarget): read, composite
// over, write; otherwise write directly. Opaque flag 0 either way.
void writeSpanPreservingTarget(const RasterRow& row, int32_t x0, int32_t x1, const RPixel* pixels);

// The ordered-dither matrix of 16-bit targets.
extern const uint8_t kDitherMatrix[4][4];

} // namespace render
