#pragma once
// The minimal standard generator (multiplier 16807, modulus 2^31 - 1) in
// 32-bit signed arithmetic by Schrage's decomposition, with the seed rule
// of the bitmap noise operations.

#include <cstdint>

namespace coreplayer {

// A seed of at most 0 becomes 1 - (seed rem 2147483646); 2147483647 becomes
// 2147483646. The result lies in 1..2147483646.
constexpr int32_t prepareNoiseSeed(int32_t seed)
{
    if (seed <= 0)
        seed = 1 - seed % 2147483646;
    if (seed == 2147483647)
        seed = 2147483646;
    return seed;
}

constexpr int32_t nextNoiseValue(int32_t s)
{
    int32_t next = 16807 * (s % 127773) - 2836 * (s / 127773);
    return next < 1 ? next + 2147483647 : next;
}

} // namespace coreplayer
