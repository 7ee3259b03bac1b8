// A playing stream's per-frame step over ffmpeg's H.263-style pictures in a
// real tag queue, decoded by the real decoder host driven inline: notices
// before pictures, the completion of a seek or a step with its target in
// the description, a size change posted once, the first display alone
// showing pictures, a tag the component refuses staying queued (a command
// frame too), a first display of the other hardware choice restarting
// decoding at the next keyframe, a component taking raw PCM alone fed by
// the stream's own audio decoder, and a failure the decoder host's threads
// report failing the decoding once (also run under the thread sanitizer).

#include "media/stream/play/PlayingStream.h"

#include "media/sound/Mp3WholeDecode.h"
#include "media/stream/decode/VideoDecoderHost.h"
#include "platform/mediadecode/AvcDecoderComponent.h"
#include "tests/support/ChildProcess.h"
#include "tests/media/stream/decode/MemorySurfaces.h"
#include "tests/media/stream/play/HeardSamples.h"
#include "tests/media/stream/play/InlineStreamHost.h"
#include "tests/media/stream/play/MixSoundOutput.h"
#include "tests/media/stream/play/KmxFixtures.h"

#include <gtest/gtest.h>

#include <memory>
#include <mutex>
#include <string>
#include <vector>

namespace media::stream::test {
namespace {

class Display final : public StreamDisplay {
public:
    explicit Display(bool platform = false) : platform(platform) { }
    bool showFrame(const DecodedFrame& frame) override
    {
        shown.push_back(frame.timestamp);
        return true;
    }
    bool hardwarePlane() const override { return platform; }
    bool platform;
    std::vector<int32_t> shown;
};

struct Stream {
    explicit Stream(const std::vector<FileTag>& tags)
    {
        state.appendedBytes = true;
        state.bufferTime = 1000;
        queue.setBufferTime(1000);
        queueTags(tags);
        playing.attachDisplay(&display);
    }
    void queueTags(const std::vector<FileTag>& tags)
    {
        for (const FileTag& t : tags) {
            auto tag = std::make_unique<KmxTag>(uint32_t(t.payload.size()));
            tag->setKind(t.kind);
            EXPECT_TRUE(tag->append(t.payload.data(), uint32_t(t.payload.size())));
            tag->setTimestamp(t.time);
            queue.receiveTag(std::move(tag), false);
        }
        queue.markEndOfInput();
    }
    // Steps at 'frameMs' of player and stream time a step until 'done' or
    // 'limit' steps.
    void run(int limit, uint32_t frameMs, const std::function<bool()>& done)
    {
        for (int i = 0; i < limit && !done(); ++i) {
            playing.frameStep(host.clock);
            host.clock += 100;
            state.streamTime += frameMs / 1000.0;
        }
    }
    std::vector<std::string> lines(const std::string& prefix) const
    {
        std::vector<std::string> out;
        for (const std::string& line : host.lines)
            if (line.rfind(prefix, 0) == 0)
                out.push_back(line);
        return out;
    }

