/*
 * Checks the player's time arithmetic on clocks set by hand, so no test waits or depends on real
 * time. PlayerClock turns nanoseconds since a start stamp into rounded milliseconds and into a
 * script timer. The frame clock computes when the next frame is due from the last due time, the
 * interval and the present time. RunningAverage smooths durations over eight slots.
 */
#include "base/Clock.h"
#include "player/core/clock/FrameClock.h"
#include "player/core/clock/PlayerClock.h"
#include "player/core/clock/RunningAverage.h"

#include <gtest/gtest.h>

#include <cmath>

namespace coreplayer {
namespace {

TEST(PlayerClock, RoundsMicrosecondsAndWrapsTheScriptTimerBelowTwoToThe31)
{
    struct Case {
        uint64_t nanos;
        int64_t ms;
        int32_t timer;
    };
    constexpr int64_t kWrap = int64_t(1) << 31;
    // nowMs() does not wrap, while the timer is that count modulo 2^31: 3 * 2^31 + 7 gives 7.
    const Case cases[] = {
        { 0, 0, 0 },
        { 499999, 0, 0 },                    // 499 us
        { 500000, 1, 1 },                    // 500 us rounds up
        { 16666667, 17, 17 },
        { uint64_t(kWrap - 1) * 1000000, kWrap - 1, int32_t(kWrap - 1) },
        // Just below 2^31 ms rounds to 2^31, which the timer answers as 0, never 2^31.
        { uint64_t(kWrap) * 1000000 - 400000, kWrap, 0 },
        { uint64_t(kWrap + 5) * 1000000, kWrap + 5, 5 },
        { uint64_t(3 * kWrap + 7) * 1000000, 3 * kWrap + 7, 7 },
    };
    base::ManualClock clock;
    PlayerClock playerClock(clock, 0);
    for (const Case& c : cases) {
        clock.setNanos(c.nanos);
        EXPECT_EQ(playerClock.nowMs(), c.ms) << c.nanos;
        EXPECT_EQ(playerClock.getTimer(), c.timer) << c.nanos;
    }
}

TEST(PlayerClock, CountsFromTheStartStampAndReadsNegativeBeforeIt)
{
    base::ManualClock clock(5000000000);   // 5 s
    PlayerClock playerClock(clock, clock.nowNanos());
    EXPECT_EQ(playerClock.nowMs(), 0);
    clock.advanceMillis(1234);
    EXPECT_EQ(playerClock.nowMs(), 1234);
    clock.setNanos(4000000000);
    EXPECT_EQ(playerClock.nowMs(), -1000);
    // The wrap keeps the timer from going negative: -1000 is answered as 2147482648.
    EXPECT_EQ(playerClock.getTimer(), int32_t((int64_t(1) << 31) - 1000));
}

TEST(FrameClock, NeverStepsFasterThanSixtyFramesASecond)
{
    EXPECT_EQ(kMinFrameInterval, 16.666666666666668);
    struct Case {
        double rate;
        double step;
    };
    // A rate of 0 gets the shortest interval, the same as 60 or 120, so nothing divides by zero.
    const Case cases[] = { { 120, kMinFrameInterval }, { 60, kMinFrameInterval }, { 30, 1000.0 / 30 },
        { 0, kMinFrameInterval }, { 12, 1000.0 / 12 } };
    for (const Case& c : cases) {
        double interval = frameIntervalForRate(c.rate);
        EXPECT_EQ(advanceFrameClock(0, 1, interval, 0), c.step) << c.rate;
        EXPECT_EQ(advanceFrameClock(0, 3, interval, frameClockMs(3 * c.step)), 3 * c.step) << c.rate;
        // Sixty frames of a 120 fps movie take one second.
        if (c.rate == 120) {
            // At 120 fps the asked interval would be 8.33 ms, but each step is 16.67 ms. The sum
            // gathers rounding errors, hence the tolerance.
            double t = 0;
            for (int i = 0; i < 60; ++i)
                t = advanceFrameClock(t, 1, interval, frameClockMs(t));
            EXPECT_NEAR(t, 1000.0, 1e-9);
        }
    }
}

TEST(FrameClock, AfterAStallTheNextFrameIsWithinOneIntervalOfNowOnTheOldPhase)
{
    const double interval = 1000.0 / 30;
    const double base = 10 * interval;   // phase 0 of the schedule
    // With a stall of 1000, base is 333.33 and now is 1333; the next frame falls at 1333.33,
    // exactly 30 intervals after base. The case of -1000 sets now behind the schedule, which is
    // then brought back to it.
    for (int64_t stall : { int64_t(1000), int64_t(1010), int64_t(5000), int64_t(-1000) }) {
        int64_t now = int64_t(base) + stall;
        double next = advanceFrameClock(base, 1, interval, now);
        EXPECT_GE(next, double(now)) << stall;
        EXPECT_LE(next, double(now) + interval) << stall;
        double phase = std::fmod(next - base, interval);
        // Rounding can leave the remainder just above 0 or just below a full interval, and both
        // mean the same phase.
        EXPECT_TRUE(phase < 1e-6 || interval - phase < 1e-6) << stall << " phase " << phase;
    }
    // Within two intervals there is no resynchronisation: the schedule only advances.
    EXPECT_DOUBLE_EQ(advanceFrameClock(base, 1, interval, int64_t(base + 2.5 * interval)), base + interval);
}

TEST(RunningAverage, FillsOnTheFirstSampleAndSlidesAfterwards)
{
    RunningAverage ring;
    EXPECT_TRUE(ring.empty());
    ring.add(20, 0);
    // The first sample fills all eight slots, 8 * 20 = 160, so the average is right at once. The
    // next replaces one slot: 160 - 20 + 30 = 170. A limit of 0 lets any duration in.
    EXPECT_EQ(ring.sum, 160u);
    EXPECT_EQ(ring.index, 0);
    ring.add(30, 0);
    EXPECT_EQ(ring.sum, 170u);
    ring.add(50000, 30000);   // above the window: ignored
    EXPECT_EQ(ring.sum, 170u);
    for (int i = 0; i < 8; ++i)
        ring.add(10, 30000);
    EXPECT_EQ(ring.sum, 80u);
    EXPECT_EQ(ring.average(), 10u);
    ring.add(-5, 0);   // a negative duration counts as 0
    // The oldest 10 is replaced by 0, which takes 80 to 70.
    EXPECT_EQ(ring.sum, 70u);
}

} // namespace
} // namespace coreplayer
