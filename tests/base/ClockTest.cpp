/*
 * Checks the monotonic, system, manual and wall clocks, comparing real time only by lower bounds
 * so that a slow machine cannot fail the tests.
 */
#include "base/Clock.h"

#include <gtest/gtest.h>
#include <thread>

using namespace base;

TEST(Clock, MonotonicNeverGoesBack)
{
    uint64_t previous = monotonicNanos();
    for (int i = 0; i < 10000; ++i) {
        uint64_t now = monotonicNanos();
        ASSERT_GE(now, previous);
        previous = now;
    }
}

TEST(Clock, SystemClockAdvancesWithSleep)
{
    Clock& clock = Clock::system();
    uint64_t before = clock.nowMillis();
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
    // One millisecond of slack is left below the 20 slept.
    EXPECT_GE(clock.nowMillis() - before, 19u);
}

TEST(Clock, ManualClockMovesOnlyWhenTold)
{
    // The start is in nanoseconds: 5000000 reads as 5 ms.
    ManualClock clock(5000000);
    EXPECT_EQ(clock.nowMillis(), 5u);
    EXPECT_EQ(clock.nowMillis(), 5u);
    clock.advanceMillis(16);
    EXPECT_EQ(clock.nowMillis(), 21u);
    EXPECT_EQ(clock.nowMicros(), 21000u);
    clock.setNanos(0);
    EXPECT_EQ(clock.nowNanos(), 0u);
}

TEST(Clock, WallTimeIsAfter2020)
{
    EXPECT_GT(wallMillis(), 1577836800000LL);
}
