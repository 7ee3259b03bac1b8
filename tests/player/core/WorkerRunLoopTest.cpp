// A worker's run loop on the isolate's own thread: its 0.25 s timer runs the
// play steps of the worker's player on the manual clock, a stop that comes
// before the loop runs ends it at once, and a loop with nothing to play
// runs no step. Ending the isolate ends its loop, and the worker player's
// asynchronous messages are served on the loop.

#include "player/core/async/ASyncManager.h"
#include "player/core/async/NetworkASyncMessageImpl.h"
#include "player/core/platform/CTPlayerIsolate.h"
#include "player/core/platform/CTPlayerTimerGlue.h"
#include "tests/support/BoundedWait.h"
#include "tests/player/core/PlayerTestSupport.h"
#include "vm/exec/workers/Aggregate.h"

#include <gtest/gtest.h>

#include <future>
#include <pthread.h>
#include <string>
#include <thread>

namespace coreplayer {
namespace {

using KKgc::FixedHeapRef;
using qorex::Aggregate;
using qorex::Isolate;
using qorex::IsolateState;

std::string currentThreadName()
{
    char name[32] = {};
    pthread_getname_np(pthread_self(), name, sizeof(name));
    return name;
}

// What the worker's player saw on its play steps, written on the worker's
// thread and read after a performed task has been waited for.
struct StepRecord {
    int steps = 0;
    std::string threadName;
    std::thread::id threadId;
    int32_t measured = 0;
    double intervalSum = 0;
    // Written as the worker's body ends.
    bool playerMade = false;
    bool ranToStop = false;
    int stepsAfterStop = -1;
};

// The worker of the tests: the base set-up, then the movie marked started
// at 4 frames a second (the loader here has no movie data to deliver).
class PlayingWorker final : public CTPlayerIsolate {
public:
    PlayingWorker(CTGlobals& globals, StepRecord& record, bool plays)
        : CTPlayerIsolate(globals, "app:/worker.qvx")
        , m_record(record)
        , m_plays(plays)
    {
    }

    void setUpWorkerPlayer(CTPlayer& player) override
    {
        CTPlayerIsolate::setUpWorkerPlayer(player);
        m_player = &player;
        m_record.playerMade = true;
        if (!m_plays)
            return;
        player.rootMovie().frameRate = 4;
        player.setMovieStarted(true);
        player.frameObserver = [this](CTPlayer&) {
            ++m_record.steps;
            m_record.threadName = currentThreadName();
            m_record.threadId = std::this_thread::get_id();
        };
    }

    // Runs on the worker's thread: the loop moves the manual clock on by
    // 'millis', firing what falls due on the way. False when no loop runs.
    bool advance(base::ManualClock& clock, uint64_t millis)
    {
        std::promise<void> done;
        if (!runLoopThread().perform([&](platform::RunLoop& loop) {
                loop.advance(clock, millis);
                // The glue counts a step's interval after the step's frames.
                m_record.measured = m_player->timerGlue().doPlayInvocations();
                m_record.intervalSum = m_player->timerGlue().doPlayIntervalSum();
                done.set_value();
            }))
            return false;
        return qx::test::waitReady(done.get_future(), "the run loop to advance the clock");
    }

    // Waits until the loop runs and its first firing is past: a task
    // performed after it has run.
    void waitForEntry(base::ManualClock& clock)
    {
        while (!advance(clock, 0))
            std::this_thread::yield();
    }

    // The worker's player, once set up (the worker's thread owns it).
    CTPlayer* player() const { return m_player; }

