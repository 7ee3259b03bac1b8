/*
 * Drives a player's frame schedule on a clock that moves when a test moves it, so frame times can
 * be checked to a fraction of a millisecond. The usual loop sets the clock to the pacing's next
 * frame time, ticks the player and lets its frameObserver record what the frame saw. The tests
 * cover the frame rate cap, early ticks, the timer wrap, stalls, display updates, the statistics
 * line and adaptive quality. The fixture makes each player but the test deletes it, while the
 * fixture is still alive.
 */
#include "player/core/clock/FrameClock.h"
#include "player/core/clock/FramePacing.h"
#include "tests/player/core/PlayerTestSupport.h"

#include <gtest/gtest.h>

#include <cmath>

namespace coreplayer {
namespace {

using test::CountingMessage;
using test::PlayerFixture;
using test::Target;

// Ticks at each scheduled frame time; answers the clock times of the frames.
std::vector<double> runFrames(PlayerFixture& fixture, TestPlayer* player, int frames)
{
    std::vector<double> times;
    player->frameObserver = [&](CTPlayer&) { times.push_back(double(fixture.clock.nowNanos()) / 1e6); };
    // The guard allows ten ticks for each wanted frame, so a schedule that stops running frames
    // gives back a short vector instead of hanging the test.
    for (int guard = 0; int(times.size()) < frames && guard < 10 * frames; ++guard) {
        fixture.setMs(player->framePacing().nextFrameTime());
        player->tick();
    }
    // The observer refers to this call's local vector, so it must be gone before the caller ticks
    // the player again.
    player->frameObserver = nullptr;
    return times;
}

TEST(FrameDriver, A120FpsMovieRunsAtMostSixtyFramesASecond)
{
    PlayerFixture fixture;
    TestPlayer* player = fixture.makeStartedPlayer(120);
    std::vector<double> times = runFrames(fixture, player, 60);
    ASSERT_EQ(times.size(), 60u);
    for (size_t i = 1; i < times.size(); ++i)
        EXPECT_NEAR(times[i] - times[i - 1], kMinFrameInterval, 1e-5) << i;
    // The first frame comes one interval after the start, not at it, so the sixtieth lands on 60 x
    // 16.67 = 1000 ms.
    EXPECT_NEAR(times.back(), 1000.0, 1.0);
    EXPECT_EQ(player->framePacing().framesRun(), 60);
    EXPECT_EQ(player->framePacing().framesSkipped(), 0);   // AdaptRate off: only extra frames would count
    EXPECT_EQ(player->framePacing().displayUpdates(), 60);
    delete player;
}

TEST(FrameDriver, ATickBeforeTheNextFrameTimeRunsNoFrame)
{
    PlayerFixture fixture;
    TestPlayer* player = fixture.makeStartedPlayer(30);
    // Two milliseconds early is too soon: the tick returns without a frame and leaves one due,
    // which the second tick then runs at its time.
    fixture.setMs(player->framePacing().nextFrameTime() - 2);
    player->tick();
    EXPECT_EQ(player->framePacing().framesRun(), 0);
    fixture.setMs(player->framePacing().nextFrameTime());
    player->tick();
    EXPECT_EQ(player->framePacing().framesRun(), 1);
    delete player;
}

TEST(FrameDriver, RunsThroughTheScriptTimerWrapWithoutAStall)
{
    // The script timer is an int32_t and wraps at 2147483648 ms, a value that needs 64 bits here.
    // Starting 500 ms before it, 40 frames of 33.3 ms take 1333 ms, so the last frame comes about
    // 833 ms past the wrap.
    constexpr int64_t kWrap = int64_t(1) << 31;
    PlayerFixture fixture;
    fixture.setMs(double(kWrap - 500));
    TestPlayer* player = fixture.makeStartedPlayer(30);
    std::vector<int32_t> timers;
    std::vector<double> times;
    player->frameObserver = [&](CTPlayer& p) {
        timers.push_back(p.getTimer());
        times.push_back(double(fixture.clock.nowNanos()) / 1e6);
    };
    for (int i = 0; i < 40; ++i) {
        fixture.setMs(player->framePacing().nextFrameTime());
        player->tick();
    }
    ASSERT_EQ(times.size(), 40u);
    for (size_t i = 1; i < times.size(); ++i)
        EXPECT_NEAR(times[i] - times[i - 1], 1000.0 / 30, 1e-5);
    EXPECT_GT(timers.front(), kWrap - 1000);
    EXPECT_LT(timers.back(), 1000);   // the script timer wrapped meanwhile
    delete player;
}

TEST(FrameDriver, AfterAStallTheScheduleResumesOnItsPhase)
{
    PlayerFixture fixture;
    TestPlayer* player = fixture.makeStartedPlayer(30);
    runFrames(fixture, player, 3);
    // The time of the fourth frame, still to come, serves as the origin of the frame grid that the
    // stall must not shift.
    double phaseBase = player->framePacing().nextFrameTime();
    double interval = 1000.0 / 30;
    fixture.setMs(phaseBase + 1000);   // a 1000 ms stall
    player->tick();
    int64_t now = player->framePacing().tickStartTime();
    double next = player->framePacing().nextFrameTime();
    EXPECT_GE(next, double(now));
    EXPECT_LE(next, double(now) + interval);
    // The remainder may be just above 0 or, through rounding, just below a whole interval; both
    // mean that the new time lies on the old grid.
    double phase = std::fmod(next - phaseBase, interval);
    EXPECT_TRUE(phase < 1e-6 || interval - phase < 1e-6) << phase;
    delete player;
}

TEST(FrameDriver, ADisplayTimeAheadOfTheClockStillUpdatesTheDisplay)
{
    PlayerFixture fixture;
    fixture.settings().adaptRateEnable = true;
    TestPlayer* player = fixture.makeStartedPlayer(30);
    runFrames(fixture, player, 2);
    int updates = player->framePacing().displayUpdates();
    // The stored display time is ahead of the clock (as after a wrap of the
    // script timer, or a clock stepped back).
    player->framePacing().setLastDisplayTimeForTest(player->framePacing().tickStartTime() + 100000);
    // Measured from the stored time, the elapsed time is now negative and would stay so for about
    // 100 s. The frame must update the display all the same and store the present time, or the
    // next frames would meet the same obstacle.
    fixture.setMs(player->framePacing().nextFrameTime());
    player->tick();
    EXPECT_EQ(player->framePacing().displayUpdates(), updates + 1);
    EXPECT_EQ(player->framePacing().lastDisplayTime(), player->clock().nowMs());
    runFrames(fixture, player, 2);
    EXPECT_EQ(player->framePacing().displayUpdates(), updates + 3);
    delete player;
}

TEST(FrameDriver, ATickThatUnregistersThePlayerStillLowersItsNesting)
{
    PlayerFixture fixture;
    TestPlayer* player = fixture.makeStartedPlayer(30);
    Target target(player);
    int32_t id = fixture.asyncManager().add(&target);
    // The player leaves the list in the middle of its own tick, so the code after the frame runs
    // for a player that is no longer registered.
    player->frameObserver = [&](CTPlayer& p) { fixture.globals->removePlayer(&p); };
    fixture.setMs(player->framePacing().nextFrameTime());
    DoPlay(player, 1, 1);
    EXPECT_FALSE(CorePlayer::isRegistered(player));
    EXPECT_EQ(player->tickNesting(), 0);
    // With the nesting back at 0, a message posted to the unregistered player still runs, exactly
    // once.
    std::atomic<int> runs { 0 };
    player->postAsyncMessage(new CountingMessage(id, &runs, nullptr));
    player->serviceAsyncMessages(1000);
    EXPECT_EQ(runs, 1);
    fixture.asyncManager().remove(&target);
    delete player;
}

TEST(FrameDriver, TheStatisticsLineEveryTenSeconds)
{
    PlayerFixture fixture(test::ConfigFiles { "", "EnableFileLogging=1\n", "" });
    TestPlayer* player = fixture.makeStartedPlayer(30);
    runFrames(fixture, player, 30 * 12);   // 12 s
    std::string stats = fixture.sandbox.sandbox.read("Documents/Logs/playerstats.txt");
    ASSERT_FALSE(stats.empty());
    // The 2 keeps the line end in the string. Without a line end, npos + 2 wraps around to 1 and
    // the scan below fails.
    std::string first = stats.substr(0, stats.find("\r\n") + 2);
    int frames = 0, time = 0;
    double avgfps = 0;
    // A result of 3 also proves the fixed text before the last number, since sscanf stops at the
    // first mismatch.
    ASSERT_EQ(sscanf(first.c_str(), "ver=32,mode=cpu,vm=2,w=0,h=0,expfps=30.000000,avgfps=%lf,time=%d,frames=%d,", &avgfps,
                  &time, &frames),
        3)
        << first;
    // The tolerance is one frame interval, 33.3 ms rounded up, because the line can be written no
    // sooner than the next tick.
    EXPECT_NEAR(time, 10000, 34);   // the first line comes 10001 ms after the start
    EXPECT_NEAR(avgfps, 30.0, 0.2);
    EXPECT_NE(first.find(",skips=0,"), std::string::npos) << first;
    EXPECT_NE(first.find(",url=\"app:/movies/lab.qvx\"\r\n"), std::string::npos) << first;
    EXPECT_EQ(first.back(), '\n');
    delete player;
}

TEST(FrameDriver, AdaptiveQualityDropsWhenLateAndRisesWhenFast)
{
    struct Case {
        int level;
        int64_t workMs;   // frame work per tick
        int expected;
    };
    const Case cases[] = {
        { 2, 50, 0 },   // AUTOHIGH, frames late
        { 0, 0, 1 },    // AUTOLOW, frames fast
        { 1, 0, 1 },
        { 2, 0, 2 },    // fast frames do not raise HIGH
        { 0, 50, 0 },   // late frames do not lower LOW
    };
    for (const Case& c : cases) {
        PlayerFixture fixture;
        TestPlayer* player = fixture.makeStartedPlayer(30);
        player->framePacing().setRenderQuality(c.level, true);
        // Work is simulated by moving the clock inside the frame: 50 ms overruns the 33.3 ms
        // interval, 0 ms leaves all of it spare.
        player->frameObserver = [&](CTPlayer&) { fixture.clock.advanceMillis(c.workMs); };
        for (int i = 0; i < 20; ++i) {
            // Late frames push the clock past the next frame time. Taking the larger of the two
            // keeps the clock from stepping back, which would hide the lateness.
            fixture.setMs(std::max(player->framePacing().nextFrameTime(), double(fixture.clock.nowMillis())));
            player->tick();
        }
        EXPECT_EQ(player->framePacing().renderQuality(), c.expected) << c.level << " " << c.workMs;
        delete player;
    }
}

} // namespace
} // namespace coreplayer
