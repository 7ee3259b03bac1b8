// Shared mutex and condition data: recursion, order of waiters, timed
// waits, notify reaching the first waiter, termination while blocked, and
// a producer/consumer loop that must never deadlock.

#include "gc/barriers/FixedHeapRef.h"
#include "vm/core/frames/InterruptReason.h"
#include "tests/vm/exec/workers/WorkersTestSupport.h"
#include "vm/exec/workers/ConditionData.h"
#include "vm/exec/workers/IsolateWaitState.h"
#include "vm/exec/workers/MutexData.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <mutex>
#include <thread>
#include <vector>

namespace qorex::test {
namespace {

using KKgc::FixedHeapRef;
using WaitResult = ConditionData::WaitResult;

// The mutex must be declared before the condition: members are initialised in declaration order,
// and the condition is created from mutex.get().
struct Shared {
    FixedHeapRef<MutexData> mutex { MutexData::create() };
    FixedHeapRef<ConditionData> condition { ConditionData::create(mutex.get()) };
};

// The result is cut to whole milliseconds, so 99.9 ms reads as 99. The steady clock keeps changes
// of the system time out of the measurement.
int64_t millisSince(std::chrono::steady_clock::time_point start)
{
    return std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - start).count();
}

TEST(MutexData, RecursiveLockNeedsAMatchingUnlockPerLevel)
{
    Shared s;
    ASSERT_TRUE(s.mutex->lock(nullptr));
    ASSERT_TRUE(s.mutex->lock(nullptr));
    EXPECT_TRUE(s.mutex->tryLock());
    // tryLock() by the owner adds a level just as lock() does: two locks and one tryLock make 3.
    EXPECT_EQ(s.mutex->recursionCount(), 3u);
    bool otherGot = true;
    // The attempt must come from another thread, because the owner's own tryLock() would succeed
    // as one more level.
    std::thread([&] { otherGot = s.mutex->tryLock(); }).join();
    EXPECT_FALSE(otherGot);
    EXPECT_TRUE(s.mutex->unlock());
    EXPECT_TRUE(s.mutex->unlock());
    EXPECT_TRUE(s.mutex->unlock());
    EXPECT_FALSE(s.mutex->isOwnedByCurrentThread());
    // A fourth unlock finds the thread no longer the owner. It reports false and leaves the mutex
    // usable, as the next thread shows.
    EXPECT_FALSE(s.mutex->unlock());
    std::thread([&] {
        otherGot = s.mutex->tryLock();
        // Ownership belongs to the thread, so the thread that took the mutex has to release it
        // before it ends.
        EXPECT_TRUE(s.mutex->unlock());
    }).join();
    EXPECT_TRUE(otherGot);
}

TEST(MutexData, WaitersObtainTheMutexInTheOrderTheyStartedWaiting)
{
    for (int round = 0; round < 20; ++round) {
        Shared s;
        ASSERT_TRUE(s.mutex->lock(nullptr));
        std::mutex orderLock;
        std::vector<int> order;
        std::vector<std::thread> lockers;
        for (int i = 0; i < 3; ++i) {
            // i is captured by value, since the loop changes it while the thread is running.
            lockers.emplace_back([&, i] {
                ASSERT_TRUE(s.mutex->lock(nullptr));
                { std::lock_guard<std::mutex> g(orderLock); order.push_back(i); }
                EXPECT_TRUE(s.mutex->unlock());
            });
            // The next locker starts only when this one is counted as waiting. That fixes the line
            // as 0, 1, 2, whatever the scheduler does with the threads.
            ASSERT_TRUE(eventually([&] { return s.mutex->lockers().waitingCount() == i + 1; }));
        }
        // Free or not, a tryLock does not jump the queue.
        std::thread([&] { EXPECT_FALSE(s.mutex->tryLock()); }).join();
        // This one unlock sets off the whole chain: each locker records its number and unlocks,
        // which lets the next one in.
        EXPECT_TRUE(s.mutex->unlock());
        for (auto& t : lockers)
            t.join();
        EXPECT_EQ(order, (std::vector<int> { 0, 1, 2 }));
    }
}

TEST(ConditionData, TimedWaitReturnsNearItsTimeoutOwningTheMutexAgain)
{
    Shared s;
    ASSERT_TRUE(s.mutex->lock(nullptr));
    // The second level checks that a wait gives up the mutex completely and restores the same
    // depth, not just one level, when it returns.
    ASSERT_TRUE(s.mutex->lock(nullptr));
    for (int64_t timeout : { 0, 1, 100 }) {
        auto start = std::chrono::steady_clock::now();
        EXPECT_EQ(s.condition->wait(timeout, nullptr), WaitResult::TimedOut) << timeout;
        // Because millisSince() cuts fractions off, the lower bound allows one millisecond less:
        // for a timeout of 100 the accepted readings are 99 to 350.
        int64_t elapsed = millisSince(start);
        // Correctness bounds: never early, and not stuck. Not a speed target.
        EXPECT_GE(elapsed, timeout - 1) << timeout;
        EXPECT_LE(elapsed, timeout + 250) << timeout;
        EXPECT_TRUE(s.mutex->isOwnedByCurrentThread());
        EXPECT_EQ(s.mutex->recursionCount(), 2u);
    }
    EXPECT_TRUE(s.mutex->unlock());
    EXPECT_TRUE(s.mutex->unlock());
}

TEST(ConditionData, WaitAndNotifyRequireTheMutex)
{
    Shared s;
    // Without the mutex, wait() reports NotOwner instead of sleeping, and both notify calls return
    // false.
    EXPECT_EQ(s.condition->wait(10, nullptr), WaitResult::NotOwner);
    EXPECT_FALSE(s.condition->notify());
    EXPECT_FALSE(s.condition->notifyAll());
    ASSERT_TRUE(s.mutex->lock(nullptr));
    EXPECT_TRUE(s.condition->notify());   // nobody waits: nothing happens
    EXPECT_TRUE(s.condition->notifyAll());
    EXPECT_TRUE(s.mutex->unlock());
}

// Waiters in line 0, 1, 2: each notify wakes exactly the first one still
// waiting, and a notified waiter resumes with its recursion count.
TEST(ConditionData, NotifyWakesTheFirstWaiterInLine)
{
    Shared s;
    // woken[i] is the place of waiter i in the order of waking, with -1 while it is still asleep.
    std::atomic<int> woken[3] = { -1, -1, -1 };
    std::atomic<int> wakeups { 0 };
    std::vector<std::thread> waiters;
    for (int i = 0; i < 3; ++i) {
        waiters.emplace_back([&, i] {
            ASSERT_TRUE(s.mutex->lock(nullptr));
            ASSERT_TRUE(s.mutex->lock(nullptr));
            EXPECT_EQ(s.condition->wait(-1, nullptr), WaitResult::Notified);
            EXPECT_EQ(s.mutex->recursionCount(), 2u);
            // fetch_add() returns the count before the increment, so the first waiter to wake
            // stores 0 and the last stores 2.
            woken[i] = wakeups.fetch_add(1);
            EXPECT_TRUE(s.mutex->unlock());
            EXPECT_TRUE(s.mutex->unlock());
        });
        // Waiting for the count before starting the next thread puts waiter i at place i in the
        // line, which the check on woken relies on.
        ASSERT_TRUE(eventually([&] { return s.condition->waiters().waitingCount() == i + 1; }));
    }
    for (int n = 1; n <= 3; ++n) {
        ASSERT_TRUE(s.mutex->lock(nullptr));
        EXPECT_TRUE(s.condition->notify());
        // The notified waiter needs the mutex back before its wait() can return, so it makes no
        // progress until this unlock.
        EXPECT_TRUE(s.mutex->unlock());
        ASSERT_TRUE(eventually([&] { return wakeups.load() == n; }));
        // The pause gives a waiter that was woken by mistake time to raise the count above n.
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
        EXPECT_EQ(wakeups.load(), n) << "one notify woke more than one waiter";
        EXPECT_EQ(woken[n - 1].load(), n - 1);
    }
    for (auto& t : waiters)
        t.join();
}

TEST(ConditionData, NotifyAllWakesEveryWaiter)
{
    Shared s;
    std::atomic<int> wakeups { 0 };
    std::vector<std::thread> waiters;
    for (int i = 0; i < 4; ++i) {
        waiters.emplace_back([&] {
            ASSERT_TRUE(s.mutex->lock(nullptr));
            EXPECT_EQ(s.condition->wait(-1, nullptr), WaitResult::Notified);
            wakeups.fetch_add(1);
            EXPECT_TRUE(s.mutex->unlock());
        });
    }
    // All four must be asleep before the notify, since a thread that starts waiting later would
    // not be woken by it. Their order does not matter here, so they are started together.
    ASSERT_TRUE(eventually([&] { return s.condition->waiters().waitingCount() == 4; }));
    ASSERT_TRUE(s.mutex->lock(nullptr));
    EXPECT_TRUE(s.condition->notifyAll());
    EXPECT_TRUE(s.mutex->unlock());
    for (auto& t : waiters)
        t.join();
    EXPECT_EQ(wakeups.load(), 4);
}

// Several producers and several consumers on one mutex and condition per
// round; the threads go through the rounds at their own pace, except that
// the first producer starts a round only when every consumer sleeps in it,
// so its notifies must reach sleeping waiters. A lost notify leaves a
// consumer asleep with items queued and hangs its round.
TEST(ConditionData, ProducersAndConsumersNeverDeadlock)
{
    constexpr int kRounds = 1000, kProducers = 2, kConsumers = 3, kItemsEach = 3;
    // Two producers with three items each make 6 items per round, and a round ends when consumed
    // reaches 6.
    constexpr int kTotal = kProducers * kItemsEach;
    struct Round {
        Shared s;
        int queued = 0, consumed = 0;   // guarded by the mutex
    };
    // All rounds exist before the first thread starts and the vector is never resized, so the
    // references the threads hold stay valid.
    std::vector<Round> rounds(kRounds);
    std::vector<std::thread> threads;
    for (int c = 0; c < kConsumers; ++c) {
        threads.emplace_back([&] {
            for (Round& r : rounds) {
                ASSERT_TRUE(r.s.mutex->lock(nullptr));
                for (;;) {
                    // The condition is tested again after each wake-up: another consumer may have
                    // taken the item before this one got the mutex back.
                    while (r.queued == 0 && r.consumed < kTotal)
                        ASSERT_EQ(r.s.condition->wait(-1, nullptr), WaitResult::Notified);
                    if (r.consumed == kTotal)
                        break;
                    // Here queued is above 0. The inner loop ends only with an item queued or with
                    // everything consumed, and the second case has just left the loop.
                    --r.queued;
                    // The consumer of the sixth item wakes the others. No producer will notify in
                    // this round again, so a consumer still asleep would never learn that the
                    // round is over.
                    if (++r.consumed == kTotal) {
                        EXPECT_TRUE(r.s.condition->notifyAll());
                    }
                }
                // Every consumer leaves the loop owning the mutex, so this single unlock covers
                // them all.
                EXPECT_TRUE(r.s.mutex->unlock());
            }
        });
    }
    for (int p = 0; p < kProducers; ++p) {
        threads.emplace_back([&, p] {
            for (Round& r : rounds) {
                // Only producer 0 holds back. Producer 1 may already have queued its three items;
                // the consumers take them and sleep again because 3 is below 6, so the count still
                // reaches three.
                while (p == 0 && r.s.condition->waiters().waitingCount() < kConsumers)
                    std::this_thread::yield();
                for (int i = 0; i < kItemsEach; ++i) {
                    // The mutex is taken anew for each item, which lets consumers and the other
                    // producer run between two items.
                    ASSERT_TRUE(r.s.mutex->lock(nullptr));
                    ++r.queued;
                    EXPECT_TRUE(r.s.condition->notify());
                    EXPECT_TRUE(r.s.mutex->unlock());
                }
            }
        });
    }
    for (auto& t : threads)
        t.join();
    // Reading consumed without the mutex is sound here because every thread has been joined.
    for (int i = 0; i < kRounds; ++i)
        ASSERT_EQ(rounds[i].consumed, kTotal) << "round " << i;
}

TEST(Termination, EndsALockWaitAndTheNextWaiterStillGetsTheMutex)
{
    Shared s;
    // Each thread waits with its own state, so that the interrupt below ends only the first wait.
    IsolateWaitState first, second;
    ASSERT_TRUE(s.mutex->lock(nullptr));
    std::atomic<int> firstResult { -1 };
    std::atomic<bool> secondGot { false };
    std::thread a([&] {
        // Either the unlock or the interrupt comes first.
        bool got = s.mutex->lock(&first);
        firstResult = got ? 1 : 0;
        // A false result from lock() means the thread does not own the mutex, so it may unlock
        // only when it got it.
        EXPECT_EQ(s.mutex->isOwnedByCurrentThread(), got);
        if (got) {
            EXPECT_TRUE(s.mutex->unlock());
        }
    });
    ASSERT_TRUE(eventually([&] { return s.mutex->lockers().waitingCount() == 1; }));
    std::thread b([&] {
        secondGot = s.mutex->lock(&second);
        EXPECT_TRUE(s.mutex->unlock());
    });
    ASSERT_TRUE(eventually([&] { return s.mutex->lockers().waitingCount() == 2; }));
    EXPECT_TRUE(s.mutex->unlock());
    // Terminate the first in line while the mutex may be free: the second must not starve.
    first.setInterrupted();
    // The flag is set before the wake-up. A waiter that woke and found no interrupt would take the
    // wake-up as meant for another and go on waiting.
    first.wakeWaits();
    a.join();
    b.join();
    // Both outcomes are valid, as the unlock races with the interrupt. What must hold in either
    // case is that the second thread gets the mutex.
    EXPECT_TRUE(firstResult == 0 || firstResult == 1);
    EXPECT_TRUE(secondGot.load());
}

TEST(Termination, EndsAConditionWaitWithoutTheMutex)
{
    Shared s;
    IsolateWaitState worker;
    std::atomic<int> result { -1 };
    std::thread waiter([&] {
        ASSERT_TRUE(s.mutex->lock(&worker));
        result = int(s.condition->wait(-1, &worker));
        // Unlike a timed-out wait, an interrupted one returns without the mutex, so this thread
        // must not unlock it.
        EXPECT_FALSE(s.mutex->isOwnedByCurrentThread());
    });
    ASSERT_TRUE(eventually([&] { return s.condition->waiters().waitingCount() == 1; }));
    worker.setInterrupted();
    worker.wakeWaits();
    waiter.join();
    EXPECT_EQ(result.load(), int(WaitResult::Interrupted));
    EXPECT_TRUE(s.mutex->tryLock());   // left free
    EXPECT_TRUE(s.mutex->unlock());
}

// A waiter chosen by a notify but terminated before it got the mutex back
// passes the notify on, so the next waiter is not left asleep.
TEST(Termination, AChosenWaiterPassesTheNotifyOn)
{
    Shared s;
    IsolateWaitState terminated, survivor;
    std::atomic<int> firstResult { -1 }, secondResult { -1 };
    std::thread first([&] {
        ASSERT_TRUE(s.mutex->lock(&terminated));
        firstResult = int(s.condition->wait(-1, &terminated));
    });
    ASSERT_TRUE(eventually([&] { return s.condition->waiters().waitingCount() == 1; }));
    std::thread second([&] {
        ASSERT_TRUE(s.mutex->lock(&survivor));
        // The limit of 5000 ms turns a lost notify into a TimedOut result that the test can
        // report, where an endless wait would hang.
        secondResult = int(s.condition->wait(5000, &survivor));
        EXPECT_TRUE(s.mutex->unlock());
    });
    // The first thread was already waiting when the second started, so the notify below chooses
    // the first.
    ASSERT_TRUE(eventually([&] { return s.condition->waiters().waitingCount() == 2; }));

    // Holding the mutex across the notify keeps the chosen waiter between its wake-up and its
    // return, which is where the interrupt has to hit it.
    ASSERT_TRUE(s.mutex->lock(nullptr));
    EXPECT_TRUE(s.condition->notify());
    // The chosen waiter now waits for the mutex, which this thread holds.
    ASSERT_TRUE(eventually([&] { return s.mutex->lockers().waitingCount() == 1; }));
    terminated.setInterrupted();
    terminated.wakeWaits();
    first.join();
    EXPECT_EQ(firstResult.load(), int(WaitResult::Interrupted));
    // The second waiter has been passed the notify but can return only after this unlock, because
    // it needs the mutex too.
    EXPECT_TRUE(s.mutex->unlock());
    second.join();
    EXPECT_EQ(secondResult.load(), int(WaitResult::Notified));
}

TEST(Termination, AScriptTimeoutOnTheCoreAlsoEndsTheWait)
{
    Shared s;
    InterruptWord interruptWord { InterruptReason::None };
    IsolateWaitState worker;
    ASSERT_TRUE(s.mutex->lock(&worker));
    interruptWord.store(InterruptReason::ScriptTimeout);
    // The word already holds ScriptTimeout, but the state does not know the word yet. The wait
    // therefore times out normally and this thread owns the mutex again, as the next wait
    // requires.
    EXPECT_EQ(s.condition->wait(0, &worker), WaitResult::TimedOut);   // no core attached yet
    worker.setInterruptWord(&interruptWord);
    // No other thread could wake this endless wait, so it returns only because it sees the reason
    // in the attached word.
    EXPECT_EQ(s.condition->wait(-1, &worker), WaitResult::Interrupted);
    EXPECT_FALSE(s.mutex->isOwnedByCurrentThread());
}

TEST(FixedHeapRCObject, LastReleaseDestroysTheData)
{
    FixedHeapRef<MutexData> mutex(MutexData::create());
    FixedHeapRef<ConditionData> condition(ConditionData::create(mutex.get()));
    // The condition holds a counted reference to its mutex, which makes 2 with the local one.
    EXPECT_EQ(mutex->refCount(), 2);
    // The thread's closure holds a second reference while it runs, so the count reads 2 inside and
    // is 1 again after the join.
    std::thread([copy = condition] { EXPECT_EQ(copy->refCount(), 2); }).join();
    EXPECT_EQ(condition->refCount(), 1);
    // This drops the last reference to the condition. Destroying it releases its hold on the
    // mutex, whose count goes from 2 to 1.
    condition.reset();
    EXPECT_EQ(mutex->refCount(), 1);
}

} // namespace
} // namespace qorex::test
