#pragma once
// The vector lanes of source-over on wide pixels, two pixels a register
// (SSE2): 16-bit lane arithmetic whose products keep their low 16 bits, so
// each form equals compositeOverPixel (SpanKernels.h) on every lane for any
// input, channels above 255 included.

#if defined(__SSE2__)
#include <emmintrin.h>

namespace render::overlanes {

// Each pixel's alpha (lanes 3 and 7) to its four lanes.
inline __m128i alphaLanes(__m128i s) { return _mm_shufflehi_epi16(_mm_shufflelo_epi16(s, 0xff), 0xff); }

// Two pixels of source over two of destination where neither source alpha
// is 0: each lane (s + ((d * (256 - alpha)) & 0xffff) >> 8) & 0xff.
inline __m128i overTwoNoneKept(__m128i s, __m128i d)
{
    __m128i k = _mm_sub_epi16(_mm_set1_epi16(256), alphaLanes(s));
    return _mm_and_si128(_mm_add_epi16(s, _mm_srli_epi16(_mm_mullo_epi16(d, k), 8)), _mm_set1_epi16(0xff));
}

// Any two pixels: one whose source alpha is 0 keeps its destination as it
// is, as result ^ (keep & (result ^ d)).
inline __m128i overTwo(__m128i s, __m128i d)
{
    __m128i result = overTwoNoneKept(s, d);
    __m128i keep = _mm_cmpeq_epi16(alphaLanes(s), _mm_setzero_si128());
    return _mm_xor_si128(result, _mm_and_si128(keep, _mm_xor_si128(result, d)));
}

// One colour over two pixels, the colour's alpha not 0: 'colour' holds it
// in both halves and 'k' is 256 - its alpha in every lane.
inline __m128i colourOverTwo(__m128i colour, __m128i k, __m128i d)
{
    return _mm_and_si128(_mm_add_epi16(colour, _mm_srli_epi16(_mm_mullo_epi16(d, k), 8)), _mm_set1_epi16(0xff));
}

} // namespace render::overlanes

#endif
