// The waveform and spectrum of the last mix, from the snapshot the mixer
// keeps once a script channel plays: a 1 kHz sox sine mixed into the file
// sink, whose bytes hold the snapshot's frames; numpy's FFT of the same
// snapshot as the spectrum's oracle.

#include "media/sound/mixer/SoundSpectrum.h"

#include "tests/media/sound/MpegFixtures.h"
#include "tests/media/sound/mixer/MixerTestSupport.h"
#include "tests/media/sound/mixer/NumpySpectrum.h"
#include "tests/support/ChildProcess.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <sstream>

namespace media::test {
namespace {

struct ScriptLink final : SoundScriptLink {
    void dropChannelReference() override { }
    const void* soundContentOwner() const override { return this; }
};

std::vector<int16_t> soxSine1k(double seconds)
{
    const std::string path = scratchPath("spectrum-sine.wav");
    const std::string line = "sox -R -n -r 44100 -c 2 -b 16 " + path + " synth " + std::to_string(seconds) + " sine 1000 vol 0.8";
    EXPECT_EQ(qx::test::shell(line.c_str()), 0);
    std::vector<int16_t> samples = wavSamples(path);
    std::remove(path.c_str());
    return samples;
}

// A sine mixed through a script channel: the run's snapshot, and the file
// sink's samples once everything queued has played.
struct SineMix {
    SineMix()
        : sink(scratchPath("spectrum-sink.wav"))
    {
        {
            OutputRun run({platform::AudioBackEndKind::WavFile, sink});
            EXPECT_EQ(copyBeforeSound(run), true);
            PcmSound sound(soxSine1k(0.5), 3, true);
            CSoundChannel* channel = eventChannel(host, sound);
            channel->scriptChannel = &link;
            EXPECT_TRUE(run.output->addChannel(channel, 10));
            run.advanceMs(200);
            copySpectrumSnapshot(*run.output, snapshot);
            // The sound ends: later mixes hold silence.
            run.advanceMs(1500);
            copySpectrumSnapshot(*run.output, afterEnd);
            channel->release();
        }
        played = wavSamples(sink);
        std::remove(sink.c_str());
    }
    bool copyBeforeSound(OutputRun& run)
    {
        float none[1024];
        copySpectrumSnapshot(*run.output, none);
        return std::all_of(std::begin(none), std::end(none), [](float v) { return v == 0.0f; }) && !run.output->spectrumWanted();
    }

