#include "text/engine/fonts/truetype/TrueTypeCoordinateRuns.h"

#include <emmintrin.h>

namespace fontengine {

namespace {

int32_t held(int64_t v) { return int32_t(v < INT32_MIN ? INT32_MIN : v > INT32_MAX ? INT32_MAX : v); }

// 'lanes' where 'mask' is set, else 'value'.
__m128i select(__m128i mask, __m128i lanes, __m128i value)
{
    return _mm_or_si128(_mm_and_si128(mask, lanes), _mm_andnot_si128(mask, value));
}

} // namespace

void coordinatesTo16Dot16(int32_t* values, uint32_t count)
{
    // Values from -2^21 to 2^21 - 1 shift without saturating; the rest
    // saturate to their side's limit.
    const __m128i above = _mm_set1_epi32((1 << 21) - 1), below = _mm_set1_epi32(-(1 << 21));
    const __m128i highest = _mm_set1_epi32(INT32_MAX), lowest = _mm_set1_epi32(INT32_MIN);
    uint32_t i = 0;
    for (; i + 4 <= count; i += 4) {
        const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(values + i));
        __m128i r = _mm_slli_epi32(v, 10);
        r = select(_mm_cmpgt_epi32(v, above), highest, r);
        r = select(_mm_cmplt_epi32(v, below), lowest, r);
        _mm_storeu_si128(reinterpret_cast<__m128i*>(values + i), r);
    }
    for (; i < count; ++i)
        values[i] = held(int64_t(values[i]) * 1024);
}

void negateCoordinates(int32_t* values, uint32_t count)
{
    // 0 - INT32_MIN wraps to itself, which all ones turn into INT32_MAX.
    const __m128i lowest = _mm_set1_epi32(INT32_MIN);
    uint32_t i = 0;
    for (; i + 4 <= count; i += 4) {
        const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(values + i));
        const __m128i r = _mm_xor_si128(_mm_sub_epi32(_mm_setzero_si128(), v), _mm_cmpeq_epi32(v, lowest));
        _mm_storeu_si128(reinterpret_cast<__m128i*>(values + i), r);
    }
    for (; i < count; ++i)
        values[i] = values[i] == INT32_MIN ? INT32_MAX : -values[i];
}

void offsetCoordinates(int32_t* values, uint32_t count, int32_t d)
{
    // The wrapped sum passes the value in the wrong direction exactly when
    // it overflowed: then the limit on the shift's side.
    const __m128i shift = _mm_set1_epi32(d), limit = _mm_set1_epi32(d < 0 ? INT32_MIN : INT32_MAX);
    uint32_t i = 0;
    for (; d && i + 4 <= count; i += 4) {
        const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(values + i));
        const __m128i sum = _mm_add_epi32(v, shift);
        const __m128i wrapped = d < 0 ? _mm_cmpgt_epi32(sum, v) : _mm_cmpgt_epi32(v, sum);
        _mm_storeu_si128(reinterpret_cast<__m128i*>(values + i), select(wrapped, limit, sum));
    }
    for (; d && i < count; ++i)
        values[i] = held(int64_t(values[i]) + d);
}

} // namespace fontengine
