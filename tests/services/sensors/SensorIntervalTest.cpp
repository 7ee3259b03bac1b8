// The interval a sensor object keeps for a requested one: truncated to 32
// bits, NaN as 0, never below the platform's 15 ms. (Negative requests are
// ArgumentError 1508 before this rule: see the shell's sensor runs.)

#include "services/sensors/SensorObject.h"

#include <gtest/gtest.h>

#include <cmath>

namespace coreplayer {
namespace {

TEST(SensorInterval, IsTruncatedAndRaisedToTheMinimum)
{
    const struct {
        double requested;
        double stored;
    } cases[] = {
        { 5, 15 }, { 0, 15 }, { NAN, 15 }, { 15, 15 }, { 33.9, 33 }, { 100, 100 }, { 1e12, 4294967295.0 }, { INFINITY, 4294967295.0 },
    };
    for (const auto& c : cases)
        EXPECT_EQ(storedSensorInterval(c.requested), c.stored) << c.requested;
}

} // namespace
} // namespace coreplayer
