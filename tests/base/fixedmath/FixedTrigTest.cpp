/*
 * Compares fixed-point sine, cosine and arc tangent with the C math library. Angles and results
 * here carry 16 fractional bits, as the two 16s passed to each call say. The sine table is checked
 * first, then exact values at the axes, then sweeps with an error bound that is tight on table
 * entries and wider between them.
 */
#include "base/fixedmath/FixedSineTable.h"
#include "base/fixedmath/FixedTrig.h"

#include <cmath>
#include <cstdlib>
#include <gtest/gtest.h>

using namespace base;

namespace {

constexpr int32_t kOne = 1 << 16;
// Whole degrees from -32768 to 32767 fit; beyond that the product overflows.
constexpr int32_t degrees(int d) { return d * kOne; }
double libmSine(double deg) { return std::sin(deg * M_PI / 180.0); }

TEST(FixedSineTable, AgreesWithLibmWithinOneUnit)
{
    for (int i = 0; i < kFixedSineTableSize; ++i) {
        // Entries are a quarter degree apart and scaled by 2^31, so entry 120 stands for 30
        // degrees and holds about 2^30.
        double exact = std::round(libmSine(i / 4.0) * 2147483648.0);
        EXPECT_LE(std::fabs(static_cast<double>(kFixedSineTable[i]) - exact), 1.0) << "entry " << i;
    }
    // Entry 360 is the sine of 90 degrees, exactly 2^31. That does not fit a signed 32-bit value,
    // so the table must be read as unsigned.
    EXPECT_EQ(kFixedSineTable[360], 0x80000000u);
}

TEST(FixedTrig, SineAndCosineAtTheAxes)
{
    struct Case { int32_t angle; int32_t sine; int32_t cosine; };
    const Case cases[] = {
        { 0, 0, kOne }, { degrees(90), kOne, 0 }, { degrees(180), 0, -kOne }, { degrees(270), -kOne, 0 },
        { degrees(-90), -kOne, 0 }, { degrees(450), kOne, 0 }, { degrees(-360), 0, kOne },
        { degrees(30), kOne / 2, 56756 }, { degrees(-720), 0, kOne },
    };
    for (auto c : cases) {
        EXPECT_EQ(fixedSinDegrees(c.angle, 16, 16), c.sine) << c.angle;
        EXPECT_EQ(fixedCosDegrees(c.angle, 16, 16), c.cosine) << c.angle;
    }
}

TEST(FixedTrig, QuarterDegreesMatchLibmAndEveryAngleStaysClose)
{
    for (int q = -1600; q <= 1600; ++q) {
        int32_t angle = q * (kOne / 4);
        double deg = q / 4.0;
        EXPECT_LE(std::fabs(fixedSinDegrees(angle, 16, 16) - libmSine(deg) * kOne), 1.0) << deg;
        EXPECT_LE(std::fabs(fixedCosDegrees(angle, 16, 16) - libmSine(deg + 90) * kOne), 1.0) << deg;
    }
    // Between the table steps the interpolation covers only part of the step
    // (see FixedTrig.cpp); the error stays below 0.0035.
    for (int32_t angle = degrees(-400); angle < degrees(400); angle += 997) {
        double deg = angle / 65536.0;
        EXPECT_LE(std::fabs(fixedSinDegrees(angle, 16, 16) - libmSine(deg) * kOne), 0.0035 * kOne) << deg;
        // The symmetry is exact, not approximate: a negative angle must round as the mirror of the
        // positive one.
        EXPECT_EQ(fixedSinDegrees(angle, 16, 16), -fixedSinDegrees(-angle, 16, 16)) << deg;
    }
}

TEST(FixedTrig, ExtremeAnglesAreReduced)
{
    // INT32_MIN is -32768 degrees, which reduces to -8 after 91 turns. It has no positive
    // counterpart in 32 bits, so plain negation would overflow.
    for (int32_t angle : { INT32_MIN, INT32_MIN + 1, INT32_MAX }) {
        double deg = std::fmod(angle / 65536.0, 360.0);
        EXPECT_LE(std::fabs(fixedSinDegrees(angle, 16, 16) - libmSine(deg) * kOne), 0.0035 * kOne) << angle;
        EXPECT_LE(std::fabs(fixedCosDegrees(angle, 16, 16) - libmSine(deg + 90) * kOne), 0.0035 * kOne) << angle;
    }
}

TEST(FixedTrig, Atan2AtTheAxesAndDiagonals)
{
    struct Case { int32_t y; int32_t x; int32_t angle; };
    // The origin gives 90 degrees here, where std::atan2 gives 0.
    const Case cases[] = {
        { kOne, kOne, degrees(45) }, { 0, -kOne, degrees(180) }, { -kOne, 0, degrees(-90) },
        { 0, 0, degrees(90) }, { kOne, 0, degrees(90) }, { 0, kOne, 0 },
        { -kOne, -kOne, degrees(-135) }, { kOne, -kOne, degrees(135) }, { -kOne, kOne, degrees(-45) },
    };
    for (auto c : cases)
        EXPECT_EQ(fixedAtan2Degrees(c.y, c.x, 16, 16), c.angle) << c.y << ", " << c.x;
}

TEST(FixedTrig, Atan2FollowsLibm)
{
    for (int y = -200; y <= 200; y += 3) {
        for (int x = -200; x <= 200; x += 7) {
            if (x == 0)
                continue;
            double expected = std::atan2(y, x) * 180.0 / M_PI * kOne;
            // The factor 3000 leaves the ratio unchanged. The bound of 40 units is about 0.0006
            // degrees.
            EXPECT_LE(std::fabs(fixedAtan2Degrees(y * 3000, x * 3000, 16, 16) - expected), 40.0) << y << ", " << x;
        }
    }
    // Ratios beyond the 32-bit range are limited, not wrapped: the angle
    // stays within the resolution of the limited ratio (1/32768) of the axis.
    EXPECT_NEAR(fixedAtan2Degrees(INT32_MAX, 1, 16, 16), degrees(90), 0.002 * kOne);
    // 1/32768 radian is about 0.00175 degrees, just inside the 0.002 allowed.
    EXPECT_NEAR(fixedAtan2Degrees(INT32_MIN, 1, 16, 16), degrees(-90), 0.002 * kOne);
    EXPECT_NEAR(fixedAtan2Degrees(INT32_MIN, -1, 16, 16), degrees(-90), 0.002 * kOne);
}

} // namespace
