#include "player/core/services/ScriptTimer.h"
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
    player->setInScript(true);   // no VM core timer: nothing to start
    EXPECT_FALSE(player->startedScriptTimer());
    player->setInScript(false);

    ScriptTimer timer(player->clock());
    player->attachScriptTimer(&timer);
    player->setInScript(true);
    EXPECT_TRUE(timer.running());
    fixture.clock.advanceMillis(30);
    player->setInScript(true);   // already running: the start stays
    fixture.clock.advanceMillis(20);
    player->setInScript(false);
    EXPECT_FALSE(timer.running());
    EXPECT_EQ(timer.totalMs(), 50);
    timer.setAccounting(false);
    player->setInScript(true);
    fixture.clock.advanceMillis(40);
    player->setInScript(false);
    EXPECT_EQ(timer.totalMs(), 50);
    player->attachScriptTimer(nullptr);
    delete player;
}

TEST(ScriptTime, SectionsNestAndHoldThePlayTimer)
{
    PlayerFixture fixture;
    TestPlayer* player = fixture.makeStartedPlayer(30);
    ScriptTimer timer(player->clock());
    player->attachScriptTimer(&timer);
    int stops = player->timerStops;
    int starts = player->timerStarts;
    player->beginScriptTimeSection();
    player->beginScriptTimeSection();
    EXPECT_EQ(player->timerStops, stops + 1);
    EXPECT_EQ(player->playTimerRuns(), 0);
    EXPECT_TRUE(timer.running());
    // Ticks do no frame work inside a section.
    fixture.clock.advanceMillis(100);
    player->tick();
    EXPECT_EQ(player->framePacing().framesRun(), 0);
    player->endScriptTimeSection();
    EXPECT_TRUE(timer.running());
    player->endScriptTimeSection();
    EXPECT_FALSE(timer.running());
    EXPECT_EQ(timer.totalMs(), 100);
    EXPECT_EQ(player->timerStarts, starts + 1);
    EXPECT_EQ(player->playTimerRuns(), 1);
    player->endScriptTimeSection();   // unbalanced: ignored
    EXPECT_EQ(player->scriptSectionDepth(), 0);
    player->attachScriptTimer(nullptr);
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
        fixture.settings().scriptStuckTimeoutMs = c.admin;
        player->setScriptTimeoutMs(c.requested);
        EXPECT_EQ(player->scriptTimeoutMs(), c.timeout) << c.admin << " " << c.requested;
    }
    delete player;
}

TEST(ScriptTime, FirstTimeoutIsComputedOnceAndKept)
{
    PlayerFixture fixture;
    TestPlayer* player = fixture.makePlayer();
    player->platformTimeoutMs = 90000;
    EXPECT_EQ(player->scriptTimeoutMs(), 60000) << "the platform's default is limited too";
    player->platformTimeoutMs = 5000;
    fixture.settings().scriptStuckTimeoutMs = 3000;
    EXPECT_EQ(player->scriptTimeoutMs(), 60000) << "stored at the first computation";
    player->restoreScriptTimeBudget(0);
    EXPECT_EQ(player->scriptTimeoutMs(), 3000);
    delete player;
}

TEST(ScriptTime, RedrawRegionsOnAndOffRepaintsTheStageOnce)
{
    PlayerFixture fixture;
    TestPlayer* player = fixture.makePlayer();
    player->setShowRedrawRegions(false);
    player->setShowRedrawRegions(true);
    player->setShowRedrawRegions(true);
    EXPECT_EQ(player->wholeStageRepaints(), 0);
    player->setShowRedrawRegions(false);
    player->setShowRedrawRegions(false);
    EXPECT_EQ(player->wholeStageRepaints(), 1);
    delete player;
}

} // namespace
} // namespace coreplayer
