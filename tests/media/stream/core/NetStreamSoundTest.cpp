// A stream core playing appended bytes of lame's MP3 and ffmpeg's
// H.263-style pictures into a sound mix over the file sink, on a manual
// clock: what the sink hears is the MP3 packets as the sound decoders
// decode them (halved at volume 0.5), the stream's time follows the audio
// heard, a closed stream leaves nothing in the mix, and a stream whose
// audio the full mix refuses drops its audio tags and shows its pictures.

#include "media/stream/core/NetStreamCore.h"

#include "legacy/objects/ScriptObject.h"
#include "media/sound/Mp3WholeDecode.h"
#include "media/stream/play/StreamSoundChannel.h"
#include "tests/media/sound/mixer/MixerTestSupport.h"
#include "tests/media/stream/core/RecordingLink.h"
#include "tests/media/stream/play/HeardSamples.h"
#include "tests/media/stream/play/MixSoundOutput.h"
#include "tests/media/stream/play/KmxFixtures.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <utility>
#include <vector>

namespace media::stream {
namespace {

using test::FileTag;
using test::alignment;
using test::differing;

constexpr int kPictures = 25;   // 1 s at 25 a second
constexpr int kAudioMs = 1000;
constexpr int kStepMs = 10;

// Each picture's time.
class Display final : public StreamDisplay {
public:
    bool showFrame(const DecodedFrame& frame) override
    {
        if (shown.empty() || shown.back() != frame.timestamp)
            shown.push_back(frame.timestamp);
        return true;
    }
    std::vector<int32_t> shown;
};

using test::MixOutput;

struct SoundPlayer {
    explicit SoundPlayer(const std::string& name) : out(media::test::tempPath(name + ".wav"))
    {
        link.toNull = true;
        link.sound = &out;
        core = std::make_unique<test::StatusCore>(heap, link);
        core->setBufferTime(100);
        core->playing().attachDisplay(&display);
    }
    ~SoundPlayer()
    {
        core->playing().detachDisplay(&display);
        core->detach();
    }
    // The file's first 'bytes' bytes (all: and the end of the sequence).
    void play(const std::vector<uint8_t>& file, size_t bytes = SIZE_MAX)
    {
        core->setDataGeneration(true);
        core->appendBytes(file.data(), std::min(bytes, file.size()));
        if (bytes >= file.size())
            core->appendBytesAction(NetStreamCore::AppendAction::EndSequence);
    }
    // 'ms' of player time in steps of 10 ms, the sound output's clock moving
    // 'audioStepMs' a step: the output's tick, then the stream's frame
    // step; 'each' after every step.
    void run(int ms, const std::function<void()>& each = {}, int audioStepMs = kStepMs)
    {
        for (int t = 0; t < ms; t += kStepMs) {
            link.now += kStepMs;
            out.run.clock.advanceMillis(uint64_t(audioStepMs));
            out.run.output->clockTick();
            core->stepPlaying();
            if (each)
                each();
        }
    }

