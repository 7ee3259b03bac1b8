// Source-over composites of premultiplied wide pixels: one colour over a
// span, and a run over a run. 16-bit lane arithmetic (products keep their
// low 16 bits), so the vector forms equal the scalar ones for any input.

#include "render/raster/kernels/SpanKernels.h"
#include "render/raster/primitives/RasterFlags.h"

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

namespace {

// Two pixels: source over destination, kept where source alpha is 0.
inline __m128i overTwo(__m128i s, __m128i d)
{
    const __m128i lowByte = _mm_set1_epi16(0xff);
    const __m128i c256 = _mm_set1_epi16(256);
    // Broadcast each pixel's alpha (lane 3 and lane 7) to its four lanes.
    __m128i alpha = _mm_shufflehi_epi16(_mm_shufflelo_epi16(s, 0xff), 0xff);
    __m128i k = _mm_sub_epi16(c256, alpha);
    __m128i result = _mm_and_si128(_mm_add_epi16(s, _mm_srli_epi16(_mm_mullo_epi16(d, k), 8)), lowByte);
    __m128i keep = _mm_cmpeq_epi16(alpha, _mm_setzero_si128());
    return _mm_or_si128(_mm_and_si128(keep, d), _mm_andnot_si128(keep, result));
}

} // namespace

void compositeOverVector(const RPixel* source, RPixel* destination, int32_t n)
{
    int32_t i = 0;
    for (; i + 8 <= n; i += 8)
        for (int half = 0; half < 4; ++half) {
            const __m128i* s = reinterpret_cast<const __m128i*>(source + i + half * 2);
            __m128i* d = reinterpret_cast<__m128i*>(destination + i + half * 2);
            _mm_storeu_si128(d, overTwo(_mm_loadu_si128(s), _mm_loadu_si128(d)));
        }
    for (; i + 2 <= n; i += 2) {
        const __m128i* s = reinterpret_cast<const __m128i*>(source + i);
        __m128i* d = reinterpret_cast<__m128i*>(destination + i);
        _mm_storeu_si128(d, overTwo(_mm_loadu_si128(s), _mm_loadu_si128(d)));
    }
    if (i < n) {
        const __m128i* s = reinterpret_cast<const __m128i*>(source + i);
        __m128i* d = reinterpret_cast<__m128i*>(destination + i);
        _mm_storel_epi64(d, overTwo(_mm_loadl_epi64(s), _mm_loadl_epi64(d)));
    }
}

} // namespace render
