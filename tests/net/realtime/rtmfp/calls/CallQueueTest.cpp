// Posted and marshalled calls into a loop thread, the loop stopping while
// callers wait (they hear "not run" instead of waiting for ever), the
// close that waits a bound for a loop that takes long to stop, and start
// and stop cycles that leave no descriptor behind.

#include "tests/net/realtime/rtmfp/calls/OpenDescriptors.h"
#include "tests/support/BoundedWait.h"

#include "net/realtime/rtmfp/calls/RtmfpCallQueue.h"
#include "net/realtime/rtmfp/calls/RtmfpLoopThread.h"

#include <gtest/gtest.h>

#include <poll.h>

#include <atomic>
#include <future>
#include <vector>

namespace {

// A loop as the adapter runs one: the stop pipe ends it, the queue's
// pipes run their calls. With 'holdStop' the instance's shutdown waits
// for 'release' before the loop marks itself stopped.
int runLoop(RtmfpLoopThread& thread, RtmfpCallQueue& queue, std::shared_future<void> release)
{
    for (;;) {
        pollfd fds[3] = { { thread.stopFd(), POLLIN, 0 }, { queue.postedFd(), POLLIN, 0 }, { queue.marshalledFd(), POLLIN, 0 } };
        const int ready = poll(fds, 3, int(qx::test::kThreadBound.count()));
        if (ready == 0)
            ADD_FAILURE() << "the loop heard nothing (no stop, no call) for " << qx::test::kThreadBound.count() << " ms";
        if (ready <= 0)
            return -1;
        if (fds[0].revents) {
            thread.drainStop();
            queue.stop();
            qx::test::waitReady(release, "the test to release the shutdown");
            thread.markStopped();
            return 0;
        }
        if (fds[1].revents)
            queue.runOnePosted();
        if (fds[2].revents)
            queue.runMarshalled();
    }
}

std::shared_future<void> released()
{
    std::promise<void> p;
    p.set_value();
    return p.get_future().share();
}

TEST(RtmfpCallQueue, PostedAndMarshalledCallsRunOnTheLoopInOrder)
{
    RtmfpCallQueue queue;
    RtmfpLoopThread thread;
    ASSERT_TRUE(queue.start());
    ASSERT_TRUE(thread.start([&] { return runLoop(thread, queue, released()); }));
    std::vector<int> order;
    std::thread::id ranOn;
    for (int i = 0; i < 5; ++i)
        ASSERT_TRUE(queue.post([&, i] { order.push_back(i); }));
    // A marshalled call runs on the loop, and its result is there when
    // the caller returns.
    int answer = 0;
    EXPECT_EQ(queue.call([&] {
        answer = 42;
        ranOn = std::this_thread::get_id();
    }), RtmfpCallQueue::Result::Ran);
    EXPECT_EQ(answer, 42);
    EXPECT_NE(ranOn, std::this_thread::get_id());
    // A posted call after it runs after the earlier posted ones.
    std::promise<void> last;
    ASSERT_TRUE(queue.post([&] { last.set_value(); }));
    ASSERT_TRUE(qx::test::waitReady(last.get_future(), "the last posted call to run"));
    EXPECT_EQ(order, (std::vector<int> { 0, 1, 2, 3, 4 }));
    thread.requestStop();
    EXPECT_TRUE(thread.waitStopped());
    EXPECT_EQ(thread.reap(), 0);
    // Stopped: both kinds are refused and nothing runs.
    bool ran = false;
    EXPECT_FALSE(queue.post([&] { ran = true; }));
    EXPECT_EQ(queue.call([&] { ran = true; }), RtmfpCallQueue::Result::NotRun);
    EXPECT_FALSE(ran);
}

// The fault mended: a caller waits on a marshalled call that the loop
// will never run, because the loop stops first. Stopping wakes it with
// "not run", and the callers queued behind it return too.
TEST(RtmfpCallQueue, StoppingWakesWaitingCallersWithNotRun)
{
    RtmfpCallQueue queue;
    ASSERT_TRUE(queue.start());
    std::atomic<int> ran { 0 };
    std::vector<std::future<RtmfpCallQueue::Result>> callers;
    for (int i = 0; i < 3; ++i)
        callers.push_back(std::async(std::launch::async, [&] { return queue.call([&] { ++ran; }); }));
    // Nobody serves the queue; once the first call is pending its pipe is
    // readable.
    pollfd p { queue.marshalledFd(), POLLIN, 0 };
    ASSERT_EQ(poll(&p, 1, 10000), 1);
    queue.stop();
    for (auto& c : callers) {
        if (qx::test::waitReady(c, "a waiting caller to hear the stop")) {
            EXPECT_EQ(c.get(), RtmfpCallQueue::Result::NotRun);
        }
    }
    EXPECT_EQ(ran, 0);
    // A late loop turn runs nothing.
    queue.runMarshalled();
    EXPECT_FALSE(queue.runOnePosted());
    EXPECT_EQ(ran, 0);
}

// A call the loop has begun is waited for to its end, even when the queue
// stops meanwhile.
TEST(RtmfpCallQueue, ACallTheLoopBeganFinishes)
{
    RtmfpCallQueue queue;
    ASSERT_TRUE(queue.start());
    std::promise<void> inside, proceed;
    std::shared_future<void> go = proceed.get_future().share();
    auto caller = std::async(std::launch::async, [&] {
        return queue.call([&] {
            inside.set_value();
            qx::test::waitReady(go, "the test to let the begun call end");
        });
    });
    pollfd p { queue.marshalledFd(), POLLIN, 0 };
    ASSERT_EQ(poll(&p, 1, 10000), 1);
    std::thread loop([&] { queue.runMarshalled(); });
    qx::test::waitReady(inside.get_future(), "the loop to begin the call");
    queue.stop();
    proceed.set_value();
    loop.join();
    ASSERT_TRUE(qx::test::waitReady(caller, "the caller of the begun call"));
    EXPECT_EQ(caller.get(), RtmfpCallQueue::Result::Ran);
}

// The other fault mended: the instance takes long to shut down (near-
// closing sessions). A marshalled call is queued behind a busy loop when
// the close comes: the caller hears "not run", the close waits its bound
// and returns, and the thread ends on its own later; the reap waits for it.
TEST(RtmfpLoopThread, CloseWaitsABoundAndTheReapWaitsForTheEnd)
{
    RtmfpCallQueue queue;
    RtmfpLoopThread thread;
    std::promise<void> shutDown, unblock;
    std::shared_future<void> done = shutDown.get_future().share();
    std::shared_future<void> busy = unblock.get_future().share();
    ASSERT_TRUE(queue.start());
    ASSERT_TRUE(thread.start([&] { return runLoop(thread, queue, done); }));
    // The loop is inside a posted call before the marshalled one comes.
    std::promise<void> inside;
    ASSERT_TRUE(queue.post([busy, &inside] {
        inside.set_value();
        qx::test::waitReady(busy, "the test to unblock the busy call");
    }));
    ASSERT_TRUE(qx::test::waitReady(inside.get_future(), "the loop to enter the posted call"));
    std::atomic<bool> ran { false };
    auto caller = std::async(std::launch::async, [&] { return queue.call([&] { ran = true; }); });
    pollfd p { queue.marshalledFd(), POLLIN, 0 };
    ASSERT_EQ(poll(&p, 1, 10000), 1);
    thread.requestStop();
    unblock.set_value();
    ASSERT_TRUE(qx::test::waitReady(caller, "the queued caller to hear the close"));
    EXPECT_EQ(caller.get(), RtmfpCallQueue::Result::NotRun);
    EXPECT_FALSE(ran);
    EXPECT_FALSE(thread.waitStopped(50));
    EXPECT_FALSE(thread.stopped());
    shutDown.set_value();
    EXPECT_EQ(thread.reap(), 0);
    EXPECT_TRUE(thread.stopped());
}

TEST(RtmfpLoopThread, ConnectAndCloseCyclesLeaveNoDescriptor)
{
    const int before = openDescriptors();
    for (int cycle = 0; cycle < 100; ++cycle) {
        RtmfpCallQueue queue;
        RtmfpLoopThread thread;
        ASSERT_TRUE(queue.start());
        ASSERT_TRUE(thread.start([&] { return runLoop(thread, queue, released()); }));
        EXPECT_EQ(queue.call([] {}), RtmfpCallQueue::Result::Ran);
        thread.requestStop();
        ASSERT_TRUE(thread.waitStopped());
    }
    EXPECT_EQ(openDescriptors(), before);
}

} // namespace
