// Sounds a timeline plays (a Sound given a clip starting an attached sound,
// the timeline's own StartSound) heard in the file sink under the clip's
// transform as the legacy Sound sets it, with the player's global transform
// (a Sound given no clip) on top, ancestor clips' transforms combined with
// the clip's in the order the sound passes them (the clip's own, each
// ancestor outward, the player's last), and a change made while the sound
// plays heard from then on. The sound is one steady level, so the loudest sample
// of each channel near the end of the run is the level it is heard at.

#include "tests/support/TestFolders.h"
#include "tests/support/WavSamples.h"
#include "tools/legacyprobe/PlayerProbe.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

namespace legacyprobe {
namespace {

constexpr int kLevel = 8000;
// 0.1 s of 44.1 kHz 16-bit mono little-endian PCM at kLevel.
constexpr int kSamples = 4410;
// The last 0.25 s of the sink, stereo frames.
constexpr size_t kTailFrames = 11025;

// The samples of 'count' frames at kLevel, as hex.
std::string levelBytes(int count)
{
    std::string bytes;
    for (int i = 0; i < count; ++i)
        bytes += "401f";
    return bytes;
}

// What the root timeline plays itself.
enum class Root { Nothing, StartSound, Stream };
// Frames of the stream, each holding one 24th of a second at kLevel.
constexpr int kStreamFrames = 80;
constexpr int kBlockSamples = 1838;

// The tone exported as "tone"; the root's frame 1 may also start it (100
// loops), or the root may stream kLevel.
std::string movieText(Root root)
{
    std::string text = "movie version=8 frame=0,2000,0,2000 rate=24\n"
                       "DefineSound id=1 flags=0x3e samples=" + std::to_string(kSamples) + " bytes=" + levelBytes(kSamples) + "\n"
                       "ExportAssets assets=1:\"tone\"\n";
    if (root == Root::StartSound)
        text += "Tag code=15 bytes=0100046400\n";
    if (root != Root::Stream)
        return text + "ShowFrame\nEnd\n";
    text += "SoundStreamHead stream=0x3e samples=" + std::to_string(kBlockSamples) + "\n";
    const std::string block = "SoundStreamBlock samples=" + std::to_string(kBlockSamples) + " bytes=" + levelBytes(kBlockSamples) + "\n";
    for (int frame = 0; frame < kStreamFrames; ++frame)
        text += block + "ShowFrame\n";
    return text + "End\n";
}

// A clip "a" and its Sound s with the tone attached.
constexpr const char* kClip = "create = native 901 0\n"
                              "set _root.createEmptyMovieClip create\n"
                              "a = call _root.createEmptyMovieClip \"a\" 1\n"
                              "s = new Sound \"a\"\n"
                              "x = call s.attachSound \"tone\"\n";
constexpr const char* kStart = "x = call s.start 0 100\n";
// The root's Sound r: it reaches the sounds of the root's child clips.
constexpr const char* kRootSound = "r = new Sound \"_root\"\n";
// A clip "b" inside "a", and its Sound u with the tone attached; a's own
// Sound is still s.
constexpr const char* kInnerClip = "set a.createEmptyMovieClip create\n"
                                   "b = call a.createEmptyMovieClip \"b\" 1\n"
                                   "u = new Sound \"a.b\"\n"
                                   "x = call u.attachSound \"tone\"\n";

// Lines giving the Sound 'sound' the transform ll, lr, rl, rr.
std::string transformLines(const std::string& sound, int ll, int lr, int rl, int rr)
{
    return "t = new Object\nset t.ll " + std::to_string(ll) + "\nset t.lr " + std::to_string(lr) + "\nset t.rl " + std::to_string(rl) +
           "\nset t.rr " + std::to_string(rr) + "\nx = call " + sound + ".setTransform t\n";
}

struct Level {
    int left;
    int right;
};

// The loudest sample of each channel over the sink's last kTailFrames.
Level tailLevel(const std::vector<int16_t>& samples)
{
    Level level {0, 0};
    const size_t frames = samples.size() / 2;
    for (size_t i = frames > kTailFrames ? frames - kTailFrames : 0; i < frames; ++i) {
        level.left = std::max(level.left, std::abs(int(samples[2 * i])));
        level.right = std::max(level.right, std::abs(int(samples[2 * i + 1])));
    }
    return level;
}

struct TransformCase {
    const char* what;
    Root root;
    // The lines of the run, after the movie's first frame.
    std::string script;
    Level heard;
};

class PlayerTimelineSoundTransformProbe : public ::testing::Test {
protected:
    void SetUp() override
    {
        folder = qx::test::temporaryPath("timelinexform");
        std::filesystem::create_directories(folder);
    }
    void TearDown() override { std::filesystem::remove_all(folder); }

    std::vector<int16_t> run(const TransformCase& c)
    {
        ProbeOptions options;
        options.contentVersion = 8;
        const std::string movie = movieText(c.root);
        options.movieText = movie;
        static int runs = 0;
        options.audio = folder + "/sink-" + std::to_string(++runs) + ".wav";
        const ProbeResult r = runPlayerProbeScript(c.script + "pump 1500\n", options);
        EXPECT_EQ(r.error, "") << r.output;
        return qx::test::wavSamples(options.audio);
    }

