// A playing stream's decoder set-up over a real tag queue and the real
// decoder host (driven inline), its H.264 entry through libavcodec: which
// formats the queued heads give, the latency target, the notices of a
// stream that has nothing to decode or whose formats no component lists,
// and the platform-decoding option, or a display that takes the platform's
// pictures, that lets AVC through.

#include "media/stream/play/DecoderSetUp.h"

#include "media/stream/decode/AudioMediaComponent.h"
#include "media/stream/decode/VideoDecoderHost.h"
#include "platform/mediadecode/AvcDecoderComponent.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

namespace media::stream::test {
namespace {

// Plays both roles that set-up needs: the queue's host, which receives data tags, and the decoding
// host, which makes the decoder and takes the notices. It records the calls for the tests to
// compare. The decoder host runs inline, so no decoder thread has to be waited for.
class Host final : public StreamPlayHost, public DecodingHost {
public:
    uint32_t playerTime() const override { return 0; }
    void dispatchDataTag(std::unique_ptr<KmxTag> tag) override { dispatched.push_back(tag->timestamp()); }
    MediaComponent* makeDecoderHost() override
    {
        ++hostsMade;
        return new VideoDecoderHost(nullptr, AudioMediaComponent::make, VideoDecoderHost::Threading::Inline);
    }
    void postStatus(const std::string& code) override { posted.push_back(code); }
    void stopPlaying() override { ++stops; }
    PlatformDecoderProvider* decoderProvider() override { return &provider; }

    std::vector<uint32_t> dispatched;
    std::vector<std::string> posted;
    int hostsMade = 0;
    int stops = 0;
    platform::AvcDecoderProvider provider;
};

// Member order matters: the queue is built from the state and the host, and the set-up from all
// three, so they must be declared first. They are also destroyed last. The buffer time is written
// to both the state and the queue, which keep it separately.
struct Stream {
    explicit Stream(uint32_t bufferTime = 1000)
    {
        state.appendedBytes = true;
        state.bufferTime = bufferTime;
        queue.setBufferTime(bufferTime);
    }
    void add(uint8_t kind, uint32_t time, std::vector<uint8_t> payload)
    {
        auto tag = std::make_unique<KmxTag>(uint32_t(payload.size()));
        tag->setKind(kind);
        EXPECT_TRUE(tag->append(payload.data(), uint32_t(payload.size())));
        tag->setTimestamp(time);
        // Data tags enter the queue by their own call, which reports whether it took them.
        if (kind == KmxTag::kData)
            EXPECT_TRUE(queue.receiveData(std::move(tag), false));
        else
            queue.receiveTag(std::move(tag), false);
    }

