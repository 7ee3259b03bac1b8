// The stand-in device's attitude: key steps that never jolt the reading
// past 0.1 g, readings that always give gravity a direction, the shake.

#include "shell/sensors/TiltState.h"

#include <gtest/gtest.h>

#include <cmath>

namespace shell {
namespace {

constexpr double kInterval = 50;   // ms between samples

double distance(const AccelerationReading& a, const AccelerationReading& b)
{
    return std::sqrt((a.x - b.x) * (a.x - b.x) + (a.y - b.y) * (a.y - b.y) + (a.z - b.z) * (a.z - b.z));
}

TEST(TiltState, UprightThenKeysMoveTheReadingInStepsBelowATenthOfAG)
{
    TiltState tilt;
    AccelerationReading previous = tilt.nextSample(kInterval);
    EXPECT_DOUBLE_EQ(previous.x, 0);
    EXPECT_DOUBLE_EQ(previous.y, -1);
    // Every direction, far past the limits, then back.
    const TiltDirection presses[] = {TiltDirection::Right, TiltDirection::Up, TiltDirection::Left, TiltDirection::Down};
    int samples = 0;
    for (TiltDirection direction : presses) {
        for (int press = 0; press < 20; ++press) {
            tilt.tilt(direction);
            for (int i = 0; i < 5; ++i) {
                const AccelerationReading sample = tilt.nextSample(kInterval);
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
        const AccelerationReading sample = tilt.nextSample(kInterval);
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
    EXPECT_DOUBLE_EQ(tilt.nextSample(kInterval).y, -1) << "a refused reading changes nothing";
    ASSERT_TRUE(tilt.setReading(0.5, -0.5, 0.7, error));
    for (int i = 0; i < 3; ++i) {
        const AccelerationReading sample = tilt.nextSample(kInterval);
        EXPECT_EQ(sample.x, 0.5);
        EXPECT_EQ(sample.z, 0.7);
    }
    // A key goes on from the reading's attitude: rolled 45° to the left.
    tilt.tilt(TiltDirection::Right);
    EXPECT_NEAR(tilt.roll(), -45, 1e-9);
    tilt.nextSample(kInterval);
    EXPECT_NEAR(tilt.roll(), -41, 1e-9);
}

// A shake jolts the samples of 200 ms, at least one, whatever the device's
// pace: a reader served every other sample (the lab's 50 ms timer read at
// 100 ms) still sees it, and the reading comes back after it.
TEST(TiltState, AShakeJoltsTheSamplesOfAFifthOfASecond)
{
    const struct {
        double intervalMs;
        int jolted;
    } cases[] = {{50, 4}, {30, 7}, {100, 2}, {1000, 1}};
    for (const auto& c : cases) {
        TiltState tilt;
        tilt.nextSample(c.intervalMs);
        tilt.shake();
        int jolted = 0;
        for (int i = 0; i < 20; ++i) {
            const AccelerationReading sample = tilt.nextSample(c.intervalMs);
            if (sample.x == TiltState::kShakeG)
                EXPECT_EQ(jolted++, i) << c.intervalMs << " ms: the jolted samples come first, together";
            else
                EXPECT_DOUBLE_EQ(sample.x, 0) << c.intervalMs << " ms, sample " << i;
        }
        EXPECT_EQ(jolted, c.jolted) << c.intervalMs << " ms";
    }
}

} // namespace
} // namespace shell
