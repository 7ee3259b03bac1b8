/*
 * Checks LibMath's double functions against exact expectations: pow against fixed answers, abs
 * against clearing bit 63, and the other wrappers against the std function for the same input. The
 * abs and wrapper tests compare 64-bit patterns, because == cannot tell -0.0 from 0.0 and does not
 * hold between two NaNs.
 */
#include "net/realtime/embedded/LibMath.h"

#include <gtest/gtest.h>

#include <bit>
#include <cmath>
#include <cstdint>

namespace {

uint64_t bits(double x)
{
    return std::bit_cast<uint64_t>(x);
}

TEST(LibMath, PowHasTheScriptLanguageSpecialCases)
{
    // The system library gives 1 for these; the script language NaN.
    EXPECT_TRUE(std::isnan(LibMath::pow(1, NAN)));
    EXPECT_TRUE(std::isnan(LibMath::pow(1, INFINITY)));
    EXPECT_TRUE(std::isnan(LibMath::pow(-1, -INFINITY)));
    EXPECT_EQ(LibMath::pow(2, 10), 1024);
    // -0.0 == 0.0 holds, so only the bit pattern shows that an odd negative power of -INFINITY
    // keeps the sign.
    EXPECT_EQ(bits(LibMath::pow(-INFINITY, -1)), bits(-0.0));
    EXPECT_EQ(LibMath::pow(NAN, 0), 1);
}

TEST(LibMath, AbsClearsOnlyTheSignBit)
{
    // The subnormal's expected pattern is 1, so flushing it to zero would fail.
    const double cases[] = { -0.0, 0.0, -1.5, 2.25, -INFINITY, -4.9406564584124654e-324,
        std::bit_cast<double>(uint64_t(0xFFF8000000000123)) };   // negative NaN with a payload
    for (double x : cases)
        EXPECT_EQ(bits(LibMath::abs(x)), bits(x) & ~(uint64_t(1) << 63)) << x;
}

TEST(LibMath, OtherWrappersGiveTheSystemResults)
{
    // NaN and the domain edges pass through unchanged.
    const double inputs[] = { -2.5, -1, -0.0, 0.0, 0.3, 1, 7.75, 1e300, INFINITY, -INFINITY, NAN };
    for (double x : inputs) {
        EXPECT_EQ(bits(LibMath::sqrt(x)), bits(std::sqrt(x))) << x;
        EXPECT_EQ(bits(LibMath::acos(x)), bits(std::acos(x))) << x;
        EXPECT_EQ(bits(LibMath::exp(x)), bits(std::exp(x))) << x;
        EXPECT_EQ(bits(LibMath::cos(x)), bits(std::cos(x))) << x;
        EXPECT_EQ(bits(LibMath::atan(x)), bits(std::atan(x))) << x;
        EXPECT_EQ(bits(LibMath::log(x)), bits(std::log(x))) << x;
        EXPECT_EQ(bits(LibMath::floor(x)), bits(std::floor(x))) << x;
    }
}

} // namespace