    StreamPlayState state;
    MemorySurfaceFactory view;
    InlineStreamHost host { &view };
    KmxTagQueue queue { state, host };
    PlayingStream playing { queue, state, host, host };
    Display display;
};

// From the keyframe at 1920 on, as an in-buffer seek leaves the queue.
std::vector<FileTag> fromKeyframe(const std::vector<FileTag>& tags, uint32_t time)
{
    std::vector<FileTag> out;
    for (const FileTag& t : tags)
        if (t.time >= time)
            out.push_back(t);
    return out;
}

TEST(PlayingStream, SeekAndStepCompleteAtTheirTarget)
{
    const std::vector<FileTag> clip = encodedVideoTags("clip", 60);
    ASSERT_EQ(clip.size(), 60u);
    ASSERT_EQ(clip[48].payload[0], 0x12) << "a keyframe every fourth picture";
    for (bool step : { false, true }) {
        SCOPED_TRACE(step ? "step" : "seek");
        // The queue from the keyframe before the target on, and the
        // component's output starting at the target, as set-up leaves a
        // stream it replays from a point.
        Stream s(fromKeyframe(clip, 1920));
        s.state.streamTime = 2.04;
        s.playing.setUp().setUpDecoding();
        ASSERT_NE(s.playing.setUp().component(), nullptr);
        s.playing.setUp().component()->resetOutput(2040);
        (step ? s.state.stepping : s.state.seeking) = true;
        s.state.seekTarget = 2040;
        s.run(50, 40, [&] { return !s.display.shown.empty(); });
        ASSERT_FALSE(s.display.shown.empty()) << ::testing::PrintToString(s.host.lines);
        EXPECT_EQ(s.display.shown.front(), 2040);
        const std::string want = step ? "NetStream.Step.Complete Step Complete2040" : "NetStream.Seek.Complete Seek Complete 2040";
        EXPECT_EQ(s.lines("NetStream.S"), std::vector<std::string> { want });
        EXPECT_FALSE(s.state.seeking || s.state.stepping);
        // Later pictures complete nothing more.
        s.run(20, 40, [] { return false; });
        EXPECT_EQ(s.lines("NetStream.S").size(), 1u);
    }
}

TEST(PlayingStream, SizeChangePostsDimensionChangeOnce)
{
    std::vector<FileTag> tags = encodedVideoTags("small", 8, "64x48");
    const std::vector<FileTag> larger = encodedVideoTags("large", 8, "96x64", 320);
    tags.insert(tags.end(), larger.begin(), larger.end());
    Stream s(tags);
    s.run(100, 40, [&] { return !s.display.shown.empty() && s.display.shown.back() >= 600; });
    ASSERT_FALSE(s.display.shown.empty());
    EXPECT_EQ(s.display.shown.back(), 600);
    // The first picture's size, then the change; nothing for the pictures between.
    EXPECT_EQ(s.lines("NetStream.Video.DimensionChange").size(), 2u);
    EXPECT_EQ(s.playing.videoWidth(), 96);
    EXPECT_EQ(s.playing.videoHeight(), 64);
    // Notices come before pictures: the queue's Buffer.Full is posted first.
    ASSERT_FALSE(s.host.lines.empty());
    EXPECT_EQ(s.host.lines.front().rfind("NetStream.Buffer", 0), 0u) << s.host.lines.front();
}

TEST(PlayingStream, OnlyTheFirstDisplayShowsAndARefusedTagStaysQueued)
{
    const std::vector<FileTag> clip = encodedVideoTags("clip", 40);
    Stream s(clip);
    Display second;
    s.playing.attachDisplay(&second);
    s.playing.attachDisplay(&s.display);
    s.run(30, 40, [] { return false; });
    EXPECT_FALSE(s.display.shown.empty());
    EXPECT_TRUE(second.shown.empty());
    // The host's queue holds at most the latency target (650 ms at a
    // buffer time of 1000): what it refused is still queued, in order.
    Stream held(clip);
    held.playing.frameStep(0);
    ASSERT_NE(held.playing.setUp().component(), nullptr);
    // The step's passes made room; fill it again without decoding.
    held.playing.deliverTags();
    const size_t left = held.queue.trackCount(KmxTag::kVideoTrack);
    EXPECT_GT(left, 0u);
    EXPECT_LT(left, clip.size());
    ASSERT_NE(held.queue.head(KmxTag::kVideoTrack), nullptr);
    EXPECT_EQ(held.queue.head(KmxTag::kVideoTrack)->timestamp(), clip[clip.size() - left].time) << "the refused tag is still the head";
    EXPECT_EQ(held.playing.deliverTags(), 0) << "refused again while the host is full";
    EXPECT_EQ(held.queue.trackCount(KmxTag::kVideoTrack), left);
}

// A video command frame (a seek command, frame type 5) that is the last
// video tag and comes when the host is full is refused like any tag: it
// stays at the head of its queue, however often it is offered, and goes
// once the host has room; nothing after it is lost and no picture is
// left out.
TEST(PlayingStream, ARefusedCommandFrameStaysAtTheHeadOfItsQueue)
{
    // 18 pictures span 680 ms: the host's queue (a latency target of 650
    // ms) takes them all and then refuses the command at 720 ms.
    std::vector<FileTag> clip = encodedVideoTags("command-frame", 18);
    const uint32_t commandTime = clip.back().time + 40;
    clip.push_back(FileTag {9, commandTime, 0, {0x52, 0x00}});
    Stream s(clip);
    // Set-up only: the feeder's first pass, no decoding yet.
    ASSERT_TRUE(s.playing.setUp().readyToDecode());
    s.playing.setUp().setUpDecoding();
    ASSERT_NE(s.playing.setUp().component(), nullptr);
    EXPECT_EQ(s.playing.deliverTags(), 18);
    for (int offer = 0; offer < 3; ++offer) {
        EXPECT_EQ(s.playing.deliverTags(), 0);
        ASSERT_EQ(s.queue.trackCount(KmxTag::kVideoTrack), 1u);
        ASSERT_NE(s.queue.head(KmxTag::kVideoTrack), nullptr);
        EXPECT_EQ(s.queue.head(KmxTag::kVideoTrack)->timestamp(), commandTime);
    }
    s.run(40, 40, [&] { return s.queue.trackCount(KmxTag::kVideoTrack) == 0 && s.display.shown.size() >= 18; });
    EXPECT_EQ(s.queue.trackCount(KmxTag::kVideoTrack), 0u) << "the command went once the host had room";
    EXPECT_TRUE(s.lines("NetStream.Play.Failed").empty());
    std::vector<int32_t> times;
    for (size_t i = 0; i < 18; ++i)
        times.push_back(int32_t(clip[i].time));
    EXPECT_EQ(s.display.shown, times);
}

// A first display whose hardware choice differs from the one the component
// was set up with restarts decoding: the component goes, the queue starts
// again at its next keyframe and set-up makes a component for the new
// choice, whose first picture is that keyframe's. Displays that change
// nothing, or a stream whose platform-decoding option decides, restart
// nothing.
TEST(PlayingStream, AFirstDisplayOfTheOtherHardwareChoiceRestartsDecodingAtTheNextKeyframe)
{
    const std::vector<FileTag> clip = encodedVideoTags("restart", 60);
    ASSERT_EQ(clip.size(), 60u);
    Stream s(clip);
    const auto playUntilShown = [&](const Display& display, size_t count) {
        s.run(60, 40, [&] { return display.shown.size() >= count; });
        ASSERT_GE(display.shown.size(), count) << ::testing::PrintToString(s.host.lines);
    };
    playUntilShown(s.display, 3);
    const MediaComponent* software = s.playing.setUp().component();
    ASSERT_NE(software, nullptr);
    EXPECT_FALSE(s.playing.setUp().componentHardwareChoice());

    // Behind the first display, or the first display again: no restart.
    Display behind(true);
    s.playing.attachDisplay(&behind);
    s.playing.attachDisplay(&s.display);
    EXPECT_EQ(s.playing.restarts(), 0);
    EXPECT_EQ(s.playing.setUp().component(), software);

    // A display of platform pictures in its place.
    s.playing.detachDisplay(&behind);
    s.playing.detachDisplay(&s.display);
    EXPECT_EQ(s.playing.restarts(), 0) << "a detach restarts nothing";
    Display platform(true);
    s.playing.attachDisplay(&platform);
    EXPECT_EQ(s.playing.restarts(), 1);
    EXPECT_EQ(s.playing.setUp().component(), nullptr);
    const KmxTag* head = s.queue.head(KmxTag::kVideoTrack);
    ASSERT_NE(head, nullptr);
    EXPECT_EQ(head->data()[0] >> 4, 1) << "the queue starts at a keyframe";
    const int32_t keyframe = int32_t(head->timestamp());
    EXPECT_GT(keyframe, s.display.shown.back());
    playUntilShown(platform, 2);
    EXPECT_TRUE(s.playing.setUp().componentHardwareChoice());
    EXPECT_EQ(platform.shown.front(), keyframe);
    EXPECT_EQ(platform.shown[1], keyframe + 40);

    // And back to the software path.
    Display plain;
    s.playing.detachDisplay(&platform);
    s.playing.attachDisplay(&plain);
    EXPECT_EQ(s.playing.restarts(), 2);
    playUntilShown(plain, 1);
    EXPECT_FALSE(s.playing.setUp().componentHardwareChoice());

    // With the platform-decoding option the option decides: no display
    // changes the choice.
    Stream optioned(clip);
    optioned.playing.setUp().setStreamOptions(DecoderSetUp::kPlatformDecoding);
    optioned.run(60, 40, [&] { return !optioned.display.shown.empty(); });
    ASSERT_NE(optioned.playing.setUp().component(), nullptr);
    Display other(true);
    optioned.playing.detachDisplay(&optioned.display);
    optioned.playing.attachDisplay(&other);
    EXPECT_EQ(optioned.playing.restarts(), 0);
    EXPECT_NE(optioned.playing.setUp().component(), nullptr);
}

// H.264 pictures without their configuration, on the platform path with
// the decoder host on its threads: libavcodec's decoder refuses them on the
// host's video thread, no other entry takes the stream, and the step fails
// the decoding: Play.Failed then Play.Stop once, no picture, no component.
// A component that takes raw PCM audio alone, given a stream of lame's MP3
// and pictures: set-up gives the stream its own audio decoder, each audio
// tag is decoded there and its PCM reaches the component ahead of later
// tags. The stream's channel (a mix over the file sink) hears the whole MP3
// as the sound decoders decode it, its last frame let out at the end of
// the input; every picture shows. Without that decoder the component
// cannot be configured for MP3 and the play fails.
TEST(PlayingStream, AComponentTakingRawPcmAloneGetsTheAudioDecodedByTheStreamsOwnDecoder)
{
    const std::vector<FileTag> audio = encodedAudioTags("side-audio", 1000, 44100, 2);
    const Bytes mp3 = packetBytes(audio);
    const std::vector<int16_t> whole = decodeWholeMp3(mp3.data(), mp3.size()).pcm;
    ASSERT_GT(whole.size(), size_t(2 * 44100 * 9 / 10));
    const std::vector<FileTag> video = encodedVideoTags("side-audio-pictures", 25);
    MixOutput out(media::test::tempPath("side-audio.wav"));
    StreamAudioClock clock;
    Stream s(interleave(audio, video));
    s.host.rawPcmOnly = true;
    s.playing.setSoundOutput(&out, &clock, 20);
    constexpr uint32_t kStepMs = 20;
    for (int step = 0; step < 120; ++step) {
        out.run.advanceMs(int32_t(kStepMs));
        s.playing.frameStep(s.host.clock);
        // The host's audio passes (one message each) as a player runs them.
        if (MediaComponent* component = s.playing.setUp().component())
            for (int pass = 0; pass < 16; ++pass)
                static_cast<RawPcmComponent*>(component)->inner()->runAudioPass();
        s.host.clock += kStepMs;
        s.state.streamTime += kStepMs / 1000.0;
    }
    EXPECT_TRUE(s.lines("NetStream.Play.Failed").empty());
    EXPECT_TRUE(s.playing.setUp().decodeOwnAudio());
    const std::vector<int16_t> heard = out.heard();
    // Past the first mixed block (1024 frames), which fades in.
    const size_t from = 2 * 2048;
    const long at = alignment(heard, whole, from);
    ASSERT_GE(at, 0) << "the MP3 is not in the " << heard.size() << " samples heard";
    EXPECT_EQ(differing(heard, whole, size_t(at), from, whole.size()), 0u);
    std::vector<int32_t> times;
    for (const FileTag& tag : video)
        times.push_back(int32_t(tag.time));
    EXPECT_EQ(s.display.shown, times);
}

TEST(PlayingStream, AFailureReportedOnTheHostsThreadsFailsTheDecodingOnce)
{
    std::vector<FileTag> pictures;
    for (uint32_t i = 0; i < 10; ++i)
        pictures.push_back({ KmxTag::kVideo, i * 40, 0, { uint8_t(i ? 0x27 : 0x17), 1, 0, 0, 0, 0, 0, 0, 2, 0x65, 0x88 } });
    Stream s(pictures);
    platform::AvcDecoderProvider provider;
    s.host.threads = true;
    s.host.provider = &provider;
    s.host.sink = s.playing.eventSink();
    s.playing.setUp().setStreamOptions(DecoderSetUp::kPlatformDecoding);
    const bool failed = qx::test::waitFor([&] {
        s.playing.frameStep(s.host.clock);
        s.host.clock += 40;
        s.state.streamTime += 0.04;
        return !s.lines("NetStream.Play.Failed").empty();
    }, qx::test::Milliseconds(10000), "the failure");
    ASSERT_TRUE(failed) << ::testing::PrintToString(s.host.lines);
    s.run(10, 40, [] { return false; });
    const std::vector<std::string> play = s.lines("NetStream.Play.");
    EXPECT_EQ(play, (std::vector<std::string> { "NetStream.Play.Failed", "NetStream.Play.Stop" }));
    EXPECT_EQ(s.playing.setUp().component(), nullptr);
    EXPECT_TRUE(s.display.shown.empty());
}

}
}
