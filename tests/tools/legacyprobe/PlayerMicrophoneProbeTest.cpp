// A microphone attached to a clip (the clip's attachAudio) in call scripts
// on the headless player: the microphone captures a tone sox made, and the
// clip's timeline plays what it captures into the file sink: the tone,
// once, attached once or twice. Detached again (false), replaced by a
// NetStream, or given an object that is no microphone, the clip plays
// nothing.

#include "tests/support/ChildProcess.h"
#include "tests/support/TestFolders.h"
#include "tools/legacyprobe/PlayerProbe.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <numbers>
#include <string>
#include <vector>

namespace legacyprobe {
namespace {

// A root movie to run in.
constexpr const char* kRootMovie = "movie version=8 frame=0,2000,0,2000 rate=24\n"
                                   "ShowFrame\n"
                                   "End\n";

// The tone the microphone captures.
constexpr double kToneSeconds = 1.0;
constexpr double kToneHz = 440;

// The microphone, and the clip's attachAudio (its native, as the MovieClip
// class binds it).
constexpr const char* kAttach = "m = call Microphone.get\n"
                                "f = native 900 8\n"
                                "set _root.attachAudio f\n";

// What the sink's files held: every file a queue wrote for the named one,
// whatever its format, as mono samples at their rate.
struct Heard {
    std::vector<double> samples;
    double rate = 0;
};

Heard readSink(const std::string& named)
{
    Heard heard;
    const std::filesystem::path path(named);
    for (const auto& entry : std::filesystem::directory_iterator(path.parent_path())) {
        if (entry.path().filename().string().rfind(path.stem().string(), 0) != 0)
            continue;
        std::ifstream in(entry.path(), std::ios::binary);
        const std::vector<char> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        if (bytes.size() <= 44)
            continue;
        uint16_t channels = 0, bits = 0;
        uint32_t rate = 0;
        std::memcpy(&channels, bytes.data() + 22, 2);
        std::memcpy(&rate, bytes.data() + 24, 4);
        std::memcpy(&bits, bytes.data() + 34, 2);
        EXPECT_EQ(bits, 16) << entry.path();
        if (bits != 16 || channels == 0)
            continue;
        const size_t frames = (bytes.size() - 44) / (2u * channels);
        if (frames == 0)
            continue;
        EXPECT_EQ(heard.rate == 0 || heard.rate == rate, true) << "two formats played";
        heard.rate = rate;
        for (size_t f = 0; f < frames; ++f) {
            int16_t left = 0;
            std::memcpy(&left, bytes.data() + 44 + f * 2u * channels, 2);
            heard.samples.push_back(left / 32768.0);
        }
    }
    return heard;
}

// The sink in windows of 40 ms; a loud one peaks above 1/20 of full scale.
constexpr double kWindowSeconds = 0.04;
bool loud(const Heard& h, size_t from, size_t n)
{
    for (size_t i = from; i < from + n; ++i)
        if (std::abs(h.samples[i]) > 0.05)
            return true;
    return false;
}

// Seconds of loud windows: the microphone's sound heard, the gaps of the
// stream player's start left out.
double loudSeconds(const Heard& h)
{
    const size_t n = size_t(h.rate * kWindowSeconds);
    size_t windows = 0;
    for (size_t from = 0; n > 0 && from + n <= h.samples.size(); from += n)
        windows += loud(h, from, n);
    return double(windows) * kWindowSeconds;
}

// The strongest frequency (100 to 3000 Hz, 5 Hz apart) of the longest run
// of loud windows.
double dominantHz(const Heard& h)
{
    const size_t n = size_t(h.rate * kWindowSeconds);
    size_t bestFrom = 0, bestLength = 0;
    for (size_t from = 0, runFrom = 0; n > 0 && from + n <= h.samples.size(); from += n) {
        if (!loud(h, from, n)) {
            runFrom = from + n;
            continue;
        }
        if (from + n - runFrom > bestLength) {
            bestFrom = runFrom;
            bestLength = from + n - runFrom;
        }
    }
    double best = 0, strongest = 0;
    for (double hz = 100; hz <= 3000; hz += 5) {
        double c = 0, s = 0;
        for (size_t i = 0; i < bestLength; ++i) {
            const double v = h.samples[bestFrom + i], phase = 2 * std::numbers::pi * hz * double(i) / h.rate;
            c += v * std::cos(phase);
            s += v * std::sin(phase);
        }
        if (c * c + s * s > strongest) {
            strongest = c * c + s * s;
            best = hz;
        }
    }
    return best;
}

class PlayerMicrophoneProbe : public ::testing::Test {
protected:
    void SetUp() override
    {
        folder = qx::test::temporaryPath("microphone");
        std::filesystem::create_directories(folder);
        // The tone at half scale, then silence to the end of the run.
        microphone = folder + "/tone.wav";
        const std::string tone = folder + "/tone-only.wav", quiet = folder + "/quiet.wav";
        ASSERT_TRUE(qx::test::runTool({ "sox", "-R", "-n", "-r", "44100", "-c", "1", "-b", "16", tone, "synth",
            std::to_string(kToneSeconds), "sine", std::to_string(kToneHz), "vol", "0.5" }).succeeded());
        ASSERT_TRUE(qx::test::runTool({ "sox", "-R", "-n", "-r", "44100", "-c", "1", "-b", "16", quiet, "trim", "0", "3" }).succeeded());
        ASSERT_TRUE(qx::test::runTool({ "sox", tone, quiet, microphone }).succeeded());
    }
    void TearDown() override
    {
        if (!folder.empty())
            std::filesystem::remove_all(folder);
    }
    ProbeResult run(const std::string& script, Heard& heard)
    {
        ProbeOptions options;
        options.contentVersion = 8;
        options.movieText = kRootMovie;
        options.microphone = microphone;
        static int runs = 0;
        const std::string sink = folder + "/sinks-" + std::to_string(++runs) + "/sink.wav";
        std::filesystem::create_directories(std::filesystem::path(sink).parent_path());
        options.audio = sink;
        ProbeResult r = runPlayerProbeScript(script, options);
        heard = readSink(sink);
        return r;
    }

