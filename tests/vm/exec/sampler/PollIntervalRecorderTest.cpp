// The worker-poll interval recorder on a manual clock: the ring wraps after
// 10,000 stamps, long intervals and the first poll land in the last bucket,
// and a core's sampler records on its own clock.

#include "tests/vm/exec/sampler/SamplerTestSupport.h"
#include "vm/exec/sampler/PollIntervalRecorder.h"

#include <gtest/gtest.h>

namespace qorex::test {
namespace {

TEST(PollIntervalRecorder, TheRingWrapsAfterTenThousandStamps)
{
    base::ManualClock clock(7000 * 1000);   // 7 ms
    PollIntervalRecorder polls(clock);
    for (int i = 0; i < 10001; ++i) {
        polls.record();
        clock.advanceNanos(1000);   // 1 us
    }
    EXPECT_EQ(polls.count(), 10001u);
    EXPECT_EQ(polls.ringIndex(), 1);
    // Slot 0 holds the last stamp, slot 1 still the second one.
    EXPECT_EQ(polls.stamp(0), 7000u + 10000u);
    EXPECT_EQ(polls.stamp(1), 7000u + 1u);
    EXPECT_EQ(polls.minInterval(), 1u);
    EXPECT_EQ(polls.maxInterval(), 7000u);
    // The first poll counts from 0: its 7000 us are in the last bucket.
    EXPECT_EQ(polls.bucket(PollIntervalRecorder::kBuckets - 1), 1u);
    EXPECT_EQ(polls.bucket(1), 10000u);
}

TEST(PollIntervalRecorder, IntervalsFromTheLastBucketOn)
{
    struct Case {
        uint64_t interval;
        uint32_t bucket;
    };
    for (Case c : { Case { 0, 0 }, Case { 4998, 4998 }, Case { 4999, 4999 }, Case { 12000, 4999 } }) {
        SCOPED_TRACE(c.interval);
        base::ManualClock clock(0);
        PollIntervalRecorder polls(clock);
        polls.record();   // at 0: an interval of 0
        clock.advanceNanos(c.interval * 1000);
        polls.record();
        EXPECT_EQ(polls.bucket(c.bucket), c.bucket == 0 ? 2u : 1u);
        EXPECT_EQ(polls.maxInterval(), c.interval);
    }
}

TEST_P(SamplerTest, WorkerPollsAreRecordedOnTheSamplersClock)
{
    sampler()->recordPoll();
    advanceMicros(250);
    sampler()->recordPoll();
    EXPECT_EQ(sampler()->pollCount(), 2u);
    EXPECT_EQ(sampler()->pollIntervals().count(), 2u);
    EXPECT_EQ(sampler()->pollIntervals().minInterval(), 250u);
    EXPECT_EQ(sampler()->pollIntervals().bucket(250), 1u);
}

} // namespace
} // namespace qorex::test
