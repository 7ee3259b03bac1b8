// What the mixer writes through the audio queue's file sink: the samples a
// run hears, byte for byte.

#include "tests/media/sound/mixer/MixerTestSupport.h"

#include <gtest/gtest.h>

#include <cstdio>

namespace media::test {
namespace {

// The two primings of 32 silent frames come first.
constexpr size_t kPrimingSamples = 2 * 32 * 2;

// Runs the output against a temporary WAV file and gives back what was written to it. Member order
// matters: path comes first because the construction of run reads it, and run is destroyed before
// host. A test makes channels against host, adds them to run.output, lets time pass with advanceMs
// and then calls heard(), which reads the file anew.
class FileSinkRun {
public:
    explicit FileSinkRun(const std::string& name)
        : path(tempPath(name + ".wav"))
        , run({platform::AudioBackEndKind::WavFile, path})
    {
    }
    ~FileSinkRun() { std::remove(path.c_str()); }
    // The heard samples after the primings (which must be silent).
    std::vector<int16_t> heard()
    {
        std::vector<int16_t> all = wavSamples(path);
        EXPECT_GE(all.size(), kPrimingSamples);
        // EXPECT_GE does not end the function, so a file with fewer than the 128 priming samples
        // still gets here. The min keeps the loop inside the vector, and the return then yields an
        // empty one.
        for (size_t i = 0; i < std::min(all.size(), kPrimingSamples); ++i)
            EXPECT_EQ(all[i], 0) << "priming sample " << i;
        return all.size() > kPrimingSamples ? std::vector<int16_t>(all.begin() + kPrimingSamples, all.end()) : std::vector<int16_t> {};
    }

