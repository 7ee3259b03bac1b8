/*
 * Drives a player's queue of asynchronous messages through posting, budgeted runs, pruning and
 * shutdown, on a clock that moves only when a test advances it. The fixture holds one player and
 * one registered target, and its helper posts messages that report into two shared counters, one
 * for runs and one for destructions. Comparing the counters tells a delivered message from one
 * dropped unrun. The player must be gone before the counters are, because queued messages point at
 * them.
 */
#include "tests/player/core/PlayerTestSupport.h"

#include <gtest/gtest.h>

#include <thread>
#include <vector>

namespace coreplayer {
namespace {

using test::CountingMessage;
using test::PlayerFixture;
using test::Target;

struct AsyncMessages : ::testing::Test {
    void SetUp() override
    {
        player = fixture.makePlayer();
        player->rootMovie().frameRate = 30;
        target = std::make_unique<Target>(player);
        targetId = fixture.asyncManager().add(target.get());
    }
    void TearDown() override
    {
        // The shutdown test has already removed and reset the target and set the player to null.
        // Both cases pass through here harmlessly, since deleting a null pointer does nothing.
        if (target)
            fixture.asyncManager().remove(target.get());
        delete player;
    }
    // An id of 0 selects the fixture's own target, so the hook can be given alone. The message is
    // not deleted here: the destroyed counter shows the queue disposing of it.
    void post(std::function<void()> hook = nullptr, int32_t id = 0)
    {
        player->postAsyncMessage(new CountingMessage(id ? id : targetId, &runs, &destroyed, std::move(hook)));
    }

