// The sampler's tick thread: the period in microseconds, ticks that reach
// the flag word, a stop that returns only after the thread ended (no tick
// after it), and a null flag word.

#include "vm/exec/sampler/SampleTimer.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <thread>

namespace {

TEST(SampleTimer, TicksStopsAndANullFlag)
{
    std::atomic<int32_t> flag { 0 };
    qorex::SampleTimer timer(1, &flag);
    EXPECT_EQ(timer.periodMicros(), 1000u);
    // Bounded wait for the first tick.
    for (int i = 0; i < 5000 && !flag.load(); ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    EXPECT_EQ(flag.load(), 1);
    timer.stop();
    flag.store(0);
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
    EXPECT_EQ(flag.load(), 0) << "no tick after stop returned";
    timer.stop();   // idempotent

    qorex::SampleTimer idle(1, nullptr);
    idle.stop();
}

}
