#include "render/raster/primitives/NeonOps.h"

namespace render::neon {

namespace {

// a in 256..511 (units of 1/512 of a value in [0.5, 1)); the estimate of
// its reciprocal in 256..511 (units of 1/256).
constexpr uint32_t recipEstimateInt(uint32_t a)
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

// The formula and the search above for every input, made once at compile
// time.
constexpr detail::EstimateTables makeTables()
{
    detail::EstimateTables t {};
    for (uint32_t a = 256; a < 512; ++a)
        t.recip[a - 256] = uint16_t(recipEstimateInt(a));
    for (uint32_t a = 128; a < 512; ++a)
        t.rsqrt[a] = uint16_t(rsqrtEstimateSearch(a));
    for (uint32_t a = 128; a < 512; ++a)
        t.root[a] = uint8_t(t.recip[t.rsqrt[a] & 0xff] & 0xff);
    return t;
}

} // namespace

constexpr detail::EstimateTables detail::estimateTables = makeTables();

uint32_t recipEstimateU32(uint32_t x)
{
    if ((x & 0x80000000u) == 0)
        return 0xffffffffu;
    return uint32_t(detail::estimateTables.recip[(x >> 23) - 256]) << 23;
}

uint32_t rsqrtEstimateU32(uint32_t x)
{
    if ((x >> 30) == 0)
        return 0xffffffffu;
    return uint32_t(detail::estimateTables.rsqrt[(x >> 23) & 511]) << 23;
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

} // namespace render::neon
