// The platform player driven from the main run loop on the manual clock:
// the play step and its interval statistics, the network timer and its
// single instance per player, the service budgets of the asynchronous
// messages, and killTimers.

#include "platform/runloop/RunLoop.h"
#include "player/core/clock/FramePacing.h"
#include "player/core/platform/CTPlayerTimerGlue.h"
#include "tests/player/core/PlayerTestSupport.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <memory>
#include <string>

namespace coreplayer {
namespace {

using test::CountingMessage;
using test::PlayerFixture;

// A network object that counts its per-tick service.
struct ServedObject final : ASyncObject {
    explicit ServedObject(CorePlayer* player) : ASyncObject(player) { }
    void serviceTick() override { ++served; }
    int served = 0;
};

// Counts the calls the player makes to its stage view. The sizes start at -1, so a setContentSize
// that never came can be told from one that passed 0.
struct RecordingStageView final : CTPlayer::StageView {
    void didLoad() override { ++didLoads; }
    void setContentSize(int width, int height) override
    {
        this->width = width;
        this->height = height;
    }
    int didLoads = 0;
    int width = -1, height = -1;
};

// The loop is built on the fixture's manual clock, so time passes for timers and players only when
// a test moves that clock.
struct TimerGlue : ::testing::Test {
    void SetUp() override
    {
        loop = std::make_unique<platform::RunLoop>(fixture.clock);
    }
    // Makes a player started at the given frame rate and attaches it to this test's loop. Tests
    // that need a player with no movie call makePlayer themselves.
    TestPlayer* started(double rate)
    {
        TestPlayer* player = fixture.makeStartedPlayer(rate);
        player->setRunLoop(loop.get());
        return player;
    }
    // The display timer: steps at k / 60 s, k = 1..steps.
    void displaySteps(TestPlayer* player, int steps)
    {
        for (int k = 1; k <= steps; ++k) {
            // Each time is computed afresh from k instead of by adding 16.67 again and again, so
            // no rounding error builds up over many steps.
            fixture.setMs(k * 1000.0 / 60.0);
            ASSERT_TRUE(player->playNowIfPlaying());
        }
    }

