// The byte meters of a stream on a recording connection whose player clock
// the test sets: the current rate's 2 s window and 1 s floor, the maximum
// rate with the server's buffer gaps left out, the ring's wrap, the
// playback rate over message times and its sums of the process's figures,
// and the stream's seven meters as
// NetStreamInfo and the type queries read them.

#include "media/stream/core/ByteRateMeter.h"

#include "legacy/objects/ScriptHeap.h"
#include "media/stream/core/NetStreamCore.h"
#include "tests/media/stream/core/RecordingLink.h"

#include <gtest/gtest.h>

namespace media::stream {
namespace {

using test::Link;

struct Clocked {
    legacy::ScriptHeap heap;
    Link link {heap};
    ByteRateMeter meter {&link};
    void addAt(uint32_t time, uint32_t bytes)
    {
        link.now = time;
        meter.add(bytes, 9);
    }
    void markAt(uint32_t time, uint16_t kind)
    {
        link.now = time;
        meter.mark(kind);
    }
};

TEST(ByteRateMeter, CurrentRateOverTheLastTwoSeconds)
{
    const struct {
        std::vector<std::pair<uint32_t, uint32_t>> entries;   // time, bytes
        uint32_t now;
        double rate;
    } cases[] = {
        {{{1000, 1000}}, 3000, 0},                        // 2000 ms old: out
        {{{1000, 1000}}, 2999, 1000 * 1000.0 / 1999},     // 1999 ms old: in, over its 1999 ms
        {{{10000, 1000}}, 10500, 1000},                   // 500 ms old: the span is 1 s
        {{{10000, 1000}, {11500, 1000}}, 11500, 2000 * 1000.0 / 1500},
        {{{10000, 1000}, {10000, 3000}}, 10000, 4000},    // one instant: the span is 1 s
        {{}, 5000, 0},
    };
    for (const auto& k : cases) {
        Clocked c;
        for (const auto& [time, bytes] : k.entries)
            c.addAt(time, bytes);
        c.link.now = k.now;
        EXPECT_DOUBLE_EQ(c.meter.currentRate(), k.rate) << k.entries.size() << " entries, now " << k.now;
    }
    // Gap marks carry no bytes and stay out of the current rate.
    Clocked c;
    c.addAt(10000, 1000);
    c.markAt(10200, ByteRateMeter::kGapStart);
    c.link.now = 10500;
    EXPECT_DOUBLE_EQ(c.meter.currentRate(), 1000);
    EXPECT_EQ(c.meter.totalBytes(), 1000);
}

TEST(ByteRateMeter, MaxRateLeavesTheServersBufferGapsOut)
{
    Clocked plain, gapped, reversed;
    for (Clocked* c : {&plain, &gapped, &reversed})
        c->addAt(1000, 1000);
    gapped.markAt(2000, ByteRateMeter::kGapStart);
    gapped.markAt(5000, ByteRateMeter::kGapEnd);
    for (Clocked* c : {&plain, &gapped, &reversed})
        c->addAt(6000, 1000);
    EXPECT_DOUBLE_EQ(plain.meter.maxRate(), 2000 * 1000.0 / 5000);
    EXPECT_DOUBLE_EQ(gapped.meter.maxRate(), 2000 * 1000.0 / 2000) << "the 3 s between empty and ready are not counted";
    // An end with no start before it opens a pending end, which a later
    // start before it closes (the ring is read in slot order, not by time).
    reversed.markAt(5000, ByteRateMeter::kGapEnd);
    reversed.markAt(2000, ByteRateMeter::kGapStart);
    EXPECT_DOUBLE_EQ(reversed.meter.maxRate(), 2000 * 1000.0 / 2000);
    // One instant only: the current rate.
    Clocked once;
    once.addAt(4000, 500);
    once.link.now = 4000;
    EXPECT_DOUBLE_EQ(once.meter.maxRate(), 500);
    EXPECT_EQ(Clocked().meter.maxRate(), 0);
}

TEST(ByteRateMeter, TheRingKeepsTheNewest512AndNoGapStartInTheLastSlot)
{
    Clocked c;
    // 600 entries of 10 bytes, 1 ms apart from 100 000 ms on: the total
    // counts all, the current rate only the newest of the ring.
    for (uint32_t i = 0; i < 600; ++i)
        c.addAt(100000 + i, 10);
    EXPECT_EQ(c.meter.totalBytes(), 6000);
    EXPECT_EQ(c.meter.entryCount(), 600u);
    c.link.now = 100599;
    EXPECT_DOUBLE_EQ(c.meter.currentRate(), 512 * 10 * 1000.0 / 1000);
    // Up to slot 510; the gap start then takes 0, with an empty entry at 511.
    Clocked marks;
    for (uint32_t i = 0; i < 510; ++i)
        marks.addAt(1000 + i, 1);
    marks.markAt(2000, ByteRateMeter::kGapStart);
    EXPECT_EQ(marks.meter.entryCount(), 512u);
    marks.markAt(2500, ByteRateMeter::kGapEnd);
    // Slot 0's old entry was the gap start's; slot 1 now the end: the gap
    // is 500 ms, and the bytes of slot 1 (time 1000) are gone.
    EXPECT_DOUBLE_EQ(marks.meter.maxRate(), 509 * 1000.0 / (2500 - 1001 - 500));
    // Without a clock nothing is recorded.
    ByteRateMeter none;
    none.add(100, 9);
    none.mark(31);
    EXPECT_EQ(none.entryCount(), 0u);
    EXPECT_EQ(none.totalBytes(), 0);
}

TEST(ByteRateMeter, PlaybackRateByTheMessagesOwnTimes)
{
    Clocked c;
    EXPECT_EQ(c.meter.playbackRate(), 0);
    c.link.now = 777;
    c.meter.addPlayback(400, 0, 9);
    EXPECT_DOUBLE_EQ(c.meter.playbackRate(), 400) << "one time: a span of 1 s";
    c.meter.addPlayback(400, 2000, 9);
    EXPECT_DOUBLE_EQ(c.meter.playbackRate(), 400);
    EXPECT_EQ(c.meter.firstTime(), 777u);
    EXPECT_EQ(c.meter.lowestTime(), 0u);
    EXPECT_EQ(c.meter.highestTime(), 2000u);
    c.meter.reset();
    EXPECT_EQ(c.meter.firstTime(), ByteRateMeter::kNoTime);
    EXPECT_EQ(c.meter.playbackRate(), 0);
}

// Each playback entry adds the process's figures as the connection gives
// them at that moment; add and mark add none, and a reset clears them.
TEST(ByteRateMeter, PlaybackEntriesAddUpTheProcessFigures)
{
    Clocked c;
    c.link.cpu = 0.25;
    c.link.memory = 1000;
    c.meter.addPlayback(10, 0, 9);
    c.link.cpu = 0.75;
    c.link.memory = 3000;
    c.meter.addPlayback(10, 40, 9);
    c.addAt(50, 10);
    c.markAt(60, ByteRateMeter::kGapStart);
    EXPECT_EQ(c.meter.sampleCount(), 2u);
    EXPECT_DOUBLE_EQ(c.meter.cpuSum(), 1.0);
    EXPECT_DOUBLE_EQ(c.meter.memorySum(), 4000);
    c.meter.reset();
    EXPECT_EQ(c.meter.sampleCount(), 0u);
    EXPECT_EQ(c.meter.cpuSum(), 0);
    EXPECT_EQ(c.meter.memorySum(), 0);
}

// The stream's meters by message type, as the transport feeds them.
TEST(ByteRateMeter, TheStreamsMetersByMessageType)
{
    legacy::ScriptHeap heap;
    Link link(heap);
    NetStreamCore core(heap, link);
    link.now = 5000;
    qnet::RtmpStreamEndpoint& in = core.endpoint();
    for (uint32_t bytes : {10u, 2000u, 1u})
        in.countReceivedBytes(9, bytes);
    in.countReceivedBytes(8, 300);
    in.countReceivedBytes(18, 40);
    in.countReceivedBytes(20, 60);
    EXPECT_EQ(core.byteMeterCount(51), 300) << "100 a video message, whatever its size";
    EXPECT_EQ(core.byteMeterCount(9), 2011);
    EXPECT_EQ(core.byteMeterCount(8), 300);
    EXPECT_EQ(core.byteMeterCount(18), 100) << "every other type is data";
    EXPECT_EQ(core.byteMeterCount(0), 2411);
    EXPECT_EQ(core.byteMeterCount(20), 0) << "no meter of its own";
    link.now = 5500;
    EXPECT_DOUBLE_EQ(core.byteMeterRate(0), 2411);
    EXPECT_DOUBLE_EQ(core.byteMeterRate(51), 300);
    // The server's buffer events reach the all-messages meter's gaps.
    in.bufferEvent(31);
    link.now = 8500;
    in.bufferEvent(32);
    in.countReceivedBytes(9, 589);
    EXPECT_DOUBLE_EQ(core.maxBytesPerSecond(), 3000 * 1000.0 / (3500 - 3000));
    core.resetMeters();
    EXPECT_EQ(core.byteMeterCount(0), 0);
    core.detach();
}

} // namespace
} // namespace media::stream
