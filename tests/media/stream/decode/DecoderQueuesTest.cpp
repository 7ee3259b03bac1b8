// The decoder host's three queues: compressed samples with the skipping of
// late video, decoded frames with the due rule and late drops, and PCM
// buffers with gaps and format changes.

#include "media/stream/decode/DecodedFrameQueue.h"
#include "media/stream/decode/MediaSample.h"
#include "media/stream/decode/PcmBufferQueue.h"
#include "media/stream/decode/SampleQueue.h"
#include "tests/media/stream/decode/HostFixtures.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <vector>

namespace media::stream {
namespace {

using test::RecordingSink;

// Exercises the three queues directly, without a host or its loops. Decoded frames that a queue
// discards go back through a releaser that notes their times, while frames taken from it go to the
// caller. PCM moves in a fixed order: acquire a buffer, commit it as data, a gap or a format, then
// read, where a gap becomes zero bytes and a format is told to the owner. Compressed samples are
// handed over by push and come back from a pop as a reference the caller must release. Times are
// in milliseconds throughout.
struct Releases final : FrameReleaser {
    void releaseQueuedFrame(DecodedFrame& frame) override { times.push_back(frame.timestamp); }
    // Kept in the order of release, since the tests check that order too.
    std::vector<int32_t> times;
};

DecodedFrame frameAt(int32_t time)
{
    DecodedFrame frame;
    frame.timestamp = time;
    // A marker beside the time: finding it again in a taken frame shows that more than the
    // timestamp came through the queue.
    frame.width = 16;
    return frame;
}

TEST(DecodedFrameQueue, AnEarlierFrameReplacesEveryQueuedFrameAtOrAfterIt)
{
    // Outlives the queue in the inner scope, whose destructor still calls it.
    Releases releases;
    {
        DecodedFrameQueue queue(&releases, 3);
        // The second argument is the current playback time. At -1000 none of the frames is late,
        // so the releases seen here come from replacement alone.
        for (int32_t time : { 0, 40, 80 })
            ASSERT_TRUE(queue.insert(frameAt(time), -1000));
        ASSERT_TRUE(queue.insert(frameAt(40), -1000));
        // The new frame at 40 removes 80 and then the old 40, latest first; 0 is earlier and
        // stays.
        EXPECT_EQ(releases.times, (std::vector<int32_t> { 80, 40 }));
        EXPECT_EQ(queue.queued(), 2u);
        DecodedFrame out;
        ASSERT_TRUE(queue.takeDue(DecodedFrameQueue::kTakeFirst, &out));
        EXPECT_EQ(out.timestamp, 0);
        ASSERT_TRUE(queue.takeDue(DecodedFrameQueue::kTakeFirst, &out));
        EXPECT_EQ(out.timestamp, 40);
        EXPECT_EQ(out.width, 16);
        EXPECT_FALSE(queue.takeDue(DecodedFrameQueue::kTakeFirst, &out));
        EXPECT_EQ(queue.droppedCount(), 0);   // replaced, not late
        ASSERT_TRUE(queue.insert(frameAt(500), -1000));
        // Empties the notes while the frame at 500 is still queued, so what is found after the
        // scope can only come from the destructor.
        releases.times.clear();
    }
    // The queue's end gives back what it still holds.
    EXPECT_EQ(releases.times, std::vector<int32_t> { 500 });

    // More replaced frames than are released in one go: every one goes back,
    // latest first, and every record is free again.
    releases.times.clear();
    DecodedFrameQueue many(&releases, 20);
    std::vector<int32_t> expected;
    for (int32_t i = 0; i < 20; ++i) {
        ASSERT_TRUE(many.insert(frameAt(10 + 40 * i), -1000));
        // Inserting at the front builds the list from 770 down to 10, the order in which the
        // releases are expected.
        expected.insert(expected.begin(), 10 + 40 * i);
    }
    EXPECT_FALSE(many.hasFreeRecord());
    // Succeeds although no record is free: the frame precedes all 20 queued ones, and their
    // records are given back before it needs one.
    ASSERT_TRUE(many.insert(frameAt(0), -1000));
    EXPECT_EQ(releases.times, expected);
    EXPECT_EQ(many.queued(), 1u);
    // Nineteen more frames beside the one at 0 fill the queue to 20 again, which would fail if a
    // single record had been lost in the replacement.
    for (int32_t i = 1; i < 20; ++i)
        ASSERT_TRUE(many.insert(frameAt(40 * i), -1000));
    EXPECT_FALSE(many.hasFreeRecord());
}

TEST(DecodedFrameQueue, AFrameIsDueHalfWayFromTheLastDeliveredOne)
{
    Releases releases;
    DecodedFrameQueue queue(&releases, 2);
    ASSERT_TRUE(queue.insert(frameAt(0), 0));
    ASSERT_TRUE(queue.insert(frameAt(40), 0));
    struct Step {
        int32_t now;
        int32_t expected;   // -1: nothing due
    };
    // The first frame has no predecessor and is due at once. After it the frame at 40 becomes due
    // at (0 + 40) / 2 = 20, so 19 is still too early. At 100 the queue is empty.
    const Step steps[] = { { 10, 0 }, { 15, -1 }, { 19, -1 }, { 20, 40 }, { 100, -1 } };
    for (const Step& step : steps) {
        DecodedFrame out;
        const bool taken = queue.takeDue(step.now, &out);
        EXPECT_EQ(taken, step.expected >= 0) << "at " << step.now;
        if (taken) {
            EXPECT_EQ(out.timestamp, step.expected) << "at " << step.now;
        }
    }
    // Delivered frames do not pass through the releaser; they are the caller's now.
    EXPECT_TRUE(releases.times.empty());
    // force hands out a frame that is not due yet.
    ASSERT_TRUE(queue.insert(frameAt(200), 0));
    DecodedFrame out;
    // The last delivered frame was at 40, so the one at 200 is due from 120 on, and 50 is too
    // early.
    EXPECT_FALSE(queue.takeDue(50, &out));
    EXPECT_TRUE(queue.takeDue(50, &out, true));
    EXPECT_EQ(out.timestamp, 200);
}

TEST(DecodedFrameQueue, FramesWhoseSuccessorIsDueAreDroppedAndCounted)
{
    Releases releases;
    DecodedFrameQueue queue(&releases, 4);
    for (int32_t time : { 0, 40, 80, 120 })
        ASSERT_TRUE(queue.insert(frameAt(time), -1));
    DecodedFrame out;
    // At 90 the frame at 80 is already due, so 0 and 40 have been overtaken and go to the
    // releaser. The one at 120 is not due yet and stays queued.
    ASSERT_TRUE(queue.takeDue(90, &out));
    EXPECT_EQ(out.timestamp, 80);
    EXPECT_EQ(releases.times, (std::vector<int32_t> { 0, 40 }));
    EXPECT_EQ(queue.droppedCount(), 2);
    // Inserting drops as well: at 300 the frame at 120 is late behind 200.
    ASSERT_TRUE(queue.insert(frameAt(200), 300));
    EXPECT_EQ(queue.droppedCount(), 3);
    EXPECT_EQ(queue.queued(), 1u);
    queue.clear();
    EXPECT_EQ(queue.queued(), 0u);
    EXPECT_EQ(releases.times.back(), 200);
}

TEST(DecodedFrameQueue, CapacityAndAMissingReleaserLimitInsertion)
{
    Releases releases;
    DecodedFrameQueue one(&releases, 1);
    EXPECT_TRUE(one.hasFreeRecord());
    ASSERT_TRUE(one.insert(frameAt(0), -1));
    EXPECT_FALSE(one.hasFreeRecord());
    // A later frame replaces nothing and so needs a free record, unlike an earlier frame put into
    // a full queue.
    EXPECT_FALSE(one.insert(frameAt(40), -1));
    DecodedFrameQueue none(nullptr, 4);
    // With no releaser there would be nowhere to return a frame, so the queue has no usable record
    // despite the 4 asked for.
    EXPECT_FALSE(none.hasFreeRecord());
    EXPECT_FALSE(none.insert(frameAt(0), 0));
}

// Reads everything the queue gives, a request at a time, noting the time
// of the first read and where the first non-zero byte came.
struct ReadAll {
    // Stops counting at the first non-zero byte, so test data must not be zero or it would pass
    // for silence.
    uint64_t zeroBytesBeforeData = 0;
    uint64_t total = 0;
    // Stays -1 when no read returned a byte.
    int32_t firstTime = -1;
    std::vector<int32_t> times;
};
// Reads until a call gives nothing and no entry is left. A read of 0 bytes with entries still
// queued is not the end: a format entry produces no bytes, so the loop tries again.
ReadAll readAll(PcmBufferQueue& queue, uint32_t request)
{
    ReadAll result;
    std::vector<uint8_t> buffer(request);
    bool dataSeen = false;
    // A gap with nothing behind it returns 0 on each read, so the loop needs a bound. The longest
    // case, 10584000 bytes at 3000 a read, takes about 3530.
    for (int guard = 0; guard < 100000; ++guard) {
        int32_t time = -1;
        const uint32_t n = queue.read(buffer.data(), request, &time);
        if (n == 0 && queue.filledEntries() == 0)
            break;
        if (n == 0)
            continue;
        if (result.firstTime < 0)
            result.firstTime = time;
        result.times.push_back(time);
        for (uint32_t i = 0; i < n; ++i)
            if (buffer[i] != 0)
                dataSeen = true;
            else if (!dataSeen)
                ++result.zeroBytesBeforeData;
        result.total += n;
    }
    return result;
}

// Acquire, fill and commit in the order the queue requires. A failed ASSERT leaves this helper
// before the memset, so a null space is not written to, but the calling test goes on.
void commit(PcmBufferQueue& queue, int32_t time, uint32_t bytes, uint8_t value)
{
    uint8_t* space = nullptr;
    ASSERT_GE(queue.acquire(&space), bytes);
    std::memset(space, value, bytes);
    queue.commitData(time, bytes);
}

// A gap carries no bytes but still occupies one of the queue's buffers, so it has to be acquired
// first. Its length is not given here; the time of the next entry decides it.
void commitGap(PcmBufferQueue& queue, int32_t time)
{
    uint8_t* space = nullptr;
    ASSERT_NE(queue.acquire(&space), 0u);
    queue.commitGap(time);
}

// Like a gap, a format uses up a buffer without filling it.
void commitFormat(PcmBufferQueue& queue, int32_t time, PcmFormat format)
{
    uint8_t* space = nullptr;
    ASSERT_NE(queue.acquire(&space), 0u);
    queue.commitFormat(time, format);
}

TEST(PcmBufferQueue, AGapReadsAsZeroBytesUpToTheNextEntryExactlyEvenForMinutes)
{
    struct Case {
        int32_t from, to;
        uint64_t zeroBytes;
    };
    // 60 s at 176400 bytes a second is past 2^31 / 1000 when multiplied in 32 bits.
    const Case cases[] = { { 1000, 1500, 88200 }, { 0, 60000, 10584000 }, { 500, 500, 0 }, { 900, 400, 0 } };
    // For 1000 to 1500 the silence is 500 x 176400 / 1000 = 88200 bytes. An entry at the same time
    // or an earlier one, as in 900 to 400, must give no silence and not a negative length.
    for (const Case& c : cases) {
        PcmBufferQueue queue(nullptr, 4096, 4);
        commitGap(queue, c.from);
        commit(queue, c.to, 4, 7);
        // 3000 does not divide 88200, so the gap is read in many pieces with 1200 bytes left over,
        // and the queue has to remember how far it got.
        const ReadAll read = readAll(queue, 3000);
        EXPECT_EQ(read.zeroBytesBeforeData, c.zeroBytes) << c.from << " to " << c.to;
        EXPECT_EQ(read.total, c.zeroBytes + 4);
        ASSERT_FALSE(read.times.empty());
        EXPECT_LE(read.times.back(), std::max(c.from, c.to));
        // Without silence the first bytes read are data, so the gap's own time need not appear.
        if (c.zeroBytes) {
            EXPECT_EQ(read.firstTime, c.from);
        }
        // Times never go back.
        for (size_t i = 1; i < read.times.size(); ++i)
            ASSERT_GE(read.times[i], read.times[i - 1]) << c.from << " to " << c.to << " read " << i;
    }
}

TEST(PcmBufferQueue, AGapWithoutAFollowingEntryWaitsForIt)
{
    PcmBufferQueue queue(nullptr, 4096, 4);
    commitGap(queue, 1000);
    uint8_t buffer[64];
    int32_t time = -1;
    // The length is unknown until another entry arrives, so the gap stays queued and yields
    // nothing.
    EXPECT_EQ(queue.read(buffer, sizeof buffer, &time), 0u);
    commit(queue, 1010, 8, 1);
    const ReadAll read = readAll(queue, 64);
    // 10 ms at 176400 bytes a second.
    EXPECT_EQ(read.zeroBytesBeforeData, 1764u);
}

TEST(PcmBufferQueue, AFormatEntryTellsTheOwnerSetsTheRateAndProducesNothing)
{
    struct Case {
        PcmFormat format;
        int32_t rateAfter;
    };
    // A format of 0 bytes a second would divide by zero: the rate stays.
    const Case cases[] = { { { 48000, 2, 2 }, 192000 }, { { 8000, 1, 1 }, 8000 }, { { 48000, 0, 2 }, 176400 }, { { 0, 2, 2 }, 176400 } };
    // The rate is the product of the three fields: 48000 x 2 x 2 = 192000. When a field is 0 the
    // queue keeps its starting rate of 176400.
    for (const Case& c : cases) {
        RecordingSink owner;
        PcmBufferQueue queue(&owner, 4096, 4);
        commitFormat(queue, 250, c.format);
        uint8_t buffer[64];
        int32_t time = -1;
        EXPECT_EQ(queue.read(buffer, sizeof buffer, &time), 0u);
        // The owner hears the sample rate as it was committed, even the 0 of the last case, for
        // which the byte rate is left alone.
        EXPECT_EQ(owner.lastAudioRate.load(), int32_t(c.format.sampleRate));
        EXPECT_EQ(queue.bytesPerSecond(), c.rateAfter);
        // The read returned 0 bytes and still used up the entry.
        EXPECT_EQ(queue.filledEntries(), 0u);
        // The gaps after it are measured at that rate.
        commitGap(queue, 0);
        commit(queue, 1000, 1, 9);
        // The gap lasts one second, so its zero bytes equal the byte rate.
        EXPECT_EQ(readAll(queue, 4096).zeroBytesBeforeData, uint64_t(c.rateAfter));
    }
}

TEST(PcmBufferQueue, DataReadsCarryTheTimeOfTheirFirstByteAndSpanBuffers)
{
    PcmBufferQueue queue(nullptr, 4096, 4);
    commit(queue, 2000, 1764, 1);   // 10 ms
    commit(queue, 2010, 1764, 2);
    EXPECT_EQ(queue.queuedBytes(), 3528);
    std::vector<uint8_t> buffer(3000);
    int32_t time = -1;
    ASSERT_EQ(queue.read(buffer.data(), 882, &time), 882u);
    EXPECT_EQ(time, 2000);
    // Gets the 882 bytes left of the first buffer and all 1764 of the second, fewer than the 3000
    // asked for. The time is that of the first byte: 882 bytes, or 5 ms, past 2000.
    ASSERT_EQ(queue.read(buffer.data(), 3000, &time), 2646u);
    EXPECT_EQ(time, 2005);
    EXPECT_EQ(buffer[881], 1);
    EXPECT_EQ(buffer[882], 2);
    EXPECT_EQ(queue.queuedBytes(), 0);
}

TEST(PcmBufferQueue, FlushKeepsOnlyTheNewestFormat)
{
    RecordingSink owner;
    // Six buffers because four entries are committed and acquire keeps one buffer back.
    PcmBufferQueue queue(&owner, 4096, 6);
    commitFormat(queue, 0, { 22050, 1, 2 });
    commit(queue, 0, 100, 1);
    commitFormat(queue, 10, { 48000, 2, 2 });
    commit(queue, 10, 100, 1);
    queue.flush();
    // The 48000 format survives because the owner has not heard of it yet; losing it would leave
    // data queued later playing at the old rate. The older format is outdated by it and goes with
    // the PCM.
    EXPECT_EQ(queue.filledEntries(), 1u);
    EXPECT_EQ(queue.queuedBytes(), 0);
    uint8_t buffer[64];
    int32_t time = -1;
    EXPECT_EQ(queue.read(buffer, sizeof buffer, &time), 0u);
    EXPECT_EQ(owner.lastAudioRate.load(), 48000);
    EXPECT_EQ(queue.filledEntries(), 0u);
    // Flushed and read entries have all returned their buffers.
    EXPECT_EQ(queue.freeBuffers(), 6u);
}

TEST(PcmBufferQueue, AcquireNeverHandsOutTheLastFreeBuffer)
{
    // Of three buffers two can be filled.
    PcmBufferQueue queue(nullptr, 4096, 3);
    uint8_t* first = nullptr;
    ASSERT_EQ(queue.acquire(&first), 4096u);
    // A second acquire before a commit gets nothing.
    uint8_t* again = nullptr;
    EXPECT_EQ(queue.acquire(&again), 0u);
    EXPECT_EQ(again, nullptr);
    // A commit of 0 bytes keeps the buffer for the next acquire.
    queue.commitData(0, 0);
    ASSERT_EQ(queue.acquire(&again), 4096u);
    // The same buffer comes back, so giving up on an acquired one costs nothing.
    EXPECT_EQ(again, first);
    queue.commitData(0, 10);
    uint8_t* second = nullptr;
    ASSERT_EQ(queue.acquire(&second), 4096u);
    queue.commitData(0, 10);
    uint8_t* third = nullptr;
    EXPECT_EQ(queue.acquire(&third), 0u);
    EXPECT_EQ(third, nullptr);
    // The refusal above came with one buffer still free, the one the queue holds back.
    EXPECT_EQ(queue.freeBuffers(), 1u);
    // Reading one back frees a buffer again.
    uint8_t buffer[10];
    int32_t time = 0;
    // Taking all 10 bytes finishes the entry; its buffer becomes free and the next acquire
    // succeeds.
    ASSERT_EQ(queue.read(buffer, 10, &time), 10u);
    EXPECT_EQ(queue.acquire(&third), 4096u);
}

// Video samples of classes 1 (keyframe), 2 (inter) and 4 (configuration).
struct Queued {
    uint32_t time;
    uint32_t sampleClass;
};

// Each push hands the new sample's reference to the queue, so nothing is released here.
void fill(SampleQueue& queue, const std::vector<Queued>& samples)
{
    for (const Queued& s : samples)
        queue.push(test::videoFrame(s.time, s.sampleClass));
}

TEST(SampleQueue, PopForSkipsLateSamplesBackToTheLastKeyframe)
{
    constexpr uint32_t K = MediaSample::kKeyframe, I = MediaSample::kInterFrame, C = MediaSample::kConfiguration;
    struct Case {
        const char* what;
        std::vector<Queued> queued;
        int64_t target;
        uint32_t expectedTime;
        int32_t expectedDropped;
    };
    // An inter frame needs what precedes it, so the search stops at keyframes: for target 100 with
    // a single one at 0, the sample at 0 is returned and not the one at 80. A keyframe exactly at
    // the target counts, one after it does not. A configuration sample must not be skipped, since
    // later frames depend on it, so with one at 40 only the sample at 0 is dropped even for target
    // 1000.
    const Case cases[] = {
        { "one keyframe: nothing skipped", { { 0, K }, { 40, I }, { 80, I }, { 120, I } }, 100, 0, 0 },
        { "a second keyframe", { { 0, K }, { 40, I }, { 80, K }, { 120, I } }, 100, 80, 2 },
        { "between keyframes: the earlier", { { 0, K }, { 40, I }, { 80, K }, { 120, I }, { 160, K } }, 150, 80, 2 },
        { "all earlier: the last keyframe", { { 0, K }, { 40, I }, { 80, K }, { 120, I } }, 1000, 80, 2 },
        { "exactly on a frame", { { 0, K }, { 40, K }, { 80, I } }, 40, 40, 1 },
        { "a configuration sample first", { { 0, C }, { 40, K }, { 80, I }, { 120, K } }, 1000, 0, 0 },
        { "a configuration sample stops the search", { { 0, K }, { 40, C }, { 80, K }, { 120, I } }, 1000, 40, 1 },
        { "before the first sample", { { 500, I }, { 540, K } }, 0, 500, 0 },
    };
    for (const Case& c : cases) {
        SampleQueue queue;
        fill(queue, c.queued);
        // Starts at -1 so that a call which leaves the count unwritten shows as a failure.
        int32_t dropped = -1;
        MediaSample* sample = queue.popFor(c.target, &dropped);
        ASSERT_NE(sample, nullptr) << c.what;
        EXPECT_EQ(sample->timestamp, c.expectedTime) << c.what;
        EXPECT_EQ(dropped, c.expectedDropped) << c.what;
        // What remains is the queue less the dropped samples and the one returned; the second case
        // leaves 4 - 2 - 1 = 1.
        EXPECT_EQ(queue.count(), c.queued.size() - size_t(c.expectedDropped) - 1) << c.what;
        sample->release();
    }
    SampleQueue empty;
    int32_t dropped = -1;
    EXPECT_EQ(empty.popFor(0, &dropped), nullptr);
    EXPECT_EQ(dropped, 0);
}

TEST(SampleQueue, ClearKeepsThePendingFormatChangeOnlyWhenAsked)
{
    for (bool keep : { true, false }) {
        SampleQueue queue;
        queue.push(test::videoCodecChange(0, kCodecSorenson));
        queue.push(test::videoFrame(40, MediaSample::kKeyframe));
        queue.push(test::videoCodecChange(80, kCodecScreenVideo));
        queue.push(test::videoFrame(120, MediaSample::kKeyframe));
        queue.push(test::pcmSample(130, 10, 1));
        // Two codec changes are queued. Only the newer one matters to what follows, so it alone is
        // kept, and the pictures and PCM go in both cases.
        queue.clear(keep);
        EXPECT_EQ(queue.count(), keep ? 1u : 0u);
        // Holds with the change still queued as well: a format change adds no bytes to the total.
        EXPECT_EQ(queue.totalBytes(), 0u);
        if (keep) {
            MediaSample* kept = queue.popFront();
            ASSERT_NE(kept, nullptr);
            EXPECT_EQ(kept->kind, MediaSample::kVideoFormatChange);
            EXPECT_EQ(kept->videoCodecId, uint32_t(kCodecScreenVideo));
            kept->release();
        }
    }
}

TEST(SampleQueue, DurationAndBytesFollowPushesAndPops)
{
    SampleQueue queue;
    EXPECT_EQ(queue.duration(), 0);
    queue.push(test::pcmSample(100, 10, 1));
    // Duration is the distance from the first to the last timestamp, so a single sample has none,
    // however much PCM it carries.
    EXPECT_EQ(queue.duration(), 0);
    queue.push(test::pcmSample(250, 20, 1));
    EXPECT_EQ(queue.duration(), 150);
    // 10 + 1 and 20 + 1 bytes; popping the first sample takes its 11 off again and leaves 21.
    EXPECT_EQ(queue.totalBytes(), 32u);   // the flags byte counts
    MediaSample* first = queue.popFront();
    EXPECT_EQ(first->timestamp, 100u);
    first->release();
    EXPECT_EQ(queue.totalBytes(), 21u);
    EXPECT_EQ(queue.duration(), 0);
    // Nodes are reused: many more pushes than pops leave a consistent list.
    for (uint32_t i = 0; i < 50; ++i)
        queue.push(test::pcmSample(300 + i, 1, 1));
    EXPECT_EQ(queue.count(), 51u);
    // The oldest sample is the one at 250 and the newest is at 300 + 49 = 349.
    EXPECT_EQ(queue.duration(), 99);
}

}
}
