/*
 * Checks how a player's background work travels: items queued on the main thread run on one
 * worker, and their completions return through the player's asynchronous message queue, delivered
 * when a test services it. The items write what happens to them into a journal shared by both
 * threads, and a gate can hold a run open while the test acts. Two clocks are in play: the
 * worker's progress takes real time, while its idle limit follows the player's manual clock. Tests
 * therefore poll with real sleeps and advance the manual clock separately.
 */
#include "player/core/player/BackgroundWorkManager.h"

#include "platform/files/CTFileManager.h"
#include "platform/threads/TSafeThread.h"
#include "tests/player/core/PlayerTestSupport.h"
#include "tests/support/BoundedWait.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <iostream>
#include <mutex>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

namespace coreplayer {
namespace {

using namespace std::chrono_literals;

// What the items did, in order, and on which threads.
struct Journal {
    // Guards the three vectors below, which the worker and the main thread both fill.
    std::mutex lock;
    std::vector<std::string> events;
    // Entries stand in the order of the calls, so with items run in sequence index 0 belongs to
    // item 1.
    std::vector<std::thread::id> runThreads, completeThreads;

    void add(const std::string& event)
    {
        std::lock_guard hold(lock);
        events.push_back(event);
    }
    size_t count(const std::string& event)
    {
        std::lock_guard hold(lock);
        return size_t(std::count(events.begin(), events.end(), event));
    }
    // Returns a copy, so a test can walk through the events without holding the lock while the
    // worker adds more.
    std::vector<std::string> snapshot()
    {
        std::lock_guard hold(lock);
        return events;
    }
};

// Blocks its run until released, when asked to.
struct Gate {
    // A handshake in two directions: the worker sets 'entered' and the test sets 'open', both
    // under this lock and announced through the same condition variable.
    std::mutex lock;
    std::condition_variable changed;
    bool entered = false;
    bool open = false;
};

class JournalItem final : public BackgroundWorkItem {
public:
    // The item keeps references and a plain pointer, so the journal and the gate must outlive it.
    // Without a gate the run does not block.
    JournalItem(Journal& journal, int number, Gate* gate = nullptr) : m_journal(journal), m_number(number), m_gate(gate) { }
    ~JournalItem() override { m_journal.add("destroy " + std::to_string(m_number)); }
    void run(BackgroundWorkContext& context) override
    {
        {
            // The inner scope gives the lock back before add() takes it again. A std::mutex is not
            // recursive, so holding it across that call would deadlock.
            std::lock_guard hold(m_journal.lock);
            m_journal.runThreads.push_back(std::this_thread::get_id());
        }
        m_journal.add("run " + std::to_string(m_number));
        // The worker's own file manager works on the player's sandbox.
        if (context.fileManager().root().empty())
            m_journal.add("no sandbox");
        if (m_gate) {
            std::unique_lock hold(m_gate->lock);
            // Set before the wait, so a test that sees it knows the run is in progress and stays
            // there until the gate opens. A gate opened beforehand lets the run straight through,
            // because the condition is tested first.
            m_gate->entered = true;
            m_gate->changed.notify_all();
            qx::test::waitUntil(m_gate->changed, hold, [&] { return m_gate->open; }, "the test to open the work's gate");
        }
    }
    void complete(CorePlayer&) override
    {
        {
            std::lock_guard hold(m_journal.lock);
            m_journal.completeThreads.push_back(std::this_thread::get_id());
        }
        m_journal.add("complete " + std::to_string(m_number));
    }
    // Only notes the call. It does not open the gate, so a cancelled run goes on until the test
    // releases it.
    void cancel() override { m_journal.add("cancel " + std::to_string(m_number)); }

private:
    Journal& m_journal;
    int m_number;
    Gate* m_gate;
};

// Services the player's queue until 'done' holds, for at most 5 s.
template <typename Done>
bool serviceUntil(CorePlayer& player, Done done)
{
    // Services before it tests the condition, so at least one pass is normally made. The limit is
    // measured on the real clock, because the player's manual clock would never reach it; a
    // condition that stays false gives false instead of a hang.
    for (auto end = std::chrono::steady_clock::now() + 5s; std::chrono::steady_clock::now() < end;) {
        (void)player.serviceAsyncMessages(1000);
        if (done())
            return true;
        std::this_thread::sleep_for(1ms);
    }
    return false;
}

std::string idText(std::thread::id id)
{
    // A thread id has no direct conversion to a string; it can only be written to a stream.
    std::ostringstream out;
    out << id;
    return out.str();
}

TEST(BackgroundWork, ItemsRunInOrderOnOneWorkerAndCompleteOnTheMainThread)
{
    test::PlayerFixture fixture;
    CorePlayer* player = fixture.makePlayer();
    ASSERT_NE(player, nullptr);
    Journal journal;
    for (int n = 1; n <= 3; ++n)
        queueBackgroundWork(std::make_unique<JournalItem>(journal, n), *player);
    BackgroundWorkManager* manager = player->backgroundWork().current();
    ASSERT_NE(manager, nullptr);
    EXPECT_EQ(manager->worker()->type(), platform::ThreadType::Background);
    // Completions arrive in order, so waiting for the third covers the first two as well.
    ASSERT_TRUE(serviceUntil(*player, [&] { return journal.count("complete 3") == 1; }));

    std::vector<std::string> runs, completions;
    for (const std::string& event : journal.snapshot()) {
        // Finding the prefix at position 0 means the event starts with it. Runs and completions
        // are sorted into separate lists because events of the two threads may interleave:
        // "complete 1" can come before or after "run 2".
        if (event.rfind("run ", 0) == 0)
            runs.push_back(event);
        if (event.rfind("complete ", 0) == 0)
            completions.push_back(event);
    }
    EXPECT_EQ(runs, (std::vector<std::string> { "run 1", "run 2", "run 3" }));
    EXPECT_EQ(completions, (std::vector<std::string> { "complete 1", "complete 2", "complete 3" }));
    EXPECT_EQ(journal.count("no sandbox"), 0u);
    for (int n = 1; n <= 3; ++n)
        EXPECT_EQ(journal.count("destroy " + std::to_string(n)), 1u) << n;
    const std::thread::id mainThread = std::this_thread::get_id();
    std::cout << "main thread " << idText(mainThread) << "\n";
    // The thread lists are read without the lock: the three runs and completions are over, so
    // nothing adds to them any more.
    for (size_t i = 0; i < 3; ++i) {
        std::cout << "item " << i + 1 << ": run on " << idText(journal.runThreads[i]) << ", completed on "
                  << idText(journal.completeThreads[i]) << "\n";
        EXPECT_EQ(journal.runThreads[i], journal.runThreads[0]);
        EXPECT_NE(journal.runThreads[i], mainThread);
        EXPECT_EQ(journal.completeThreads[i], mainThread);
    }
}

TEST(BackgroundWork, TenIdleSecondsOfThePlayerClockRetireTheManager)
{
    test::PlayerFixture fixture;
    CorePlayer* player = fixture.makePlayer();
    Journal journal;
    queueBackgroundWork(std::make_unique<JournalItem>(journal, 1), *player);
    BackgroundWorkSlot& slot = player->backgroundWork();
    BackgroundWorkManager* first = slot.current();
    // Waits without servicing, so the completion stays in the queue for the next steps.
    for (auto end = std::chrono::steady_clock::now() + 5s; player->queuedAsyncMessages() == 0 && std::chrono::steady_clock::now() < end;)
        std::this_thread::sleep_for(1ms);
    ASSERT_EQ(player->queuedAsyncMessages(), 1u);
    // The worker is in its idle wait.
    std::this_thread::sleep_for(20ms);
    // Idle time passes while the completion is still undelivered: no retirement.
    fixture.clock.advanceMillis(10000);
    std::this_thread::sleep_for(50ms);
    ASSERT_TRUE(serviceUntil(*player, [&] { return journal.count("complete 1") == 1; }));
    // About 40 ms of real time and 20 passes, enough for a wrong retirement to show before the
    // manager is compared.
    for (int i = 0; i < 20; ++i) {
        (void)player->serviceAsyncMessages(1000);
        std::this_thread::sleep_for(2ms);
    }
    EXPECT_EQ(slot.current(), first) << "a completion was outstanding when the wait ran out";
    // Every completion delivered: ten more seconds retire it.
    fixture.clock.advanceMillis(9990);
    // Only 9990 ms have passed since the wait began again, 10 short of the limit, so the manager
    // must still be there. The next 20 ms bring it to 10010.
    std::this_thread::sleep_for(30ms);
    (void)player->serviceAsyncMessages(1000);
    EXPECT_EQ(slot.current(), first);
    fixture.clock.advanceMillis(20);
    ASSERT_TRUE(serviceUntil(*player, [&] { return slot.current() == nullptr; }));
    EXPECT_EQ(slot.departedCount(), 1u);
    // A retired manager leaves the current place at once but is kept among the departed ones,
    // where it can still be asked whether it has finished.
    ASSERT_TRUE(serviceUntil(*player, [&] { return first->isFinished(); }));
    // Taken now because queuing the next item clears the departed managers, after which the old
    // pointer must not be used.
    const int32_t firstId = first->id();

    // The next item makes a new manager with a new worker; the old one goes.
    queueBackgroundWork(std::make_unique<JournalItem>(journal, 2), *player);
    BackgroundWorkManager* second = slot.current();
    ASSERT_NE(second, nullptr);
    EXPECT_NE(second->id(), firstId) << "a new asynchronous object";
    EXPECT_TRUE(second->worker()->isRunning());
    EXPECT_EQ(slot.departedCount(), 0u);
    ASSERT_TRUE(serviceUntil(*player, [&] { return journal.count("complete 2") == 1; }));
}

TEST(BackgroundWork, AbortCancelsTheRunningItemAndDropsTheQueuedOnes)
{
    test::PlayerFixture fixture;
    CorePlayer* player = fixture.makePlayer();
    Journal journal;
    Gate gate;
    queueBackgroundWork(std::make_unique<JournalItem>(journal, 1, &gate), *player);
    queueBackgroundWork(std::make_unique<JournalItem>(journal, 2), *player);
    queueBackgroundWork(std::make_unique<JournalItem>(journal, 3), *player);
    BackgroundWorkManager* manager = player->backgroundWork().current();
    {
        std::unique_lock hold(gate.lock);
        // Once the first item is inside its run the other two can only be waiting, which makes the
        // order of events after the abort predictable.
        ASSERT_TRUE(gate.changed.wait_for(hold, 5s, [&] { return gate.entered; }));
    }
    // Returns while the gate is still closed, so it does not wait for the running item. The three
    // items are cancelled in order, but only 2 and 3 are destroyed, as the worker still uses item
    // 1.
    manager->abort();
    EXPECT_EQ(player->backgroundWork().current(), nullptr);
    EXPECT_EQ(journal.snapshot(), (std::vector<std::string> { "run 1", "cancel 1", "cancel 2", "cancel 3", "destroy 2", "destroy 3" }));
    // Work after the abort is refused at once.
    manager->enqueue(std::make_unique<JournalItem>(journal, 4));
    EXPECT_EQ(journal.count("cancel 4") + journal.count("destroy 4"), 2u);
    {
        // Changed under the lock, so the worker cannot miss it between testing the condition and
        // going to sleep.
        std::lock_guard hold(gate.lock);
        gate.open = true;
    }
    gate.changed.notify_all();
    // The running item finishes its run; its completion is still delivered
    // (abort alone does not cancel the manager), and the worker ends.
    ASSERT_TRUE(serviceUntil(*player, [&] { return journal.count("complete 1") == 1; }));
    // Ends the worker before the last check, so a count of 0 for runs 2 and 3 is final.
    manager->stopWorker();
    EXPECT_FALSE(manager->worker()->isRunning());
    EXPECT_EQ(journal.count("run 2") + journal.count("run 3"), 0u);
}

TEST(BackgroundWork, RetireDropsCompletionsStillQueued)
{
    test::PlayerFixture fixture;
    CorePlayer* player = fixture.makePlayer();
    Journal journal;
    queueBackgroundWork(std::make_unique<JournalItem>(journal, 1), *player);
    BackgroundWorkManager* manager = player->backgroundWork().current();
    // The completion is posted but not serviced.
    for (auto end = std::chrono::steady_clock::now() + 5s; player->queuedAsyncMessages() == 0 && std::chrono::steady_clock::now() < end;)
        std::this_thread::sleep_for(1ms);
    ASSERT_EQ(player->queuedAsyncMessages(), 1u);
    // The message is already in the queue. Servicing then removes it without delivering it, and
    // the item goes with it: destroyed once, never completed.
    manager->retire();
    ASSERT_TRUE(serviceUntil(*player, [&] { return player->queuedAsyncMessages() == 0 && manager->isFinished(); }));
    EXPECT_EQ(journal.count("complete 1"), 0u);
    EXPECT_EQ(journal.count("destroy 1"), 1u);
}

TEST(BackgroundWork, DeterministicModeRunsItemsOnTheCallingThread)
{
    test::PlayerFixture fixture({}, false, true);
    CorePlayer* player = fixture.makePlayer();
    Journal journal;
    for (int n = 1; n <= 2; ++n)
        queueBackgroundWork(std::make_unique<JournalItem>(journal, n), *player);
    BackgroundWorkManager* manager = player->backgroundWork().current();
    ASSERT_NE(manager, nullptr);
    // With no worker thread, the run happens inside the queuing call, so no wait is needed before
    // the journal is read.
    EXPECT_EQ(manager->worker(), nullptr);
    // Both ran at once, here; the completions wait for the queue's service.
    EXPECT_EQ(journal.snapshot(), (std::vector<std::string> { "run 1", "run 2" }));
    (void)player->serviceAsyncMessages(1000);
    // Each item is destroyed right after its own completion, before the next one is delivered.
    EXPECT_EQ(journal.snapshot(), (std::vector<std::string> { "run 1", "run 2", "complete 1", "destroy 1", "complete 2", "destroy 2" }));
    std::lock_guard hold(journal.lock);
    for (std::thread::id id : journal.runThreads)
        EXPECT_EQ(id, std::this_thread::get_id());
}

TEST(BackgroundWork, ClosingThePlayerEndsItsWorkers)
{
    test::PlayerFixture fixture;
    CorePlayer* player = fixture.makePlayer();
    Journal journal;
    Gate gate;
    // Open from the start, so closing the player never has to wait for the test. How far the
    // worker gets before that is left to timing, and the runs are therefore not checked.
    gate.open = true;
    queueBackgroundWork(std::make_unique<JournalItem>(journal, 1, &gate), *player);
    queueBackgroundWork(std::make_unique<JournalItem>(journal, 2), *player);
    delete player;
    // Whatever had run, every item was destroyed and none completed.
    EXPECT_EQ(journal.count("destroy 1"), 1u);
    EXPECT_EQ(journal.count("destroy 2"), 1u);
    EXPECT_EQ(journal.count("complete 1") + journal.count("complete 2"), 0u);
}


// A thousand items queued on the main thread while the worker takes them
// and completions come back: each runs once, all on the one worker, in the
// order queued, and each completes once on the main thread.
class CountingItem final : public BackgroundWorkItem {
public:
    // The arrays are indexed by item number, so numbers must stay within 0 to 999. The counters
    // are atomic and need no lock; the mutex guards the two vectors.
    struct Counts {
        std::atomic<int> runs[1000] {};
        std::atomic<int> completions[1000] {};
        std::mutex lock;
        std::vector<std::thread::id> runThreads;
        std::vector<int> runOrder;
    };
    CountingItem(Counts& counts, int number) : m_counts(counts), m_number(number) { }
    void run(BackgroundWorkContext&) override
    {
        ++m_counts.runs[m_number];
        std::lock_guard hold(m_counts.lock);
        m_counts.runThreads.push_back(std::this_thread::get_id());
        m_counts.runOrder.push_back(m_number);
    }
    void complete(CorePlayer&) override { ++m_counts.completions[m_number]; }

private:
    Counts& m_counts;
    int m_number;
};

TEST(BackgroundWork, AThousandItemsRunOnceEachOnTheWorker)
{
    test::PlayerFixture fixture;
    CorePlayer* player = fixture.makePlayer();
    ASSERT_NE(player, nullptr);
    CountingItem::Counts counts;
    // Services after items 99, 199 and so on up to 999, ten times in all, which mixes deliveries
    // with further queuing.
    for (int n = 0; n < 1000; ++n) {
        queueBackgroundWork(std::make_unique<CountingItem>(counts, n), *player);
        // Completions arrive while more items are queued.
        if (n % 100 == 99)
            (void)player->serviceAsyncMessages(1000);
    }
    // An item completes only after its run, so once no completion count is 0 the run records are
    // complete too.
    ASSERT_TRUE(serviceUntil(*player, [&] {
        for (const std::atomic<int>& c : counts.completions)
            if (c.load() == 0)
                return false;
        return true;
    }));
    const std::thread::id mainThread = std::this_thread::get_id();
    for (int n = 0; n < 1000; ++n) {
        EXPECT_EQ(counts.runs[n].load(), 1) << n;
        EXPECT_EQ(counts.completions[n].load(), 1) << n;
    }
    std::lock_guard hold(counts.lock);
    // Stops the test on a wrong size, since the loop below reads the first entry for comparison.
    ASSERT_EQ(counts.runThreads.size(), 1000u);
    for (std::thread::id id : counts.runThreads) {
        EXPECT_EQ(id, counts.runThreads[0]);
        EXPECT_NE(id, mainThread);
    }
    // Items were numbered as they were queued, so first in, first out puts number i at index i.
    for (size_t i = 0; i < counts.runOrder.size(); ++i)
        EXPECT_EQ(counts.runOrder[i], int(i));
}

} // namespace
} // namespace coreplayer