    // The order of these two matters: members are destroyed in reverse, so the loop goes before
    // the clock it was given.
    PlayerFixture fixture;
    std::unique_ptr<platform::RunLoop> loop;
};

TEST_F(TimerGlue, PlayStepsMeasureTheIntervalsBetweenThem)
{
    TestPlayer* player = started(60);
    RecordingStageView view;
    player->setStageView(&view);
    CTPlayerTimerGlue& glue = player->timerGlue();

    fixture.setMs(1000.0 / 60.0);
    ASSERT_TRUE(player->playNowIfPlaying());
    EXPECT_EQ(glue.doPlayInvocations(), 0) << "the first step counts no interval";
    EXPECT_EQ(glue.doPlayIntervalSum(), 0);
    EXPECT_EQ(view.didLoads, 1);

    fixture.setMs(2 * 1000.0 / 60.0);
    ASSERT_TRUE(player->playNowIfPlaying());
    EXPECT_EQ(glue.doPlayInvocations(), 1);
    EXPECT_EQ(glue.doPlayIntervalSum(), 16);   // getTimer 17, then 33

    fixture.setMs(3 * 1000.0 / 60.0);
    ASSERT_TRUE(player->playNowIfPlaying());
    EXPECT_EQ(view.didLoads, 1) << "didLoad is sent once";
    EXPECT_EQ(glue.doPlayInvocations(), 2);
    // The second interval is 50 - 33 = 17 ms, on top of the 16 before it. The sum is thus the last
    // reading less the first, 50 - 17 = 33.
    EXPECT_EQ(glue.doPlayIntervalSum(), 33);   // then 50
}

TEST_F(TimerGlue, HundredTwentyStepsAverageOneSixtiethOfASecond)
{
    TestPlayer* player = started(60);
    displaySteps(player, 120);
    // 120 steps have 119 intervals between them. Their sum is 2000 - 17 = 1983 ms, and 1983 / 119
    // is about 16.664, which the tolerance of 0.01 below accepts.
    EXPECT_EQ(player->timerGlue().doPlayInvocations(), 119);
    EXPECT_NEAR(player->timerGlue().averageDoPlayInterval(), 16.67, 0.01);
}

// A first reading of 0 is a reading: the second step measures from it.
TEST_F(TimerGlue, AFirstStepAtTimeZeroStillStartsTheMeasure)
{
    TestPlayer* player = started(60);
    ASSERT_EQ(player->getTimer(), 0);
    ASSERT_TRUE(player->playNowIfPlaying());
    fixture.setMs(20);
    ASSERT_TRUE(player->playNowIfPlaying());
    // If a reading of 0 were taken to mean that there is none yet, the second step would count as
    // the first and this would still be 0.
    EXPECT_EQ(player->timerGlue().doPlayInvocations(), 1);
    EXPECT_EQ(player->timerGlue().doPlayIntervalSum(), 20);
}

TEST_F(TimerGlue, NoMovieNoStep)
{
    TestPlayer* player = fixture.makePlayer();
    player->setRunLoop(loop.get());
    RecordingStageView view;
    player->setStageView(&view);
    // True does not mean that a frame ran: a player without a movie answers the same, and only the
    // missing didLoad shows that nothing was played.
    EXPECT_TRUE(player->playNowIfPlaying());
    EXPECT_EQ(view.didLoads, 0);
}

TEST_F(TimerGlue, TwoLoadsLeaveOneNetworkTimer)
{
    TestPlayer* player = fixture.makePlayer();
    player->setRunLoop(loop.get());
    RecordingStageView view;
    player->setStageView(&view);
    ServedObject object(player);
    fixture.asyncManager().add(&object);

    ASSERT_TRUE(player->loadMovieFromURL("app:/first.qvx"));
    ASSERT_TRUE(player->loadMovieFromURL("app:/second.qvx"));
    EXPECT_TRUE(player->timerGlue().hasNetworkTimer());
    // A second timer would serve the object twice in each 10 ms, so the counts below depend on
    // this one too.
    EXPECT_EQ(loop->timerCount(), 1u);
    EXPECT_EQ(view.width, player->rootMovie().width);

    loop->advance(fixture.clock, 10);
    EXPECT_EQ(object.served, 1) << "served once per 10 ms";
    loop->advance(fixture.clock, 90);
    EXPECT_EQ(object.served, 10);

    // Busy, cancelled or finished objects are passed over.
    object.setIdle(false);
    loop->advance(fixture.clock, 10);
    EXPECT_EQ(object.served, 10);
    // Made idle again so that the unchanged count after the unload is due to the stopped timer and
    // not to a busy object.
    object.setIdle(true);

    player->stopForUnload();
    EXPECT_FALSE(player->timerGlue().hasNetworkTimer());
    EXPECT_EQ(loop->timerCount(), 0u);
    loop->advance(fixture.clock, 50);
    EXPECT_EQ(object.served, 10);
    // The manager was given the address of a local object, so it is taken out before the object
    // goes out of scope.
    fixture.asyncManager().remove(&object);
}

TEST_F(TimerGlue, AfterKillTimersNoCallbackDoesAnything)
{
    TestPlayer* player = started(60);
    ServedObject object(player);
    fixture.asyncManager().add(&object);
    CTPlayerTimerGlue& glue = player->timerGlue();
    ASSERT_TRUE(glue.startNetworkTimer());
    ASSERT_TRUE(glue.startPlayTimerWithMilliseconds(16));
    EXPECT_EQ(loop->timerCount(), 2u);

    glue.killTimers();
    EXPECT_TRUE(glue.didKillTimers());
    EXPECT_EQ(loop->timerCount(), 0u);
    int frames = player->framePacing().framesRun();
    // Callbacks the loop would still deliver.
    glue.doNetwork();
    // At 60 frames a second 100 ms is well past the next frame. Without this move the unchanged
    // frame count would prove nothing.
    fixture.setMs(100);
    EXPECT_TRUE(glue.doPlay());
    EXPECT_TRUE(player->playNowIfPlaying());
    // The object is still idle, so doNetwork would have served it had the timers not been killed.
    EXPECT_EQ(object.served, 0);
    EXPECT_EQ(player->framePacing().framesRun(), frames);
    EXPECT_EQ(glue.doPlayInvocations(), 0);
    fixture.asyncManager().remove(&object);
}

// The posted service of a playing player runs messages for frame
// interval / 0.33 ms: each message here takes 10 ms, the budget is checked
// before every message but the first.
TEST_F(TimerGlue, ThePlayingPlayersBudgetIsTheFrameIntervalOverAThird)
{
    // At 60 the interval is 16.67 ms, and 16.67 / 0.33 cut to a whole number is 50. Messages start
    // at 0, 10, up to 50 ms, which makes 6: a start exactly on the budget still runs, one at 60
    // does not. At 30 the budget is 101, the last start is at 100, and 11 run.
    struct Case {
        double rate;
        int32_t budget;
        int runs;
    } cases[] = {
        {60, 50, 6},
        {30, 101, 11},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.rate);
        TestPlayer* player = started(c.rate);
        EXPECT_EQ(player->asyncBudgetAfterTick(), c.budget);
        test::Target target(player);
        int32_t id = fixture.asyncManager().add(&target);
        std::atomic<int> runs {0};
        for (int i = 0; i < 20; ++i)
            player->postAsyncMessage(new CountingMessage(id, &runs, nullptr, [&] { fixture.clock.advanceMillis(10); }));
        loop->runOnce(0);
        EXPECT_EQ(runs, c.runs);
        // The run stopped early and posted the next service.
        loop->runOnce(0);
        // The second service has a full budget of its own, though the clock was never set back. At
        // 60 that gives 12 runs in all; at 30 the 20 messages run out before 22.
        EXPECT_EQ(runs, std::min(20, 2 * c.runs));
        fixture.asyncManager().remove(&target);
        delete player;
    }
}

TEST_F(TimerGlue, APlayerThatPlaysNothingIsServedForAnHour)
{
    TestPlayer* player = fixture.makePlayer();
    player->setRunLoop(loop.get());
    test::Target target(player);
    int32_t id = fixture.asyncManager().add(&target);
    std::atomic<int> runs {0};
    // Four more messages than the budget admits, so the run ends on time and not for want of
    // messages.
    for (int i = 0; i < 405; ++i)
        player->postAsyncMessage(new CountingMessage(id, &runs, nullptr, [&] { fixture.clock.advanceMillis(9000); }));
    loop->runOnce(0);
    // 9 s a message: the 401st starts at 3,600,000 ms, within the budget;
    // the 402nd would start after it.
    EXPECT_EQ(runs, 401);
    EXPECT_EQ(ServiceASyncOnMainThread::initWithCorePlayer(nullptr), nullptr);
    fixture.asyncManager().remove(&target);
}

TEST(PlatformPlayer, AModalAlertIsOneLineAndDoesNotWait)
{
    PlayerFixture fixture;
    TestPlayer* player = fixture.makePlayer();
    ::testing::internal::CaptureStderr();
    player->showModalAlert("Download Error", "File downloads not supported.");
    std::string line = ::testing::internal::GetCapturedStderr();
    EXPECT_EQ(line, "Download Error: File downloads not supported. [ OK ? ]\n");
}

TEST(PlatformPlayer, UsagePingFields)
{
    PlayerFixture fixture;
    CTPlayer& player = *fixture.makePlayer();
    setenv("LANGUAGE", "pt_BR:en", 1);
    std::string query = "v=1";
    player.appendRuntimeQuery(query);
    unsetenv("LANGUAGE");
    // The language is the first entry of the list, cut before the underscore: "pt_BR:en" gives
    // "pt". Values are percent-escaped, the space as %20 and the comma as %2C, and the fields
    // follow what the query already held.
    EXPECT_EQ(query, "v=1&runtimeType=c&os=i&osVer=iPhone%20OS%209.3%20Linux1%2C1&arch=ARM&lang=pt");
}

TEST(PlatformPlayer, TheURLTextTheSystemIsAskedToOpen)
{
    // White space is dropped at the front only; a trailing space stays. A query the URL already
    // ends with is not added again.
    struct Case {
        const char* url;
        const char* query;
        const char* text;
    } cases[] = {
        {" \t\r\nhttp://example.com/a", "", "http://example.com/a"},
        {"http://example.com/a", "x=1&y=2", "http://example.com/a?x=1&y=2"},
        {"http://example.com/a?x=1&y=2", "x=1&y=2", "http://example.com/a?x=1&y=2"},   // not twice
        {"http://example.com/a?x=1", "y=2", "http://example.com/a?x=1?y=2"},
        {"  mailto:lab@example.com ", "", "mailto:lab@example.com "},
        {" \t ", "", ""},
    };
    for (const Case& c : cases)
        EXPECT_EQ(CTPlayer::systemURLText(c.url, c.query), c.text) << c.url;

    // Headless, the text is only written out.
    PlayerFixture fixture;
    TestPlayer* player = fixture.makePlayer();
    URLRequest request(player->security());
    request.url = "  http://example.com/lab";
    const char query[] = "page=2";
    // The array's size counts the closing zero, so one is taken off: 7 - 1 = 6 bytes of "page=2".
    request.setPostData(reinterpret_cast<const uint8_t*>(query), sizeof query - 1);
    ::testing::internal::CaptureStderr();
    // The qualified name calls CTPlayer's own version, even where TestPlayer overrides it.
    player->CTPlayer::openURLInSystem(request);
    EXPECT_EQ(::testing::internal::GetCapturedStderr(), "openURLInSystem: http://example.com/lab?page=2\n");
}

TEST(PlatformPlayer, DIDareruvAnswers)
{
    PlayerFixture fixture;
    CTPlayer& player = *fixture.makePlayer();
    // The prefix and the command are matched without regard to case. Quit and exec answer 0, other
    // commands after the prefix 1, even an empty one; text without the prefix and its colon
    // answers 0.
    const std::pair<const char*, int> rows[] = {
        {"DIDareruv:QUIT", 0}, {"DIDareruv:quit", 0}, {"quit", 0}, {"DIDareruv:exec", 0}, {"didareruv:EXEC", 0},
        {"DIDareruv:Fullscreen", 1}, {"DIDareruv:trapAllKeys", 1}, {"DIDareruv:allowscale", 1},
        {"DIDareruv:showmenu", 1}, {"DIDareruv:whatever", 1}, {"DIDAreruv:", 1}, {"DIDareruv", 0}, {"", 0},
    };
    for (auto [command, answer] : rows)
        EXPECT_EQ(player.handleDIDareruv(command, "toggle"), answer) << command;
    EXPECT_EQ(player.handleDIDareruv(nullptr, nullptr), 0);
}

} // namespace
} // namespace coreplayer
