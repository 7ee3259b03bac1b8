#pragma once
// The bytes JSON text carries inside quotes as they are: everything but a
// quote, a backslash, a control character and a byte above 0x7F (which
// the reader and the writer each turn into units or UTF-8 their own way).

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace qorex {

// The first byte from p on (or end) that is not plain.
inline const char* skipPlainBytes(const char* p, const char* end)
{
#if defined(__SSE2__)
    const __m128i quote = _mm_set1_epi8('"'), backslash = _mm_set1_epi8('\\'), space = _mm_set1_epi8(0x20);
    for (; end - p >= 16; p += 16) {
        __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p));
        // Signed: bytes above 0x7F are below the space too.
        __m128i special = _mm_or_si128(_mm_or_si128(_mm_cmpeq_epi8(v, quote), _mm_cmpeq_epi8(v, backslash)),
                                       _mm_cmplt_epi8(v, space));
        if (int mask = _mm_movemask_epi8(special))
            return p + __builtin_ctz(unsigned(mask));
    }
#endif
    for (; p < end; ++p) {
        unsigned char c = static_cast<unsigned char>(*p);
        if (c == '"' || c == '\\' || c < 0x20 || c >= 0x80)
            break;
    }
    return p;
}

} // namespace qorex
