// The network callback list: entries that remove themselves or others
// while they run, and a removal from another thread that waits for the
// running entry to end.

#include "net/permission/NetworkCallbackList.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <functional>
#include <thread>

namespace coreplayer {
namespace {

struct Entry final : NetworkCallback {
    std::function<bool()> body;
    int runs = 0;
    int hooks1 = 0, hooks2 = 0;
    bool run() override
    {
        ++runs;
        return body ? body() : false;
    }
    void broadcast1() override { ++hooks1; }
    void broadcast2() override { ++hooks2; }
};

TEST(NetworkCallbackList, EntriesChangeTheListWhileTheyRun)
{
    NetworkCallbackList list;
    Entry self, other, victim, added;
    // Removing itself from inside run() returns at once (the caller is its runner).
    self.body = [&] {
        list.remove(&self);
        return false;
    };
    other.body = [&] {
        list.remove(&victim);
        list.add(&added);
        return true;
    };
    list.add(&self);
    list.add(&other);
    list.add(&victim);
    EXPECT_TRUE(list.runAll());
    EXPECT_EQ(self.runs, 1);
    EXPECT_EQ(other.runs, 1);
    // Removed before its turn: never run. Added during the pass: run in it.
    EXPECT_EQ(victim.runs, 0);
    EXPECT_EQ(added.runs, 1);
    EXPECT_EQ(list.size(), 2u);
    list.notifyAll1();
    list.notifyAll2();
    list.notifyAll2();
    EXPECT_EQ(added.hooks1, 1);
    EXPECT_EQ(other.hooks2, 2);
    EXPECT_EQ(self.hooks1, 0);
    // The result is the OR of this pass only.
    other.body = nullptr;
    EXPECT_FALSE(list.runAll());
}

TEST(NetworkCallbackList, RemovalFromAnotherThreadWaitsForTheRunningEntry)
{
    NetworkCallbackList list;
    Entry slow;
    std::atomic<bool> started { false }, removing { false }, finished { false };
    slow.body = [&] {
        started = true;
        for (int waits = 0; waits < 5000 && !removing; ++waits)
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        // Give the remover time to reach its wait.
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
        finished = true;
        return true;
    };
    list.add(&slow);
    bool finishedWhenRemoved = false;
    std::thread remover([&] {
        for (int waits = 0; waits < 5000 && !started; ++waits)
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        removing = true;
        list.remove(&slow);
        finishedWhenRemoved = finished;
    });
    EXPECT_TRUE(list.runAll());
    remover.join();
    EXPECT_TRUE(started);
    EXPECT_TRUE(finishedWhenRemoved);
    EXPECT_EQ(list.size(), 0u);
}

} // namespace
} // namespace coreplayer
