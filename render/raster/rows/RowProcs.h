#pragma once
// Moving wide pixels to and from the context's current target row, and the
// one compositing rule of runs. x0..x1-1 are pixels of the row.

#include "render/raster/color/RPixel.h"

#include <cstdint>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace coreplayer {

class RasterContext;

// words[0..n) = word, four at a time in the vector unit.
inline void fillWords(uint32_t* words, int32_t n, uint32_t word)
{
    int32_t i = 0;
#if defined(__SSE2__)
    const __m128i v = _mm_set1_epi32(int(word));
    for (; i + 4 <= n; i += 4)
        _mm_storeu_si128(reinterpret_cast<__m128i*>(words + i), v);
#endif
    for (; i < n; ++i)
        words[i] = word;
}

// Each pixel becomes its word (RPixel::toWord), ORed with 0xff000000 when
// 'opaque'.
void writeRow32(RasterContext& context, int32_t x0, int32_t x1, const RPixel* pixels, bool opaque);
// Channels to 5 bits, red << 10 | green << 5 | blue, with the ordered dither
// of the context's current row when its dither flag is set.
void writeRow16(RasterContext& context, int32_t x0, int32_t x1, const RPixel* pixels, bool opaque);
// The four bytes as channels; alpha forced to 255 for an opaque-format
// target that has layered colours.
void readRow32(RasterContext& context, int32_t x0, int32_t x1, RPixel* out);
// A 5-bit value v becomes 0 for 0, else 8v + 7; alpha 255.
void readRow16(RasterContext& context, int32_t x0, int32_t x1, RPixel* out);

// destination = source + ((destination * (256 - source alpha)) >> 8) per
// channel, kept to 8 bits.
void compositeOver(const RPixel* source, RPixel* destination, int32_t n);
// With the context's destination-preserve flag: read, composite over, write;
// otherwise write directly. Opaque flag 0 either way.
void writeSpanPreservingTarget(RasterContext& context, int32_t x0, int32_t x1, const RPixel* pixels);

// The ordered-dither matrix of 16-bit targets.
extern const uint8_t kDitherMatrix[4][4];

} // namespace coreplayer
