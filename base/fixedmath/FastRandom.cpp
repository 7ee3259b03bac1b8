/*
 * Steps a shift register held in the caller's state and returns a hash of it, so the sequence
 * depends on the seed alone.
 */
#include "base/fixedmath/FastRandom.h"

#include "base/fixedmath/PlatformTimer.h"

namespace base {

namespace {

constexpr uint32_t kFeedbackMask = 0x48000000;
constexpr uint32_t kLimit = 0x7fffffff;
constexpr uint32_t kFallbackSeed = 0x5EED;

inline uint32_t scramble(uint32_t x)
{
    // The signed shift copies the top bit down; the rest is unsigned so that overflow wraps.
    return (x ^ (x << 13)) - static_cast<uint32_t>(static_cast<int32_t>(x) >> 21);
}

} // namespace

int32_t integerNoise(int32_t value)
{
    uint32_t x = scramble(static_cast<uint32_t>(value));
    x += (x * (x * x * 15731u + 789221u) + 1376312589u) & 0x7fffffff;
    return static_cast<int32_t>(scramble(x));
}

void seedFastRandom(FastRandomState& state, uint32_t timerValue)
{
    state.seed = timerValue ? timerValue : kFallbackSeed;
    state.mask = kFeedbackMask;
    state.limit = kLimit;
}

int32_t randomFastNext(FastRandomState& state)
{
    if (state.seed == 0)
        seedFastRandom(state, uint32_t(PlatformGetTimer()));
    // Galois shift register step.
    uint32_t next = (state.seed >> 1) ^ ((state.seed & 1) ? state.mask : 0);
    state.seed = next;
    // Only the raw register is stored, not the hash; the mask clears the sign bit, keeping results
    // non-negative.
    return integerNoise(static_cast<int32_t>(next * 71)) & 0x7fffffff;
}

} // namespace base
