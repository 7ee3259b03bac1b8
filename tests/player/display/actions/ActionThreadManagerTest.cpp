// The action thread's hand-over: runs on the action thread in the order
// asked, the waits for results by token, the runs and results that reach a
// wait, the end of a wait when the manager goes, the bounded main-thread
// waits, and the unthreaded form.

#include "player/display/actions/ActionThreadManager.h"

#include "platform/threads/PlatformEvent.h"

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

namespace coreplayer::test::actions {
namespace {

using Manager = ActionThreadManager;

// Records what the manager does to the player; 'work' (may be empty) is the
// run's work, called on whatever thread runs it.
class RecordingHost final : public ActionThreadHost {
public:
    void runQueuedWork(int flag) override
    {
        {
            std::lock_guard<std::mutex> lock(m_lock);
            runs.push_back(flag);
            runThreads.push_back(std::this_thread::get_id());
        }
        if (work)
            work(flag);
    }
    bool mustShutdown() override { return shuttingDown; }
    void shutdown() override { ++shutdowns; }
    void setInScript(bool on) override { m_inScript = on; }
    bool inScript() const override { return m_inScript; }
    bool pumpDebugger() override
    {
        ++pumps;
        if (onPump)
            onPump(pumps);
        return connected;
    }
    void sendHaltNotices() override { ++haltNotices; }

    std::vector<int> runsSoFar() const
    {
        std::lock_guard<std::mutex> lock(m_lock);
        return runs;
    }

