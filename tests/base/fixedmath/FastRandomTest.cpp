/*
 * Checks the integer noise hash against a second implementation, then the generator that steps a
 * seed and hashes it. Seeding sets the state; a state never seeded is seeded by its first draw.
 * The seed must not be zero, because shifting zero would give zero for ever.
 */
#include "base/fixedmath/FastRandom.h"

#include <gtest/gtest.h>
#include <set>
#include <vector>

using namespace base;

namespace {

// The hash written out step by step in 64-bit arithmetic, wrapped to 32 bits.
int32_t referenceNoise(int32_t value)
{
    // Going through uint32_t keeps the low 32 bits, so overflow wraps without signed overflow in
    // the arithmetic.
    auto wrap = [](int64_t v) { return static_cast<int32_t>(static_cast<uint32_t>(v)); };
    int32_t x = wrap((value ^ wrap(int64_t { value } * 8192)) - (value >> 21));
    int64_t inner = wrap(int64_t { x } * x);
    inner = wrap(inner * 15731 + 789221);
    inner = wrap(int64_t { x } * inner + 1376312589) & 0x7fffffff;
    x = wrap(x + inner);
    return wrap((x ^ wrap(int64_t { x } * 8192)) - (x >> 21));
}

TEST(FastRandom, IntegerNoiseMatchesTheWrappedFormula)
{
    for (int32_t x : { 0, 1, -1, 71, 12345, INT32_MAX, INT32_MIN, 0x48000000 })
        EXPECT_EQ(integerNoise(x), referenceNoise(x)) << x;
}

TEST(FastRandom, SameSeedGivesSameSequenceInRange)
{
    FastRandomState a;
    FastRandomState b;
    seedFastRandom(a, 1234);
    seedFastRandom(b, 1234);
    std::set<int32_t> seen;
    for (int i = 0; i < 1000; ++i) {
        int32_t v = randomFastNext(a);
        EXPECT_EQ(v, randomFastNext(b));
        EXPECT_GE(v, 0);
        seen.insert(v);
    }
    // Distinct seeds may hash to the same value, so a few repeats are allowed.
    EXPECT_GT(seen.size(), 990u);
}

TEST(FastRandom, FirstCallSeedsAnUnseededState)
{
    FastRandomState state;
    randomFastNext(state);
    EXPECT_NE(state.seed, 0u);
    EXPECT_EQ(state.mask, 0x48000000u);
    EXPECT_EQ(state.limit, 0x7fffffffu);
}

TEST(FastRandom, ZeroTimerValueDoesNotStickAtZero)
{
    FastRandomState state;
    seedFastRandom(state, 0);
    EXPECT_NE(state.seed, 0u);
    std::set<int32_t> seen;
    for (int i = 0; i < 100; ++i)
        seen.insert(randomFastNext(state));
    EXPECT_GT(seen.size(), 90u);
}

TEST(FastRandom, StepIsAGaloisShift)
{
    FastRandomState state;
    seedFastRandom(state, 3);
    randomFastNext(state);
    // 3 is odd: the shift gives 1 and the bit shifted out brings in the mask.
    EXPECT_EQ(state.seed, 1u ^ 0x48000000u);
    randomFastNext(state);
    EXPECT_EQ(state.seed, (1u ^ 0x48000000u) >> 1 ^ 0x48000000u);
    // 4 is even, so it only shifts to 2, and the draw hashes 2 * 71 = 142 with the sign bit
    // cleared.
    seedFastRandom(state, 4);
    EXPECT_EQ(randomFastNext(state), integerNoise(2 * 71) & 0x7fffffff);
}

} // namespace
