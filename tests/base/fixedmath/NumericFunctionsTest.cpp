/*
 * Checks small floating-point and integer helpers at their edges: NaN, infinities, signed zero,
 * halves and the ends of the 32-bit range.
 */
#include "base/fixedmath/NumericFunctions.h"

#include <bit>
#include <cmath>
#include <gtest/gtest.h>
#include <limits>

using namespace base;

namespace {

constexpr double kInf = std::numeric_limits<double>::infinity();

TEST(NumericFunctions, NaNAndInfinity)
{
    // NaN is unequal even to itself, so the bits are compared.
    EXPECT_EQ(std::bit_cast<uint64_t>(makeNaN()), 0x7fffffffffffffffu);
    EXPECT_EQ(makeInfinity(), kInf);
    EXPECT_EQ(isInfinite(kInf), 1);
    EXPECT_EQ(isInfinite(-kInf), -1);
    EXPECT_EQ(isInfinite(1e308), 0);
    EXPECT_EQ(isInfinite(NAN), 0);
    for (uint64_t bits : { 0x7ff0000000000001ull, 0xfff8000000000000ull, 0x7fffffffffffffffull })
        EXPECT_TRUE(isNaNBits(std::bit_cast<double>(bits))) << bits;
    EXPECT_FALSE(isNaNBits(kInf));
    EXPECT_FALSE(isNaNBits(-0.0));
}

TEST(NumericFunctions, DoubleEquals)
{
    EXPECT_FALSE(doubleEquals(NAN, NAN));
    EXPECT_FALSE(doubleEquals(kInf, -kInf));
    EXPECT_FALSE(doubleEquals(kInf, 1e308));
    EXPECT_TRUE(doubleEquals(kInf, kInf));
    EXPECT_TRUE(doubleEquals(0.0, -0.0));
    EXPECT_TRUE(doubleEquals(1.5, 1.5));
}

TEST(NumericFunctions, FmodAndRounding)
{
    EXPECT_TRUE(std::isnan(safeFmod(5, 0)));
    EXPECT_TRUE(std::isnan(safeFmod(5, -0.0)));
    EXPECT_EQ(safeFmod(5.5, 2), 1.5);
    EXPECT_EQ(safeFmod(-5.5, 2), -1.5);

    struct Case { double x; double truncated; double rounded; };
    // Halves go up, toward positive infinity, so -2.5 becomes -2. The value just below 0.5 becomes
    // 1 because adding 0.5 to it already rounds to 1.0.
    const Case cases[] = {
        { -2.5, -2, -2 }, { 2.5, 2, 3 }, { -2.6, -2, -3 }, { 0.49999999999999994, 0, 1 }, { 7, 7, 7 },
    };
    for (auto c : cases) {
        EXPECT_EQ(truncateDouble(c.x), c.truncated) << c.x;
        EXPECT_EQ(roundHalfUp(c.x), c.rounded) << c.x;
    }
    EXPECT_TRUE(std::isnan(truncateDouble(NAN)));
    // The result is negative zero. An equality check could not tell it from 0, so the sign bit is
    // read.
    EXPECT_TRUE(std::signbit(truncateDouble(-0.5)));
}

TEST(NumericFunctions, NextPowerOfTwo)
{
    // Results run from 2 to 2^30. Larger inputs get 2^30 too, although it is below them, since
    // 2^31 does not fit int32_t.
    const std::pair<int32_t, int32_t> cases[] = {
        { -5, 2 }, { 0, 2 }, { 1, 2 }, { 2, 2 }, { 3, 4 }, { 1024, 1024 }, { 1025, 2048 }, { 1 << 30, 1 << 30 }, { (1 << 30) + 1, 1 << 30 }, { INT32_MAX, 1 << 30 },
    };
    for (auto [n, power] : cases)
        EXPECT_EQ(nextPowerOfTwo(n), power) << n;
}

} // namespace
