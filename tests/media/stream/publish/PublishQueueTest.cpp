// The publish queue: the drop order by the queued span, the key-frame wait,
// the buffer time's floor, the writer's pulls, and Buffer.Full and
// Buffer.Empty posted at most once a second.

#include "media/stream/publish/PublishQueue.h"
#include "net/realtime/rtmp/RtmpProtocolEngine.h"

#include "base/Clock.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

namespace media::stream {
namespace {

struct Host : PublishQueue::Host {
    uint32_t now = 5000;
    int wakes = 0;
    uint32_t nowMillis() const override { return now; }
    void wakeWriter() override { ++wakes; }
};

// Builds a tag whose first byte packs the frame type above codec 2: type 1 gives 0x12, 2 gives
// 0x22 and 3 gives 0x32. EXPECT is used because the fatal ASSERT macros cannot be used in a
// function that returns a value.
std::unique_ptr<KmxTag> videoTag(uint32_t time, uint8_t frameType, uint32_t bytes = 10)
{
    auto tag = std::make_unique<KmxTag>(bytes);
    tag->setKind(KmxTag::kVideo);
    EXPECT_TRUE(tag->resize(bytes));
    tag->data()[0] = uint8_t(frameType << 4 | 2);
    tag->setTimestamp(time);
    return tag;
}

std::unique_ptr<KmxTag> audioTag(uint32_t time, uint32_t bytes = 6)
{
    auto tag = std::make_unique<KmxTag>(bytes);
    tag->setKind(KmxTag::kAudio);
    EXPECT_TRUE(tag->resize(bytes));
    tag->data()[0] = 0xB2;
    tag->setTimestamp(time);
    return tag;
}

// Starts each test with a buffer time of 1000 ms and a stream id, since the queue discards pushes
// while either is 0. The host is declared before the queue that refers to it, and so outlives it.
class Publishing : public testing::Test {
protected:
    void SetUp() override
    {
        queue.setBufferTime(1000);
        queue.setStreamId(7);
    }

    // A key frame at 0, then inter frames and audio every 100 ms up to 'ms'.
    void fill(uint32_t ms)
    {
        // The key frame has to come first, because an empty or reset queue refuses inter frames
        // until it has one.
        queue.push(videoTag(0, 1));
        queue.push(audioTag(0));
        for (uint32_t t = 100; t <= ms; t += 100) {
            queue.push(videoTag(t, 2));
            queue.push(audioTag(t));
        }
        // The span is the newest queued time minus the oldest, so 'ms' must be a multiple of 100:
        // 1150 would stop at 1100 and fail here. A failure leaves this helper but not the calling
        // test.
        ASSERT_EQ(queue.span(), ms);
    }

    // Runs one posting and returns what it delivered as "code/level". Reports that are delivered
    // are no longer pending, so a second call at the same time gives nothing.
    std::vector<std::string> posted()
    {
        std::vector<std::string> codes;
        queue.postPending([&](const char* code, const char* level) { codes.push_back(std::string(code) + "/" + level); });
        return codes;
    }

