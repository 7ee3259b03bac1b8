#pragma once
// The number rules every rendering computation shares.
//  - 16.16 product: the exact 64-bit product, shifted right by 16, plus bit 15
//    of the product (halves round toward +infinity); low 32 bits kept.
//  - 16.16 quotient: n * 2^17 / m truncated, then halved with halves away
//    from zero, clamped to the int32 range; a zero numerator gives 0.
//  - Float to integer: round to nearest, ties to even, saturating (NaN -> 0).

#include <cmath>
#include <cstdint>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace render {

inline constexpr int32_t kFixedOne = 0x10000;

// Inline: every point a gradient or bitmap span starts from goes through
// four of them.
inline int32_t fixedMul(int32_t p, int32_t q)
{
    int64_t product = int64_t(p) * q;
    return int32_t(uint32_t((product >> 16) + ((product >> 15) & 1)));
}
// A zero divisor gives the clamped limit of the numerator's sign.
int32_t fixedDiv(int32_t n, int32_t m);

// The float form runs at every step of every active curve: inline where the
// value lies well inside the range (the vector unit's conversion rounds by
// the current mode, as nearbyint does), the saturating form otherwise.
int32_t roundToIntSaturating(float v);
inline int32_t roundToInt(float v)
{
#if defined(__SSE2__)
    if (std::fabs(v) < 1073741824.0f)
        return _mm_cvtss_si32(_mm_set_ss(v));
#endif
    return roundToIntSaturating(v);
}
int32_t roundToInt(double v);
// Toward zero, saturating.
int32_t truncToInt(float v);
// floor(v + 0.5), saturating.
int32_t roundHalfUpToInt(float v);

} // namespace render