    // First: its collector heap outlives the script heap.
    MixOutput out;
    legacy::ScriptHeap heap;
    test::Link link {heap};
    std::unique_ptr<test::StatusCore> core;
    Display display;
};

// The stream's tags: a 44100 Hz stereo MP3 tone and pictures, by time.
struct Clip {
    int rate = 44100;
    int channels = 2;
    std::vector<FileTag> audio;
    std::vector<uint8_t> file;
    std::vector<int16_t> decoded;   // the packets through the MP3 decoder
};

const Clip& clip(int rate = 44100, int channels = 2)
{
    static std::map<std::pair<int, int>, Clip> made;
    Clip& c = made[{rate, channels}];
    if (c.file.empty()) {
        c.rate = rate;
        c.channels = channels;
        c.audio = test::encodedAudioTags("stream-sound-tone", kAudioMs, rate, channels);
        c.file = test::writeKmxFile(test::interleave(c.audio, test::encodedVideoTags("stream-sound-pattern", kPictures)), 1 | 4);
        const test::Bytes mp3 = test::packetBytes(c.audio);
        c.decoded = decodeWholeMp3(mp3.data(), mp3.size()).pcm;
    }
    return c;
}

// The first frame with a sample that is not silent, in 'channels' channels.
size_t firstSoundFrame(const std::vector<int16_t>& samples, int channels)
{
    size_t i = 0;
    while (i < samples.size() && samples[i] == 0)
        ++i;
    return i / size_t(channels);
}

// Past the first mixed block (1024 frames) and its fade.
constexpr size_t kFrom = 2 * 2048;

TEST(NetStreamSound, TheSinkHearsThePacketsAsTheDecoderDecodesThem)
{
    const Clip& c = clip();
    ASSERT_GT(c.decoded.size(), size_t(2 * 44100 * kAudioMs / 1000 * 9 / 10));
    const auto same = [](int16_t s) { return s; };
    const auto halved = [](int16_t s) { return int16_t(s / 2); };
    struct Case {
        const char* name;
        int volume;
        test::SampleExpectation expect;
    } cases[] = {{"full", 100, same}, {"half", 50, halved}};
    for (const Case& k : cases) {
        SCOPED_TRACE(k.name);
        SoundPlayer p(std::string("stream-sound-") + k.name);
        SoundXform volume;
        volume.volume = k.volume;
        p.core->setSoundTransform(volume);
        p.play(c.file);
        p.run(kAudioMs + 600);
        EXPECT_TRUE(p.core->playing().sound().attached());
        EXPECT_EQ(p.out.run.output->linkedChannels(), 1);
        const std::vector<int16_t> heard = p.out.heard();
        const long at = alignment(heard, c.decoded, kFrom, k.expect);
        ASSERT_GE(at, 0) << "the decoded tone is not in the " << heard.size() << " samples heard";
        EXPECT_EQ(differing(heard, c.decoded, size_t(at), kFrom, c.decoded.size(), k.expect), 0u) << "of " << c.decoded.size() << " from " << at;
        // Before the stream's audio the sink is silent.
        for (size_t i = 0; i < size_t(at); ++i)
            ASSERT_EQ(heard[i], 0) << "sample " << i << " before the stream's audio";
        EXPECT_EQ(p.display.shown.size(), size_t(kPictures));
    }
}

// The stream's time is the audio heard, not the player's clock: with the
// sound output playing at 0.8 of the player's pace, it stays with the
// sink's frames past the first audio frame, within one mixed block (1024
// frames, 23 ms) and the ms the clock counts on since the last block
// played; and the pictures follow it.
TEST(NetStreamSound, TheStreamTimeFollowsTheAudioHeard)
{
    // 44100 Hz stereo, and 22050 Hz mono, whose frames count 2 units each.
    for (const auto& [rate, channels] : {std::pair {44100, 2}, std::pair {22050, 1}}) {
        SCOPED_TRACE(std::to_string(rate) + " Hz");
        const Clip& c = clip(rate, channels);
        SoundPlayer p("stream-sound-clock-" + std::to_string(rate));
        p.play(c.file);
        struct Step {
            size_t frames;   // heard
            double streamMs;
            int32_t picture;   // the last shown, -1 before the first
        };
        std::vector<Step> steps;
        p.run(kAudioMs + 250, [&] {
            steps.push_back({p.out.heardFrames(), p.core->playState().streamTime * 1000.0,
                             p.display.shown.empty() ? -1 : p.display.shown.back()});
        }, 8);
        // The sink's frame the tone's first frame was heard at: where the
        // decoded samples lie in it when the mix plays them unchanged (at
        // 44100 Hz stereo), else the first sound heard less the decoded
        // tone's silent lead.
        const size_t scale = size_t(44100 / rate);
        const std::vector<int16_t> heard = p.out.heard();
        const long at = scale == 1 && channels == 2 ? alignment(heard, c.decoded, kFrom) : -1;
        const size_t lead = firstSoundFrame(c.decoded, channels) * scale;
        const size_t firstHeard = firstSoundFrame(heard, 2);
        ASSERT_GE(firstHeard, lead);
        const size_t firstFrame = at >= 0 ? size_t(at) / 2 : firstHeard - lead;
        const size_t toneFrames = c.decoded.size() / size_t(channels) * scale;
        int compared = 0;
        for (size_t i = 0; i < steps.size(); ++i) {
            const Step& s = steps[i];
            // While the tone plays, past its first block.
            if (s.frames < firstFrame + 2048 || s.frames > firstFrame + toneFrames - 2048)
                continue;
            const double heardMs = double(s.frames - firstFrame) * 1000.0 / 44100.0;
            EXPECT_NEAR(s.streamMs, heardMs, 24.0) << "step " << i;
            // The picture up is the one due at that time (a picture is due
            // from half way after the one before, 20 ms early), and the next
            // one was not due yet when the step began.
            if (s.picture >= 0 && s.picture < (kPictures - 1) * 40) {
                EXPECT_LE(s.picture, s.streamMs + 20.0) << "step " << i;
                EXPECT_LT(s.streamMs - s.picture, 20.0 + kStepMs) << "step " << i;
            }
            ++compared;
        }
        EXPECT_GT(compared, 80);
        // By the end the player's clock is well ahead of the audio.
        EXPECT_GT(double(p.link.now) - steps.back().streamMs, 150.0);
    }
}

// Decoded times that run more than 50 ms away from the audio handed pull
// the clock to them; 40 ms leave it. PCM tags whose times jump ahead by
// 60 (or 40) ms from the 20th on, the audio itself going on without a
// gap: the stream's time then stands that far ahead of the same file's
// without the jump (or level with it).
TEST(NetStreamSound, DecodedTimesMoreThan50MsAwayPullTheClock)
{
    std::vector<int16_t> pcm;
    for (int i = 0; i < 44100; ++i) {
        const auto s = int16_t(std::lround(8000.0 * std::sin(2 * M_PI * 440.0 * i / 44100.0)));
        pcm.insert(pcm.end(), {s, s});
    }
    const std::vector<FileTag> video = test::encodedVideoTags("stream-sound-drift", kPictures);
    const auto timeAt = [&](uint32_t jump) {
        std::vector<FileTag> audio = test::pcmAudioTags(pcm, 1024);
        for (size_t i = 20; i < audio.size(); ++i)
            audio[i].time += jump;
        SoundPlayer p("stream-sound-drift-" + std::to_string(jump));
        p.play(test::writeKmxFile(test::interleave(audio, video), 1 | 4));
        p.run(800);
        return std::llround(p.core->playState().streamTime * 1000.0);
    };
    const int64_t level = timeAt(0);
    EXPECT_GT(level, 600);
    EXPECT_EQ(timeAt(40), level);
    EXPECT_EQ(timeAt(60), level + 60);
}

// Decoding inline or on the feeder and the decoder host's threads (the
// audio thread filling the PCM the mix pulls on this one).
TEST(NetStreamSound, AClosedStreamLeavesNothingInTheMix)
{
    const Clip& c = clip();
    for (const bool threads : {false, true}) {
        SCOPED_TRACE(threads ? "threads" : "inline");
        SoundPlayer p(threads ? "stream-sound-close-threads" : "stream-sound-close");
        p.core->setDecodingThreads(threads);
        p.play(c.file);
        p.run(300);
        ASSERT_EQ(p.out.run.output->linkedChannels(), 1);
        ASSERT_TRUE(p.core->playing().sound().attached());
        p.core->close(false);
        EXPECT_FALSE(p.core->playing().sound().attached());
        EXPECT_FALSE(p.core->feederRunning());
        EXPECT_EQ(p.out.run.output->linkedChannels(), 0);
        const size_t before = p.out.heard().size();
        p.run(300);
        const std::vector<int16_t> after = p.out.heard();
        ASSERT_GT(after.size(), before);
        // The block mixed before the close may still play; then silence.
        size_t loud = 0;
        for (size_t i = before + 2 * 2048; i < after.size(); ++i)
            loud += after[i] != 0;
        EXPECT_EQ(loud, 0u);
    }
}

// The channel runs dry before the input ends: the buffer fills again, the
// stream's time stands still meanwhile, and once the rest is appended the
// tone and the pictures go on to their ends.
TEST(NetStreamSound, AChannelThatRunsDryBuffersAgain)
{
    const Clip& c = clip();
    SoundPlayer p("stream-sound-dry");
    const size_t half = c.file.size() / 2;
    p.play(c.file, half);
    p.run(kAudioMs);
    const std::vector<std::string> filling = {"NetStream.Buffer.Full", "NetStream.Video.DimensionChange", "NetStream.Buffer.Empty"};
    EXPECT_EQ(p.core->codes, filling);
    EXPECT_TRUE(p.core->playbackBuffer().buffering());
    const double stoodAt = p.core->playState().streamTime;
    EXPECT_GT(stoodAt, 0.3);
    EXPECT_LT(stoodAt, 0.7);
    p.run(200);
    EXPECT_EQ(p.core->playState().streamTime, stoodAt) << "the clock stands while the buffer fills";

    p.core->appendBytes(c.file.data() + half, c.file.size() - half);
    p.core->appendBytesAction(NetStreamCore::AppendAction::EndSequence);
    p.run(kAudioMs);
    EXPECT_FALSE(p.core->playbackBuffer().buffering());
    EXPECT_GT(p.core->playState().streamTime, 0.95);
    EXPECT_EQ(p.display.shown.size(), size_t(kPictures));
    ASSERT_GE(p.core->codes.size(), 4u);
    EXPECT_EQ(p.core->codes[3], "NetStream.Buffer.Full");
}

TEST(NetStreamSound, AFullMixDropsTheAudioAndThePicturesGoOn)
{
    const Clip& c = clip();
    SoundPlayer p("stream-sound-full");
    media::test::PcmSound quiet(media::test::constantStereo(44100, 0, 0), 3, true);
    std::vector<CSoundChannel*> others;
    for (int i = 0; i < SoundMix::kMaxChannels; ++i) {
        others.push_back(media::test::eventChannel(p.out.host, quiet));
        ASSERT_TRUE(p.out.run.output->addChannel(others.back(), 10)) << "channel " << i;
    }
    p.play(c.file);
    p.run(kAudioMs + 200);
    EXPECT_FALSE(p.core->playing().sound().attached());
    EXPECT_TRUE(p.core->playing().audioUnavailable());
    // Every audio tag of the file (and the empty one that ends the
    // appended sequence), none to the decoder.
    EXPECT_GE(size_t(p.core->playing().droppedAudioTags()), c.audio.size());
    EXPECT_EQ(p.core->playbackBuffer().trackCount(KmxTag::kAudioTrack), 0u);
    EXPECT_EQ(p.out.run.output->linkedChannels(), SoundMix::kMaxChannels);
    std::vector<int32_t> times;
    for (int i = 0; i < kPictures; ++i)
        times.push_back(i * 40);
    EXPECT_EQ(p.display.shown, times);
    for (CSoundChannel* other : others) {
        other->stop();
        other->release();
    }
}

} // namespace
} // namespace media::stream
