// Stop-the-world: participants parked at safepoints, in stoppable locks and
// in stoppable waits; a pending interrupt served before the request.

#include "tests/vm/exec/workers/WorkersTestSupport.h"
#include "vm/core/frames/InterruptReason.h"
#include "vm/exec/workers/RecursiveMonitor.h"
#include "vm/exec/workers/Safepoint.h"
#include "vm/exec/workers/VMThread.h"
#include "vm/exec/workers/WaiterList.h"

#include <gtest/gtest.h>

#include <atomic>
#include <functional>
#include <memory>
#include <vector>

namespace qorex::test {
namespace {

// A registered thread standing in for a worker core: it makes progress and
// polls its interrupt word the way a core does at its interrupt checks.
class Participant {
public:
    // The thread registers itself, publishes its record and then runs the body, or the counting
    // loop if there is none. The constructor waits for the record, so a test can stop the world at
    // once and know that this participant is on the list.
    Participant(WaiterList& list, uintptr_t key, std::function<void(Participant&)> body = {}, bool polling = true)
        : pollEnabled(polling)
        , m_thread([this, &list, key, body] {
            // The registration lives on the thread's own stack, so the published record may be
            // used only while the body is running.
            SafepointRegistration registration(list, &interruptWord, key);
            record.store(&registration.record());
            if (body)
                body(*this);
            else
                runUntilStopped();
        })
    {
        EXPECT_TRUE(eventually([&] { return record.load() != nullptr; }));
    }
    ~Participant()
    {
        // stop ends runUntilStopped() only. A participant with its own body must be given another
        // way to finish before the join, or the destructor blocks.
        stop.store(true);
        m_thread.join();
    }

    void runUntilStopped()
    {
        while (!stop.load()) {
            progress.fetch_add(1);
            if (pollEnabled.load())
                poll();
        }
    }

    // The first read is a cheap look for the common case of no request. exchange() then takes the
    // reason and clears the word in one step; a separate load and store could erase a request
    // written between them.
    void poll()
    {
        if (interruptWord.load(std::memory_order_relaxed) == InterruptReason::None)
            return;
        InterruptReason reason = interruptWord.exchange(InterruptReason::None);
        if (reason == InterruptReason::Safepoint) {
            // The park is counted before the thread blocks, so the count is already raised while
            // the world is stopped.
            parks.fetch_add(1);
            Safepoint::parkAtSafepoint();
        } else if (reason == InterruptReason::Termination) {
            servedTermination.store(true);
        }
    }

