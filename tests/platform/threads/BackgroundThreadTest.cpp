// The background workers: typed jobs, taking workers from the pool with one
// kept in reserve, released workers, and the disabled pool.

#include "base/SpinLock.h"
#include "platform/threads/BackgroundThreadManager.h"
#include "platform/threads/PlatformSleep.h"
#include "platform/threads/ProcessorCount.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cmath>

namespace platform {

namespace {

// Atomic because a worker writes the fields while the test's thread reads them.
struct Counter {
    std::atomic<int> runs { 0 };
    std::atomic<int> lastValue { 0 };
};

void countJob(void* data)
{
    auto* c = static_cast<Counter*>(data);
    // fetch_add returns the count before the addition, so the first run stores 1.
    c->lastValue.store(c->runs.fetch_add(1) + 1);
}

} // namespace

TEST(BackgroundThreadManager, RunsTheBodyOfItsTypeWithItsData)
{
    // The body belongs to the job type and not to a pool, so it outlives this test's pool unless
    // it is taken out again at the end. Other tests count on finding a type without a body.
    setBackgroundJobBody(BackgroundJobType::BlitBand, countJob);
    base::SpinLock lock;
    BackgroundThreadManager pool(lock, 4);
    ASSERT_EQ(pool.workerCount(), 4);
    BackgroundThread* taken[4];
    // Three of four workers can be had without asking for the reserve; a fourth would need the
    // last argument to be true.
    ASSERT_EQ(pool.acquireThreads(3, taken, false), 3);
    Counter counters[3];
    for (int i = 0; i < 3; ++i)
        taken[i]->startJob(BackgroundJobType::BlitBand, &counters[i]);
    for (int i = 0; i < 3; ++i) {
        // Waiting does more than block: it also gives the worker back, which is why it counts as
        // idle straight afterwards.
        taken[i]->waitForJob();
        EXPECT_EQ(counters[i].runs.load(), 1) << i;
        EXPECT_TRUE(taken[i]->isIdle());
        EXPECT_FALSE(taken[i]->isBusy());
    }
    setBackgroundJobBody(BackgroundJobType::BlitBand, nullptr);
}

TEST(BackgroundThreadManager, JobTypeFiveAndTypesWithoutABodyReportDoneAtOnce)
{
    base::SpinLock lock;
    BackgroundThreadManager pool(lock, 2);
    BackgroundThread* taken[2];
    for (BackgroundJobType type : { BackgroundJobType::Nothing, BackgroundJobType::TextureEncode }) {
        ASSERT_EQ(pool.acquireThreads(1, taken, true), 1);
        taken[0]->startJob(type, nullptr);
        // Must return although no body ran; a type without a body would otherwise block its taker
        // for good.
        taken[0]->waitForJob();
        EXPECT_TRUE(taken[0]->isIdle());
    }
    // Type 5 keeps no body.
    setBackgroundJobBody(BackgroundJobType::Nothing, countJob);
    // The call above is accepted but stores nothing, so the lookup still gives null.
    EXPECT_EQ(backgroundJobBody(BackgroundJobType::Nothing), nullptr);
}

TEST(BackgroundThreadManager, OneWorkerStaysInReserveUnlessAllAreAsked)
{
    base::SpinLock lock;
    BackgroundThreadManager pool(lock, 3);
    BackgroundThread* taken[3];
    // Counting marks nothing.
    EXPECT_EQ(pool.acquireThreads(16, nullptr, false), 2);
    EXPECT_EQ(pool.acquireThreads(16, nullptr, true), 3);
    ASSERT_EQ(pool.acquireThreads(16, taken, false), 2);
    // One worker is still free here, but it is the reserve, so a caller that did not ask for all
    // gets none.
    EXPECT_EQ(pool.acquireThreads(16, nullptr, false), 0);
    BackgroundThread* reserve[1];
    ASSERT_EQ(pool.acquireThreads(16, reserve, true), 1);
    EXPECT_EQ(pool.acquireThreads(16, nullptr, true), 0);
    // A taken worker is not free again until its taker has waited for it.
    for (BackgroundThread* w : { taken[0], taken[1], reserve[0] })
        w->startJob(BackgroundJobType::Nothing, nullptr);
    // These jobs have nothing to do and may be over already, yet the workers stay taken until
    // waitForJob is called on each.
    EXPECT_EQ(pool.acquireThreads(16, nullptr, true), 0);
    for (BackgroundThread* w : { taken[0], taken[1], reserve[0] })
        w->waitForJob();
    EXPECT_EQ(pool.acquireThreads(16, nullptr, true), 3);
}

namespace {

// A job that runs until its gate opens (at most a minute).
struct Gate {
    // The job sets 'entered' and 'returned', the test sets 'open'. Together they let the test hold
    // a worker in the middle of a job and see when the body is through.
    std::atomic<bool> entered { false };
    std::atomic<bool> open { false };
    std::atomic<bool> returned { false };
};

void gatedJob(void* data)
{
    auto* gate = static_cast<Gate*>(data);
    gate->entered.store(true);
    // The bound lets the worker come free even if a failed assertion leaves the test before it
    // opens the gate.
    for (int i = 0; i < 60000 && !gate->open.load(); ++i)
        PlatformSleep(1);
    gate->returned.store(true);
}

// Polls 'done' for at most ten seconds.
template<typename Done>
bool becomes(Done done)
{
    for (int i = 0; i < 10000 && !done(); ++i)
        PlatformSleep(1);
    // Asks once more after the loop, so a condition that comes true during the last sleep still
    // counts.
    return done();
}

} // namespace

// A released worker is not handed out again until its job returns, then it
// is idle without its taker; released after its job is done it is idle at
// once; a job started as the pool goes away still runs.
TEST(BackgroundThreadManager, AReleasedWorkerIsIdleAgainOnceItsJobReturns)
{
    setBackgroundJobBody(BackgroundJobType::BlitBand, gatedJob);
    base::SpinLock lock;
    BackgroundThreadManager pool(lock, 2);
    BackgroundThread* taken[2];
    {
        Gate gate;
        ASSERT_EQ(pool.acquireThreads(1, taken, true), 1);
        taken[0]->startJob(BackgroundJobType::BlitBand, &gate);
        // The release has to meet a job that is already running, so the test first waits for the
        // body to be entered.
        ASSERT_TRUE(becomes([&] { return gate.entered.load(); }));
        taken[0]->releaseWhenDone();
        EXPECT_FALSE(taken[0]->isIdle());
        // The pool has two workers and one is still in its job, so even asking for all finds just
        // the other.
        EXPECT_EQ(pool.acquireThreads(2, nullptr, true), 1) << "a released worker still running is not free";
        gate.open.store(true);
        // Also protects the gate: it lives on this block's stack and the job still reads it, so
        // the block must not end before the job has returned.
        EXPECT_TRUE(becomes([&] { return taken[0]->isIdle(); }));
        EXPECT_TRUE(gate.returned.load());
        EXPECT_EQ(pool.acquireThreads(2, nullptr, true), 2);
    }
    {
        Gate gate;
        gate.open.store(true);
        ASSERT_EQ(pool.acquireThreads(1, taken, true), 1);
        taken[0]->startJob(BackgroundJobType::BlitBand, &gate);
        // The worker is no longer busy but not idle either: its job is over while it still belongs
        // to its taker. The release below ends that state without a wait.
        ASSERT_TRUE(becomes([&] { return !taken[0]->isBusy(); }));
        EXPECT_FALSE(taken[0]->isIdle());
        taken[0]->releaseWhenDone();
        EXPECT_TRUE(taken[0]->isIdle());
    }
    // Declared outside the inner block so that it outlives the pool, whose job writes to it.
    Gate last;
    last.open.store(true);
    {
        BackgroundThreadManager going(lock, 2);
        ASSERT_EQ(going.acquireThreads(1, taken, true), 1);
        taken[0]->startJob(BackgroundJobType::BlitBand, &last);
        taken[0]->releaseWhenDone();
    }
    // Nothing here waits for the job, so the pool's destructor must have let it run to its end
    // before returning.
    EXPECT_TRUE(last.returned.load());
    setBackgroundJobBody(BackgroundJobType::BlitBand, nullptr);
}

TEST(BackgroundThreadManager, FewerThanTwoProcessorsOrTheSwitchGiveNoWorkers)
{
    base::SpinLock lock;
    BackgroundThread* taken[16];
    BackgroundThreadManager single(lock, 1);
    EXPECT_TRUE(single.isDisabled());
    EXPECT_EQ(single.workerCount(), 0);
    EXPECT_EQ(single.acquireThreads(4, taken, true), 0);
    // The third argument switches the pool off from the start, although 8 processors would be
    // enough for workers.
    BackgroundThreadManager off(lock, 8, true);
    EXPECT_TRUE(off.isDisabled());
    EXPECT_EQ(off.acquireThreads(4, taken, true), 0);
    // A count above the limit is cut to kMaxWorkers and not refused.
    BackgroundThreadManager many(lock, 40);
    EXPECT_EQ(many.workerCount(), BackgroundThreadManager::kMaxWorkers);
}

TEST(BackgroundThreadManager, TheSettingStopsAndResumesHandingOutButAnEmptyPoolStaysDisabled)
{
    base::SpinLock lock;
    BackgroundThread* taken[16];
    BackgroundThreadManager pool(lock, 3);
    pool.setDisabled(true);
    EXPECT_TRUE(pool.isDisabled());
    // Counting answers 0 too, so a caller that asks first does not plan for workers it cannot get.
    EXPECT_EQ(pool.acquireThreads(4, nullptr, true), 0);
    EXPECT_EQ(pool.acquireThreads(4, taken, true), 0);
    pool.setDisabled(false);
    EXPECT_FALSE(pool.isDisabled());
    // The workers outlast the switch: all 3 can be had again as soon as it is cleared.
    EXPECT_EQ(pool.acquireThreads(4, nullptr, true), 3);
    for (BackgroundThreadManager* empty : { new BackgroundThreadManager(lock, 1), new BackgroundThreadManager(lock, 8, true) }) {
        empty->setDisabled(false);
        // Clearing the setting creates no workers, so a pool built without them keeps reporting
        // itself as disabled.
        EXPECT_TRUE(empty->isDisabled());
        EXPECT_EQ(empty->acquireThreads(4, nullptr, true), 0);
        delete empty;
    }
}

TEST(ProcessorCount, AStatedCountStandsForTheMachines)
{
    // Read before any count is stated, so it can be compared once 0 has dropped the statement.
    int32_t machine = PlatformGetProcessorCount();
    EXPECT_GE(machine, 1);
    PlatformSetProcessorCount(7);
    EXPECT_EQ(PlatformGetProcessorCount(), 7);
    PlatformSetProcessorCount(0);
    EXPECT_EQ(PlatformGetProcessorCount(), machine);
}

TEST(ProcessorCount, IdleProcessorsAreMeasuredOrStated)
{
    const int32_t measured = PlatformGetIdleProcessorCount();
    EXPECT_GE(measured, 0);
    EXPECT_LE(measured, PlatformGetProcessorCount());
    // A stated value comes back as it is, without a cut to the processor count: 64 stays 64 on a
    // smaller machine. 0 is a real statement here, so the way back to measuring is -1.
    for (int32_t stated : { 0, 3, 64 }) {
        PlatformSetIdleProcessorCount(stated);
        EXPECT_EQ(PlatformGetIdleProcessorCount(), stated);
    }
    PlatformSetIdleProcessorCount(-1);
    EXPECT_GE(PlatformGetIdleProcessorCount(), 0);
    EXPECT_LE(PlatformGetIdleProcessorCount(), PlatformGetProcessorCount());
}

// The idle count is what the machine has free, at most the count the
// process runs as: a headless run stated at 5 processors on a machine of 16
// shares its paints while 11 or fewer threads of other work want one.
TEST(ProcessorCount, IdleProcessorsAreTheMachinesFreeOnesUpToTheCount)
{
    struct Case {
        int32_t processors, online;
        double others;
        int32_t idle;
    };
    // The result is the free share of the online processors, rounded down, between 0 and the
    // process's count. With 16 online and 12.5 wanted by others, 3.5 are free, giving 3; with 10
    // wanted, 6 are free but the count of 5 caps it. With 8 stated and 4 online, the 4 are the
    // limit. A negative or NaN load gives the full 5.
    for (Case c : { Case { 5, 16, 0, 5 }, Case { 5, 16, 10, 5 }, Case { 5, 16, 12.5, 3 }, Case { 5, 16, 16, 0 },
             Case { 5, 16, 40, 0 }, Case { 16, 16, 3, 13 }, Case { 8, 4, 1, 3 }, Case { 8, 4, 0, 4 },
             Case { 5, 16, -1, 5 }, Case { 5, 16, std::nan(""), 5 } })
        EXPECT_EQ(PlatformIdleProcessorsOf(c.processors, c.online, c.others), c.idle)
            << c.processors << " of " << c.online << " with " << c.others << " others";
}

} // namespace platform
