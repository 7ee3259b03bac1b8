#pragma once
// The integer noise hash and the fast pseudo-random generator of the legacy
// script engine. Not for anything that needs unpredictability.

#include <cstdint>

namespace base {

// x -> a scrambled 32-bit value; the same x always gives the same result.
int32_t integerNoise(int32_t x);

struct FastRandomState {
    uint32_t seed = 0;    // 0: not yet seeded
    uint32_t mask = 0;    // 0x48000000 once seeded
    uint32_t limit = 0;   // 0x7fffffff once seeded
};

// Seeds 'state' from 'timerValue' (the platform timer). A timer value of 0
// would leave the generator stuck at 0, so a fixed non-zero seed stands in.
void seedFastRandom(FastRandomState& state, uint32_t timerValue);

// The next value in 0..0x7fffffff; an unseeded state is first seeded from
// PlatformGetTimer. A seed set by hand gives a repeatable sequence.
int32_t randomFastNext(FastRandomState& state);

} // namespace base
