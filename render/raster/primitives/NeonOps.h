#pragma once
// Scalar equivalents, bit for bit, of the vector-unit operations whose
// results decide pixels: the reciprocal and reciprocal square-root
// estimates, the saturating doubling multiplies, the float conversions, and
// single-precision arithmetic with subnormals flushed to zero (the vector
// unit's standard mode: round to nearest, flush inputs and results).
//
// The operations the gradient and perspective loops call per pixel are
// defined here, inline, so that those loops keep their values in registers;
// the estimates read tables made once at compile time (NeonOps.cpp).

#include <bit>
#include <cmath>
#include <cstdint>
#include <limits>

namespace render::neon {

namespace detail {

inline constexpr uint32_t kDefaultNaN = 0x7fc00000u;

struct EstimateTables {
    // recip[a - 256] for a in 256..511: the reciprocal estimate of a value
    // in [0.5, 1) in units of 1/512, in 256..511 (units of 1/256).
    uint16_t recip[256];
    // rsqrt[a] for a in 128..511: the reciprocal square-root estimate of a
    // value in [0.25, 0.5) in units of 1/512 (128..255) or in [0.5, 1) in
    // units of 1/256 (256..511), in 256..511 (units of 1/256).
    uint16_t rsqrt[512];
    // root[a] for a in 128..511: the fraction byte of the reciprocal
    // estimate of the reciprocal square-root estimate of rsqrt[a] (both
    // estimates of a positive normal value, taken one after the other).
    uint8_t root[512];
};
extern const EstimateTables estimateTables;

inline uint32_t bits(float x) { return std::bit_cast<uint32_t>(x); }
inline float fromBits(uint32_t b) { return std::bit_cast<float>(b); }
inline bool isSubnormalBits(uint32_t b) { return (b & 0x7f800000u) == 0 && (b & 0x007fffffu) != 0; }

inline float finish(double exact)
{
    if (std::isnan(exact))
        return fromBits(kDefaultNaN);
    if (exact != 0 && std::fabs(exact) < double(std::numeric_limits<float>::min()))
        return std::signbit(exact) ? -0.0f : 0.0f;
    return float(exact);
}

} // namespace detail

// Single-precision arithmetic with flush-to-zero of inputs and result (a
// result whose exact value lies below the smallest normal becomes a zero)
// and the default NaN for every NaN result.
inline float flush(float x)
{
    uint32_t b = detail::bits(x);
    if (detail::isSubnormalBits(b))
        return detail::fromBits(b & 0x80000000u);
    return x;
}

// Double holds every product of two floats exactly, and rounding a sum
// first to double and then to float equals rounding it once to float.
inline float mul(float a, float b) { return detail::finish(double(flush(a)) * double(flush(b))); }
inline float add(float a, float b) { return detail::finish(double(flush(a)) + double(flush(b))); }
inline float sub(float a, float b) { return detail::finish(double(flush(a)) - double(flush(b))); }

// add for inputs that are not subnormal (every result above is one such):
// the single-precision sum is the same rounding of the exact sum, and it
// is what add gives wherever it lies beyond the smallest normal (a NaN, a
// zero or a sum near the subnormals takes add itself).
inline float addNormal(float a, float b)
{
    float sum = a + b;
    return std::fabs(sum) > std::numeric_limits<float>::min() ? sum : add(a, b);
}

// Estimates, f32 lanes (vrecpe / vrsqrte).
inline float recipEstimate(float x)
{
    uint32_t b = detail::bits(flush(x));
    uint32_t sign = b & 0x80000000u, exponent = (b >> 23) & 0xff, fraction = b & 0x007fffffu;
    if (exponent == 0xff && fraction != 0)
        return detail::fromBits(detail::kDefaultNaN);
    if (exponent >= 253)   // infinity and |x| >= 2^126
        return detail::fromBits(sign);
    if (exponent == 0)
        return detail::fromBits(sign | 0x7f800000u);
    uint32_t estimate = detail::estimateTables.recip[fraction >> 15];
    return detail::fromBits(sign | (253 - exponent) << 23 | (estimate & 0xff) << 15);
}

inline float rsqrtEstimate(float x)
{
    uint32_t b = detail::bits(flush(x));
    uint32_t sign = b & 0x80000000u, exponent = (b >> 23) & 0xff, fraction = b & 0x007fffffu;
    if (exponent == 0xff && fraction != 0)
        return detail::fromBits(detail::kDefaultNaN);
    if (exponent == 0)
        return detail::fromBits(sign | 0x7f800000u);
    if (sign)
        return detail::fromBits(detail::kDefaultNaN);
    if (exponent == 0xff)
        return 0.0f;
    // An odd exponent scales into [0.25, 0.5), an even one into [0.5, 1).
    uint32_t scaled = (exponent & 1) ? (fraction >> 16) | 0x80 : (fraction >> 15) | 0x100;
    uint32_t estimate = detail::estimateTables.rsqrt[scaled];
    return detail::fromBits((380 - exponent) / 2 << 23 | (estimate & 0xff) << 15);
}

// recipEstimate(rsqrtEstimate(x)): the square-root estimate the focal
// gradients take. For a positive normal x both estimates read one table
// entry, made from the two estimates at compile time.
inline float recipRsqrtEstimate(float x)
{
    uint32_t b = detail::bits(x);
    uint32_t exponent = b >> 23, fraction = b & 0x007fffffu;
    if (exponent == 0 || exponent >= 0xff)   // zero, subnormal, negative, infinite, NaN
        return recipEstimate(rsqrtEstimate(x));
    uint32_t scaled = (exponent & 1) ? (fraction >> 16) | 0x80 : (fraction >> 15) | 0x100;
    // The square-root estimate's exponent is (380 - e) / 2, at most 189,
    // so the reciprocal estimate's is 253 minus that.
    return detail::fromBits((253 - (380 - exponent) / 2) << 23 | uint32_t(detail::estimateTables.root[scaled]) << 15);
}

// Estimates, u32 lanes: the operand is a 0.32 fixed fraction.
uint32_t recipEstimateU32(uint32_t x);
uint32_t rsqrtEstimateU32(uint32_t x);

// Saturating (rounding) doubling multiply returning the high half.
int16_t qdmulh16(int16_t a, int16_t b);
int16_t qrdmulh16(int16_t a, int16_t b);
int32_t qdmulh32(int32_t a, int32_t b);
int32_t qrdmulh32(int32_t a, int32_t b);

// Conversions: float to int toward zero, saturating, NaN to 0; int to float
// rounding to nearest.
inline int32_t cvtF32ToS32(float x)
{
    x = flush(x);
    if (std::isnan(x))
        return 0;
    if (x >= 2147483648.0f)
        return INT32_MAX;
    if (x < -2147483648.0f)
        return INT32_MIN;
    return int32_t(x);
}

inline uint32_t cvtF32ToU32(float x)
{
    x = flush(x);
    if (std::isnan(x) || x <= 0)
        return 0;
    if (x >= 4294967296.0f)
        return UINT32_MAX;
    return uint32_t(x);
}

inline float cvtS32ToF32(int32_t x) { return float(x); }
inline float cvtU32ToF32(uint32_t x) { return float(x); }

} // namespace render::neon
