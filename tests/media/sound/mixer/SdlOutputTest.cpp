// The output over a real SDL device thread: SDL's disk driver writes what
// the device played, which must be the file sink's samples; the dummy driver
// must just run. The main thread starts and stops channels, and copies the
// spectrum snapshot, while SDL's thread mixes (the ThreadSanitizer build
// runs this too).

#include "media/sound/mixer/SoundSpectrum.h"
#include "tests/media/sound/mixer/MixerTestSupport.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <thread>

namespace media::test {
namespace {

std::vector<int16_t> testTone()
{
    std::vector<int16_t> s;
    for (int32_t i = 0; i < 8820; ++i) {
        s.push_back(int16_t((i * 97) % 20000 - 10000));
        s.push_back(int16_t((i * 31) % 16000 - 8000));
    }
    return s;
}

// Plays the tone once through 'choice' and waits (bounded) for it to end.
void playTone(const platform::AudioBackEndChoice& choice, bool manualClock)
{
    TestHost host;
    OutputRun run(choice, manualClock);
    PcmSound tone(testTone(), 3, true);
    CSoundChannel* c = eventChannel(host, tone);
    ASSERT_TRUE(run.output->addChannel(c, 10));
    for (int32_t i = 0; i < 500 && run.output->linkedChannels() > 0; ++i) {
        if (manualClock)
            run.advanceMs(10);
        else
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        run.output->reap();
    }
    EXPECT_EQ(run.output->linkedChannels(), 0);
    // Some silence after the end, so the device has played the last buffer.
    if (manualClock)
        run.advanceMs(100);
    else
        std::this_thread::sleep_for(std::chrono::milliseconds(150));
    c->release();
}

std::vector<int16_t> fromFirstSound(const std::vector<int16_t>& s)
{
    size_t i = 0;
    while (i < s.size() && s[i] == 0)
        ++i;
    i -= i % 2;
    return std::vector<int16_t>(s.begin() + long(i), s.end());
}

std::vector<int16_t> rawSamples(const std::string& path)
{
    // The disk driver writes the samples alone, no header.
    std::FILE* f = std::fopen(path.c_str(), "rb");
    std::vector<int16_t> all;
    if (!f)
        return all;
    int16_t v;
    while (std::fread(&v, 2, 1, f) == 1)
        all.push_back(v);
    std::fclose(f);
    return all;
}

TEST(SdlOutput, TheDiskDriverPlaysWhatTheFileSinkWrites)
{
    const std::string wav = tempPath("reference.wav");
    const std::string disk = tempPath("sdl-disk.raw");
    playTone({platform::AudioBackEndKind::WavFile, wav}, true);

    ::setenv("SDL_AUDIODRIVER", "disk", 1);
    ::setenv("SDL_DISKAUDIOFILE", disk.c_str(), 1);
    playTone({platform::AudioBackEndKind::Sdl, {}}, false);
    ::unsetenv("SDL_AUDIODRIVER");
    ::unsetenv("SDL_DISKAUDIOFILE");
    const bool fellBack = [] {
        for (const std::string& line : platform::AudioCallLog::lines())
            if (line == "AudioQueue falls back to the null sink")
                return true;
        return false;
    }();
    ASSERT_FALSE(fellBack) << "SDL's disk driver did not open";

    std::vector<int16_t> expected = fromFirstSound(wavSamples(wav));
    std::vector<int16_t> played = fromFirstSound(rawSamples(disk));
    // Trailing silence differs by how long each run went on.
    while (!expected.empty() && expected.back() == 0)
        expected.pop_back();
    ASSERT_EQ(expected.size(), 2u * 8820u);
    ASSERT_GE(played.size(), expected.size());
    for (size_t i = 0; i < expected.size(); ++i)
        ASSERT_EQ(played[i], expected[i]) << "sample " << i;
    std::remove(wav.c_str());
    std::remove(disk.c_str());
}

TEST(SdlOutput, TheDummyDriverRunsStartsAndStopsFromTheMainThread)
{
    ::setenv("SDL_AUDIODRIVER", "dummy", 1);
    {
        TestHost host;
        OutputRun run({platform::AudioBackEndKind::Sdl, {}}, false);
        PcmSound tone(testTone(), 3, true);
        // Starts and stops while the device thread pulls.
        for (int32_t round = 0; round < 40; ++round) {
            CSoundChannel* c = eventChannel(host, tone);
            c->inPoint = round * 100;
            EXPECT_TRUE(run.output->addChannel(c, 10));
            std::this_thread::sleep_for(std::chrono::milliseconds(3));
            if (round % 3 == 0)
                run.output->stopAll();
            else
                c->stop();
            c->release();
        }
        EXPECT_EQ(run.output->linkedChannels(), 0);
        run.output->closeDeviceIfOpen(0);
        EXPECT_FALSE(run.output->isOpen());
    }
    ::unsetenv("SDL_AUDIODRIVER");
}

// A sawtooth whose every frame is its own value: left 1000 + (i mod 20000)
// rising by one a frame, right its negation. A snapshot copied while SDL's
// thread mixes may join the start of one mix to the rest of the next, so a
// channel's 512 values are runs of the sawtooth, each whole, never torn
// values or frames of another sound. Copies of one mix (a single run on
// both sides) are the rule; the clocked sinks, where nothing mixes during a
// copy, never give anything else (SoundSpectrum's tests).
struct SawtoothRuns {
    int32_t runs = 0;
    bool valid = true;
};

SawtoothRuns sawtoothRuns(const float* values, int32_t sign)
{
    SawtoothRuns r;
    int32_t previous = 0;
    for (int32_t i = 0; i < 512; ++i) {
        const int32_t v = int32_t(std::lround(values[i] * 32768.0f)) * sign;
        if (v < 1000 || v > 20999)
            r.valid = false;
        if (i == 0 || !(v == previous + 1 || (previous == 20999 && v == 1000)))
            ++r.runs;
        previous = v;
    }
    return r;
}

TEST(SdlOutput, SpectrumCopiesDuringTheDeviceThreadsMixesHoldWholeFramesOfTheSound)
{
    ::setenv("SDL_AUDIODRIVER", "dummy", 1);
    {
        struct ScriptLink final : SoundScriptLink {
            void dropChannelReference() override { }
            const void* soundContentOwner() const override { return this; }
        } link;
        TestHost host;
        OutputRun run({platform::AudioBackEndKind::Sdl, {}}, false);
        std::vector<int16_t> saw;
        for (int32_t i = 0; i < 44100 * 4; ++i) {
            saw.push_back(int16_t(1000 + i % 20000));
            saw.push_back(int16_t(-(1000 + i % 20000)));
        }
        PcmSound sound(saw, 3, true);
        CSoundChannel* c = eventChannel(host, sound);
        c->scriptChannel = &link;
        ASSERT_TRUE(run.output->addChannel(c, 10));
        int32_t copies = 0;
        int32_t single = 0;
        for (int32_t i = 0; i < 4000 && copies < 400; ++i) {
            float snapshot[1024];
            copySpectrumSnapshot(*run.output, snapshot);
            if (std::all_of(snapshot, snapshot + 1024, [](float v) { return v == 0.0f; })) {
                std::this_thread::sleep_for(std::chrono::milliseconds(1));
                continue;
            }
            ++copies;
            const SawtoothRuns left = sawtoothRuns(snapshot, 1);
            const SawtoothRuns right = sawtoothRuns(snapshot + 512, -1);
            ASSERT_TRUE(left.valid && right.valid) << "copy " << copies;
            single += left.runs == 1 && right.runs == 1;
            if (i % 8 == 0)
                std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
        EXPECT_EQ(copies, 400);
        EXPECT_GT(single, 0);
        run.output->stopAll();
        c->release();
        run.output->closeDeviceIfOpen(0);
    }
    ::unsetenv("SDL_AUDIODRIVER");
}

} // namespace
} // namespace media::test
