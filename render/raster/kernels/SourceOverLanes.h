#pragma once
// The vector lanes of source-over on wide pixels, two pixels a register
// (SSE2): 16-bit lane arithmetic whose products keep their low 16 bits, so
// each form equals compositeOverPixel (SpanKernels.h) on every lane for any
// input, channels above 255 included.

#if defined(__SSE2__)
#include <emmintrin.h>

namespace render::overlanes {

// Two pixels of source over two of destination; a pixel whose source alpha
// is 0 keeps its destination as it is.
inline __m128i overTwo(__m128i s, __m128i d)
{
    const __m128i lowByte = _mm_set1_epi16(0xff);
    // Each pixel's alpha (lanes 3 and 7) to its four lanes.
    __m128i alpha = _mm_shufflehi_epi16(_mm_shufflelo_epi16(s, 0xff), 0xff);
    __m128i result = _mm_and_si128(_mm_add_epi16(s, _mm_srli_epi16(_mm_mullo_epi16(d, _mm_sub_epi16(_mm_set1_epi16(256), alpha)), 8)), lowByte);
    // result ^ (keep & (result ^ d)): d where kept, result elsewhere.
    __m128i keep = _mm_cmpeq_epi16(alpha, _mm_setzero_si128());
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
