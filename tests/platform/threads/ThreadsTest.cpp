#include "base/Clock.h"
#include "platform/threads/PlatformEvent.h"
#include "platform/threads/PlatformSleep.h"
#include "platform/threads/TSafeThread.h"
#include "platform/threads/ThreadLocalKey.h"

#include <gtest/gtest.h>

#include <atomic>
#include <thread>

namespace platform {
namespace {

TEST(TSafeThread, RunsItsBodyAndStopsWhenTheBodyListens)
{
    TSafeThread thread;
    std::atomic<int> loops { 0 };
    ASSERT_TRUE(thread.start([&](TSafeThread& self) {
        while (!self.stopRequested()) {
            ++loops;
            sleepMillis(1);
        }
    }, "StopTest"));
    EXPECT_TRUE(thread.isRunning());
    EXPECT_FALSE(thread.start([](TSafeThread&) { }));   // one body per object
    while (loops.load() == 0)
        sleepMillis(1);
    EXPECT_TRUE(thread.stop(5000));
    EXPECT_FALSE(thread.isRunning());
}

TEST(TSafeThread, StopGivesUpOnABodyThatNeverEnds)
{
    TSafeThread thread;
    std::atomic<bool> release { false };
    ASSERT_TRUE(thread.start([&](TSafeThread&) {
        while (!release.load())
            sleepMillis(1);
    }));
    uint64_t before = base::monotonicMillis();
    EXPECT_FALSE(thread.stop(100));
    uint64_t waited = base::monotonicMillis() - before;
    EXPECT_GE(waited, 100u);
    EXPECT_TRUE(thread.isRunning());
    release = true;
    thread.join();
    EXPECT_FALSE(thread.isRunning());
}

TEST(TSafeThread, ABodyGetsTheStackItAskedFor)
{
    TSafeThread thread;
    size_t stackBytes = 0;
    ASSERT_TRUE(thread.start([&](TSafeThread&) {
        pthread_attr_t attributes;
        pthread_getattr_np(pthread_self(), &attributes);
        pthread_attr_getstacksize(&attributes, &stackBytes);
        pthread_attr_destroy(&attributes);
    }, nullptr, 4 * 1024 * 1024));
    thread.join();
    EXPECT_GE(stackBytes, 4u * 1024 * 1024);
}

TEST(PlatformEvent, HoldsOneSignalNotACount)
{
    PlatformEvent event;
    event.signal();
    event.signal();
    EXPECT_TRUE(event.waitFor(0));
    EXPECT_FALSE(event.waitFor(30));   // the second signal was not kept
    event.signal();
    event.reset();
    EXPECT_FALSE(event.waitFor(0));
}

TEST(PlatformEvent, ReleasesAWaiterOnAnotherThread)
{
    PlatformEvent started, go;
    std::atomic<bool> released { false };
    std::thread waiter([&] {
        started.signal();
        go.wait();
        released = true;
    });
    EXPECT_TRUE(started.waitFor(30000)) << "the waiter thread never started";
    EXPECT_FALSE(released.load());
    go.signal();
    waiter.join();
    EXPECT_TRUE(released.load());
    EXPECT_FALSE(go.waitFor(0));   // the wait consumed the signal
}

TEST(PlatformEvent, TimedWaitsEndOnTimeOutAndWaitsWithoutLimitForASignal)
{
    PlatformEvent event;
    event.signal();
    EXPECT_TRUE(event.waitFor(25));   // already signalled: at once, and consumed
    uint64_t before = base::monotonicMillis();
    EXPECT_FALSE(event.waitFor(25));
    EXPECT_GE(base::monotonicMillis() - before, 25u);
    std::thread signaller([&] {
        sleepMillis(20);
        event.signal();
    });
    EXPECT_TRUE(event.waitFor(PlatformEvent::kNoLimit));
    signaller.join();
}

TEST(PlatformSleep, DeadlinesKeepTheirNanosecondsBelowOneSecond)
{
    struct Case {
        timespec start;
        uint32_t millis;
        timespec expected;
    };
    const Case cases[] = {
        { { 10, 0 }, 1500, { 11, 500000000 } },
        { { 10, 999999999 }, 1, { 11, 999999 } },
        { { 10, 999999999 }, 999, { 11, 998999999 } },
        { { 10, 500000000 }, 500, { 11, 0 } },
        { { 10, 1999999999 }, 0, { 11, 999999999 } },   // a start that is itself not normalised
        { { 0, 0 }, 0xffffffffu, { 4294967, 295000000 } },
    };
    for (const Case& c : cases) {
        timespec out = deadlineAfter(c.start, c.millis);
        EXPECT_EQ(out.tv_sec, c.expected.tv_sec) << c.start.tv_nsec << " + " << c.millis;
        EXPECT_EQ(out.tv_nsec, c.expected.tv_nsec) << c.start.tv_nsec << " + " << c.millis;
    }
}

TEST(PlatformSleep, SleepsAtLeastTheTimeAsked)
{
    uint64_t before = base::monotonicMicros();
    sleepMillis(20);
    uint64_t afterMillis = base::monotonicMicros();
    sleepMicros(5000);
    uint64_t afterMicros = base::monotonicMicros();
    EXPECT_GE(afterMillis - before, 20000u);
    EXPECT_GE(afterMicros - afterMillis, 5000u);
}

TEST(ThreadLocalKey, EachThreadSeesItsOwnValue)
{
    ThreadLocalKey key;
    ASSERT_TRUE(key.isValid());
    int here = 1, there = 2;
    EXPECT_EQ(key.get(), nullptr);
    ASSERT_TRUE(key.set(&here));
    void* seenThere = &here;
    void* afterSet = nullptr;
    std::thread([&] {
        seenThere = key.get();
        key.set(&there);
        afterSet = key.get();
    }).join();
    EXPECT_EQ(seenThere, nullptr);
    EXPECT_EQ(afterSet, &there);
    EXPECT_EQ(key.get(), &here);
}

} // namespace
} // namespace platform