    void run(Isolate& isolate, KKgc::GC* gc) override
    {
        CTPlayerIsolate::run(isolate, gc);
        m_record.ranToStop = ranToStop();
        m_record.stepsAfterStop = m_record.steps;
    }

private:
    StepRecord& m_record;
    CTPlayer* m_player = nullptr;
    bool m_plays;
};

struct WorkerRunLoop : ::testing::Test {
    void SetUp() override
    {
        primordial = aggregate->newIsolate(0);
        aggregate->setIsolateState(*primordial, IsolateState::Starting);
    }
    void TearDown() override { finish(); }
    // Ends every worker and waits until their threads are joined.
    void finish()
    {
        if (finished)
            return;
        finished = true;
        aggregate->shutdownAll();
        aggregate->endIsolate(*primordial);
        aggregate->waitAllTerminated();
    }
    // A started worker running 'entry' (owned by its isolate from here on).
    FixedHeapRef<Isolate> spawn(PlayingWorker* entry)
    {
        FixedHeapRef<Isolate> worker = aggregate->newIsolate(primordial->id());
        worker->setEntry(std::unique_ptr<qorex::WorkerEntry>(entry));
        EXPECT_TRUE(aggregate->spawnIsolate(*worker));
        return worker;
    }

    test::PlayerFixture fixture;
    FixedHeapRef<Aggregate> aggregate { Aggregate::create() };
    FixedHeapRef<Isolate> primordial;
    bool finished = false;
};

TEST_F(WorkerRunLoop, AWorkerMoviesPlayerTicksEveryQuarterSecondOnItsOwnThread)
{
    StepRecord record;
    auto* entry = new PlayingWorker(*fixture.globals, record, true);
    FixedHeapRef<Isolate> worker = spawn(entry);
    entry->waitForEntry(fixture.clock);
    // The timer's first firing is due at once: one step at 0 ms.
    EXPECT_EQ(entry->runLoopThread().ticksRun(), 1u);

    ASSERT_TRUE(entry->advance(fixture.clock, 2000));
    // 250, 500, ... 2000 ms: eight more steps, each measured 250 ms after the last.
    EXPECT_EQ(entry->runLoopThread().ticksRun(), 9u);
    EXPECT_EQ(entry->runLoopThread().idleFirings(), 0u);
    EXPECT_EQ(record.measured, 8);
    EXPECT_EQ(record.intervalSum, 2000);
    EXPECT_GE(record.steps, 1) << "the steps ran the movie's frames";
    EXPECT_EQ(record.threadName, CTPlayerIsolate::threadName(worker->id()));
    EXPECT_NE(record.threadId, std::this_thread::get_id());
    EXPECT_NE(currentThreadName(), record.threadName);

    entry->stop();
    finish();
    EXPECT_EQ(worker->state(), IsolateState::Terminated);
    EXPECT_TRUE(record.ranToStop) << "a stop from another thread ends run with true";
}

TEST_F(WorkerRunLoop, AStopBeforeRunEndsTheLoopAtOnce)
{
    // A bare loop on this thread: run returns without a turn.
    CTRunLoopThread bare(fixture.clock);
    bare.stop();
    EXPECT_TRUE(bare.run());
    EXPECT_EQ(bare.ticksRun(), 0u);
    EXPECT_EQ(bare.idleFirings(), 0u);
    EXPECT_TRUE(bare.run()) << "the stop stays requested";

    // A worker stopped before its thread began: its player never steps.
    StepRecord record;
    auto* entry = new PlayingWorker(*fixture.globals, record, true);
    entry->stop();
    FixedHeapRef<Isolate> worker = spawn(entry);
    // Its body ends by itself: nothing asks the worker to end meanwhile.
    while (worker->state() != IsolateState::Terminated)
        std::this_thread::yield();
    finish();
    EXPECT_TRUE(record.ranToStop) << "run answered true";
    EXPECT_EQ(record.steps, 0);
    EXPECT_EQ(record.stepsAfterStop, 0);
    EXPECT_TRUE(record.playerMade) << "the player was made and set up";
}

// The timer fires every 250 ms whatever it has to tick; without a target,
// or with a player whose movie has not started, it runs no step.
TEST_F(WorkerRunLoop, WithNothingPlayingTheTimerRunsNoStep)
{
    StepRecord record;
    auto* entry = new PlayingWorker(*fixture.globals, record, false);
    FixedHeapRef<Isolate> worker = spawn(entry);
    entry->waitForEntry(fixture.clock);
    ASSERT_TRUE(entry->advance(fixture.clock, 1000));
    EXPECT_EQ(entry->runLoopThread().ticksRun(), 0u);
    EXPECT_EQ(entry->runLoopThread().idleFirings(), 5u);   // 0, 250, 500, 750, 1000 ms

    entry->runLoopThread().setTarget(nullptr);
    ASSERT_TRUE(entry->advance(fixture.clock, 500));
    EXPECT_EQ(entry->runLoopThread().ticksRun(), 0u);
    EXPECT_EQ(entry->runLoopThread().idleFirings(), 7u);
    EXPECT_EQ(record.steps, 0);
    // The worker writes the record as its body ends: wait for it here.
    entry->stop();
    finish();
    EXPECT_TRUE(record.ranToStop);
}

// Nothing but the isolate's end stops these loops: terminating the worker,
// shutting the aggregate down, or either before the loop began (then the
// body may not run at all, or sees the request at the loop's entry).
TEST_F(WorkerRunLoop, EndingTheIsolateEndsItsLoop)
{
    struct Case {
        const char* name;
        bool terminate;      // else shutdownAll
        bool loopRunning;    // asked once the loop runs
    };
    const Case cases[] = {
        { "terminate a running loop", true, true },
        { "shut down a running loop", false, true },
        { "terminate at once", true, false },
        { "shut down at once", false, false },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        FixedHeapRef<Aggregate> workers { Aggregate::create() };
        FixedHeapRef<Isolate> parent = workers->newIsolate(0);
        workers->setIsolateState(*parent, IsolateState::Starting);
        StepRecord record;
        auto* entry = new PlayingWorker(*fixture.globals, record, false);
        FixedHeapRef<Isolate> worker = workers->newIsolate(parent->id());
        worker->setEntry(std::unique_ptr<qorex::WorkerEntry>(entry));
        ASSERT_TRUE(workers->spawnIsolate(*worker));
        if (c.loopRunning)
            entry->waitForEntry(fixture.clock);
        if (c.terminate)
            workers->terminateIsolate(worker->id(), nullptr);
        else
            workers->shutdownAll();
        // The loop is the only thing the worker waits in.
        while (worker->state() != IsolateState::Terminated)
            std::this_thread::yield();
        if (c.loopRunning) {
            EXPECT_TRUE(record.ranToStop) << "the loop was stopped, not failed";
            EXPECT_GE(entry->runLoopThread().idleFirings(), 1u);
        }
        if (c.terminate)
            workers->shutdownAll();
        workers->endIsolate(*parent);
        workers->waitAllTerminated();
        EXPECT_EQ(workers->threadCount(), 0u);
    }
}

// One message for a worker player's object: it records the thread it ran
// on and says so.
class ThreadNoting final : public NetworkASyncMessageImpl {
public:
    ThreadNoting(int32_t target, std::promise<std::string>& ran) : NetworkASyncMessageImpl(target), m_ran(ran) { }
    void run(ASyncObject*) override { m_ran.set_value(currentThreadName()); }

private:
    std::promise<std::string>& m_ran;
};

// A player with no movie playing runs no play step, so only a service
// posted to the worker's loop can run its messages: they run there, on the
// worker's thread, as soon as they are posted from another thread.
TEST_F(WorkerRunLoop, TheWorkerPlayersMessagesAreServedOnItsLoop)
{
    StepRecord record;
    auto* entry = new PlayingWorker(*fixture.globals, record, false);
    FixedHeapRef<Isolate> worker = spawn(entry);
    entry->waitForEntry(fixture.clock);
    ASyncObject target(entry->player());
    fixture.asyncManager().add(&target);
    for (int message = 0; message < 3; ++message) {
        std::promise<std::string> ran;
        target.postMessage(new ThreadNoting(target.id(), ran));
        EXPECT_EQ(ran.get_future().get(), CTPlayerIsolate::threadName(worker->id())) << "message " << message;
    }
    EXPECT_EQ(entry->runLoopThread().ticksRun(), 0u);
    fixture.asyncManager().remove(&target);
    entry->stop();
    finish();
}

} // namespace
} // namespace coreplayer
