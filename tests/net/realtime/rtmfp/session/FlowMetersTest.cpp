// A flow's rate meter and delivery ratio over their sliding window.

#include "net/realtime/rtmfp/session/RtmfpFlowMeters.h"

#include <gtest/gtest.h>

#include <utility>
#include <vector>

namespace {

TEST(RtmfpFlowMeters, RateOverTheWindowAndItsDecay)
{
    const int32_t start = 2000;
    RtmfpFlowMeters fresh(start);
    EXPECT_EQ(fresh.rate().bytesPerSecond(start), 0.0);
    EXPECT_EQ(fresh.deliveryRatio(start), 1.0);
    EXPECT_EQ(fresh.lossRate(start), 0.0);

    RtmfpFlowMeters meters(start);
    meters.recordTransfer(5000, 1, 0, start);
    for (const auto& [at, rate] : std::vector<std::pair<int32_t, double>> {
             { 0, 1000 }, { 2500, 1000 }, { 5000, 1000 }, { 7500, 500 }, { 10000, 0 }, { 12000, 0 } })
        EXPECT_DOUBLE_EQ(meters.rate().bytesPerSecond(start + at), rate) << at;
    EXPECT_EQ(meters.totalBytes(), 5000u);

    // A new window in the next one carries the old rate, fading; past two
    // windows it starts afresh.
    RtmfpWindowRateMeter carried(start);
    carried.add(5000, start);
    carried.add(2500, start + 6000);
    EXPECT_EQ(carried.windowStart(), start + 5000);
    // 800 (the old rate at 6000 ms) fades over the new window.
    EXPECT_DOUBLE_EQ(carried.bytesPerSecond(start + 6000), 500 + (1 - 1000.0 / 5000) * 800);
    RtmfpWindowRateMeter restarted(start);
    restarted.add(5000, start);
    restarted.add(100, start + 10001);
    EXPECT_EQ(restarted.windowStart(), start + 10001);
    EXPECT_DOUBLE_EQ(restarted.bytesPerSecond(start + 10001), 20);

    // Across the wrap of the clock; and a window of 0 is 1 ms.
    RtmfpWindowRateMeter wrapping(INT32_MAX - 100);
    wrapping.add(5000, INT32_MAX - 100);
    EXPECT_DOUBLE_EQ(wrapping.bytesPerSecond(int32_t(uint32_t(INT32_MAX) + 2400)), 1000);
    wrapping.setWindow(0);
    EXPECT_EQ(wrapping.window(), 1u);
}

TEST(RtmfpFlowMeters, TheDeliveryRatioMovesTowardsTheWindows)
{
    const int32_t start = 0;
    RtmfpFlowMeters meters(start);
    meters.recordTransfer(1000, 3, 1, start);
    EXPECT_NEAR(meters.deliveryRatio(start + 2500), 0.875, 1e-12);
    EXPECT_DOUBLE_EQ(meters.deliveryRatio(start + 5000), 0.75);
    // Past the window it returns to the default over the next one.
    EXPECT_DOUBLE_EQ(meters.deliveryRatio(start + 7500), 0.5 * 1.0 + 0.5 * 0.75);
    EXPECT_DOUBLE_EQ(meters.deliveryRatio(start + 10001), 1.0);
    // The next window starts from the ratio it had when it began.
    meters.recordTransfer(1000, 1, 1, start + 6000);
    EXPECT_DOUBLE_EQ(meters.deliveryRatio(start + 10000), 0.5);
    EXPECT_NEAR(meters.lossRate(start + 10000), 0.5, 1e-12);
    // A default below 1 for a flow that reports nothing known.
    RtmfpFlowMeters pessimist(start, 0.5);
    EXPECT_DOUBLE_EQ(pessimist.deliveryRatio(start + 20000), 0.5);
}

}
