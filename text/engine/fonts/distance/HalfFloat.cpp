/*
 * Packs a float into 16 bits through frexp and rebuilds it with ldexp, dropping the low mantissa
 * bits.
 */
#include "text/engine/fonts/distance/HalfFloat.h"

#include <cmath>

namespace fontengine::distance {

uint16_t encodeHalfFloat(float value)
{
    if (value == 0 || !std::isfinite(value))
        return 0;
    int exponent = 0;
    float fraction = std::frexp(std::fabs(value), &exponent);  // [0.5, 1)
    if (exponent < -16 || exponent >= 16)
        return 0;
    uint32_t mantissa = uint32_t(fraction * 1024.0f);  // 512..1023
    uint32_t sign = value < 0 ? 0x8000u : 0u;
    // The bias maps exponents -16..15 to 0..31: 1.0 is 0.5 x 2^1, so 17 << 10 | 512 = 0x4600.
    return uint16_t(sign | uint32_t(exponent + 16) << 10 | mantissa);
}

float decodeHalfFloat(uint16_t bits)
{
    float magnitude = std::ldexp(float(bits & 0x3FF) / 1024.0f, int((bits >> 10) & 0x1F) - 16);
    return bits & 0x8000 ? -magnitude : magnitude;
}

} // namespace fontengine::distance
