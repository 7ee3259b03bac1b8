// The display timer's one frame source on a manual clock: 60 ticks a
// second fast, 4 slow, none from a timer while vsync paces the frames, and
// a second start never adds a second source.

#include "shell/view/CTDisplayTimer.h"

#include <gtest/gtest.h>

#include <vector>

namespace shell {
namespace {

struct Rig {
    base::ManualClock clock;
    platform::RunLoop loop { clock };
    int ticks = 0;
    CTDisplayTimer timer { loop, [this] { ++ticks; } };
};

TEST(CTDisplayTimer, OneSourceAtItsRate)
{
    struct Case {
        const char* name;
        bool slow, vsync;
        CTDisplayTimer::Source source;
        int ticksInTwoSeconds;
        size_t timers;
    };
    const Case cases[] = {
        { "fast, no vsync: 1/60 s", false, false, CTDisplayTimer::Source::kTimer, 120, 1 },
        { "slow: 0.25 s, vsync or not", true, true, CTDisplayTimer::Source::kTimer, 8, 1 },
        { "fast with vsync: the presents alone", false, true, CTDisplayTimer::Source::kVsync, 0, 0 },
    };
    for (const Case& c : cases) {
        Rig r;
        r.timer.start(c.slow, c.vsync);
        r.timer.start(c.slow, !c.vsync);   // a source runs: nothing more
        r.timer.start(!c.slow, c.vsync);
        EXPECT_EQ(r.timer.source(), c.source) << c.name;
        EXPECT_EQ(r.loop.timerCount(), c.timers) << c.name;
        r.loop.advance(r.clock, 2000);
        EXPECT_EQ(r.ticks, c.ticksInTwoSeconds) << c.name;
        r.timer.presented();
        EXPECT_EQ(r.ticks, c.ticksInTwoSeconds + (c.source == CTDisplayTimer::Source::kVsync ? 1 : 0)) << c.name;
    }
}

TEST(CTDisplayTimer, RestartAndStop)
{
    Rig r;
    r.timer.start(false, false);
    r.loop.advance(r.clock, 500);
    EXPECT_EQ(r.ticks, 30);
    // Inactive: slow; active again: fast, from a new phase.
    r.timer.restart(true, false);
    EXPECT_EQ(r.loop.timerCount(), 1u);
    r.loop.advance(r.clock, 1000);
    EXPECT_EQ(r.ticks, 34);
    r.timer.restart(false, true);
    EXPECT_EQ(r.loop.timerCount(), 0u) << "vsync paces the frames now";
    r.loop.advance(r.clock, 1000);
    EXPECT_EQ(r.ticks, 34);
    r.timer.stop();
    r.timer.presented();
    EXPECT_EQ(r.ticks, 34);
    EXPECT_EQ(r.timer.source(), CTDisplayTimer::Source::kNone);
}

// The application resigning slows the running source to 4 ticks a
// second, from a new phase, and becoming active brings back the source its
// start chose (the timer at 1/60 s, or vsync): one source at every step,
// and a second request for the same rate changes nothing.
TEST(CTDisplayTimer, SlowWhileTheApplicationIsNotActive)
{
    for (const bool vsync : { false, true }) {
        SCOPED_TRACE(vsync ? "vsync" : "no vsync");
        Rig r;
        r.timer.setSlow(true);
        EXPECT_EQ(r.timer.source(), CTDisplayTimer::Source::kNone) << "not started: nothing starts";
        EXPECT_EQ(r.loop.timerCount(), 0u);
        r.timer.start(false, vsync);
        r.loop.advance(r.clock, 100);
        r.timer.presented();
        const int fast = r.ticks;
        EXPECT_EQ(fast, vsync ? 1 : 6);
        r.timer.setSlow(true);   // resign active
        EXPECT_TRUE(r.timer.slow());
        EXPECT_EQ(r.timer.source(), CTDisplayTimer::Source::kTimer);
        EXPECT_EQ(r.loop.timerCount(), 1u);
        r.loop.advance(r.clock, 200);
        r.timer.setSlow(true);   // a second resign: the phase kept
        r.loop.advance(r.clock, 800);
        r.timer.presented();
        EXPECT_EQ(r.ticks, fast + 4) << "0.25 s from the resign, presents tick nothing";
        r.timer.setSlow(false);   // become active
        EXPECT_FALSE(r.timer.slow());
        EXPECT_EQ(r.timer.source(), vsync ? CTDisplayTimer::Source::kVsync : CTDisplayTimer::Source::kTimer);
        EXPECT_EQ(r.loop.timerCount(), vsync ? 0u : 1u);
        r.loop.advance(r.clock, 1000);
        r.timer.presented();
        EXPECT_EQ(r.ticks, fast + 4 + (vsync ? 1 : 60));
    }
}

// The time a tick is announced for is the time it fires: the 1/60 s phase
// rounded up to whole milliseconds (a driver advances its clock to it), and
// there is none to announce without the timer source.
TEST(CTDisplayTimer, TheNextTickIsAnnouncedAtTheTimeItFires)
{
    Rig r;
    EXPECT_FALSE(r.timer.nextTickNanos()) << "not started";
    r.timer.start(false, false);
    std::vector<uint64_t> announced, fired;
    for (int i = 0; i < 7; ++i) {
        ASSERT_TRUE(r.timer.nextTickNanos());
        announced.push_back(*r.timer.nextTickNanos() / 1000000);
        const int before = r.ticks;
        r.loop.advance(r.clock, announced.back() - r.clock.nowNanos() / 1000000);
        EXPECT_EQ(r.ticks, before + 1) << "tick " << i;
        fired.push_back(r.clock.nowNanos() / 1000000);
    }
    EXPECT_EQ(announced, (std::vector<uint64_t> {17, 34, 50, 67, 84, 100, 117}));
    EXPECT_EQ(fired, announced);
    r.timer.restart(false, true);
    EXPECT_FALSE(r.timer.nextTickNanos()) << "vsync paces the frames";
    r.timer.restart(true, false);
    ASSERT_TRUE(r.timer.nextTickNanos());
    EXPECT_EQ(*r.timer.nextTickNanos() / 1000000, 117u + 250u) << "slow, from a new phase";
    r.timer.stop();
    EXPECT_FALSE(r.timer.nextTickNanos());
}

} // namespace
} // namespace shell
