/*
 * Checks how a player accounts for script time and limits it, on a clock the tests move by hand. A
 * ScriptTimer attached to the player's script time runs while script runs or a section is open,
 * and sections also hold the play timer so that ticks run no frames. The timeout tests follow one
 * value from the request, the platform's default and the administrator's setting to the stored
 * result. A last test covers repainting when redraw regions are switched off.
 */
#include "player/core/services/ScriptTimer.h"
#include "player/core/services/ScriptTime.h"
#include "player/core/clock/FramePacing.h"
#include "tests/player/core/PlayerTestSupport.h"

#include <gtest/gtest.h>

namespace coreplayer {
namespace {

using test::PlayerFixture;

TEST(ScriptTime, InScriptRunsTheCoreTimerOnlyWhenTheCoreHasOne)
{
    PlayerFixture fixture;
    TestPlayer* player = fixture.makePlayer();
    player->scriptTime().setInScript(true);   // no VM core timer: nothing to start
    EXPECT_FALSE(player->scriptTime().startedTimer());
    player->scriptTime().setInScript(false);

    ScriptTimer timer(player->clock());
    player->scriptTime().attachTimer(&timer);
    player->scriptTime().setInScript(true);
    EXPECT_TRUE(timer.running());
    fixture.clock.advanceMillis(30);
    player->scriptTime().setInScript(true);   // already running: the start stays
    fixture.clock.advanceMillis(20);
    player->scriptTime().setInScript(false);
    EXPECT_FALSE(timer.running());
    // 30 ms before the repeated start and 20 ms after it add up to 50, so the repeat neither
    // restarted the count nor lost time.
    EXPECT_EQ(timer.totalMs(), 50);
    timer.setAccounting(false);
    player->scriptTime().setInScript(true);
    fixture.clock.advanceMillis(40);
    player->scriptTime().setInScript(false);
    // With accounting off, the 40 ms of the second run are not added to the total.
    EXPECT_EQ(timer.totalMs(), 50);
    player->scriptTime().attachTimer(nullptr);
    delete player;
}

TEST(ScriptTime, SectionsNestAndHoldThePlayTimer)
{
    PlayerFixture fixture;
    TestPlayer* player = fixture.makeStartedPlayer(30);
    ScriptTimer timer(player->clock());
    player->scriptTime().attachTimer(&timer);
    // Starting the player may already have moved these counters, so the checks below compare
    // against the values found here.
    int stops = player->timerStops;
    int starts = player->timerStarts;
    player->scriptTime().beginSection();
    player->scriptTime().beginSection();
    // Just the outermost beginSection stops the play timer; the matching outer endSection starts
    // it again.
    EXPECT_EQ(player->timerStops, stops + 1);
    EXPECT_EQ(player->playTimerRuns(), 0);
    EXPECT_TRUE(timer.running());
    // Ticks do no frame work inside a section.
    fixture.clock.advanceMillis(100);
    // 100 ms is about three frames at 30 per second, so the tick would have frame work to do if no
    // section were open.
    player->tick();
    EXPECT_EQ(player->framePacing().framesRun(), 0);
    player->scriptTime().endSection();
    EXPECT_TRUE(timer.running());
    player->scriptTime().endSection();
    EXPECT_FALSE(timer.running());
    EXPECT_EQ(timer.totalMs(), 100);
    EXPECT_EQ(player->timerStarts, starts + 1);
    EXPECT_EQ(player->playTimerRuns(), 1);
    player->scriptTime().endSection();   // unbalanced: ignored
    EXPECT_EQ(player->scriptTime().sectionDepth(), 0);
    player->scriptTime().attachTimer(nullptr);
    delete player;
}

TEST(ScriptTime, TimeoutOfScriptLimitsAndTheAdministrator)
{
    PlayerFixture fixture;
    TestPlayer* player = fixture.makePlayer();
    struct Case {
        int32_t admin, requested, timeout;
    };
    // 0 s asks for the platform's default, 100 s is limited to 60 s; the
    // administrator's ScriptStuckTimeout wins over both.
    for (Case c : { Case { 0, 0, 15000 }, Case { 0, -3, 15000 }, Case { 0, 500, 500 }, Case { 0, 100000, 60000 },
             Case { 0, 60000, 60000 }, Case { 2000, 500, 2000 }, Case { 2000, 0, 2000 }, Case { 2000, 100000, 2000 } }) {
        // The setting is written before setTimeoutMs so that the new result is worked out from it.
        // With no administrator value, 100000 becomes 60000; with 2000 set, the same request gives
        // 2000. A negative request counts as 0.
        fixture.settings().scriptStuckTimeoutMs = c.admin;
        player->scriptTime().setTimeoutMs(c.requested);
        EXPECT_EQ(player->scriptTime().timeoutMs(), c.timeout) << c.admin << " " << c.requested;
    }
    delete player;
}

TEST(ScriptTime, FirstTimeoutIsComputedOnceAndKept)
{
    PlayerFixture fixture;
    TestPlayer* player = fixture.makePlayer();
    player->platformTimeoutMs = 90000;
    EXPECT_EQ(player->scriptTime().timeoutMs(), 60000) << "the platform's default is limited too";
    player->platformTimeoutMs = 5000;
    fixture.settings().scriptStuckTimeoutMs = 3000;
    EXPECT_EQ(player->scriptTime().timeoutMs(), 60000) << "stored at the first computation";
    // Restoring a budget of 0 clears the stored timeout, so the next read works it out again. The
    // administrator's 3000 then wins over the platform's 5000.
    player->scriptTime().restoreBudget(0);
    EXPECT_EQ(player->scriptTime().timeoutMs(), 3000);
    delete player;
}

TEST(ScriptTime, RedrawRegionsOnAndOffRepaintsTheStageOnce)
{
    PlayerFixture fixture;
    TestPlayer* player = fixture.makePlayer();
    player->setShowRedrawRegions(false);
    player->setShowRedrawRegions(true);
    player->setShowRedrawRegions(true);
    // Neither switching off what is already off nor switching on repaints the stage; the repaint
    // belongs to the step from on to off.
    EXPECT_EQ(player->wholeStageRepaints(), 0);
    player->setShowRedrawRegions(false);
    player->setShowRedrawRegions(false);
    EXPECT_EQ(player->wholeStageRepaints(), 1);
    delete player;
}

} // namespace
} // namespace coreplayer
