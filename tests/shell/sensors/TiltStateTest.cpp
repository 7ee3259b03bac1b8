// The stand-in device's attitude: key steps that never jolt the reading
// past 0.1 g, readings that always give gravity a direction, the shake.

#include "shell/sensors/TiltState.h"

#include <gtest/gtest.h>

#include <cmath>

namespace shell {
namespace {

double distance(const AccelerationReading& a, const AccelerationReading& b)
{
    return std::sqrt((a.x - b.x) * (a.x - b.x) + (a.y - b.y) * (a.y - b.y) + (a.z - b.z) * (a.z - b.z));
}

TEST(TiltState, UprightThenKeysMoveTheReadingInStepsBelowATenthOfAG)
{
    TiltState tilt;
    AccelerationReading previous = tilt.nextSample();
    EXPECT_DOUBLE_EQ(previous.x, 0);
    EXPECT_DOUBLE_EQ(previous.y, -1);
    // Every direction, far past the limits, then back.
    const TiltDirection presses[] = {TiltDirection::Right, TiltDirection::Up, TiltDirection::Left, TiltDirection::Down};
    int samples = 0;
    for (TiltDirection direction : presses) {
        for (int press = 0; press < 20; ++press) {
            tilt.tilt(direction);
            for (int i = 0; i < 5; ++i) {
                const AccelerationReading sample = tilt.nextSample();
                ++samples;
                EXPECT_LT(distance(sample, previous), 0.1) << "sample " << samples;
                EXPECT_GT(std::hypot(sample.x, sample.y), 0.49) << "sample " << samples;
                previous = sample;
            }
        }
    }
    EXPECT_DOUBLE_EQ(tilt.pitch(), TiltState::kMaxPitchDegrees);
    // Twenty presses each way from the right-hand limit.
    EXPECT_DOUBLE_EQ(tilt.roll(), TiltState::kMaxRollDegrees - 20 * TiltState::kKeyStepDegrees);
}

TEST(TiltState, OneRightPressTurnsGravityFifteenDegreesOverFourSamples)
{
    TiltState tilt;
    tilt.tilt(TiltDirection::Right);
    const double rolls[] = {4, 8, 12, 15, 15};
    for (double roll : rolls) {
        const AccelerationReading sample = tilt.nextSample();
        EXPECT_DOUBLE_EQ(tilt.roll(), roll);
        EXPECT_NEAR(sample.x, -std::sin(roll * M_PI / 180), 1e-12);
    }
}

TEST(TiltState, AnExplicitReadingStandsAndIsRefusedWithoutADirection)
{
    TiltState tilt;
    std::string error;
    EXPECT_FALSE(tilt.setReading(0, 0, -1, error));
    EXPECT_NE(error.find("cannot both be 0"), std::string::npos);
    EXPECT_FALSE(tilt.setReading(NAN, 1, 0, error));
    EXPECT_DOUBLE_EQ(tilt.nextSample().y, -1) << "a refused reading changes nothing";
    ASSERT_TRUE(tilt.setReading(0.5, -0.5, 0.7, error));
    for (int i = 0; i < 3; ++i) {
        const AccelerationReading sample = tilt.nextSample();
        EXPECT_EQ(sample.x, 0.5);
        EXPECT_EQ(sample.z, 0.7);
    }
    // A key goes on from the reading's attitude: rolled 45° to the left.
    tilt.tilt(TiltDirection::Right);
    EXPECT_NEAR(tilt.roll(), -45, 1e-9);
    tilt.nextSample();
    EXPECT_NEAR(tilt.roll(), -41, 1e-9);
}

TEST(TiltState, AShakeIsOneSampleOffByOneAndAHalfG)
{
    TiltState tilt;
    tilt.shake();
    EXPECT_DOUBLE_EQ(tilt.nextSample().x, TiltState::kShakeG);
    EXPECT_DOUBLE_EQ(tilt.nextSample().x, 0);
}

} // namespace
} // namespace shell
