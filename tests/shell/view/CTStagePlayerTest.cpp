// The stage view's player under its display timer, on real globals and a
// manual clock: the bridge's player used as given, a player made through
// the globals on the first tick and bound there, another try on the next
// tick when none could be had, and who destroys which player.

#include "platform/runloop/RunLoop.h"
#include "player/core/platform/CTPlayerTimerGlue.h"
#include "shell/view/CTDisplayTimer.h"
#include "shell/view/CTStagePlayer.h"
#include "tests/player/core/PlayerTestSupport.h"

#include <gtest/gtest.h>

#include <memory>

namespace shell {
namespace {

using coreplayer::CorePlayer;
using coreplayer::CTPlayer;

struct DidLoadCount final : CTPlayer::StageView {
    void didLoad() override { ++didLoads; }
    void setContentSize(int, int) override { }
    int didLoads = 0;
};

struct StagePlayerRun {
    coreplayer::test::PlayerFixture fixture;
    platform::RunLoop loop { fixture.clock };
    bool globalsReady = true;
    DidLoadCount stageView;
    int binds = 0;
    bool boundInEntry = false;
    bool boundWithLoop = false;
    std::unique_ptr<CTStagePlayer> stage = std::make_unique<CTStagePlayer>(
        loop, [this] { return globalsReady ? fixture.globals.get() : nullptr; },
        [this](CTPlayer& player) {
            ++binds;
            boundInEntry = player.entryDepth() > 0;
            boundWithLoop = player.runLoop() == &loop;
            // A movie playing, so that each tick is a play step the view hears.
            player.setStageView(&stageView);
            player.rootMovie().frameRate = 60;
            player.setMovieStarted(true);
            player.startMovieClock();
        });
    CTDisplayTimer timer { loop, [this] { (void)stage->displayTimerDraw(); } };

    // The display timer's next tick (1/60 s, the fast timer).
    void nextTick() { loop.advance(fixture.clock, 17); }
};

TEST(CTStagePlayer, TheFirstDisplayTickMakesThePlayerAndBindsIt)
{
    StagePlayerRun run;
    const uint32_t before = run.fixture.livePlayers();
    run.timer.start(false, false);
    EXPECT_EQ(run.stage->player(), nullptr) << "nothing is made before the first tick";

    run.nextTick();
    CTPlayer* made = run.stage->player();
    ASSERT_NE(made, nullptr);
    EXPECT_TRUE(run.stage->madePlayer());
    EXPECT_EQ(run.fixture.livePlayers(), before + 1);
    EXPECT_EQ(run.binds, 1);
    EXPECT_TRUE(run.boundInEntry) << "bound inside the new player's entry";
    EXPECT_TRUE(run.boundWithLoop) << "given the run loop before it is bound";
    EXPECT_EQ(run.stageView.didLoads, 1) << "the first tick is also the first play step";

    for (int k = 0; k < 3; ++k)
        run.nextTick();
    EXPECT_EQ(run.stage->player(), made) << "later ticks use the same player";
    EXPECT_EQ(run.binds, 1);
    EXPECT_EQ(run.fixture.livePlayers(), before + 1);
    EXPECT_EQ(made->timerGlue().doPlayInvocations(), 3) << "one play step a tick, the first counts no interval";

    run.stage.reset();   // the view goes: the player it made goes with it
    EXPECT_EQ(run.fixture.livePlayers(), before);
    EXPECT_FALSE(CorePlayer::isRegistered(made));
    run.timer.stop();
}

TEST(CTStagePlayer, ATickWithoutGlobalsMakesNoneAndTheNextTriesAgain)
{
    StagePlayerRun run;
    const uint32_t before = run.fixture.livePlayers();
    run.globalsReady = false;
    run.timer.start(false, false);
    run.nextTick();
    run.nextTick();
    EXPECT_EQ(run.stage->player(), nullptr);
    EXPECT_EQ(run.binds, 0);
    EXPECT_EQ(run.fixture.livePlayers(), before);

    run.globalsReady = true;
    run.nextTick();
    ASSERT_NE(run.stage->player(), nullptr);
    EXPECT_EQ(run.binds, 1);
    EXPECT_EQ(run.fixture.livePlayers(), before + 1);
    run.timer.stop();
}

TEST(CTStagePlayer, TheBridgesPlayerIsUsedAsGivenAndStaysItsGivers)
{
    StagePlayerRun run;
    coreplayer::TestPlayer* given = run.fixture.makeStartedPlayer(60);
    const uint32_t before = run.fixture.livePlayers();
    run.stage->setPlayer(given);
    run.timer.start(false, false);
    for (int k = 0; k < 3; ++k)
        run.nextTick();
    EXPECT_EQ(run.stage->player(), given);
    EXPECT_FALSE(run.stage->madePlayer());
    EXPECT_EQ(run.binds, 0) << "the bridge bound it";
    EXPECT_EQ(run.fixture.livePlayers(), before);
    // Without a run loop the tick also serves the player's queue: every tick
    // is a play step all the same.
    EXPECT_EQ(given->timerGlue().doPlayInvocations(), 2);

    run.stage->unloadMovie();
    EXPECT_EQ(run.stage->player(), nullptr);
    EXPECT_TRUE(CorePlayer::isRegistered(given)) << "an unload leaves a given player to its giver";
    run.timer.stop();
}

TEST(CTStagePlayer, AnUnloadDestroysAMadePlayerAndTheNextTickMakesAnother)
{
    StagePlayerRun run;
    const uint32_t before = run.fixture.livePlayers();
    run.timer.start(false, false);
    run.nextTick();
    CTPlayer* first = run.stage->player();
    ASSERT_NE(first, nullptr);
    run.stage->unloadMovie();
    EXPECT_EQ(run.stage->player(), nullptr);
    EXPECT_FALSE(CorePlayer::isRegistered(first));
    EXPECT_EQ(run.fixture.livePlayers(), before);

    run.nextTick();
    ASSERT_NE(run.stage->player(), nullptr);
    EXPECT_EQ(run.binds, 2);
    // A given player replaces the made one, which goes.
    CTPlayer* second = run.stage->player();
    coreplayer::TestPlayer* given = run.fixture.makeStartedPlayer(60);
    run.stage->setPlayer(given);
    EXPECT_FALSE(CorePlayer::isRegistered(second));
    EXPECT_EQ(run.stage->player(), given);
    run.timer.stop();
}

} // namespace
} // namespace shell