    std::string path;
    // Outlives the output, whose shutdown still tells it of its channels.
    TestHost host;
    OutputRun run;
};

TEST(SoundMixOutput, TwoFullScaleChannelsSaturateInsteadOfWrapping)
{
    FileSinkRun f("saturate");
    PcmSound loud(constantStereo(1024, 30000, -30000), 3, true);
    CSoundChannel* a = eventChannel(f.host, loud);
    CSoundChannel* b = eventChannel(f.host, loud);
    ASSERT_TRUE(f.run.output->addChannel(a, 10));
    ASSERT_TRUE(f.run.output->addChannel(b, 10));
    f.run.advanceMs(60);
    std::vector<int16_t> s = f.heard();
    ASSERT_GE(s.size(), 2048u);
    for (size_t i = 0; i < 2048; i += 2) {
        // The left side sums to 60000 and the right to -60000, both outside 16 bits. Wrapping
        // would leave -5536 and 5536 instead of the two limits.
        ASSERT_EQ(s[i], 32767) << "frame " << i / 2;
        ASSERT_EQ(s[i + 1], -32768) << "frame " << i / 2;
    }
    a->release();
    b->release();
}

// A doubling puts the mean of a frame and its predecessor in front of that frame. Two doublings
// turn predecessor p and frame a into avg(p, avg(p, a)), avg(p, a), avg(avg(p, a), a) and a
// itself, which is why native frame k lands on output frame 4k + 3.
TEST(SoundMixOutput, MonoAt11025IsDoubledTwiceAndStartsFromThePreviousChunk)
{
    FileSinkRun f("upsample");
    // 512 frames: two chunks of 256 at 11025 Hz.
    std::vector<int16_t> native;
    // The values run from -9000 to 11835, so they fit 16 bits, and neighbours always differ, so a
    // repeated or shifted frame fails the comparison below.
    for (int32_t k = 0; k < 512; ++k)
        native.push_back(int16_t(k * 37 - 9000 + (k % 3) * 1001));
    PcmSound sound(native, 1, false);
    CSoundChannel* c = eventChannel(f.host, sound);
    ASSERT_TRUE(f.run.output->addChannel(c, 10));
    f.run.advanceMs(80);
    std::vector<int16_t> s = f.heard();
    ASSERT_GE(s.size(), 2u * 2048u);
    auto frame = [&](size_t i) { return std::pair<int, int>(s[2 * i], s[2 * i + 1]); };
    auto avg = [](int a, int b) { return (a + b) / 2; };
    // Every fourth output frame is a native sample, in both channels.
    for (size_t k = 0; k < 512; ++k) {
        ASSERT_EQ(frame(4 * k + 3), std::make_pair(int(native[k]), int(native[k]))) << "native frame " << k;
    }
    // The first chunk begins from its own first frame.
    EXPECT_EQ(frame(0).first, native[0]);
    EXPECT_EQ(frame(1).first, native[0]);
    // The second chunk's first frames lean on the first chunk's last one.
    const int p = native[255], a0 = native[256];
    // The first chunk's 256 native frames take up output frames 0 to 1023. With p = 435 and a0 =
    // 1473, frame 1025 is 954, frame 1024 is (435 + 954) / 2 = 694 and frame 1026 is (954 + 1473)
    // / 2 = 1213.
    EXPECT_EQ(frame(1024 + 1).first, avg(p, a0));
    EXPECT_EQ(frame(1024 + 0).first, avg(p, avg(p, a0)));
    EXPECT_EQ(frame(1024 + 2).first, avg(avg(p, a0), a0));
    EXPECT_EQ(frame(1024 + 0).second, frame(1024 + 0).first);
    c->release();
}

TEST(SoundMixOutput, AnEnvelopePointInsideABufferHoldsItsLevelForTheRest)
{
    FileSinkRun f("envelope");
    PcmSound sound(constantStereo(2048, 16000, -16000), 3, true);
    const SoundEnvelopePoint points[2] = {{0, 32768, 32768}, {512, 16384, 8192}};
    const SoundEnvelope envelope {2, points};
    CSoundChannel* c = eventChannel(f.host, sound);
    // The channel is given an address, and the envelope in turn refers to the points array, so
    // both must stay in scope while the run mixes.
    c->envelope = &envelope;
    ASSERT_TRUE(f.run.output->addChannel(c, 10));
    f.run.advanceMs(80);
    std::vector<int16_t> s = f.heard();
    ASSERT_GE(s.size(), 4096u);
    for (int32_t i = 0; i < 512; ++i) {
        // Gain falls linearly from unity to the second point's levels.
        const int64_t gl = (int64_t(32768) * 32768 + int64_t(i) * ((16384 - 32768) * 32768 / 512)) >> 15;
        const int64_t gr = (int64_t(32768) * 32768 + int64_t(i) * ((8192 - 32768) * 32768 / 512)) >> 15;
        // Halfway down, at i = 256, gl is 24576 and gr is 20480, which gives 12000 on the left and
        // -10000 on the right.
        ASSERT_EQ(s[2 * i], int16_t(16000 * gl >> 15)) << "frame " << i;
        ASSERT_EQ(s[2 * i + 1], int16_t(-16000 * gr >> 15)) << "frame " << i;
    }
    // No point follows frame 512, so its levels stay: 16000 × 16384 / 32768 = 8000 and -16000 ×
    // 8192 / 32768 = -4000.
    for (int32_t i = 512; i < 2048; ++i) {
        ASSERT_EQ(s[2 * i], 8000) << "frame " << i;
        ASSERT_EQ(s[2 * i + 1], -4000) << "frame " << i;
    }
    c->release();
}

// Both cases write silence, so the samples alone cannot tell them apart; the channel's position
// does. A muted sound keeps its place in time, while a suspended one stays at frame 0.
TEST(SoundMixOutput, MutedChannelsAdvanceInSilenceAndSuspendedOnesWait)
{
    struct Case {
        bool muted;
        bool suspended;
        bool advances;
    };
    for (const Case& k : {Case {true, false, true}, Case {false, true, false}}) {
        FileSinkRun f(k.muted ? "muted" : "suspended");
        f.host.muted = k.muted;
        f.host.suspended = k.suspended;
        // One second of sound outlasts the 100 ms run, so silence cannot come from the sound
        // having ended.
        PcmSound sound(constantStereo(44100, 12000, 12000), 3, true);
        CSoundChannel* c = eventChannel(f.host, sound);
        ASSERT_TRUE(f.run.output->addChannel(c, 10));
        f.run.advanceMs(100);
        std::vector<int16_t> s = f.heard();
        ASSERT_GE(s.size(), 4096u);
        for (size_t i = 0; i < s.size(); ++i)
            ASSERT_EQ(s[i], 0) << (k.muted ? "muted" : "suspended") << " sample " << i;
        if (k.advances)
            EXPECT_GE(c->position, 4096);
        else
            EXPECT_EQ(c->position, 0);
        c->release();
    }
}

// A channel needs at least one frame to play. In a sound of 1000 frames, in point 1000 is already
// past the last frame, and an in point equal to the out point leaves an empty range. A refused
// channel is not linked and adds nothing to the mix.
TEST(SoundMixOutput, AnInPointAtOrPastTheEndIsRefused)
{
    FileSinkRun f("inpoint");
    PcmSound sound(constantStereo(1000, 5000, 5000), 3, true);
    for (int32_t inPoint : {1000, 1200}) {
        CSoundChannel* c = eventChannel(f.host, sound);
        c->inPoint = inPoint;
        EXPECT_FALSE(f.run.output->addChannel(c, 10)) << inPoint;
        c->release();
    }
    CSoundChannel* out = eventChannel(f.host, sound);
    out->inPoint = 300;
    out->outPoint = 300;
    EXPECT_FALSE(f.run.output->addChannel(out, 10));
    out->release();
    EXPECT_EQ(f.run.output->linkedChannels(), 0);
    f.run.advanceMs(50);
    for (int16_t v : f.heard())
        ASSERT_EQ(v, 0);
}

// Each admitted channel adds 1000 to every sample: the heard level counts
// the channels the mixer let in.
TEST(SoundMixOutput, AdmissionCapsChannelsAndLegacyContent)
{
    struct Case {
        const char* name;
        std::vector<int32_t> versions;
        std::vector<bool> admitted;
    };
    std::vector<int32_t> thirtyThree(33, 10);
    std::vector<bool> firstThirtyTwo(33, true);
    firstThirtyTwo[32] = false;
    // Nine channels of version 7 and then one of version 8: the ninth is refused but the tenth
    // gets in, so the limit of eight counts the older content and not the channels as a whole.
    std::vector<int32_t> legacy(9, 7);
    legacy.push_back(8);
    std::vector<bool> legacyAdmitted(10, true);
    legacyAdmitted[8] = false;
    const Case cases[] = {
        {"33rd channel", thirtyThree, firstThirtyTwo},
        {"9th legacy channel", legacy, legacyAdmitted},
    };
    for (const Case& k : cases) {
        FileSinkRun f(k.name[0] == '3' ? "cap" : "legacy");
        PcmSound sound(constantStereo(2048, 1000, 1000), 3, true);
        std::vector<CSoundChannel*> channels;
        int32_t expected = 0;
        for (size_t i = 0; i < k.versions.size(); ++i) {
            CSoundChannel* c = eventChannel(f.host, sound);
            channels.push_back(c);
            EXPECT_EQ(f.run.output->addChannel(c, k.versions[i]), k.admitted[i]) << k.name << " #" << i + 1;
            // The sums stay below saturation, which would hide a miscount: 32 channels give 32000
            // and the legacy case gives 9000.
            expected += k.admitted[i] ? 1000 : 0;
        }
        f.run.advanceMs(30);
        std::vector<int16_t> s = f.heard();
        ASSERT_GE(s.size(), 2048u) << k.name;
        for (size_t i = 0; i < 2048; ++i)
            ASSERT_EQ(s[i], expected) << k.name << " sample " << i;
        for (CSoundChannel* c : channels)
            c->release();
    }
}

// A false from addChannel does not mean that nothing happened. With 32 channels of one sound
// linked, the stop request is refused as a channel, yet it unlinks all 32 because they share its
// definition.
TEST(SoundMixOutput, ARefusedStopChannelStillStopsItsDefinition)
{
    FileSinkRun f("syncstop");
    PcmSound sound(constantStereo(44100, 100, 100), 3, true);
    std::vector<CSoundChannel*> channels;
    for (int32_t i = 0; i < 32; ++i) {
        channels.push_back(eventChannel(f.host, sound));
        ASSERT_TRUE(f.run.output->addChannel(channels.back(), 10));
    }
    CSoundChannel* stop = eventChannel(f.host, sound);
    stop->syncFlags = CSoundChannel::kSyncStop;
    EXPECT_FALSE(f.run.output->addChannel(stop, 10));
    EXPECT_EQ(f.run.output->linkedChannels(), 0);
    stop->release();
    for (CSoundChannel* c : channels)
        c->release();
}

TEST(SoundMixOutput, AFinishedScriptSoundIsHandedToItsPlayerOnce)
{
    struct Link final : SoundScriptLink {
        void dropChannelReference() override { ++drops; }
        const void* soundContentOwner() const override { return this; }
        int drops = 0;
    } link;
    FileSinkRun f("complete");
    PcmSound sound(constantStereo(1500, 2000, 2000), 3, true);
    CSoundChannel* c = eventChannel(f.host, sound);
    c->scriptChannel = &link;
    ASSERT_TRUE(f.run.output->addChannel(c, 10));
    // The test gives up its reference while the channel is still linked. The channel must survive
    // this call, since c is read again after reap().
    c->release();
    f.run.advanceMs(100);
    f.run.output->reap();
    ASSERT_EQ(f.host.completions.size(), 1u);
    EXPECT_EQ(f.host.completions[0], c);
    EXPECT_TRUE(c->completed);
    EXPECT_EQ(f.run.output->linkedChannels(), 0);
    std::vector<int16_t> s = f.heard();
    ASSERT_GE(s.size(), 2u * 2048u);
    // 1500 stereo frames are 3000 samples, so index 2999 is the last at 2000 and the rest of the
    // buffer is filled with zeros.
    for (size_t i = 0; i < 2 * 2048; ++i)
        ASSERT_EQ(s[i], i < 3000 ? 2000 : 0) << "sample " << i;
    // The end of the sound is reported through the host; the script link's reference is not
    // dropped along the way.
    EXPECT_EQ(link.drops, 0);
}

} // namespace
} // namespace media::test