    Host host;
    PublishQueue queue { host };
};

// Each case fills the queue to a span, pushes one more tag and compares the bytes per track. With
// a buffer time of 1000 ms, the steps get harsher as the span grows: disposable frames are refused
// first, then the video is dropped, then the audio too.
TEST_F(Publishing, DropOrderBySpan)
{
    struct Case {
        uint32_t queued;
        uint8_t incomingType;   // 0: audio
        bool videoKept, audioKept, incomingKept, full;
    };
    const Case cases[] = {
        { 900, 3, true, true, true, false },     // within the buffer time
        { 1200, 3, true, true, false, true },    // disposable refused
        { 1200, 2, true, true, true, true },     // an inter frame still queued
        { 1600, 0, false, true, true, true },    // all video goes, audio stays
        { 1600, 2, false, true, false, true },   // and video waits for a key
        { 1600, 1, false, true, true, true },    // which it takes
        { 2100, 0, false, false, true, true },   // everything goes
    };
    for (const Case& c : cases) {
        SCOPED_TRACE("queued " + std::to_string(c.queued) + " ms, incoming " + std::to_string(c.incomingType));
        queue.reset();
        fill(c.queued);
        // Filling past 1000 ms raises Full by itself. Posting it here keeps it out of the result
        // checked at the end of the case.
        posted();
        const uint32_t videoBefore = queue.trackBytes(KmxTag::kVideoTrack), audioBefore = queue.trackBytes(KmxTag::kAudioTrack);
        host.now += 10;
        // The incoming tag has 4 bytes, unlike the 10 and 6 of the queued ones, so the sums tell
        // whether it was kept. For 1200 ms and an inter frame, video goes from 13 * 10 = 130 to
        // 134 while audio stays at 13 * 6 = 78.
        queue.push(c.incomingType ? videoTag(c.queued + 50, c.incomingType, 4) : audioTag(c.queued + 50, 4));
        const uint32_t video = queue.trackBytes(KmxTag::kVideoTrack), audio = queue.trackBytes(KmxTag::kAudioTrack);
        const uint32_t incoming = c.incomingKept ? 4 : 0;
        EXPECT_EQ(video, (c.videoKept ? videoBefore : 0) + (c.incomingType ? incoming : 0));
        EXPECT_EQ(audio, (c.audioKept ? audioBefore : 0) + (c.incomingType ? 0 : incoming));
        // Dropping the video breaks the chain of references, so the queue waits for a key frame
        // unless the incoming tag is one.
        EXPECT_EQ(queue.waitingForKeyframe(), !c.videoKept && c.incomingType != 1);
        // The posting above may have started the one-second limit. Without this step a Full raised
        // by the push could still be held back.
        host.now += 1000;
        const std::vector<std::string> codes = posted();
        EXPECT_EQ(codes, c.full ? std::vector<std::string> { "NetStream.Buffer.Full/status" } : std::vector<std::string> {});
    }
}

TEST_F(Publishing, BufferTimeAndStreamIdGateEverything)
{
    // Values from 1 to 499 are raised to 500, while 0 is kept as it is and switches the queue off.
    // It comes last so that the checks after the loop find an inactive queue.
    for (const uint32_t ms : { 200u, 499u, 500u, 1000u, 0u }) {
        queue.setBufferTime(ms);
        EXPECT_EQ(queue.bufferTime(), ms == 0 ? 0 : std::max(ms, 500u));
    }
    EXPECT_FALSE(queue.isActive());
    queue.push(videoTag(0, 1));
    EXPECT_EQ(queue.span(), 0u) << "a queue without a buffer time deletes every push";

    queue.setBufferTime(200);
    queue.setStreamId(0);
    queue.push(videoTag(0, 1));
    EXPECT_EQ(queue.span(), 0u) << "and so does one without a stream id";

    queue.setStreamId(9);
    // The inter frame at 40 is refused and wakes nobody. The key at 50 and the audio at 60 are
    // accepted, which gives two wake-ups and a span of 60 - 50 = 10.
    const int wakes = host.wakes;
    queue.push(videoTag(40, 2));
    EXPECT_EQ(queue.span(), 0u) << "after a reset video waits for a key frame";
    queue.push(videoTag(50, 1));
    queue.push(audioTag(60));
    EXPECT_EQ(host.wakes, wakes + 2) << "each accepted tag wakes the writer";
    EXPECT_EQ(queue.span(), 10u);
    EXPECT_EQ(queue.trackSpan(KmxTag::kVideoTrack), 1u) << "one tag spans 1";
    EXPECT_EQ(queue.trackSpan(KmxTag::kAudioTrack), 1u);
}

TEST_F(Publishing, PullsCarryTheStreamIdAndEmptyingRaisesEmpty)
{
    fill(200);
    std::vector<uint32_t> times;
    while (std::unique_ptr<KmxTag> tag = queue.pullVideo()) {
        EXPECT_EQ(tag->streamId(), 7u);
        // A pulled tag is unlinked from the queue's list, so the caller owns it alone.
        EXPECT_EQ(tag->next, nullptr);
        times.push_back(tag->timestamp());
    }
    EXPECT_EQ(times, (std::vector<uint32_t> { 0, 100, 200 }));
    // Enough time passes for a posting, so silence here means that Empty was not raised: it needs
    // both tracks drained, not just the video.
    host.now += 1000;
    EXPECT_TRUE(posted().empty()) << "audio is still queued";
    host.now += 1000;
    while (queue.pullAudio()) {
    }
    EXPECT_EQ(queue.span(), 0u);
    EXPECT_EQ(posted(), std::vector<std::string> { "NetStream.Buffer.Empty/status" });
    queue.setBufferTime(0);
    queue.push(audioTag(5));
    EXPECT_EQ(queue.pullAudio(), nullptr);
}

// Moves the host's clock by hand around the one-second limit. The Fulls raised at 5000 and 5300
// are merged into one report, posted at 6100.
TEST_F(Publishing, ReportsArePostedAtMostOnceASecond)
{
    // Two Fulls within a second are posted once.
    fill(1200);
    queue.push(audioTag(1250));
    host.now += 300;
    queue.push(audioTag(1300));
    host.now += 800;
    EXPECT_EQ(posted(), std::vector<std::string> { "NetStream.Buffer.Full/status" });
    EXPECT_TRUE(posted().empty());

    // A Full raised within the second after a posting run waits for the next run.
    host.now += 100;
    queue.push(audioTag(1350));
    host.now += 500;
    // This is 600 ms after the last delivery. The run posts nothing and does not restart the
    // second, so the report goes out at 7200, 1100 ms after that delivery.
    EXPECT_TRUE(posted().empty());
    host.now += 500;
    EXPECT_EQ(posted(), std::vector<std::string> { "NetStream.Buffer.Full/status" });

    // Both pending: the earlier goes first.
    queue.push(audioTag(1400));   // Full now
    host.now += 10;
    // The audio is drained first, because the right side of || runs once the left returns null.
    // Each pulled tag is deleted at the end of the condition.
    while (queue.pullAudio() || queue.pullVideo()) {
    }   // Empty 10 ms later
    host.now += 1000;
    EXPECT_EQ(posted(), (std::vector<std::string> { "NetStream.Buffer.Full/status", "NetStream.Buffer.Empty/status" }));
    fill(1100);
    queue.push(audioTag(1150));   // raises Full, which the reset forgets
    queue.reset();
    // A full second passes, so the silence below comes from the reset and not from the posting
    // limit.
    host.now += 1000;
    EXPECT_TRUE(posted().empty()) << "a reset forgets pending reports";
}

// Accepts whatever it is offered and discards it, so output never holds the engine back.
struct NoBytes : qnet::RtmpByteOutput {
    size_t write(const uint8_t*, size_t n) override { return n; }
};

// A connection's engine, declared before the queues registered with it so
// that it outlives them.
struct Engine {
    base::ManualClock clock;
    NoBytes output;
    qnet::RtmpProtocolEngine engine { clock, output };
    Host host;
};

// The engine chooses between its sources by weight, so the test fixes the order within each track
// and which track goes first, but not the whole interleaving.
TEST(PublishQueueRecords, TheRtmpEngineDrainsBothTracks)
{
    Engine connection;
    qnet::RtmpProtocolEngine& engine = connection.engine;
    Host& host = connection.host;
    PublishQueue queue(host);
    queue.setBufferTime(1000);
    queue.setStreamId(7);
    ASSERT_TRUE(queue.registerWith(engine));
    EXPECT_FALSE(queue.registerWith(engine)) << "registered once";
    // The refused second registration must not add the two track weights again.
    EXPECT_EQ(engine.totalWeight(), qnet::RtmpProtocolEngine::kControlWeight + PublishQueue::kAudioWeight + PublishQueue::kVideoWeight);
    queue.push(videoTag(0, 1));
    for (uint32_t t = 0; t <= 300; t += 100) {
        if (t)
            queue.push(videoTag(t, 2));
        queue.push(audioTag(t));
    }
    std::vector<uint32_t> audio, video;
    std::vector<uint32_t> order;
    // Eight messages are queued. The extra turns leave room for calls that yield none, which are
    // skipped rather than taken as the end.
    for (int i = 0; i < 20; ++i) {
        qnet::RtmpMessageSource* owner = nullptr;
        KmxTag* message = engine.takeNextMessage(owner);
        if (!message)
            continue;
        EXPECT_EQ(owner, &queue);
        EXPECT_EQ(message->streamId(), 7u);
        (message->kind() == KmxTag::kAudio ? audio : video).push_back(message->timestamp());
        order.push_back(message->kind());
        // The engine hands the message over as a raw pointer, and the taker has to delete it.
        delete message;
    }
    EXPECT_EQ(audio, (std::vector<uint32_t> { 0, 100, 200, 300 }));
    EXPECT_EQ(video, (std::vector<uint32_t> { 0, 100, 200, 300 }));
    ASSERT_FALSE(order.empty());
    EXPECT_EQ(order.front(), KmxTag::kAudio) << "audio has the larger share";
    EXPECT_EQ(queue.span(), 0u);
    host.now += 1000;
    std::vector<std::string> codes;
    queue.postPending([&](const char* code, const char*) { codes.push_back(code); });
    EXPECT_EQ(codes, std::vector<std::string> { "NetStream.Buffer.Empty" });
}

// The queue is destroyed while it still holds a video and an audio tag. Its weights must leave the
// engine with it, otherwise a later turn would call into a dead object.
TEST(PublishQueueRecords, AQueueGoneBeforeTheEngineIsNotAskedAgain)
{
    Engine connection;
    qnet::RtmpProtocolEngine& engine = connection.engine;
    {
        PublishQueue queue(connection.host);
        queue.setBufferTime(1000);
        queue.setStreamId(3);
        ASSERT_TRUE(queue.registerWith(engine));
        queue.push(videoTag(0, 1));
        queue.push(audioTag(0));
    }
    qnet::RtmpMessageSource* owner = nullptr;
    for (int i = 0; i < 4; ++i)
        EXPECT_EQ(engine.takeNextMessage(owner), nullptr);
    EXPECT_EQ(engine.totalWeight(), qnet::RtmpProtocolEngine::kControlWeight);
}

}
}
