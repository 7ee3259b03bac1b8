// The main-thread run loop: posted tasks from many threads, timers on a
// manual clock (order, ties, repeats, delay 0, cancellation) and SDL's
// events as a source.

#include "platform/runloop/RunLoop.h"
#include "platform/runloop/SdlEventSource.h"

#include <SDL.h>
#include <gtest/gtest.h>

#include <array>
#include <atomic>
#include <string>
#include <thread>
#include <vector>

namespace platform {
namespace {

TEST(RunLoop, TasksPostedFromFourThreadsRunOnTheLoopThreadInOrderPerThread)
{
    RunLoop loop;
    ASSERT_TRUE(loop.isValid());
    constexpr int kThreads = 4, kTasks = 10000;
    // Needs no atomics: the posted tasks alone touch it, and they are all meant to run on the
    // loop's thread.
    std::array<int, kThreads> next {};
    std::atomic<int> wrongThread { 0 }, outOfOrder { 0 }, ran { 0 };
    const std::thread::id main = std::this_thread::get_id();
    std::vector<std::thread> posters;
    for (int t = 0; t < kThreads; ++t) {
        // t is captured by value, since the loop variable changes while the threads run.
        posters.emplace_back([&, t] {
            for (int i = 0; i < kTasks; ++i) {
                loop.post([&, t, i] {
                    if (std::this_thread::get_id() != main)
                        ++wrongThread;
                    if (next[t] != i)
                        ++outOfOrder;
                    // Set from i rather than incremented, so one misplaced task is not counted
                    // again for every task after it.
                    next[t] = i + 1;
                    ++ran;
                });
            }
        });
    }
    // Bounded: each turn blocks at most 100 ms.
    for (int turn = 0; turn < 100000 && ran.load() < kThreads * kTasks; ++turn)
        loop.runOnce(100);
    for (std::thread& poster : posters)
        poster.join();
    // Gives a leftover or repeated task the chance to run, so that the exact count below would
    // notice it.
    loop.runOnce(0);
    EXPECT_EQ(ran.load(), kThreads * kTasks);
    EXPECT_EQ(wrongThread.load(), 0);
    EXPECT_EQ(outOfOrder.load(), 0);
}

TEST(RunLoop, ARepeatingTenMillisecondTimerFiresExactlyOneHundredTimesInOneSecond)
{
    base::ManualClock clock;
    RunLoop loop(clock);
    int fired = 0;
    std::vector<uint64_t> at;
    loop.addRepeatingTimer(10, [&] {
        ++fired;
        at.push_back(clock.nowMillis());
    });
    // One call covers the whole second, yet each callback reads its own deadline from the clock:
    // 10 at the first firing and 1000 at the last, so a deadline at the very end of the step
    // counts.
    loop.advance(clock, 1000);
    EXPECT_EQ(fired, 100);
    ASSERT_EQ(at.size(), 100u);
    EXPECT_EQ(at.front(), 10u);
    EXPECT_EQ(at.back(), 1000u);
    // Stepping in uneven pieces gives the same count.
    base::ManualClock other;
    RunLoop again(other);
    int count = 0;
    again.addRepeatingTimer(10, [&] { ++count; });
    // The steps add up to 1000. The clock stands at 3, 253, 260, 261 and 1000 after them, which
    // makes 0, 25, 26, 26 and 100 firings so far.
    for (uint64_t step : { 3u, 250u, 7u, 1u, 739u })
        again.advance(other, step);
    EXPECT_EQ(count, 100);
}

TEST(RunLoop, TimersFireInDeadlineOrderWithTiesInCreationOrder)
{
    base::ManualClock clock;
    RunLoop loop(clock);
    std::string order;
    loop.addTimer(30, [&] { order += "c"; });
    loop.addTimer(10, [&] { order += "a"; });
    loop.addTimer(20, [&] { order += "b1"; });
    loop.addTimer(20, [&] { order += "b2"; });
    RunLoop::TimerId dropped = loop.addTimer(15, [&] { order += "x"; });
    loop.addTimer(20, [&] { order += "b3"; });
    EXPECT_TRUE(loop.cancelTimer(dropped));
    // A timer that was already cancelled is no longer known, so the second call reports false.
    EXPECT_FALSE(loop.cancelTimer(dropped));
    loop.advance(clock, 100);
    EXPECT_EQ(order, "ab1b2b3c");
    EXPECT_EQ(loop.timerCount(), 0u);
    // All due at once in one turn: still by deadline, then creation.
    order.clear();
    loop.addTimer(5, [&] { order += "2"; });
    loop.addTimer(1, [&] { order += "1"; });
    loop.addTimer(5, [&] { order += "3"; });
    // Moves the clock without turning the loop, so deadlines 1, 5 and 5 are all past when the
    // single turn below runs.
    clock.advanceMillis(50);
    loop.runOnce(0);
    EXPECT_EQ(order, "123");
}

TEST(RunLoop, ADelayOfZeroRunsOnTheNextTurnNotTheCurrentOne)
{
    base::ManualClock clock;
    RunLoop loop(clock);
    std::vector<std::string> log;
    // Both additions are made while a turn is running, so neither may run in that turn.
    loop.post([&] {
        log.push_back("task");
        loop.addTimer(0, [&] { log.push_back("timer"); });
        loop.post([&] { log.push_back("posted from a task"); });
    });
    loop.runOnce(0);
    EXPECT_EQ(log, std::vector<std::string>({ "task" }));
    loop.runOnce(0);
    // The timer was added before the second task but runs after it: within a turn, posted tasks go
    // before due timers.
    EXPECT_EQ(log, std::vector<std::string>({ "task", "posted from a task", "timer" }));
    // A timer that re-arms itself with delay 0 fires once per turn.
    int chained = 0;
    std::function<void()> again = [&] {
        if (++chained < 5)
            loop.addTimer(0, again);
    };
    loop.addTimer(0, again);
    for (int i = 0; i < 3; ++i)
        loop.runOnce(0);
    // Three turns give three firings, short of the limit of five; a loop that took in newly added
    // timers during a turn would have reached five.
    EXPECT_EQ(chained, 3);
}

TEST(RunLoop, ARepeatingTimerCanCancelItselfAndARealClockTimerWakesABlockedTurn)
{
    base::ManualClock clock;
    RunLoop loop(clock);
    int fired = 0;
    // Declared before the callback, which captures it by reference and so sees the id assigned
    // once addRepeatingTimer returns.
    RunLoop::TimerId id = 0;
    id = loop.addRepeatingTimer(10, [&] {
        if (++fired == 3)
            loop.cancelTimer(id);
    });
    // Leaves time for 20 firings; only those at 10, 20 and 30 ms happen.
    loop.advance(clock, 200);
    EXPECT_EQ(fired, 3);

    RunLoop real;
    bool due = false;
    real.addTimer(20, [&] { due = true; });
    uint64_t before = base::monotonicMillis();
    // Allows for turns that come back before the timer is due, while keeping the number of turns
    // bounded.
    for (int i = 0; i < 100 && !due; ++i)
        real.runOnce(-1);   // blocks only until the deadline
    EXPECT_TRUE(due);
    EXPECT_GE(base::monotonicMillis() - before, 20u);
}

TEST(RunLoop, QuitFromAnotherThreadEndsRun)
{
    RunLoop loop;
    std::atomic<int> ran { 0 };
    std::thread other([&] {
        loop.post([&] { ++ran; });
        loop.quit();
    });
    loop.run();
    other.join();
    // The quit may end run() before the posted task has had its turn. After the join the task is
    // certain to have been posted, so this turn picks it up if it is still waiting.
    loop.runOnce(0);
    EXPECT_EQ(ran.load(), 1);
}

TEST(RunLoop, DeliversSdlEventsAsOneSource)
{
    // The dummy driver needs no display; the hint has to be set before SDL starts its video part.
    SDL_SetHint(SDL_HINT_VIDEODRIVER, "dummy");
    ASSERT_EQ(SDL_Init(SDL_INIT_EVENTS), 0) << SDL_GetError();
    Uint32 type = SDL_RegisterEvents(1);
    ASSERT_NE(type, Uint32(-1));
    std::vector<int> codes;
    SdlEventSource source([&](const SDL_Event& event) {
        // SDL may queue events of its own, so only the type registered here is recorded.
        if (event.type == type)
            codes.push_back(event.user.code);
    });
    RunLoop loop;
    loop.addSource(&source);
    for (int code : { 7, 8 }) {
        SDL_Event event {};
        event.type = type;
        event.user.code = code;
        // SDL_PushEvent copies the event, so the local one may go out of scope; 1 means queued, 0
        // filtered out and a negative value an error.
        ASSERT_EQ(SDL_PushEvent(&event), 1);
    }
    // The source bounds the wait, so an unlimited turn still comes back.
    loop.runOnce(-1);
    EXPECT_EQ(codes, std::vector<int>({ 7, 8 }));
    // With the source removed, the event pushed below stays in SDL's queue and the count of codes
    // remains 2.
    loop.removeSource(&source);
    SDL_Event late {};
    late.type = type;
    late.user.code = 9;
    SDL_PushEvent(&late);
    loop.runOnce(0);
    EXPECT_EQ(codes.size(), 2u);
    SDL_Quit();
}

} // namespace
} // namespace platform