    StreamPlayState state;
    Host host;
    KmxTagQueue queue { state, host };
    DecoderSetUp setUp { queue, state, host };
};

// The low four bits of a video payload's first byte give the codec, 2 here, which set-up reports
// as kCodecSorenson.
const std::vector<uint8_t> kH263Key = { 0x12, 0x00, 0x00, 0x84, 0x00 };
// The whole first byte becomes the audio flags, and its upper half the format: 0x2A gives 0x20.
const std::vector<uint8_t> kMp3 = { 0x2A, 0xFF, 0xF3 };

std::vector<uint32_t> markerTimes(const DecoderSetUp& setUp)
{
    std::vector<uint32_t> out;
    for (const MediaSample* sample : setUp.pendingSamples()) {
        // In these cases an end-of-audio marker is the only sample that set-up may leave pending,
        // so any other kind is reported.
        EXPECT_EQ(sample->kind, MediaSample::kEndOfAudio);
        out.push_back(sample->timestamp);
    }
    return out;
}

// Audio that starts 300 ms or more after the video counts as missing. With a shorter delay the
// audio is used, and an end-of-audio marker is put at the video's start, 100, to cover the silent
// stretch before it. Audio that starts with the video or earlier needs no marker.
TEST(DecoderSetUp, AudioLateAfterTheVideoCountsAsNone)
{
    struct Case {
        int32_t gap;   // audio start minus video start, ms
        int32_t flags;
        std::vector<uint32_t> markers;
    };
    const Case cases[] = {
        { 400, kNoAudio, {} },
        { 300, kNoAudio, {} },
        { 299, 0x2A, { 100 } },
        { 200, 0x2A, { 100 } },
        { 0, 0x2A, {} },
        { -60, 0x2A, {} },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.gap);
        Stream s;
        s.add(KmxTag::kVideo, 100, kH263Key);
        // The sum is made signed before the conversion, so a gap of -60 gives a start of 40.
        s.add(KmxTag::kAudio, uint32_t(100 + c.gap), kMp3);
        ASSERT_TRUE(s.setUp.detectFormats());
        EXPECT_EQ(s.setUp.videoCodec(), kCodecSorenson);
        EXPECT_EQ(s.setUp.audioFlags(), c.flags);
        EXPECT_EQ(s.setUp.audioFormat(), c.flags == kNoAudio ? kNoAudio : 0x20);
        EXPECT_EQ(markerTimes(s.setUp), c.markers);
    }
    // Empty audio first: the first with data decides; an empty audio head
    // at the video's start with nothing after it gives the default flags.
    Stream later;
    later.add(KmxTag::kAudio, 0, {});
    later.add(KmxTag::kAudio, 20, { 0x2E, 1 });
    ASSERT_TRUE(later.setUp.detectFormats());
    EXPECT_EQ(later.setUp.audioFlags(), 0x2E);
    EXPECT_EQ(later.setUp.audioRecord().sampleRate, 44100u);
    EXPECT_EQ(later.setUp.audioRecord().bytesPerSample, 2);
    EXPECT_EQ(later.setUp.audioRecord().channelCount, 1);
    EXPECT_EQ(later.setUp.videoCodec(), kNoVideo);
    Stream empty;
    empty.add(KmxTag::kVideo, 50, kH263Key);
    empty.add(KmxTag::kAudio, 50, {});
    ASSERT_TRUE(empty.setUp.detectFormats());
    EXPECT_EQ(empty.setUp.audioFlags(), DecoderSetUp::kDefaultAudioFlags);
}

// The cases fit the buffer time less 350 ms, held between 100 and 2000: 451 gives 101, 450 and 300
// give 100, and 5000 stops at 2000.
TEST(DecoderSetUp, LatencyTargetFollowsTheBufferTime)
{
    const std::pair<uint32_t, uint32_t> cases[] = { { 2000, 1650 }, { 300, 100 }, { 450, 100 }, { 451, 101 }, { 5000, 2000 } };
    for (const auto& [bufferTime, target] : cases) {
        Stream s(bufferTime);
        s.add(KmxTag::kVideo, 0, kH263Key);
        ASSERT_TRUE(s.setUp.detectFormats());
        EXPECT_EQ(s.setUp.latencyTarget(), target) << bufferTime;
    }
}

// What set-up posts and installs, stream by stream.
TEST(DecoderSetUp, SetUpTable)
{
    struct Tag {
        uint8_t kind;
        uint32_t time;
        std::vector<uint8_t> payload;
    };
    // 'posted' must match in content and order. 'installed' tells whether a component is left in
    // place afterwards, and 'mode' is the decode mode that set-up ends in.
    struct Case {
        const char* name;
        std::vector<Tag> tags;
        uint32_t options;
        int display;
        std::vector<std::string> posted;
        bool installed;
        int mode;
    };
    // The two bytes 0, 10 are the length of the name onMetaData. With only this tag queued there
    // is nothing to decode, so the stream stops without a failure notice.
    const std::vector<uint8_t> metadata = { 2, 0, 10, 'o', 'n', 'M', 'e', 't', 'a', 'D', 'a', 't', 'a', 5 };
    // The low half of 0x17 is 7, the AVC codec. The same payload serves all the AVC cases, so only
    // the options and the display decide whether it is let through.
    const std::vector<uint8_t> avcHeader = { 0x17, 0x00, 0, 0, 0, 0x01, 0x42, 0xC0, 0x1E, 0xFF, 0xE1 };
    // The display: none, one without the hardware-plane flag, one that
    // takes the platform's pictures (as a Video does).
    enum { kNone, kSoftwareDisplay, kPlatformDisplay };
    const Case cases[] = {
        { "onMetaData alone", { { KmxTag::kData, 0, metadata } }, 0, kNone, { "NetStream.Play.Stop" }, false, DecoderSetUp::kNotDecoding },
        { "H.263 and MP3", { { KmxTag::kVideo, 0, kH263Key }, { KmxTag::kAudio, 0, kMp3 } }, 0, kNone, {}, true, DecoderSetUp::kHostDecoding },
        { "video codec 1", { { KmxTag::kVideo, 0, { 0x11, 0 } } }, 0, kNone, { "NetStream.Play.Failed", "NetStream.Play.Stop" }, false,
          DecoderSetUp::kNotDecoding },
        { "video codec 12 with MP3", { { KmxTag::kVideo, 0, { 0x1C, 0 } }, { KmxTag::kAudio, 0, kMp3 } }, 0, kNone,
          { "NetStream.Play.Failed", "NetStream.Play.Stop" }, false, DecoderSetUp::kNotDecoding },
        { "AVC, software", { { KmxTag::kVideo, 0, avcHeader } }, 0, kNone, { "NetStream.Play.Failed", "NetStream.Play.Stop" }, false,
          DecoderSetUp::kNotDecoding },
        { "AVC, platform decoding", { { KmxTag::kVideo, 0, avcHeader } }, DecoderSetUp::kPlatformDecoding, kNone, {}, true,
          DecoderSetUp::kHostDecoding },
        { "AVC on a display without the flag", { { KmxTag::kVideo, 0, avcHeader } }, 0, kSoftwareDisplay,
          { "NetStream.Play.Failed", "NetStream.Play.Stop" }, false, DecoderSetUp::kNotDecoding },
        { "AVC on a display of platform pictures", { { KmxTag::kVideo, 0, avcHeader } }, 0, kPlatformDisplay, {}, true,
          DecoderSetUp::kHostDecoding },
        // The platform path keeps the host whatever it lists: H.263 decodes
        // in software there, and what no entry decodes fails in configure.
        { "H.263 and MP3 on a display of platform pictures", { { KmxTag::kVideo, 0, kH263Key }, { KmxTag::kAudio, 0, kMp3 } }, 0,
          kPlatformDisplay, {}, true, DecoderSetUp::kHostDecoding },
        { "video codec 12 on a display of platform pictures", { { KmxTag::kVideo, 0, { 0x1C, 0 } }, { KmxTag::kAudio, 0, kMp3 } }, 0,
          kPlatformDisplay, { "NetStream.Play.Failed", "NetStream.Play.Stop" }, false, DecoderSetUp::kNotDecoding },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Stream s;
        for (const Tag& t : c.tags)
            s.add(t.kind, t.time, t.payload);
        // Ends the input so that readyToDecode() holds at once; the single short track in some
        // cases would otherwise be waiting for more data.
        s.queue.markEndOfInput();
        // Options and display must be in place before setUpDecoding(), which decides by them
        // whether AVC is accepted.
        s.setUp.setStreamOptions(c.options);
        s.setUp.setDisplay(c.display != kNone, c.display == kPlatformDisplay);
        ASSERT_TRUE(s.setUp.readyToDecode());
        s.setUp.setUpDecoding();
        EXPECT_EQ(s.host.posted, c.posted);
        EXPECT_EQ(s.setUp.component() != nullptr, c.installed);
        EXPECT_EQ(s.setUp.decodeMode(), c.mode);
        // Two notices stand for the failure pair, the only outcome in the table that also stops
        // the stream. A new case with two other notices would break this shortcut.
        EXPECT_EQ(s.host.stops, c.posted.size() == 2 ? 1 : 0);
        // A failed set-up is finished too and must not be tried again.
        EXPECT_FALSE(s.setUp.setupPending());
        // Converted to std::string so that the text is compared and not the two pointers.
        if (c.name == std::string("onMetaData alone")) {
            EXPECT_EQ(s.host.dispatched, std::vector<uint32_t> { 0 });
            EXPECT_TRUE(s.setUp.ended());
        }
        // The cast gives null when nothing was installed, so the failing cases skip this block.
        if (auto* host = dynamic_cast<VideoDecoderHost*>(s.setUp.component())) {
            EXPECT_TRUE(s.setUp.outputHeld());
            // Looks at the first tag only, so a case that installs a component must list its video
            // tag first, with a payload that is not empty.
            const bool avc = (c.tags.front().payload.front() & 0x0F) == kCodecAvc;
            EXPECT_EQ(dynamic_cast<platform::AvcDecoderComponent*>(host->videoDecoder()) != nullptr, avc)
                << "AVC decodes through the host's platform entry, over libavcodec";
            EXPECT_TRUE(s.state.hasVideoCodec);
        }
    }
}

// Readiness has several separate routes: enough of one track, both tracks present, or the end of
// the input. Each stream below isolates one of them, or one condition that holds it back, by
// checking before and after a single change.
TEST(DecoderSetUp, NotReadyUntilEnoughIsBuffered)
{
    Stream s(3000);
    s.add(KmxTag::kVideo, 0, kH263Key);
    s.add(KmxTag::kVideo, 1000, { 0x22, 0 });
    EXPECT_FALSE(s.setUp.readyToDecode()) << "one track, 1 s of 3 s buffered, more to come";
    s.add(KmxTag::kVideo, 2000, { 0x22, 0 });
    EXPECT_TRUE(s.setUp.readyToDecode()) << "2 s buffered";

    Stream both(3000);
    both.add(KmxTag::kVideo, 0, kH263Key);
    EXPECT_FALSE(both.setUp.readyToDecode());
    // The amount buffered plays no part here: 10 ms against 3000 is enough once both tracks have a
    // tag.
    both.add(KmxTag::kAudio, 10, kMp3);
    EXPECT_TRUE(both.setUp.readyToDecode()) << "audio and video both there";

    Stream ended(3000);
    ended.add(KmxTag::kAudio, 0, kMp3);
    EXPECT_FALSE(ended.setUp.readyToDecode());
    ended.queue.markEndOfInput();
    EXPECT_TRUE(ended.setUp.readyToDecode()) << "the input ended";

    Stream unbuffered(0);
    unbuffered.add(KmxTag::kAudio, 0, kMp3);
    EXPECT_FALSE(unbuffered.setUp.readyToDecode()) << "no buffer time and no direct queue";

    Stream server;
    // Undoes the constructor's setting before any tag is added. The 2000 ms queued is twice the
    // default buffer time, so the missing start is all that holds this stream back.
    server.state.appendedBytes = false;
    server.add(KmxTag::kAudio, 0, kMp3);
    server.add(KmxTag::kAudio, 2000, kMp3);
    EXPECT_FALSE(server.setUp.readyToDecode()) << "a server's stream before its play started";
    server.state.started = true;
    EXPECT_TRUE(server.setUp.readyToDecode());

    // Not ready: set-up stays pending and posts nothing.
    Stream waiting(3000);
    waiting.add(KmxTag::kData, 0, { 2, 0, 1, 'x' });
    waiting.add(KmxTag::kVideo, 0, kH263Key);
    // Called while the stream is not ready, which is allowed: the data tag at the head is passed
    // on, the video stays queued and set-up can be called again later.
    waiting.setUp.setUpDecoding();
    EXPECT_TRUE(waiting.setUp.setupPending());
    EXPECT_TRUE(waiting.host.posted.empty());
    EXPECT_EQ(waiting.host.dispatched, std::vector<uint32_t> { 0 }) << "the leading data tag went first";
}

}
}