    std::function<void(int flag)> work;
    std::function<void(int pump)> onPump;
    bool shuttingDown = false;
    bool connected = true;
    int shutdowns = 0;
    int pumps = 0;
    int haltNotices = 0;
    std::vector<int> runs;
    std::vector<std::thread::id> runThreads;

private:
    mutable std::mutex m_lock;
    bool m_inScript = false;
};

// A bound for every wait of a test: far beyond what a hand-over takes.
constexpr uint32_t kBound = 20000;

struct Threaded {
    Threaded() : manager(std::make_unique<Manager>(host, nullptr, kBound)) { EXPECT_TRUE(manager->start()); }
    RecordingHost host;
    std::unique_ptr<Manager> manager;
};

TEST(ActionThread, RunsGoToTheActionThreadInTheOrderAsked)
{
    Threaded t;
    bool onActionThread = false;
    t.host.work = [&](int) { onActionThread = t.manager->isActionThread(); };
    EXPECT_TRUE(t.manager->isActive());
    EXPECT_FALSE(t.manager->isActionThread());
    EXPECT_TRUE(t.manager->requestRun(7));
    EXPECT_TRUE(t.manager->requestRun(8));
    EXPECT_EQ(t.host.runsSoFar(), (std::vector<int> { 7, 8 }));
    EXPECT_TRUE(onActionThread);
    EXPECT_NE(t.host.runThreads[0], std::this_thread::get_id());
    EXPECT_EQ(t.host.runThreads[0], t.host.runThreads[1]);
    EXPECT_FALSE(t.manager->running());
    EXPECT_EQ(t.manager->queued(), 0u);
    EXPECT_EQ(t.manager->replyTimeouts(), 0u);
}

TEST(ActionThread, AResultEndsOnlyTheWaitOfItsToken)
{
    // value sent for the awaited token -> the wait's result
    struct Case {
        int value;
        int expected;
    };
    for (const Case c : { Case { 0, 0 }, Case { 1, 1 }, Case { 5, 1 } }) {
        Threaded t;
        int result = -1;
        bool endedEarly = false;
        t.host.work = [&](int) { result = t.manager->waitForResult(Manager::kAlertToken); };
        // The wait hands control back: the run request returns while it waits.
        ASSERT_TRUE(t.manager->requestRun(0));
        EXPECT_TRUE(t.host.inScript());
        // A prompt's answer reaching the alert's wait is consumed; the wait goes on.
        ASSERT_TRUE(t.manager->sendResult(1, Manager::kPromptToken));
        endedEarly = result != -1;
        EXPECT_EQ(t.manager->queued(), 0u);
        ASSERT_TRUE(t.manager->sendResult(c.value, Manager::kAlertToken));
        EXPECT_FALSE(endedEarly) << c.value;
        EXPECT_EQ(result, c.expected) << c.value;
        EXPECT_EQ(t.host.haltNotices, 0);
    }
}

TEST(ActionThread, AHaltsResultSendsTheHaltNoticesAsItEnds)
{
    Threaded t;
    int result = -1;
    t.host.work = [&](int) { result = t.manager->waitForResult(Manager::kHaltToken); };
    ASSERT_TRUE(t.manager->requestRun(0));
    EXPECT_EQ(t.host.haltNotices, 0);
    ASSERT_TRUE(t.manager->resume());
    EXPECT_EQ(result, 1);
    EXPECT_EQ(t.host.haltNotices, 1);
}

TEST(ActionThread, ARunAskedForDuringAWaitRunsWhenTheWaitingRunEnds)
{
    Threaded t;
    std::vector<int> seenAtWaitEnd;
    t.host.work = [&](int flag) {
        if (flag == 1) {
            EXPECT_EQ(t.manager->waitForResult(Manager::kAlertToken), 1);
            seenAtWaitEnd = t.host.runsSoFar();
        }
    };
    ASSERT_TRUE(t.manager->requestRun(1));
    // Posted while run 1 waits for its alert: kept, not run yet, not lost.
    ASSERT_TRUE(t.manager->requestRun(2));
    ASSERT_TRUE(t.manager->requestRun(3));
    EXPECT_EQ(t.host.runsSoFar(), (std::vector<int> { 1 }));
    // The alert's answer: run 1 goes on and ends, then 2 and 3 run, all
    // before this call returns.
    ASSERT_TRUE(t.manager->sendResult(1, Manager::kAlertToken));
    EXPECT_EQ(seenAtWaitEnd, (std::vector<int> { 1 }));
    EXPECT_EQ(t.host.runsSoFar(), (std::vector<int> { 1, 2, 3 }));
    EXPECT_EQ(t.manager->queued(), 0u);
    // The next request is answered by its own run.
    ASSERT_TRUE(t.manager->requestRun(4));
    EXPECT_EQ(t.host.runsSoFar(), (std::vector<int> { 1, 2, 3, 4 }));
}

TEST(ActionThread, DestroyingTheManagerEndsAWaitWithZero)
{
    RecordingHost host;
    auto manager = std::make_unique<Manager>(host, nullptr, kBound);
    ASSERT_TRUE(manager->start());
    int result = -1;
    host.work = [&](int flag) {
        if (flag == 1)
            result = manager->waitForResult(Manager::kHaltToken);
    };
    ASSERT_TRUE(manager->requestRun(1));
    // A run kept by the wait is dropped with it.
    ASSERT_TRUE(manager->requestRun(2));
    manager.reset();
    EXPECT_EQ(result, 0);
    EXPECT_EQ(host.haltNotices, 0);
    EXPECT_EQ(host.runsSoFar(), (std::vector<int> { 1 }));
}

TEST(ActionThread, AShuttingDownPlayerIsShutDownAndTheRunStillAnswers)
{
    Threaded t;
    t.host.shuttingDown = true;
    EXPECT_TRUE(t.manager->requestRun(1));
    EXPECT_EQ(t.host.shutdowns, 1);
    EXPECT_TRUE(t.host.runsSoFar().empty());
}

TEST(ActionThread, AMainThreadWaitIsBounded)
{
    RecordingHost host;
    platform::PlatformEvent gate;
    bool released = false;
    host.work = [&](int) { released = gate.waitFor(kBound); };
    {
        Manager manager(host, nullptr, 50);
        ASSERT_TRUE(manager.start());
        // The run holds the action thread past the bound: the wait gives up.
        EXPECT_FALSE(manager.requestRun(1));
        EXPECT_EQ(manager.replyTimeouts(), 1u);
        gate.signal();
    }
    EXPECT_TRUE(released);
    EXPECT_EQ(host.runsSoFar(), (std::vector<int> { 1 }));
}

TEST(ActionThread, NoThreadIsTheActionThreadWhileUnthreaded)
{
    Threaded t;
    std::vector<bool> seen;
    t.host.work = [&](int) {
        seen.push_back(t.manager->isActionThread());
        t.manager->setThreaded(false);
        seen.push_back(t.manager->isActionThread());
        seen.push_back(t.manager->isActive());
        t.manager->setThreaded(true);
    };
    ASSERT_TRUE(t.manager->requestRun(0));
    EXPECT_EQ(seen, (std::vector<bool> { true, false, false }));
    t.manager->setThreaded(false);
    EXPECT_FALSE(t.manager->isActionThread());
    t.manager->setThreaded(true);
}

TEST(ActionThread, UnthreadedEverythingWorksOnTheCallingThread)
{
    RecordingHost host;
    Manager manager(host, nullptr, kBound);   // never started: unthreaded
    EXPECT_FALSE(manager.isThreaded());
    EXPECT_FALSE(manager.isActive());
    // A debugger message in the third pump resumes the halt.
    host.onPump = [&](int pump) {
        EXPECT_TRUE(host.inScript());
        if (pump == 3) {
            EXPECT_TRUE(manager.resume());
        }
    };
    manager.post(Manager::kRun, 9, 0);
    EXPECT_EQ(manager.waitForResult(Manager::kHaltToken), 1);
    EXPECT_EQ(host.pumps, 3);
    EXPECT_EQ(host.haltNotices, 1);
    EXPECT_FALSE(host.inScript());
    // The queue is not touched.
    EXPECT_EQ(manager.queued(), 1u);
    // A run works at once, here.
    EXPECT_TRUE(manager.requestRun(4));
    ASSERT_EQ(host.runsSoFar(), (std::vector<int> { 4 }));
    EXPECT_EQ(host.runThreads[0], std::this_thread::get_id());
}

TEST(ActionThread, AnUnthreadedWaitWithoutADebuggerPumpsOnce)
{
    // token -> halt notices sent
    for (const auto& [token, notices] : { std::pair { 0, 1 }, std::pair { 2, 0 } }) {
        RecordingHost host;
        host.connected = false;
        Manager manager(host, nullptr, kBound);
        EXPECT_EQ(manager.waitForResult(token), 1);
        EXPECT_EQ(host.pumps, 1) << token;
        EXPECT_EQ(host.haltNotices, notices) << token;
    }
}

TEST(ActionThread, TakeServesTheQueueOldestFirst)
{
    RecordingHost host;
    Manager manager(host, nullptr, kBound);
    Manager::Request request;
    EXPECT_FALSE(manager.take(request));
    manager.post(Manager::kRun, 1, 0);
    manager.post(Manager::kResult, 0, 2);
    ASSERT_TRUE(manager.take(request));
    EXPECT_EQ(request.code, Manager::kRun);
    EXPECT_EQ(request.value, 1);
    ASSERT_TRUE(manager.take(request));
    EXPECT_EQ(request.code, Manager::kResult);
    EXPECT_EQ(request.extra, 2);
    EXPECT_FALSE(manager.take(request));
}

} // namespace
} // namespace coreplayer::test::actions
