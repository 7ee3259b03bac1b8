// Interruptible waits: an isolate interrupted before the wait, 0 ms waits,
// and marked wake-ups meant for another worker's waits.

#include "tests/vm/exec/workers/WorkersTestSupport.h"
#include "vm/exec/workers/InterruptibleWait.h"
#include "vm/exec/workers/IsolateWaitState.h"
#include "vm/exec/workers/WaitableMonitor.h"

#include <gtest/gtest.h>

#include <atomic>
#include <thread>

namespace qorex::test {
namespace {

TEST(InterruptibleWait, AnInterruptedIsolateReturnsAtOnceWithoutCounting)
{
    WaitableMonitor monitor;
    IsolateWaitState isolate;
    isolate.setInterrupted();
    WaiterNode node;
    InterruptibleWait wait(node, monitor, &isolate);
    wait.wait(-1);
    EXPECT_TRUE(wait.interrupted());
    EXPECT_FALSE(wait.timedOut());
    EXPECT_EQ(monitor.waitingCount(), 0);
}

TEST(InterruptibleWait, ZeroTimeoutWaitsOnceAndTimesOut)
{
    WaitableMonitor monitor;
    IsolateWaitState isolate;
    WaiterNode node;
    InterruptibleWait wait(node, monitor, &isolate);
    wait.wait(0);
    EXPECT_TRUE(wait.timedOut());
    EXPECT_FALSE(wait.interrupted());
    EXPECT_EQ(monitor.waitingCount(), 0);
}

// Interrupting one worker marks every wait on the monitor: the other
// worker's wait consumes its mark and keeps waiting until its own wake-up.
TEST(InterruptibleWait, AnotherWorkersInterruptDoesNotEndTheWait)
{
    WaitableMonitor monitor;
    IsolateWaitState interrupted, bystander;
    std::atomic<bool> interruptedLeft { false }, bystanderLeft { false }, bystanderInterrupted { true };
    std::thread a([&] {
        WaiterNode node;
        InterruptibleWait wait(node, monitor, &interrupted);
        wait.wait(-1);
        EXPECT_TRUE(wait.interrupted());
        interruptedLeft = true;
    });
    std::thread b([&] {
        WaiterNode node;
        InterruptibleWait wait(node, monitor, &bystander);
        wait.wait(-1);
        bystanderInterrupted = wait.interrupted();
        bystanderLeft = true;
    });
    ASSERT_TRUE(eventually([&] { return monitor.waitingCount() == 2; }));
    interrupted.setInterrupted();
    interrupted.wakeWaits();
    a.join();
    EXPECT_TRUE(interruptedLeft.load());
    ASSERT_TRUE(eventually([&] { return monitor.waitingCount() == 1; }));
    EXPECT_FALSE(bystanderLeft.load());
    monitor.notifyAll();   // waits until the marked wake-up was consumed
    b.join();
    EXPECT_FALSE(bystanderInterrupted.load());
}

} // namespace
} // namespace qorex::test
