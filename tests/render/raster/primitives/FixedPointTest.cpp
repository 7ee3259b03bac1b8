#include "render/raster/primitives/FixedPoint.h"

#include <cfenv>
#include <cmath>
#include <cstdint>
#include <gtest/gtest.h>
#include <limits>
#include <random>
#include <vector>

namespace {

constexpr int32_t kMax = std::numeric_limits<int32_t>::max();
constexpr int32_t kMin = std::numeric_limits<int32_t>::min();

TEST(FixedPoint, ProductAddsBitFifteen)
{
    struct Case { int32_t p, q, out; };
    const Case cases[] = {
        { 0x18000, 1, 2 },       // 1.5 -> 2: the half rounds up
        { 0x8000, -1, 0 },       // -0.5 -> 0
        { 0x8000, 1, 1 },
        { -0x18000, 1, -1 },     // -1.5 -> -1, toward +infinity
        { 0x10000, 0x10000, 0x10000 },
        { 0x7fffffff, 2, 0x10000 },
        { kMax, kMax, -65536 },  // only the low 32 bits of the shifted product remain
        { kMin, kMin, 0 },
        { -3, 0x5555, -1 },
    };
    for (auto c : cases)
        EXPECT_EQ(render::fixedMul(c.p, c.q), c.out) << c.p << " * " << c.q;
}

TEST(FixedPoint, QuotientRoundsHalvesAwayFromZeroAndClamps)
{
    struct Case { int32_t n, m, out; };
    const Case cases[] = {
        { 1, 2, 0x8000 },
        { 1, 3, 21845 },
        { 2, 3, 43691 },          // 43690.5 away from zero
        { -2, 3, -43691 },
        { 2, -3, -43691 },
        { 0x10000, 0x20000, 0x8000 },
        { 0, 0, 0 },              // zero numerator never divides
        { 0, 7, 0 },
        { 0x40000000, 1, kMax },  // clamped
        { -0x40000000, 1, kMin },
        { kMin, -1, kMax },
        { 5, 0, kMax },           // a zero divisor gives the limit of the numerator's sign
        { -5, 0, kMin },
    };
    for (auto c : cases)
        EXPECT_EQ(render::fixedDiv(c.n, c.m), c.out) << c.n << " / " << c.m;
}

TEST(FixedPoint, FloatConversionRoundsTiesToEvenAndSaturates)
{
    struct Case { double in; int32_t out; };
    const Case cases[] = {
        { 0.5, 0 }, { 1.5, 2 }, { 2.5, 2 }, { 3.5, 4 }, { -0.5, 0 }, { -1.5, -2 }, { -2.5, -2 },
        { 2.4999, 2 }, { NAN, 0 }, { 1e10, kMax }, { -1e10, kMin }, { INFINITY, kMax },
    };
    for (auto c : cases) {
        EXPECT_EQ(render::roundToInt(c.in), c.out) << c.in;
        EXPECT_EQ(render::roundToInt(float(c.in)), c.out) << c.in;
    }
    EXPECT_EQ(render::truncToInt(-2.7f), -2);
    EXPECT_EQ(render::roundToInt(1073741824.0f), 1073741824);  // the first value past the inline range
    EXPECT_EQ(render::roundToInt(-3e9f), kMin);
    EXPECT_EQ(render::roundHalfUpToInt(-2.5f), -2);
    EXPECT_EQ(render::roundHalfUpToInt(2.5f), 3);
}

// The inline float conversion against the saturating one, in every rounding
// mode: ties, the edges of the inline range, huge values, NaN, infinities
// and a spread of random values.
TEST(FixedPoint, InlineFloatConversionIsTheSaturatingOneInEveryMode)
{
    std::vector<float> values = { 0.0f, -0.0f, 0.5f, -0.5f, 1.5f, -1.5f, 2.5f, -2.5f, 8388607.5f, -8388607.5f,
        1073741760.0f, -1073741760.0f, 1073741824.0f, -1073741824.0f, 2147483520.0f, 2147483648.0f, -2147483648.0f,
        3e9f, -3e9f, NAN, -NAN, INFINITY, -INFINITY, 1e-30f, -1e-30f };
    values.push_back(std::nextafter(1073741824.0f, 0.0f));
    values.push_back(-std::nextafter(1073741824.0f, 0.0f));
    std::mt19937 random(93);
    for (int i = 0; i < 4000; ++i) {
        float magnitude = std::ldexp(1.0f, int(random() % 34) - 2);
        float v = magnitude * (float(random() % 65536) / 32768.0f - 1.0f);
        values.push_back(v);
        values.push_back(std::floor(v) + 0.5f);
    }
    const int modes[] = { FE_TONEAREST, FE_UPWARD, FE_DOWNWARD, FE_TOWARDZERO };
    for (int mode : modes) {
        ASSERT_EQ(std::fesetround(mode), 0);
        for (float v : values)
            EXPECT_EQ(render::roundToInt(v), render::roundToIntSaturating(v)) << v << " in mode " << mode;
        std::fesetround(FE_TONEAREST);
    }
}

} // namespace
