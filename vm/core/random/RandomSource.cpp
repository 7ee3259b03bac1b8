#include "vm/core/random/RandomSource.h"

#include "base/vmpi/VMPITime.h"

namespace qorex::MathUtils {

void seedRandom(RandomState& state)
{
    state.seed = uint32_t(VMPI_getPerformanceCounter());
    state.mask = 0x48000000;
    state.range = 0x7FFFFFFF;
}

int32_t nextRandom(RandomState& state)
{
    // Seeded from the clock on first use.
    if (state.seed == 0)
        seedRandom(state);
    // One step of the shift register.
    uint32_t b = state.seed >> 1;
    if (state.seed & 1)
        b ^= state.mask;
    state.seed = b;
    // Its state scrambled into 31 bits: signed 32-bit arithmetic with wrap-around; right shifts arithmetic.
    auto mul = [](int32_t x, int32_t y) { return int32_t(uint32_t(x) * uint32_t(y)); };
    auto add = [](int32_t x, int32_t y) { return int32_t(uint32_t(x) + uint32_t(y)); };
    auto shl = [](int32_t x, int s) { return int32_t(uint32_t(x) << s); };
    int32_t t = mul(71, int32_t(b));
    int32_t n = add(t ^ shl(t, 13), -(t >> 21));
    int32_t inner = add(mul(n, add(mul(mul(n, n), 15731), 789221)), 1376312589);
    n = add(n, inner & 0x7FFFFFFF);
    n = add(n ^ shl(n, 13), -(n >> 21));
    return n & 0x7FFFFFFF;
}

double randomDouble(RandomState& state) { return nextRandom(state) * 4.656612873077393e-10; }

int32_t randomBelow(int32_t n, RandomState& state) { return n <= 0 ? 0 : nextRandom(state) % n; }

} // namespace qorex::MathUtils
