#include "render/raster/kernels/NeonOps.h"

#include <array>
#include <bit>
#include <cmath>
#include <limits>

namespace coreplayer::neon {

namespace {

constexpr uint32_t kDefaultNaN = 0x7fc00000u;

uint32_t bits(float x) { return std::bit_cast<uint32_t>(x); }
float fromBits(uint32_t b) { return std::bit_cast<float>(b); }

// a in 256..511 (units of 1/512 of a value in [0.5, 1)); the estimate of
// its reciprocal in 256..511 (units of 1/256).
uint32_t recipEstimateInt(uint32_t a)
{
    a = a * 2 + 1;
    uint32_t b = (1u << 19) / a;
    return (b + 1) / 2;
}

// a in 128..511: 128..255 is a value in [0.25, 0.5) in units of 1/512,
// 256..511 one in [0.5, 1) in units of 1/256 after halving. The estimate of
// 1/sqrt in 256..511 (units of 1/256).
constexpr uint32_t rsqrtEstimateSearch(uint32_t a)
{
    if (a < 256)
        a = a * 2 + 1;
    else {
        a = (a >> 1) << 1;
        a = (a + 1) * 2;
    }
    uint64_t b = 512;
    while (uint64_t(a) * (b + 1) * (b + 1) < (uint64_t(1) << 28))
        ++b;
    return uint32_t((b + 1) / 2);
}

// The search above for every input, made once at compile time.
constexpr auto kRsqrtEstimates = [] {
    std::array<uint16_t, 512> table {};
    for (uint32_t a = 128; a < 512; ++a)
        table[a] = uint16_t(rsqrtEstimateSearch(a));
    return table;
}();

uint32_t rsqrtEstimateInt(uint32_t a) { return kRsqrtEstimates[a & 511]; }

// A float's fields, subnormals flushed first.
struct Fields {
    uint32_t sign, exponent, fraction;
    bool isNaN() const { return exponent == 0xff && fraction != 0; }
    bool isInfinity() const { return exponent == 0xff && fraction == 0; }
};

bool isSubnormalBits(uint32_t b) { return (b & 0x7f800000u) == 0 && (b & 0x007fffffu) != 0; }

float finish(double exact)
{
    if (std::isnan(exact))
        return fromBits(kDefaultNaN);
    if (exact != 0 && std::fabs(exact) < double(std::numeric_limits<float>::min()))
        return std::signbit(exact) ? -0.0f : 0.0f;
    return float(exact);
}

} // namespace

float flush(float x)
{
    uint32_t b = bits(x);
    if (isSubnormalBits(b))
        return fromBits(b & 0x80000000u);
    return x;
}

namespace {

Fields fields(float x)
{
    uint32_t b = bits(flush(x));
    return { b & 0x80000000u, (b >> 23) & 0xff, b & 0x007fffffu };
}

} // namespace

float recipEstimate(float x)
{
    Fields f = fields(x);
    if (f.isNaN())
        return fromBits(kDefaultNaN);
    if (f.isInfinity() || f.exponent >= 253)   // |x| >= 2^126 included
        return fromBits(f.sign);
    if (f.exponent == 0)
        return fromBits(f.sign | 0x7f800000u);
    uint32_t estimate = recipEstimateInt(256 | (f.fraction >> 15));
    return fromBits(f.sign | (253 - f.exponent) << 23 | (estimate & 0xff) << 15);
}

float rsqrtEstimate(float x)
{
    Fields f = fields(x);
    if (f.isNaN())
        return fromBits(kDefaultNaN);
    if (f.exponent == 0)
        return fromBits(f.sign | 0x7f800000u);
    if (f.sign)
        return fromBits(kDefaultNaN);
    if (f.isInfinity())
        return 0.0f;
    // An odd exponent scales into [0.25, 0.5), an even one into [0.5, 1).
    uint32_t scaled = (f.exponent & 1) ? (f.fraction >> 16) | 0x80 : (f.fraction >> 15) | 0x100;
    uint32_t estimate = rsqrtEstimateInt(scaled);
    return fromBits((380 - f.exponent) / 2 << 23 | (estimate & 0xff) << 15);
}

uint32_t recipEstimateU32(uint32_t x)
{
    if ((x & 0x80000000u) == 0)
        return 0xffffffffu;
    return recipEstimateInt(x >> 23) << 23;
}

uint32_t rsqrtEstimateU32(uint32_t x)
{
    if ((x >> 30) == 0)
        return 0xffffffffu;
    return rsqrtEstimateInt(x >> 23) << 23;
}

int16_t qdmulh16(int16_t a, int16_t b)
{
    int32_t p = 2 * int32_t(a) * int32_t(b);
    if (a == INT16_MIN && b == INT16_MIN)
        return INT16_MAX;
    return int16_t(p >> 16);
}

int16_t qrdmulh16(int16_t a, int16_t b)
{
    if (a == INT16_MIN && b == INT16_MIN)
        return INT16_MAX;
    int32_t p = 2 * int32_t(a) * int32_t(b) + (1 << 15);
    return int16_t(p >> 16);
}

int32_t qdmulh32(int32_t a, int32_t b)
{
    if (a == INT32_MIN && b == INT32_MIN)
        return INT32_MAX;
    int64_t p = 2 * int64_t(a) * int64_t(b);
    return int32_t(p >> 32);
}

int32_t qrdmulh32(int32_t a, int32_t b)
{
    if (a == INT32_MIN && b == INT32_MIN)
        return INT32_MAX;
    // 2ab + 2^31 stays inside int64 for every other pair.
    int64_t p = 2 * int64_t(a) * int64_t(b) + (int64_t(1) << 31);
    return int32_t(p >> 32);
}

int32_t cvtF32ToS32(float x)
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

uint32_t cvtF32ToU32(float x)
{
    x = flush(x);
    if (std::isnan(x) || x <= 0)
        return 0;
    if (x >= 4294967296.0f)
        return UINT32_MAX;
    return uint32_t(x);
}

float cvtS32ToF32(int32_t x) { return float(x); }
float cvtU32ToF32(uint32_t x) { return float(x); }

// Double holds every product of two floats exactly, and rounding a sum
// first to double and then to float equals rounding it once to float.
float mul(float a, float b) { return finish(double(flush(a)) * double(flush(b))); }
float add(float a, float b) { return finish(double(flush(a)) + double(flush(b))); }
float sub(float a, float b) { return finish(double(flush(a)) - double(flush(b))); }

} // namespace coreplayer::neon
