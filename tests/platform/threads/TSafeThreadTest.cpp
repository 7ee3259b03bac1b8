// The platform thread's types, names, list registration, stop time-outs on
// the injected clock, suspension with its log lines, cancellation and the
// heap guard of its body.

#include "base/Clock.h"
#include "base/fixedmath/PlatformTimer.h"
#include "gc/heap/HeapEnterFrame.h"
#include "platform/threads/PlatformSleep.h"
#include "platform/threads/TSafeThread.h"
#include "platform/threads/ThreadList.h"
#include "platform/threads/ThreadLog.h"
#include "tests/gc/GCTestSupport.h"
#include "tests/support/BoundedWait.h"
#include "tests/support/ChildProcess.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cstring>
#include <functional>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace platform {
namespace {

// Collects the threads' log lines while alive.
class CapturedThreadLog {
public:
    // The sink is a plain function without an object, so the lines go to static members. Two
    // captures alive at once would share them, and the first to end would remove the sink for
    // both.
    CapturedThreadLog() { setThreadLogSink(&CapturedThreadLog::sink); }
    ~CapturedThreadLog()
    {
        // The sink goes first, then the lines: in the other order a line logged in between would
        // stay for the next capture.
        setThreadLogSink(nullptr);
        std::lock_guard<std::mutex> hold(s_lock);
        s_lines.clear();
    }
    std::vector<std::string> lines() const
    {
        // Returns a copy made under the lock, so callers can walk it while threads go on logging.
        std::lock_guard<std::mutex> hold(s_lock);
        return s_lines;
    }

private:
    static void sink(const char* line)
    {
        std::lock_guard<std::mutex> hold(s_lock);
        s_lines.emplace_back(line);
    }
    static inline std::mutex s_lock;
    static inline std::vector<std::string> s_lines;
};

bool startsWith(const std::string& text, const char* prefix)
{
    // Searching backwards from position 0 can match only at position 0, so the rest of a long line
    // is not scanned.
    return text.rfind(prefix, 0) == 0;
}

TEST(TSafeThread, EdgeCases)
{
    struct Case {
        const char* name;
        std::function<void()> check;
    };
    const Case cases[] = {
        { "stop on a never-started thread returns at once and sets no request",
            [] {
                TSafeThread thread;
                EXPECT_TRUE(thread.stop(2000));
                // The refused stop must leave no request behind, as a body started later could
                // take it for its own and end at once.
                EXPECT_FALSE(thread.stopRequested());
                EXPECT_FALSE(thread.isRunning());
            } },
        { "a 200-character name keeps 127 characters",
            [] {
                TSafeThread thread;
                std::string name(200, 'n');
                std::atomic<bool> seen { false };
                ASSERT_TRUE(thread.start([&](TSafeThread& self) {
                    char system[32] = {};
                    pthread_getname_np(pthread_self(), system, sizeof(system));
                    // Linux keeps 15 characters and a terminating zero for a thread's name, so the
                    // system sees less of it than the thread object does.
                    EXPECT_EQ(std::string(system), std::string(15, 'n'));
                    seen = std::strlen(self.name()) == 127;
                }, name.c_str()));
                thread.join();
                EXPECT_TRUE(seen.load());
                EXPECT_EQ(std::string(thread.name()), std::string(127, 'n'));
            } },
        { "PlatformSleep(1500) asks for 1 s and 500000000 ns",
            [] {
                // 1500 ms is 1 whole second, with the remaining 500 ms times 1,000,000 as
                // nanoseconds; tv_nsec must stay below one second.
                timespec request = sleepRequest(1500);
                EXPECT_EQ(request.tv_sec, 1);
                EXPECT_EQ(request.tv_nsec, 500000000);
            } },
        { "a 2000 ms stop started 1 s before the timer wraps gives up after 2 s",
            [] {
                base::ManualClock clock(3000000000000000ull);   // 3e9 s: room below for the stamp
                // The timer reads 2^31 - 1000 ms now.
                uint64_t now = clock.nowMicros();
                // Sets the timer's start so far back that it reads 2147482648 ms, leaving 1000 ms
                // before 2^31. The 2000 ms stop therefore spans the wrap.
                base::installPlatformClock(&clock, now - (uint64_t(2147483648u) - 1000) * 1000);
                EXPECT_EQ(base::PlatformGetTimer(), 2147483648 - 1000);
                std::atomic<bool> release { false };
                // The thread gets the same manual clock as the timer, so both move together and
                // only when the driver advances them.
                TSafeThread thread(ThreadType::Untyped, TSafeThread::HeapGuard::Enter, clock);
                ASSERT_TRUE(thread.start([&](TSafeThread&) {
                    while (!release.load())
                        sleepMillis(1);
                }));
                std::atomic<bool> stopped { false };
                // stop() blocks this thread, so another one has to move the clock. Each step adds
                // 50 ms, so the time-out is reached after about 40 steps.
                std::thread driver([&] {
                    while (!stopped.load()) {
                        clock.advanceMillis(50);
                        sleepMillis(2);
                    }
                });
                uint64_t before = clock.nowMillis();
                bool ended = thread.stop(2000);
                uint64_t waited = clock.nowMillis() - before;
                stopped = true;
                driver.join();
                // The body looks only at 'release' and ignores the stop request, so the stop has
                // to run into its time-out and report false.
                EXPECT_FALSE(ended);
                EXPECT_GE(waited, 2000u);
                EXPECT_LT(waited, 60000u) << "the stop waited on the wrapped timer";
                EXPECT_LT(base::PlatformGetTimer(), 60000) << "the timer wrapped meanwhile";
                // The body must be let go before the join, which would otherwise wait for it
                // without end.
                release = true;
                thread.join();
                // The installed clock is a local object, so it is taken out before this scope
                // destroys it.
                base::installPlatformClock(nullptr);
            } },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        c.check();
    }
}

TEST(TSafeThread, IsListedWhileItsBodyRunsAndKeepsItsType)
{
    ThreadList list;
    TSafeThread thread(ThreadType::TcpReader);
    EXPECT_EQ(thread.type(), ThreadType::TcpReader);
    std::atomic<bool> release { false };
    std::atomic<size_t> listedInBody { 0 };
    ASSERT_TRUE(thread.start([&](TSafeThread& self) {
        // The size seen from inside serves twice: it shows that the thread is listed before its
        // body begins, and as a non-zero value it tells the test's thread that the body is
        // running.
        listedInBody = list.size();
        EXPECT_EQ(self.owner(), &list);
        while (!release.load())
            sleepMillis(1);
    }, "Reader", TSafeThread::kDefaultStackBytes, &list, ThreadPriority::TimeConstraint));
    EXPECT_EQ(thread.priority(), ThreadPriority::TimeConstraint);
    while (listedInBody.load() == 0)
        sleepMillis(1);
    EXPECT_EQ(list.at(0), &thread);
    // Must come before the stop, since this body waits for the flag and does not check
    // stopRequested().
    release = true;
    EXPECT_TRUE(thread.stop(5000));
    // By the time a stop succeeds, the thread has left the list and forgotten its owner.
    EXPECT_EQ(list.size(), 0u);
    EXPECT_EQ(thread.owner(), nullptr);
}

TEST(TSafeThread, StartsAgainAfterItsBodyEnded)
{
    TSafeThread thread(ThreadType::Background);
    std::atomic<int> runs { 0 };
    for (int i = 0; i < 3; ++i) {
        ASSERT_TRUE(thread.start([&](TSafeThread&) { ++runs; })) << i;
        // Each round ends with a join, so the next start meets a thread that is no longer running.
        thread.join();
        EXPECT_FALSE(thread.isRunning());
    }
    EXPECT_EQ(runs.load(), 3);
}

TEST(TSafeThread, SuspendsAtItsSafePointUntilResumedAndLogsEachStep)
{
    CapturedThreadLog log;
    ThreadList list;
    TSafeThread thread(ThreadType::Background);
    std::atomic<int> passes { 0 };
    ASSERT_TRUE(thread.start([&](TSafeThread& self) {
        while (!self.stopRequested()) {
            // The only point in the loop where the thread can be held. The count rises after it,
            // so a held thread stops counting.
            self.checkSuspend();
            ++passes;
            sleepMillis(1);
        }
    }, nullptr, TSafeThread::kDefaultStackBytes, &list));
    // Waits for a first pass, so the thread is known to be in its loop when it is marked.
    while (passes.load() == 0)
        sleepMillis(1);
    list.markAllForSuspend();
    EXPECT_TRUE(thread.isMarkedForSuspend());
    // Once it has reached a safe point the count stays still.
    bool suspended = false;
    for (int i = 0; i < 2000 && !suspended; ++i) {
        // The mark is only a request; the log line is what shows that the thread has really
        // stopped, so the test polls for it.
        for (const std::string& line : log.lines())
            suspended |= startsWith(line, "Thread Suspended: id=");
        sleepMillis(1);
    }
    ASSERT_TRUE(suspended);
    int held = passes.load();
    sleepMillis(30);
    // One pass of slack is allowed. If 12 was read, 13 is still accepted, and after the resume the
    // loop waits for 14, which a held thread could not have reached.
    EXPECT_LE(passes.load(), held + 1);
    list.resumeAll();
    while (passes.load() <= held + 1)
        sleepMillis(1);
    EXPECT_TRUE(thread.stop(5000));

    std::vector<std::string> lines = log.lines();
    const char* order[] = { "Thread Start: id=", "Mark thread for suspending: id=", "TSafeThread ",
        "Thread Suspended: id=", "Thread Resumed: id=" };
    // At least five lines, not exactly five: what the thread logs after its resume is left open.
    ASSERT_GE(lines.size(), std::size(order));
    for (size_t i = 0; i < std::size(order); ++i)
        EXPECT_TRUE(startsWith(lines[i], order[i])) << lines[i];
    EXPECT_NE(lines[2].find(": Marked for suspending\n"), std::string::npos) << lines[2];
    char instance[32];
    // The address is hexadecimal without a prefix, and the line break belongs to the searched
    // text, so a longer number that merely starts the same does not match.
    snprintf(instance, sizeof(instance), "instance=%lx\n", static_cast<unsigned long>(reinterpret_cast<uintptr_t>(&thread)));
    EXPECT_NE(lines[0].find(instance), std::string::npos) << lines[0];
}

TEST(TSafeThread, CancelEndsABodyThatNeverLooksAtTheRequest)
{
    TSafeThread thread;
    std::atomic<bool> started { false };
    ASSERT_TRUE(thread.start([&](TSafeThread&) {
        started = true;
        for (;;)
            (void)PlatformSleep(1000);   // a cancellation point
    }));
    // The cancel is meant to hit a running body, so the test waits, within a bound, until it has
    // begun.
    qx::test::waitFor([&] { return started.load(); }, qx::test::kThreadBound, "the thread's body to begin");
    thread.cancel();
    thread.join();
    EXPECT_FALSE(thread.isRunning());
    // With the thread already ended, even a time-out of 0 ms reports success.
    EXPECT_TRUE(thread.stop(0));
}

TEST(TSafeThread, BodyRunsInsideAHeapEnterFrameWhenAHeapExists)
{
    if (KKgc::GCHeap::instance())
        GTEST_SKIP() << "another heap is alive";
    KKgc::test::ScopedHeap heap;
    for (auto guard : { TSafeThread::HeapGuard::Enter, TSafeThread::HeapGuard::None }) {
        TSafeThread thread(ThreadType::ScriptTimeout, guard);
        // Written by the thread and read only after the join, so a plain bool is enough.
        bool framed = false;
        ASSERT_TRUE(thread.start([&](TSafeThread&) { framed = KKgc::HeapEnterFrame::current() != nullptr; }));
        thread.join();
        // Checks both directions: the frame is there when the guard asks for it and absent when it
        // does not, even though a heap exists in both rounds.
        EXPECT_EQ(framed, guard == TSafeThread::HeapGuard::Enter);
    }
}

} // namespace
} // namespace platform
