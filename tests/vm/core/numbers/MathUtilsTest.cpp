/*
 * Checks number predicates, integer conversion and powers on the inputs where the results are
 * special: NaN, infinities, signed zeros and the edges of the range. The table tests go through
 * one comparison that also tells the two zeros apart.
 */
#include "vm/core/numbers/MathUtils.h"

#include <cmath>
#include <gtest/gtest.h>

using namespace qorex;

namespace {

// NaN equals nothing, itself included, so it needs its own branch. Since 0.0 == -0.0 holds, the
// sign bit is compared as well.
void expectSame(double actual, double expected, const char* what)
{
    if (std::isnan(expected)) {
        EXPECT_TRUE(std::isnan(actual)) << what;
        return;
    }
    EXPECT_EQ(actual, expected) << what;
    EXPECT_EQ(std::signbit(actual), std::signbit(expected)) << what;
}

TEST(MathUtils, Predicates)
{
    EXPECT_TRUE(MathUtils::isNaN(NAN));
    EXPECT_FALSE(MathUtils::isNaN(INFINITY));
    // The answer carries the sign: 1, -1, or 0 for finite values.
    EXPECT_EQ(MathUtils::isInfinite(INFINITY), 1);
    EXPECT_EQ(MathUtils::isInfinite(-INFINITY), -1);
    EXPECT_EQ(MathUtils::isInfinite(1e308), 0);
    EXPECT_TRUE(MathUtils::isNegZero(-0.0));
    EXPECT_FALSE(MathUtils::isNegZero(0.0));
    // A subnormal is tiny but not zero.
    EXPECT_FALSE(MathUtils::isNegZero(-1e-320));
}

TEST(MathUtils, ToInteger)
{
    struct Case { double in, out; };
    // Cuts toward zero and keeps the sign of the zero it makes, so -0.5 gives -0.0. NaN becomes
    // plain 0, while infinities pass through.
    const Case cases[] = { { NAN, 0 }, { -0.5, -0.0 }, { 2.9, 2 }, { -2.9, -2 }, { INFINITY, INFINITY },
                           { -INFINITY, -INFINITY }, { -0.0, -0.0 }, { 1e300, 1e300 } };
    for (const auto& c : cases)
        expectSame(MathUtils::toInteger(c.in), c.out, "toInteger");
}

TEST(MathUtils, PowSpecialCases)
{
    struct Case { double x, y, out; const char* what; };
    // Some rows differ from C's pow: 1 to infinity is NaN here, not 1, and -infinity to 1.5 stays
    // negative. For 2^-1074, taking 1 / 2^1074 would overflow and give 0, so another way is
    // needed. Exponents near 3e9 do not fit in an int32_t, yet odd or even still decides the sign.
    const Case cases[] = {
        { 2, NAN, NAN, "NaN exponent" }, { NAN, 0, 1, "NaN to the 0" }, { 3, -0.0, 1, "-0 exponent" },
        { 2, 10, 1024, "squaring" }, { 2, -2, 0.25, "negative integer" }, { 10, 22, 1e22, "exact power" },
        { 2, -1074, 4.9406564584124654e-324, "underflow falls back" }, { -INFINITY, 2, INFINITY, "-inf even" },
        { -INFINITY, 3, -INFINITY, "-inf odd" }, { -INFINITY, -1, -0.0, "-inf negative" },
        { INFINITY, -1, 0, "+inf negative" }, { 1, INFINITY, NAN, "|x| = 1 to inf" },
        { 2, INFINITY, INFINITY, "growth" }, { 0.5, -INFINITY, INFINITY, "shrink" }, { 0.5, INFINITY, 0, "decay" },
        { -8, 1.0 / 3, NAN, "negative base, fraction" }, { -2, 3e9, INFINITY, "even integer outside int32" },
        { -2, 3000000001.0, -INFINITY, "odd integer outside int32" }, { -0.0, 0.5, 0, "zero base" },
        { 0, -0.5, INFINITY, "zero base, negative" }, { INFINITY, 0.5, INFINITY, "inf, small y" },
        { -INFINITY, 1.5, -INFINITY, "inf, y >= 1" }, { INFINITY, -0.5, 0, "inf, negative y" },
        { 4, 0.5, 2, "system pow" }, { NAN, INFINITY, NAN, "NaN to inf" }, { NAN, -INFINITY, NAN, "NaN to -inf" },
    };
    for (const auto& c : cases)
        expectSame(MathUtils::pow(c.x, c.y), c.out, c.what);
}

} // namespace
