// Source-over composites of premultiplied wide pixels: one colour over a
// span (the solid rule, and compositeOver's rule), and a run over a run. 16-bit lane arithmetic (products keep their
// low 16 bits), so the vector forms equal the scalar ones for any input.

#include "render/raster/kernels/SpanKernels.h"
#include "render/raster/kernels/SourceOverLanes.h"
#include "render/raster/primitives/RasterFlags.h"

#include <bit>
#include <emmintrin.h>

namespace render {

void compositeSolidSpanReference(const RPixel& colour, RPixel* span, int32_t count)
{
    uint16_t k = uint16_t(256 - colour.alpha);
    for (int32_t i = 0; i < count; ++i) {
        RPixel& p = span[i];
        p.blue = uint16_t(colour.blue + scaleChannel(p.blue, k));
        p.green = uint16_t(colour.green + scaleChannel(p.green, k));
        p.red = uint16_t(colour.red + scaleChannel(p.red, k));
        p.alpha = uint16_t(colour.alpha + scaleChannel(p.alpha, k));
    }
}

void compositeSolidSpan(const RPixel& colour, RPixel* span, int32_t count)
{
    if (!simdAvailable()) {
        compositeSolidSpanReference(colour, span, count);
        return;
    }
    const __m128i k = _mm_set1_epi16(short(256 - colour.alpha));
    const __m128i c = _mm_set_epi16(short(colour.alpha), short(colour.red), short(colour.green), short(colour.blue),
        short(colour.alpha), short(colour.red), short(colour.green), short(colour.blue));
    int32_t i = 0;
    for (; i + 8 <= count; i += 8) {
        for (int half = 0; half < 4; ++half) {
            __m128i* at = reinterpret_cast<__m128i*>(span + i + half * 2);
            __m128i v = _mm_loadu_si128(at);
            _mm_storeu_si128(at, _mm_add_epi16(c, _mm_srli_epi16(_mm_mullo_epi16(v, k), 8)));
        }
    }
    // The rest two pixels at a time, and a last one in the low half.
    for (; i + 2 <= count; i += 2) {
        __m128i* at = reinterpret_cast<__m128i*>(span + i);
        _mm_storeu_si128(at, _mm_add_epi16(c, _mm_srli_epi16(_mm_mullo_epi16(_mm_loadu_si128(at), k), 8)));
    }
    if (i < count) {
        __m128i* at = reinterpret_cast<__m128i*>(span + i);
        _mm_storel_epi64(at, _mm_add_epi16(c, _mm_srli_epi16(_mm_mullo_epi16(_mm_loadl_epi64(at), k), 8)));
    }
}

void compositeOverReference(const RPixel* source, RPixel* destination, int32_t n)
{
    for (int32_t i = 0; i < n; ++i)
        compositeOverPixel(source[i], destination[i]);
}

void compositeOverVector(const RPixel* source, RPixel* destination, int32_t n)
{
    using overlanes::overTwo;
    // Four pixels a pass, both registers of each run loaded before either
    // is stored; then two, and a last one in the low half.
    int32_t i = 0;
    for (; i + 4 <= n; i += 4) {
        const __m128i* s = reinterpret_cast<const __m128i*>(source + i);
        __m128i* d = reinterpret_cast<__m128i*>(destination + i);
        __m128i s0 = _mm_loadu_si128(s), s1 = _mm_loadu_si128(s + 1);
        __m128i d0 = _mm_loadu_si128(d), d1 = _mm_loadu_si128(d + 1);
        _mm_storeu_si128(d, overTwo(s0, d0));
        _mm_storeu_si128(d + 1, overTwo(s1, d1));
    }
    if (i + 2 <= n) {
        __m128i* d = reinterpret_cast<__m128i*>(destination + i);
        _mm_storeu_si128(d, overTwo(_mm_loadu_si128(reinterpret_cast<const __m128i*>(source + i)), _mm_loadu_si128(d)));
        i += 2;
    }
    if (i < n) {
        __m128i* d = reinterpret_cast<__m128i*>(destination + i);
        _mm_storel_epi64(d, overTwo(_mm_loadl_epi64(reinterpret_cast<const __m128i*>(source + i)), _mm_loadl_epi64(d)));
    }
}

void compositeOverColourReference(const RPixel& colour, RPixel* destination, int32_t n)
{
    for (int32_t i = 0; i < n; ++i)
        compositeOverPixel(colour, destination[i]);
}

void compositeOverColour(const RPixel& colour, RPixel* destination, int32_t n)
{
    if (!simdAvailable()) {
        compositeOverColourReference(colour, destination, n);
        return;
    }
    // An alpha of 0 keeps every pixel; any other alpha replaces every one.
    if (colour.alpha == 0)
        return;
    using overlanes::colourOverTwo;
    const __m128i c = _mm_set1_epi64x(std::bit_cast<long long>(colour));
    const __m128i k = _mm_set1_epi16(short(256 - colour.alpha));
    int32_t i = 0;
    for (; i + 4 <= n; i += 4) {
        __m128i* d = reinterpret_cast<__m128i*>(destination + i);
        __m128i d0 = _mm_loadu_si128(d), d1 = _mm_loadu_si128(d + 1);
        _mm_storeu_si128(d, colourOverTwo(c, k, d0));
        _mm_storeu_si128(d + 1, colourOverTwo(c, k, d1));
    }
    if (i + 2 <= n) {
        __m128i* d = reinterpret_cast<__m128i*>(destination + i);
        _mm_storeu_si128(d, colourOverTwo(c, k, _mm_loadu_si128(d)));
        i += 2;
    }
    if (i < n) {
        __m128i* d = reinterpret_cast<__m128i*>(destination + i);
        _mm_storel_epi64(d, colourOverTwo(c, k, _mm_loadl_epi64(d)));
    }
}

} // namespace render
