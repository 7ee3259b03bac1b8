#pragma once
// The VM's pseudo-random generator: a 32-bit Galois shift register with tap
// mask 0x48000000, scrambled into 31-bit values. A seed of 0 means not
// seeded: the next draw seeds from the performance counter.

#include <cstdint>

namespace qorex {

struct RandomState {
    uint32_t seed = 0;
    uint32_t mask = 0x48000000;
    int32_t range = 0x7FFFFFFF;   // kept, not used by the generator
};

namespace MathUtils {

void seedRandom(RandomState& state);
int32_t nextRandom(RandomState& state);           // 0 .. 2^31 - 1
double randomDouble(RandomState& state);          // [0, 1)
int32_t randomBelow(int32_t n, RandomState& state);   // 0 for n <= 0

} // namespace MathUtils

} // namespace qorex