    InterruptWord interruptWord { InterruptReason::None };
    std::atomic<uint64_t> progress { 0 };
    std::atomic<int> parks { 0 };
    std::atomic<bool> pollEnabled;
    std::atomic<bool> servedTermination { false };
    std::atomic<bool> stop { false };
    std::atomic<SafepointRecord*> record { nullptr };

private:
    // The thread is declared last because members are initialised in declaration order: it uses
    // the atomics above as soon as it starts.
    std::thread m_thread;
};

class FunctionTask final : public SafepointTask {
public:
    explicit FunctionTask(std::function<void()> body) : m_body(std::move(body)) { }
    void run() override
    {
        m_body();
        // ran is set after the body, so true means that the task finished and not merely that it
        // began.
        ran.store(true);
    }
    std::atomic<bool> ran { false };

private:
    std::function<void()> m_body;
};

// Takes each counter, waits 20 ms and compares. A single step by one participant in that time
// makes the result false.
bool progressFrozen(const std::vector<std::unique_ptr<Participant>>& participants)
{
    std::vector<uint64_t> before;
    for (auto& p : participants)
        before.push_back(p->progress.load());
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
    for (size_t i = 0; i < participants.size(); ++i) {
        if (participants[i]->progress.load() != before[i])
            return false;
    }
    return true;
}

TEST(StopTheWorld, ParksEveryRunningParticipantAndResumesThem)
{
    WaiterList list;
    InterruptWord ownWord { InterruptReason::None };
    // The stopping thread is on the list as well, under a key of its own. The stop must leave it
    // out, which the check that its record is not blocked confirms.
    SafepointRegistration own(list, &ownWord, 100);
    std::vector<std::unique_ptr<Participant>> participants;
    for (uintptr_t key = 1; key <= 3; ++key)
        participants.push_back(std::make_unique<Participant>(list, key));

    for (int stop = 0; stop < 3; ++stop) {
        bool frozen = false, allBlocked = true;
        FunctionTask task([&] {
            // The records are read inside the task, because the participants run again as soon as
            // stopOthersAndRun() returns.
            for (auto& p : participants)
                allBlocked = allBlocked && p->record.load()->isBlocked();
            frozen = progressFrozen(participants);
        });
        list.stopOthersAndRun(task);
        EXPECT_TRUE(task.ran.load());
        EXPECT_TRUE(allBlocked);
        EXPECT_TRUE(frozen);
        EXPECT_FALSE(own.record().isBlocked());
        for (auto& p : participants) {
            // Each stop needs at least one more park: 1 after the first pass, 3 after the last.
            EXPECT_GE(p->parks.load(), stop + 1);
            uint64_t at = p->progress.load();
            EXPECT_TRUE(eventually([&] { return p->progress.load() > at; })) << "not resumed";
        }
    }
}

TEST(StopTheWorld, ThreadsBlockedInStoppableLocksAndWaitsCountAsParked)
{
    WaiterList list;
    RecursiveMonitor contended;
    std::atomic<bool> holderHasLock { false }, releaseLock { false }, lockerGotLock { false };
    // Runs until it is told to finish, so that joining its thread is a wait that lasts through the
    // stop.
    struct Hold final : Runnable {
        void run() override { while (!done.load()) std::this_thread::sleep_for(std::chrono::milliseconds(1)); }
        std::atomic<bool> done { false };
    } hold;
    VMThread joined(&hold);
    ASSERT_TRUE(joined.start());

    std::vector<std::unique_ptr<Participant>> participants;
    participants.push_back(std::make_unique<Participant>(list, 1, [&](Participant& self) {
        Safepoint::lock(contended);
        holderHasLock.store(true);
        // The holder keeps the lock but goes on polling, so it parks at a safepoint while the
        // other two are blocked in a lock and in a join.
        while (!releaseLock.load()) {
            self.progress.fetch_add(1);
            self.poll();
        }
        contended.unlock();
    }));
    // The second participant may start only once the lock is taken. Otherwise it could get the
    // lock itself and never block.
    ASSERT_TRUE(eventually([&] { return holderHasLock.load(); }));
    participants.push_back(std::make_unique<Participant>(list, 2, [&](Participant&) {
        Safepoint::lock(contended);
        lockerGotLock.store(true);
        contended.unlock();
    }));
    participants.push_back(std::make_unique<Participant>(list, 3, [&](Participant&) { joined.join(); }));
    // The loop starts at 1 because participant 0 is running and is not blocked until the stop
    // reaches it.
    for (size_t i = 1; i < participants.size(); ++i)
        ASSERT_TRUE(eventually([&] { return participants[i]->record.load()->isBlocked(); }));

    bool allBlocked = true;
    FunctionTask task([&] {
        for (auto& p : participants)
            allBlocked = allBlocked && p->record.load()->isBlocked();
    });
    list.stopOthersAndRun(task);   // completes while the lock is still held
    EXPECT_TRUE(allBlocked);
    EXPECT_FALSE(lockerGotLock.load());

    releaseLock.store(true);
    EXPECT_TRUE(eventually([&] { return lockerGotLock.load(); }));
    // The joining participant can end only when this runnable does, so done must be set before
    // clear() joins the threads.
    hold.done.store(true);
    participants.clear();
}

TEST(StopTheWorld, WaitsForAPendingTerminationToBeServedBeforeRequesting)
{
    WaiterList list;
    std::vector<std::unique_ptr<Participant>> participants;
    // With no body it runs the counting loop, and with polling off it leaves its interrupt word
    // untouched until the test turns polling on.
    participants.push_back(std::make_unique<Participant>(list, 1, nullptr, false));
    Participant& worker = *participants.back();
    worker.interruptWord.store(InterruptReason::Termination);

    bool servedBeforeTask = false;
    FunctionTask task([&] { servedBeforeTask = worker.servedTermination.load() && progressFrozen(participants); });
    std::thread stopper([&] { list.stopOthersAndRun(task); });
    // Gives the stopper time to meet the pending reason, so the next check can notice if it was
    // replaced.
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
    EXPECT_EQ(worker.interruptWord.load(), InterruptReason::Termination);   // never overwritten
    // From here the worker serves the termination in one poll, which empties the word, and parks
    // in a later poll once the stopper has placed its request.
    worker.pollEnabled.store(true);
    stopper.join();
    EXPECT_TRUE(task.ran.load());
    EXPECT_TRUE(servedBeforeTask);
    EXPECT_GE(worker.parks.load(), 1);
}

// Two threads stopping the world at once take turns: each counts the other
// as parked while it waits for the list, and the tasks never overlap.
TEST(StopTheWorld, ConcurrentStoppersTakeTurns)
{
    WaiterList list;
    std::vector<std::unique_ptr<Participant>> participants;
    for (uintptr_t key = 1; key <= 2; ++key)
        participants.push_back(std::make_unique<Participant>(list, key));
    std::atomic<int> inTask { 0 }, overlaps { 0 }, tasks { 0 };
    auto stopper = [&](uintptr_t key) {
        InterruptWord word { InterruptReason::None };
        SafepointRegistration registration(list, &word, key);
        for (int i = 0; i < 50; ++i) {
            FunctionTask task([&] {
                // fetch_add() returns the previous value, so anything but 0 means that the other
                // stopper's task is still running.
                if (inTask.fetch_add(1) != 0)
                    overlaps.fetch_add(1);
                tasks.fetch_add(1);
                inTask.fetch_sub(1);
            });
            list.stopOthersAndRun(task);
        }
    };
    std::thread a(stopper, 10), b(stopper, 11);
    a.join();
    b.join();
    // Two stoppers with 50 stops each make 100 tasks, so no stop was dropped while the threads
    // competed.
    EXPECT_EQ(tasks.load(), 100);
    EXPECT_EQ(overlaps.load(), 0);
}

TEST(StopTheWorld, NestedRegistrationParksTheEnclosingRecordUntilRemoved)
{
    // The two registrations use separate lists, and the same key 1 can appear in both.
    WaiterList outerList, innerList;
    SafepointRegistration outer(outerList, nullptr, 1);
    EXPECT_EQ(Safepoint::current(), &outer.record());
    {
        SafepointRegistration inner(innerList, nullptr, 1);
        EXPECT_EQ(Safepoint::current(), &inner.record());
        EXPECT_EQ(inner.record().enclosing, &outer.record());
        // The thread now counts as active under the inner record only, so the outer one is blocked
        // without any stop having been requested.
        EXPECT_TRUE(outer.record().isBlocked());
        EXPECT_EQ(outer.record().stackTop.load(), &inner.record());

        // A stop on the outer list treats this thread as parked.
        FunctionTask task([] { });
        // This thread sits in join() and never polls, so the stop can complete only because the
        // outer record already counts as parked.
        std::thread stopper([&] { outerList.stopOthersAndRun(task); });
        stopper.join();
        EXPECT_TRUE(task.ran.load());
    }
    EXPECT_EQ(Safepoint::current(), &outer.record());
    EXPECT_FALSE(outer.record().isBlocked());
    // Releasing by hand ends the registration before the scope does, so the test can check that
    // the thread has no current record left.
    outer.release();
    EXPECT_EQ(Safepoint::current(), nullptr);
}

} // namespace
} // namespace qorex::test
