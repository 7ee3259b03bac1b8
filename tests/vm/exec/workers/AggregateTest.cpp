// Workers: states, start, run and termination (through the core's interrupt
// word and the worker's waits), and what a finished worker leaves behind.

#include "tests/vm/exec/workers/AggregateTestSupport.h"
#include "tests/vm/exec/workers/WorkersTestSupport.h"
#include "vm/core/coreservices/CoreErrors.h"
#include "vm/core/coreservices/CoreInterrupts.h"
#include "vm/core/errors/Exception.h"
#include "vm/core/errors/ScriptException.h"
#include "vm/core/frames/InterruptReason.h"
#include "vm/exec/workers/Channel.h"
#include "vm/exec/workers/ConditionData.h"
#include "vm/exec/workers/MutexData.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstring>
#include <mutex>
#include <vector>
#include <sched.h>
#include <thread>

namespace qorex::test {
namespace {

// Runs real workers on their own threads against one aggregate and checks what their creation,
// start, interruption and end leave behind. The fixture makes the test thread the primordial
// worker; a test gives each background worker a C++ body, waits with eventually for a state, then
// terminates it or lets it finish. Bodies and tests share atomics, since they run on different
// threads, and a body that would loop or block needs an interrupt or a flag to end. The fixture's
// finish ends the primordial worker too, so counts read after it drop to zero, while before it one
// active worker remains.
bool listed(Aggregate& aggregate, int32_t id)
{
    auto ids = aggregate.listWorkers();
    return std::find(ids.begin(), ids.end(), id) != ids.end();
}

TEST(IsolateState, NamesAndScriptVisibleNames)
{
    // Script sees fewer states than the aggregate keeps: the two steps before running still read
    // as new, finishing reads as running, and all four end states read as terminated.
    struct Case {
        IsolateState state;
        const char* name;
        const char* visible;
    };
    constexpr Case kCases[] = {
        { IsolateState::None, "none", "none" },
        { IsolateState::New, "new", "new" },
        { IsolateState::CanStart, "canstart", "new" },
        { IsolateState::Starting, "starting", "new" },
        { IsolateState::Running, "running", "running" },
        { IsolateState::Finishing, "finishing", "running" },
        { IsolateState::Terminated, "terminated", "terminated" },
        { IsolateState::Failed, "failed", "terminated" },
        { IsolateState::Aborted, "aborted", "terminated" },
        { IsolateState::Exception, "exception", "terminated" },
    };
    for (const Case& c : kCases) {
        EXPECT_STREQ(isolateStateName(c.state), c.name);
        EXPECT_STREQ(scriptVisibleStateName(c.state), c.visible) << c.name;
    }
}

TEST(Aggregate, StartRunTerminateLeavesNoThreadAndNoCollector)
{
    settleThreadCount();
    // Taken before the fixture exists, while the collector count is taken after it. The collector
    // baseline therefore includes the primordial worker's own, and the worker adds exactly one to
    // each count.
    const int threadsBefore = processThreadCount();
    uint32_t collectorsBefore = 0;
    std::atomic<bool> sawTermination { false };
    {
        AggregateFixture fixture;
        collectorsBefore = KKgc::GCHeap::instance()->collectorCount();
        Aggregate& aggregate = fixture.aggregate();
        FixedHeapRef<Isolate> worker = fixture.spawn([&](Isolate&, OxmCore& core) {
            // The worker's script would poll here; the request reaches its word.
            while (core.interrupts().interruptReason() != InterruptReason::Termination)
                sched_yield();
            // Stored before the body returns, so a worker seen as Terminated has already set it.
            sawTermination.store(true);
        });
        ASSERT_TRUE(eventually([&] { return worker->state() == IsolateState::Running; }));
        EXPECT_EQ(KKgc::GCHeap::instance()->collectorCount(), collectorsBefore + 1);
        EXPECT_EQ(processThreadCount(), threadsBefore + 1);
        EXPECT_TRUE(listed(aggregate, worker->id()));

        EXPECT_TRUE(aggregate.terminateIsolate(worker->id(), fixture.core()));
        // Termination takes the worker off the list at once, although its thread may still be on
        // its way out; only the state below has to be waited for.
        EXPECT_FALSE(listed(aggregate, worker->id()));
        EXPECT_TRUE(eventually([&] { return worker->state() == IsolateState::Terminated; }));
        EXPECT_TRUE(sawTermination.load());
        EXPECT_EQ(worker->core(), nullptr);
        // A second request finds nothing to end.
        EXPECT_FALSE(aggregate.terminateIsolate(worker->id(), fixture.core()));

        fixture.finish();
        EXPECT_EQ(aggregate.isolateCount(), 0u);
        EXPECT_EQ(aggregate.threadCount(), 0u);
        EXPECT_EQ(aggregate.activeCount(), 0);
        EXPECT_EQ(KKgc::GCHeap::instance()->collectorCount(), collectorsBefore);
    }
    // Polled, not read once, because the system's count of threads can lag behind the aggregate's
    // own.
    EXPECT_TRUE(eventually([&] { return processThreadCount() == threadsBefore; }));
}

// Records the states of one worker. Changes can be reported from different threads, so the list is
// kept under a lock and states() hands out a copy. Changes of workers other than the watched one,
// the primordial included, are dropped.
class StateLog final : public IsolateStateObserver {
public:
    void isolateStateChanged(Isolate& isolate, IsolateState state) override
    {
        std::lock_guard<std::mutex> hold(m_lock);
        if (isolate.id() == watched)
            m_states.push_back(state);
    }
    std::vector<IsolateState> states()
    {
        std::lock_guard<std::mutex> hold(m_lock);
        return m_states;
    }
    std::atomic<int32_t> watched { 0 };

private:
    std::mutex m_lock;
    std::vector<IsolateState> m_states;
};

TEST(Aggregate, AWorkerPassesThroughItsStatesInOrder)
{
    // Declared before the fixture so that it outlives it: the fixture's destructor runs finish,
    // which can still report state changes to this observer.
    StateLog log;
    AggregateFixture fixture(&log);
    std::atomic<bool> release { false };
    FixedHeapRef<Isolate> worker = fixture.create();
    // Set between create and start. The id is known only after creation, so New is missing from
    // the expected list, and setting it after the start could lose CanStart.
    log.watched.store(worker->id());
    fixture.start(*worker, [&](Isolate& isolate, OxmCore&) {
        while (!release.load() && !isolate.isInterrupted())
            sched_yield();
    });
    ASSERT_TRUE(eventually([&] { return worker->state() == IsolateState::Running; }));
    EXPECT_TRUE(fixture.aggregate().terminateIsolate(worker->id(), fixture.core()));
    ASSERT_TRUE(eventually([&] { return isEndState(worker->state()); }));
    const std::vector<IsolateState> expected { IsolateState::CanStart, IsolateState::Starting, IsolateState::Running,
                                               IsolateState::Finishing, IsolateState::Terminated };
    EXPECT_EQ(log.states(), expected);
}

TEST(Aggregate, WorkersThatEndOnTheirOwnAreJoinedAndCountedOnce)
{
    AggregateFixture fixture;
    std::atomic<int> ran { 0 };
    FixedHeapRef<Isolate> ends = fixture.spawn([&](Isolate&, OxmCore&) { ran.fetch_add(1); });
    // The error leaves the body uncaught, so this worker ends as Exception. The id is the one the
    // termination error carries in a later test, yet the end state is not Terminated: the id alone
    // does not make an error a termination.
    FixedHeapRef<Isolate> raises = fixture.spawn([&](Isolate&, OxmCore& core) {
        ran.fetch_add(1);
        core.errors().throwErrorV(BuiltinClassId::Error, 1513);
    });
    ASSERT_TRUE(eventually([&] { return isEndState(ends->state()) && isEndState(raises->state()); }));
    EXPECT_EQ(ends->state(), IsolateState::Terminated);
    EXPECT_EQ(raises->state(), IsolateState::Exception);
    // Only the primordial worker stays active.
    EXPECT_EQ(fixture.aggregate().activeCount(), 1);
    // Started already: neither starts again.
    EXPECT_FALSE(fixture.aggregate().spawnIsolate(*ends));
    fixture.finish();
    // Exactly 2: each body ran once, and the refused second start did not run one again.
    EXPECT_EQ(ran.load(), 2);
    EXPECT_EQ(fixture.aggregate().threadCount(), 0u);
}

TEST(Aggregate, NewWorkersAreRefusedAndUnstartedChildrenEndOnShutdown)
{
    AggregateFixture fixture;
    Aggregate& aggregate = fixture.aggregate();
    FixedHeapRef<Isolate> unstarted = aggregate.newIsolate(fixture.primordial().id());
    EXPECT_NE(unstarted->id(), fixture.primordial().id());
    EXPECT_FALSE(unstarted->isPrimordial());
    // The worker made by the fixture with parent id 0 is the primordial one; a worker made below
    // it is not.
    EXPECT_TRUE(fixture.primordial().isPrimordial());
    // Never started: nothing to terminate.
    EXPECT_FALSE(aggregate.terminateIsolate(unstarted->id(), fixture.core()));
    EXPECT_EQ(unstarted->state(), IsolateState::New);
    // Shutdown moves the unstarted child straight from New to Terminated, although it never had a
    // thread. After that newIsolate returns an empty reference, so callers must test the result
    // before using it.
    fixture.finish();
    EXPECT_EQ(unstarted->state(), IsolateState::Terminated);
    EXPECT_FALSE(aggregate.newIsolate(fixture.primordial().id()));
}

// shutdown(primordial) reaches only the primordial worker's children: a
// worker's own children, started or not, would keep the active count up
// and waitAllTerminated waiting. shutdownAll ends them too.
TEST(Aggregate, ShutdownAllEndsTheWorkersOfWorkers)
{
    AggregateFixture fixture;
    Aggregate& aggregate = fixture.aggregate();
    // Both references are filled in on the parent's thread. The test thread may read them only
    // after it has seen made, which is stored once both are written.
    FixedHeapRef<Isolate> unstarted;
    FixedHeapRef<Isolate> running;
    std::atomic<bool> made { false };
    // Waits through eventually instead of looping without end, so a missing interrupt shows up as
    // a failed expectation and the worker still returns.
    auto waitForInterrupt = [](Isolate& isolate, OxmCore&) {
        EXPECT_TRUE(eventually([&] { return isolate.isInterrupted(); })) << "shutdownAll never interrupted the worker";
    };
    FixedHeapRef<Isolate> parent = fixture.spawn([&](Isolate& isolate, OxmCore& core) {
        unstarted = aggregate.newIsolate(isolate.id());
        running = aggregate.newIsolate(isolate.id());
        running->setEntry(std::make_unique<FunctionEntry>(waitForInterrupt));
        EXPECT_TRUE(aggregate.spawnIsolate(*running));
        made = true;
        // Keeps the parent running until it is interrupted, so that shutdownAll meets a live
        // parent with one running and one unstarted child.
        waitForInterrupt(isolate, core);
    });
    // The order of the two conditions matters: running is still an empty reference until made is
    // true, and the && keeps it from being dereferenced before that.
    ASSERT_TRUE(eventually([&] { return made.load() && running->state() == IsolateState::Running; }));
    aggregate.shutdownAll();
    fixture.finish();
    EXPECT_EQ(aggregate.activeCount(), 0);
    EXPECT_EQ(parent->state(), IsolateState::Terminated);
    EXPECT_EQ(unstarted->state(), IsolateState::Terminated);
    EXPECT_EQ(running->state(), IsolateState::Terminated);
    EXPECT_EQ(aggregate.threadCount(), 0u);
}

TEST(Aggregate, TerminatingTheCallingWorkerRaisesTheUncatchableTerminationError)
{
    AggregateFixture fixture;
    std::atomic<int32_t> errorId { 0 };
    std::atomic<bool> neverCaught { false };
    FixedHeapRef<Isolate> worker = fixture.spawn([&](Isolate& isolate, OxmCore& core) {
        try {
            // A worker that terminates itself does not return from this call normally: the error
            // is thrown on its own thread. C++ code can still catch it, as here, but the exception
            // carries the flag kNeverCaught.
            isolate.aggregate().terminateIsolate(isolate.id(), &core);
        } catch (const ScriptException&) {
            // The exception object is read from the core, where it is still pending inside the
            // handler; the C++ exception only signals that there is one.
            errorId.store(core.errors().pendingException()->errorId());
            neverCaught.store(core.errors().pendingException()->hasFlag(Exception::kNeverCaught));
        }
    });
    ASSERT_TRUE(eventually([&] { return isEndState(worker->state()); }));
    EXPECT_EQ(errorId.load(), 1513);
    EXPECT_TRUE(neverCaught.load());
    EXPECT_FALSE(listed(fixture.aggregate(), worker->id()));
}

// A worker blocked in a channel receive or a condition wait is woken by its
// termination and ends; the receive gives nothing.
TEST(Aggregate, TerminatedWorkerBlockedInAWaitWakesAndEnds)
{
    AggregateFixture fixture;
    // Created but not yet started, because the channel needs the receiver's id and the receiver's
    // body needs the channel.
    FixedHeapRef<Isolate> receiver = fixture.create();
    FixedHeapRef<Channel> channel {
        Channel::create(fixture.aggregate().nextChannelId(), fixture.primordial().id(), receiver->id())
    };
    FixedHeapRef<MutexData> mutex { MutexData::create() };
    FixedHeapRef<ConditionData> condition { ConditionData::create(mutex.get()) };
    // The start values are the opposite of what is expected, so an untouched variable cannot pass:
    // received must turn false, and waitResult must leave -1.
    std::atomic<bool> receiveReturned { false }, received { true };
    std::atomic<int> waitResult { -1 };
    std::atomic<int> blocking { 0 };

    fixture.start(*receiver, [&](Isolate& isolate, OxmCore&) {
        MessageItem item;
        blocking.fetch_add(1);
        received.store(channel->receive(true, &isolate.waitState(), item));
        receiveReturned.store(true);
    });
    FixedHeapRef<Isolate> waiter = fixture.spawn([&](Isolate& isolate, OxmCore&) {
        // The condition belongs to this mutex, so the worker locks it before waiting. If the lock
        // is refused, blocking never reaches 2 and the test stops at its first assertion.
        if (!mutex->lock(&isolate.waitState()))
            return;
        blocking.fetch_add(1);
        waitResult.store(int(condition->wait(-1, &isolate.waitState())));
    });
    ASSERT_TRUE(eventually([&] { return blocking.load() == 2; }));
    // The counter goes up just before each blocking call, not inside it. The pause gives both
    // workers time to enter their waits, and the next two checks show that neither has returned.
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
    EXPECT_FALSE(receiveReturned.load());
    EXPECT_EQ(waitResult.load(), -1);

    EXPECT_TRUE(fixture.aggregate().terminateIsolate(receiver->id(), fixture.core()));
    EXPECT_TRUE(fixture.aggregate().terminateIsolate(waiter->id(), fixture.core()));
    ASSERT_TRUE(eventually([&] { return isEndState(receiver->state()) && isEndState(waiter->state()); }));
    EXPECT_TRUE(receiveReturned.load());
    EXPECT_FALSE(received.load());
    EXPECT_EQ(waitResult.load(), int(ConditionData::WaitResult::Interrupted));
    // Ending the receiver does not close its channel; the channel's state is independent of the
    // worker's.
    EXPECT_EQ(channel->state(), ChannelState::Open);
}

// Samples the worker's counter twice, 20 ms apart. A running worker would raise it in between, so
// equal values mean it was parked for the whole task.
class RecordingTask final : public SafepointTask {
public:
    explicit RecordingTask(std::atomic<uint64_t>& progress) : m_progress(progress) { }
    void run() override
    {
        before = m_progress.load();
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
        after = m_progress.load();
    }
    // Unequal on purpose: if the task never ran, the comparison of the two would fail.
    uint64_t before = 0, after = 1;

private:
    std::atomic<uint64_t>& m_progress;
};

// A running worker polls its core's interrupt word as script code does: the
// safepoint request parks it, through its blocking scope, for the task.
TEST(Aggregate, SafepointTaskRunsWhileARunningWorkerIsParked)
{
    AggregateFixture fixture;
    std::atomic<uint64_t> progress { 0 };
    std::atomic<bool> stop { false };
    FixedHeapRef<Isolate> worker = fixture.spawn([&](Isolate&, OxmCore& core) {
        while (!stop.load()) {
            progress.fetch_add(1);
            // This poll is what lets the worker be parked: handleInterrupt serves the request on
            // the worker's own thread and returns once the worker may go on.
            if (core.isInterruptPending())
                core.interrupts().handleInterrupt(nullptr, 0);
        }
    });
    // Makes sure the worker is inside its loop before the safepoint is requested; otherwise an
    // unmoving counter would prove nothing.
    ASSERT_TRUE(eventually([&] { return progress.load() > 0; }));
    RecordingTask task(progress);
    // Returns after the task has run, so its two samples can be read directly afterwards.
    fixture.aggregate().runSafepointTask(task);
    EXPECT_EQ(task.before, task.after);
    const uint64_t resumedFrom = progress.load();
    // The worker must be released again after the task: the counter has to climb past the value
    // just read.
    EXPECT_TRUE(eventually([&] { return progress.load() > resumedFrom; }));
    stop.store(true);
    ASSERT_TRUE(eventually([&] { return isEndState(worker->state()); }));
}

TEST(Aggregate, SharedPropertiesHoldItemsUntilTheWorkerIsInterrupted)
{
    AggregateFixture fixture;
    Isolate& isolate = fixture.primordial();
    FixedHeapRef<MutexData> mutex { MutexData::create() };
    isolate.setSharedProperty("count", MessageItem::integer(3));
    isolate.setSharedProperty("lock", MessageItem::shared(SharedItemKind::Mutex, mutex.get()));
    // One reference is the test's own and the other is held by the stored property. After the
    // interrupt only the first is left.
    EXPECT_EQ(mutex->refCount(), 2);
    ASSERT_TRUE(isolate.getSharedProperty("count"));
    EXPECT_EQ(isolate.getSharedProperty("count")->intValue(), 3);
    EXPECT_FALSE(isolate.getSharedProperty("other"));
    // Storing an undefined item removes the property.
    isolate.setSharedProperty("count", MessageItem());
    EXPECT_FALSE(isolate.getSharedProperty("count"));
    // Interrupting drops the stored properties and their references, so a shared object is not
    // kept alive by a worker that is ending.
    isolate.interrupt();
    EXPECT_FALSE(isolate.getSharedProperty("lock"));
    EXPECT_EQ(mutex->refCount(), 1);
}

} // namespace
} // namespace qorex::test