    std::string folder;
};

TEST_F(PlayerTimelineSoundTransformProbe, ATimelinesSoundsPlayUnderItsTransformAndThePlayers)
{
    const std::string clip = kClip;
    const TransformCase cases[] = {
        {"unscaled", Root::Nothing, clip + kStart, {kLevel, kLevel}},
        {"volume 30, then started", Root::Nothing, clip + "x = call s.setVolume 30\n" + kStart, {kLevel * 30 / 100, kLevel * 30 / 100}},
        {"pan -60, then started", Root::Nothing, clip + "x = call s.setPan -60\n" + kStart, {kLevel, kLevel * 40 / 100}},
        {"volume 30 on the clip, 50 on the player", Root::Nothing,
         clip + "g = new Sound\nx = call g.setVolume 50\nx = call s.setVolume 30\n" + kStart, {kLevel * 15 / 100, kLevel * 15 / 100}},
        {"volume 30 set while it plays", Root::Nothing, clip + kStart + "pump 300\nx = call s.setVolume 30\n", {kLevel * 30 / 100, kLevel * 30 / 100}},
        {"the root's StartSound, the root's volume set while it plays", Root::StartSound, "r = new Sound \"_root\"\npump 300\nx = call r.setVolume 30\n",
         {kLevel * 30 / 100, kLevel * 30 / 100}},
        {"the clip's sound, volume 50 on the root", Root::Nothing, clip + kRootSound + "x = call r.setVolume 50\n" + kStart,
         {kLevel / 2, kLevel / 2}},
        {"volume 50 on the clip, 50 on the root", Root::Nothing, clip + kRootSound + "x = call r.setVolume 50\nx = call s.setVolume 50\n" + kStart,
         {kLevel / 4, kLevel / 4}},
        {"the clip's sound, the root's volume set while it plays", Root::Nothing,
         clip + kRootSound + kStart + "pump 300\nx = call r.setVolume 50\n", {kLevel / 2, kLevel / 2}},
        // A chain: the sound passes through the clip's own transform first,
        // then each ancestor's outward. The tone is mono, the same level L
        // in both channels; out left = ll x left + rl x right, out right =
        // lr x left + rr x right. Pan -100 (ll 100, rr 0) then the swap (ll
        // 0, lr 100, rl 100, rr 0): (L, 0), then (0, L); the other way
        // round (L, L), then (L, 0).
        {"the clip's pan -100 under the root's swapped channels", Root::Nothing,
         clip + kRootSound + transformLines("r", 0, 100, 100, 0) + "x = call s.setPan -100\n" + kStart, {0, kLevel}},
        // Pan 60 (ll 40) then ll 50, lr 50, rr 100: (0.4 L, L), then
        // (0.2 L, 0.2 L + L); the other way round (0.5 L, 1.5 L), then
        // (0.2 L, 1.5 L).
        {"the clip's pan 60 under the root's half of the left to the right", Root::Nothing,
         clip + kRootSound + transformLines("r", 50, 50, 0, 100) + "x = call s.setPan 60\n" + kStart, {kLevel / 5, kLevel * 6 / 5}},
        // b inside a: b's pan -100, a's swap, the root's ll 100, rl 50, rr
        // 50: (L, 0), (0, L), then (0.5 L, 0.5 L); b, the root, then a
        // would give (L, 0), (L, 0), then (0, L).
        {"three clips: the inner's pan, its parent's swap, the root's half of the right to the left", Root::Nothing,
         clip + kInnerClip + kRootSound + transformLines("r", 100, 0, 50, 50) + transformLines("s", 0, 100, 100, 0) +
             "x = call u.setPan -100\nx = call u.start 0 100\n",
         {kLevel / 2, kLevel / 2}},
        // The player's transform comes last: the clip's pan -100, then the
        // player's swap, (L, 0) then (0, L); the other way round (L, L),
        // then (L, 0).
        {"the clip's pan -100 under the player's swapped channels", Root::Nothing,
         clip + "g = new Sound\n" + transformLines("g", 0, 100, 100, 0) + "x = call s.setPan -100\n" + kStart, {0, kLevel}},
        {"the root's stream, unscaled", Root::Stream, "", {kLevel, kLevel}},
        {"the root's stream, the root's pan set while it plays, 50 on the player", Root::Stream,
         "r = new Sound \"_root\"\ng = new Sound\nx = call g.setVolume 50\npump 300\nx = call r.setPan 60\n", {kLevel * 40 / 200, kLevel / 2}},
    };
    for (const TransformCase& c : cases) {
        SCOPED_TRACE(c.what);
        const std::vector<int16_t> samples = run(c);
        ASSERT_GT(samples.size(), kTailFrames * 2) << "the sink holds too little";
        const Level level = tailLevel(samples);
        EXPECT_NEAR(level.left, c.heard.left, 2);
        EXPECT_NEAR(level.right, c.heard.right, 2);
    }
}

} // namespace
} // namespace legacyprobe