    std::string sink;
    TestHost host;
    ScriptLink link;
    float snapshot[1024] = {};
    float afterEnd[1024] = {};
    std::vector<int16_t> played;
};

TEST(SoundSpectrum, TheSnapshotIsAMixTheFileSinkPlayed)
{
    SineMix m;
    std::vector<int16_t> frames;
    for (int i = 0; i < 512; ++i) {
        frames.push_back(int16_t(std::lround(m.snapshot[i] * 32768.0f)));
        frames.push_back(int16_t(std::lround(m.snapshot[512 + i] * 32768.0f)));
    }
    ASSERT_TRUE(std::any_of(frames.begin(), frames.end(), [](int16_t s) { return s != 0; }));
    auto found = std::search(m.played.begin(), m.played.end(), frames.begin(), frames.end());
    ASSERT_NE(found, m.played.end());
    EXPECT_EQ((found - m.played.begin()) % 2, 0);
    EXPECT_TRUE(std::all_of(std::begin(m.afterEnd), std::end(m.afterEnd), [](float v) { return v == 0.0f; }));
}

TEST(SoundSpectrum, TheFftOfASinePeaksWhereNumpysDoes)
{
    SineMix m;
    float values[kSpectrumValues];
    computeSpectrumValues(m.snapshot, true, 1, values);
    const std::vector<double> expected = numpySpectrum(m.snapshot);
    ASSERT_EQ(expected.size(), size_t(kSpectrumValues));
    for (int i = 0; i < kSpectrumValues; ++i)
        EXPECT_NEAR(values[i], expected[size_t(i)], 1e-4) << i;
    for (int c = 0; c < 2; ++c) {
        const float* half = values + 256 * c;
        const auto peak = std::max_element(half, half + 256) - half;
        const auto expectedPeak = std::max_element(expected.begin() + 256 * c, expected.begin() + 256 * (c + 1)) - (expected.begin() + 256 * c);
        EXPECT_EQ(peak, expectedPeak) << c;
        // 1000 Hz of 44100 at 2048 points is bin 46.4; the real part of a
        // 512-frame window peaks inside its main lobe (± 4 bins).
        EXPECT_NEAR(double(peak), 1000.0 * 2048 / 44100, 4.0) << c;
    }
    // After the sound ended every value is 0 in both modes.
    for (bool fft : {false, true}) {
        computeSpectrumValues(m.afterEnd, fft, 0, values);
        EXPECT_TRUE(std::all_of(std::begin(values), std::end(values), [](float v) { return v == 0.0f; })) << fft;
    }
}

TEST(SoundSpectrum, TheWaveformIsTheMixedSamplesAtTheStretchIndexes)
{
    SineMix m;
    struct Case {
        int32_t stretch;
        int32_t index255;
    } cases[] = {{0, 510}, {1, 255}, {2, 255}, {4, 85}, {5, 63}};
    for (const Case& c : cases) {
        EXPECT_EQ(spectrumIndex(255, c.stretch), c.index255) << c.stretch;
        float values[kSpectrumValues];
        computeSpectrumValues(m.snapshot, false, c.stretch, values);
        for (int l = 0; l < 256; ++l) {
            const int32_t idx = spectrumIndex(l, c.stretch);
            ASSERT_EQ(values[l], m.snapshot[idx]) << c.stretch << " " << l;
            ASSERT_EQ(values[256 + l], m.snapshot[512 + idx]) << c.stretch << " " << l;
            // Exactly the mixed 16-bit sample × 2^-15.
            ASSERT_EQ(double(values[l]) * 32768.0, std::round(double(values[l]) * 32768.0));
        }
    }
    // Factor 4 repeats samples 0 to 84 three times and ends on 85 once.
    EXPECT_EQ(spectrumIndex(0, 4), 0);
    EXPECT_EQ(spectrumIndex(2, 4), 0);
    EXPECT_EQ(spectrumIndex(3, 4), 1);
    EXPECT_EQ(spectrumIndex(254, 4), 84);
}

TEST(SoundSpectrum, ARealPartBelowOneGivesZeroAndALeftOnlySquareLeavesTheRightZero)
{
    float snapshot[1024] = {};
    for (int i = 0; i < 512; ++i)
        snapshot[i] = (i / 16) % 2 ? 1.0f : -1.0f;
    float values[kSpectrumValues];
    for (bool fft : {false, true}) {
        computeSpectrumValues(snapshot, fft, 0, values);
        EXPECT_TRUE(std::all_of(values + 256, values + 512, [](float v) { return v == 0.0f; })) << fft;
        EXPECT_TRUE(std::any_of(values, values + 256, [](float v) { return v != 0.0f; })) << fft;
    }
    // A tiny constant: bin 0's real part is 512 × 0.001 < 1.
    std::fill(snapshot, snapshot + 512, 0.001f);
    computeSpectrumValues(snapshot, true, 1, values);
    EXPECT_EQ(values[0], 0.0f);
}

TEST(SoundSpectrum, AnOwnerTheCallerMayNotReachIsReported)
{
    // The host outlives the run: the run's shutdown stops the channel and tells its host.
    TestHost host;
    OutputRun run({platform::AudioBackEndKind::Null, {}});
    ScriptLink link;
    PcmSound sound(constantStereo(44100, 500, 500), 3, true);
    CSoundChannel* channel = eventChannel(host, sound);
    channel->scriptChannel = &link;
    channel->ownerTag = 7;
    ASSERT_TRUE(run.output->addChannel(channel, 10));
    run.advanceMs(100);
    EXPECT_EQ(firstRefusedSpectrumOwner(*run.output, 7, [](int32_t) { return false; }), 0);
    EXPECT_EQ(firstRefusedSpectrumOwner(*run.output, 3, [](int32_t tag) { return tag != 7; }), 7);
    EXPECT_EQ(firstRefusedSpectrumOwner(*run.output, 3, [](int32_t) { return true; }), 0);
    channel->release();
}

} // namespace
} // namespace media::test
