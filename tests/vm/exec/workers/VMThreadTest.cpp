// VM threads: start, stack size, names, joining and the destructor's wait.

#include "tests/vm/exec/workers/WorkersTestSupport.h"
#include "vm/exec/workers/VMThread.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

namespace qorex::test {
namespace {

// Runs real VMThreads over a probe that records the thread it finds itself on and its stack size,
// then sleeps in short steps while hold is set. Tests use hold to keep a thread running for as
// long as they need, and follow its progress through the atomics. A thread takes the probe by
// pointer, so each test declares the probe first and it is destroyed last.
struct Probe final : Runnable {
    void run() override
    {
        // Counted before the hold loop, so a test can see that a held thread has begun.
        runs.fetch_add(1);
        self = VMThread::current();
        pthread_attr_t attributes;
        if (pthread_getattr_np(pthread_self(), &attributes) == 0) {
            pthread_attr_getstacksize(&attributes, &stackSize);
            pthread_attr_destroy(&attributes);
        }
        while (hold.load())
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        finished.store(true);
    }
    std::atomic<int> runs { 0 };
    std::atomic<bool> hold { false };
    std::atomic<bool> finished { false };
    // This field and stackSize are not atomic: read them only after join().
    VMThread* self = nullptr;
    size_t stackSize = 0;
};

TEST(VMThread, RunsOnItsOwnThreadWithTheDefaultStackAndJoins)
{
    Probe probe;
    VMThread thread(&probe);
    EXPECT_EQ(thread.state(), VMThread::State::NotStarted);
    ASSERT_TRUE(thread.start());
    thread.join();
    EXPECT_EQ(thread.state(), VMThread::State::Finished);
    EXPECT_EQ(probe.runs.load(), 1);
    EXPECT_EQ(probe.self, &thread);
    // The system may give more than was asked for, hence no exact match.
    EXPECT_GE(probe.stackSize, VMThread::kDefaultStackSize);
    EXPECT_EQ(VMThread::current(), nullptr);
    thread.join();   // joining a finished thread returns at once
}

TEST(VMThread, NamesCountUpAndCanBeReplaced)
{
    Probe probe;
    VMThread first(&probe), second(&probe);
    std::string a = first.name(), b = second.name();
    ASSERT_EQ(a.rfind("Thread-", 0), 0u);
    // The 7 skips "Thread-". Only the difference is compared, because earlier threads may have
    // used up numbers.
    EXPECT_EQ(std::atoi(b.c_str() + 7), std::atoi(a.c_str() + 7) + 1);
    second.setName("loader");
    EXPECT_STREQ(second.name(), "loader");
}

TEST(VMThread, SecondStartFailsAndCreatesNoThread)
{
    Probe probe;
    // Set before start(), so the first run cannot have ended when the second start is tried.
    probe.hold = true;
    VMThread thread(&probe);
    ASSERT_TRUE(thread.start());
    EXPECT_FALSE(thread.start());
    probe.hold = false;
    thread.join();
    EXPECT_EQ(probe.runs.load(), 1);
}

TEST(VMThread, JoinOfAThreadNeverStartedReturns)
{
    Probe probe;
    VMThread thread(&probe);
    thread.join();
    EXPECT_EQ(probe.runs.load(), 0);
}

TEST(VMThread, DestroyingARunningThreadWaitsForItsEnd)
{
    Probe probe;
    probe.hold = true;
    auto thread = std::make_unique<VMThread>(&probe);
    ASSERT_TRUE(thread->start());
    // Makes sure the destructor meets a thread already inside run().
    ASSERT_TRUE(eventually([&] { return probe.runs.load() == 1; }));
    // reset() blocks this thread, so another one has to clear hold. The delay gives the destructor
    // time to begin waiting.
    std::thread release([&] {
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
        probe.hold = false;
    });
    thread.reset();
    EXPECT_TRUE(probe.finished.load());
    release.join();
}

TEST(VMThread, StartedAndJoinedThreadsLeaveNoneBehind)
{
    const int before = processThreadCount();
    for (int round = 0; round < 5; ++round) {
        std::vector<std::unique_ptr<Probe>> probes;
        // Declared after the probes, so the threads are destroyed before what they run.
        std::vector<std::unique_ptr<VMThread>> threads;
        for (int i = 0; i < 8; ++i) {
            // Allocated singly, so a probe's address stays valid while the vector grows.
            probes.push_back(std::make_unique<Probe>());
            threads.push_back(std::make_unique<VMThread>(probes.back().get()));
            ASSERT_TRUE(threads.back()->start());
        }
        for (auto& thread : threads)
            thread->join();
    }
    // A finished thread is detached and leaves the task list shortly after.
    // At most: a thread of an earlier test may have ended meanwhile.
    EXPECT_TRUE(eventually([&] { return processThreadCount() <= before; })) << processThreadCount() << " vs " << before;
}

} // namespace
} // namespace qorex::test