    std::string folder;
    std::string microphone;
};

TEST_F(PlayerMicrophoneProbe, TheClipPlaysWhatItsAttachedMicrophoneCaptures)
{
    struct Case {
        const char* what;
        const char* lines;
        bool plays;
    };
    for (const Case c : {
             Case { "attached", "x = call _root.attachAudio m\n", true },
             Case { "attached twice", "x = call _root.attachAudio m\nx = call _root.attachAudio m\n", true },
             Case { "detached again", "x = call _root.attachAudio m\nx = call _root.attachAudio false\n", false },
             Case { "no microphone", "x = call _root.attachAudio _global\n", false },
             Case { "replaced by a stream", "x = call _root.attachAudio m\nc = new NetConnection\nmade = call c.connect null\n"
                                            "s = new NetStream c\nx = call _root.attachAudio s\n", false },
         }) {
        SCOPED_TRACE(c.what);
        Heard heard;
        // The tone and a second more.
        const ProbeResult r = run(std::string(kAttach) + c.lines + "pump 2000\n", heard);
        ASSERT_EQ(r.error, "") << r.output;
        if (!c.plays) {
            EXPECT_EQ(loudSeconds(heard), 0);
            continue;
        }
        // The tone, once: most of its second (the stream player drops
        // some of its start while its jitter buffer fills), never more.
        EXPECT_GE(loudSeconds(heard), kToneSeconds / 2) << heard.samples.size() << " samples at " << heard.rate << " Hz";
        EXPECT_LE(loudSeconds(heard), kToneSeconds + 2 * kWindowSeconds) << heard.samples.size() << " samples at " << heard.rate << " Hz";
        EXPECT_NEAR(dominantHz(heard), kToneHz, 5);
    }
}

} // namespace
} // namespace legacyprobe