    PlayerFixture fixture;
    TestPlayer* player = nullptr;
    std::unique_ptr<Target> target;
    int32_t targetId = 0;
    std::atomic<int> runs { 0 };
    std::atomic<int> destroyed { 0 };
};

TEST_F(AsyncMessages, ABudgetOfZeroRunsExactlyOneMessage)
{
    // Each hook moves the clock 1 ms, so after the first message the elapsed 1 is past the budget
    // of 0 and two messages stay behind. Without the hook no time would pass at all.
    for (int i = 0; i < 3; ++i)
        post([&] { fixture.clock.advanceMillis(1); });
    player->runAsyncMessages(0);
    EXPECT_EQ(runs, 1);
    EXPECT_EQ(destroyed, 1);
    EXPECT_EQ(player->queuedAsyncMessages(), 2u);
    // Messages of a registered target stay queued and another pass is asked for.
    EXPECT_GE(player->servicingRequests.load(), 1);
    player->runAsyncMessages(1000);
    EXPECT_EQ(runs, 3);
    EXPECT_EQ(player->queuedAsyncMessages(), 0u);
}

TEST_F(AsyncMessages, TheBudgetStopsTheQueueBetweenMessages)
{
    for (int i = 0; i < 5; ++i)
        post([&] { fixture.clock.advanceMillis(10); });
    player->runAsyncMessages(25);   // elapsed 10, 20, 30: the fourth waits
    EXPECT_EQ(runs, 3);
    EXPECT_EQ(player->queuedAsyncMessages(), 2u);
}

TEST_F(AsyncMessages, MessagesForCancelledOrUnknownTargetsAreDestroyedUnrun)
{
    Target other(player);
    // Cancelling does not unregister: this target lives on the stack and still has to be removed
    // before the test returns.
    int32_t cancelledId = fixture.asyncManager().add(&other);
    fixture.asyncManager().cancel(cancelledId);
    post(nullptr, cancelledId);
    post(nullptr, 999999);   // never registered
    post();
    player->runAsyncMessages(1000);
    EXPECT_EQ(runs, 1);
    EXPECT_EQ(destroyed, 3);
    fixture.asyncManager().remove(&other);
}

TEST_F(AsyncMessages, AMessagePostedWhileRunningRunsLaterInTheSameCall)
{
    post([&] { post(); });
    // The clock stands still in this test, so the budget of 1000 cannot end the call before the
    // newly posted message is reached.
    player->runAsyncMessages(1000);
    EXPECT_EQ(runs, 2);
}

TEST_F(AsyncMessages, ANestedRunReturnsAtOnce)
{
    post([&] { player->runAsyncMessages(1000); });
    post();
    player->runAsyncMessages(1000);
    EXPECT_EQ(runs, 2);   // both by the outer call; the nested one ran nothing
}

TEST_F(AsyncMessages, PostingAskForAServicingPassOnlyIntoAnEmptyQueueWithARegisteredTarget)
{
    // The first post finds the queue empty and asks for a pass; the second finds one message
    // waiting and does not. After the run the queue is empty again, but an unknown target asks for
    // nothing, so the count stays 1.
    post();
    post();
    EXPECT_EQ(player->servicingRequests.load(), 1);
    player->runAsyncMessages(1000);
    post(nullptr, 424242);   // unregistered target
    EXPECT_EQ(player->servicingRequests.load(), 1);
}

TEST_F(AsyncMessages, ServicingWaitsWhileATickRuns)
{
    struct Poster : CorePlayer::EventListener {
        explicit Poster(AsyncMessages& t) : test(t) { }
        void tick(CorePlayer& p) override
        {
            test.post();
            p.serviceAsyncMessages(1000);
            // Read after the servicing attempt, so a count of 1 shows that the message was put off
            // and not run inside the tick.
            queuedInTick = p.queuedAsyncMessages();
        }
        AsyncMessages& test;
        uint32_t queuedInTick = 0;
    } poster(*this);
    player->setMovieStarted(true);
    player->startMovieClock();
    player->addEventListener(&poster);
    // At 30 frames a second a frame lasts about 33 ms, so 100 ms makes one due.
    fixture.clock.advanceMillis(100);
    DoPlay(player, 1, 1);
    player->removeEventListener(&poster);
    EXPECT_EQ(poster.queuedInTick, 1u);
    EXPECT_EQ(runs, 0);
    EXPECT_EQ(player->tickNesting(), 0);
    player->serviceAsyncMessages(1000);
    EXPECT_EQ(runs, 1);
}

TEST_F(AsyncMessages, PruneKeepsOnlyUnfinishedMessagesOfOtherPlayersTargets)
{
    TestPlayer* other = fixture.makePlayer();
    Target foreign(other);
    Target finished(other);
    finished.setFinished();
    int32_t foreignId = fixture.asyncManager().add(&foreign);
    int32_t finishedId = fixture.asyncManager().add(&finished);
    post();                       // own target: dropped
    post(nullptr, foreignId);     // kept
    post(nullptr, finishedId);    // finished: dropped
    post(nullptr, 777777);        // unknown: dropped
    player->pruneAsyncMessages();
    EXPECT_EQ(player->queuedAsyncMessages(), 1u);
    EXPECT_EQ(destroyed, 3);
    // The kept message runs from this player's queue although its target belongs to the other
    // player.
    player->runAsyncMessages(1000);
    EXPECT_EQ(runs, 1);
    fixture.asyncManager().remove(&foreign);
    fixture.asyncManager().remove(&finished);
    delete other;
}

TEST_F(AsyncMessages, EightThreadsPostWhileTheMainThreadRuns)
{
    constexpr int kThreads = 8;
    constexpr int kEach = 500;
    std::atomic<bool> go { false };
    std::vector<std::thread> posters;
    for (int t = 0; t < kThreads; ++t) {
        posters.emplace_back([&] {
            // The threads spin until the flag is set, so they post at the same time instead of one
            // after another as they are created.
            while (!go)
                std::this_thread::yield();
            for (int i = 0; i < kEach; ++i)
                post();
        });
    }
    go = true;
    while (runs < kThreads * kEach) {
        player->runAsyncMessages(1000);
        std::this_thread::yield();
    }
    for (auto& thread : posters)
        thread.join();
    // With the posters joined nothing can be added any more, so the queue can be checked for 0
    // after this pass.
    player->runAsyncMessages(1000);
    EXPECT_EQ(runs, kThreads * kEach);
    EXPECT_EQ(destroyed, kThreads * kEach);
    EXPECT_EQ(player->queuedAsyncMessages(), 0u);
}

TEST_F(AsyncMessages, APlayerThatMustShutDownIsShutDownInsteadOfRunningItsMessages)
{
    post();
    post();
    player->requestShutdown();
    player->runAsyncMessages(1000);   // deletes the player
    player = nullptr;
    EXPECT_EQ(runs, 0);
    EXPECT_EQ(destroyed, 2);          // the taken one and the one left in the queue
    EXPECT_EQ(fixture.livePlayers(), 0u);
    fixture.asyncManager().remove(target.get());
    target.reset();
}

} // namespace
} // namespace coreplayer
