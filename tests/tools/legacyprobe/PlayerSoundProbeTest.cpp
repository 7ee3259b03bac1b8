// Sound objects playing what they load, in call scripts on the headless
// player with its sound going to the file sink, against nginx on a
// loopback port serving a tone sox made and lame encoded. A streamed load
// plays as it arrives: what the sink holds correlates with mpg123's decode
// of the same file, the whole tone is heard, and on a slow link the sound
// is already playing when the load ends. The end of a Sound's channel is
// heard as onSoundComplete (a stopped one is not), and its position then
// stands at its duration. A loaded sound plays under its own transform.

#include "tests/net/urlloading/NginxServer.h"
#include "tests/support/ChildProcess.h"
#include "tests/support/SampleCorrelation.h"
#include "tests/support/TestFolders.h"
#include "tests/support/WavSamples.h"
#include "tools/legacyprobe/PlayerProbe.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

namespace legacyprobe {
namespace {

// A root movie to run in: the player's frames run once it is shown.
constexpr const char* kRootMovie = "movie version=8 frame=0,2000,0,2000 rate=24\n"
                                   "ShowFrame\n"
                                   "End\n";

class PlayerSoundProbe : public ::testing::Test {
protected:
    void SetUp() override
    {
        if (!qnet::testing::NginxServer::available())
            GTEST_SKIP() << "nginx is not installed";
        folder = qx::test::temporaryPath("sound");
        std::filesystem::create_directories(folder);
        // The slow location sends 16 kB a second: a second of the tone. The
        // chunked one sends no length (its body goes through a filter), at
        // 80 kB a second, so that the stream plays while it loads.
        const std::string www = folder + "/nginx/www/";
        server = std::make_unique<qnet::testing::NginxServer>(std::filesystem::path(folder) / "nginx",
                                                              "location /slow/ { alias " + www + "; limit_rate 16k; }\n"
                                                              "location /chunked/ { alias " + www + "; ssi on; ssi_types *; limit_rate 80k; }\n");
        ASSERT_NE(server->port(), 0u);
        reference = encode("tone", 1.5, 128);
        ASSERT_GT(reference.size(), 60000u);
    }
    // A 440 Hz tone of 'seconds' at 'kbps' served as NAME.mp3; mpg123's
    // decode of it, its left channel.
    std::vector<int16_t> encode(const std::string& name, double seconds, int kbps)
    {
        const std::string wav = folder + "/" + name + ".wav", mp3 = (server->root() / (name + ".mp3")).string();
        const std::string decoded = folder + "/" + name + "-decoded.wav";
        EXPECT_TRUE(qx::test::runTool({"sox", "-n", "-r", "44100", "-c", "2", "-b", "16", wav, "synth", std::to_string(seconds), "sine", "440"})
                        .succeeded());
        const qx::test::ToolRun lame = qx::test::runTool({"lame", "--quiet", "-t", "--cbr", "-b", std::to_string(kbps), wav, mp3});
        EXPECT_TRUE(lame.succeeded()) << lame.output;
        const qx::test::ToolRun mpg123 = qx::test::runTool({"mpg123", "-q", "--no-gapless", "--stereo", "-r", "44100", "-w", decoded, mp3});
        EXPECT_TRUE(mpg123.succeeded()) << mpg123.output;
        return qx::test::wavLeftChannel(decoded);
    }
    void TearDown() override
    {
        server.reset();
        if (!folder.empty())
            std::filesystem::remove_all(folder);
    }
    // Runs 'script' with the sound going to a new file; its left channel in 'left'.
    ProbeResult run(const std::string& script, std::vector<int16_t>& left)
    {
        ProbeOptions options;
        options.contentVersion = 8;
        options.movieText = kRootMovie;
        static int runs = 0;
        options.audio = folder + "/sink-" + std::to_string(++runs) + ".wav";
        ProbeResult r = runPlayerProbeScript(script, options);
        left = qx::test::wavLeftChannel(options.audio);
        return r;
    }

    std::string folder;
    std::unique_ptr<qnet::testing::NginxServer> server;
    std::vector<int16_t> reference;
};

size_t firstSound(const std::vector<int16_t>& s, size_t from = 0)
{
    while (from < s.size() && std::abs(int(s[from])) < 64)
        ++from;
    return from;
}

// The samples from the first sound to the last, silent stretches inside included.
size_t soundingLength(const std::vector<int16_t>& s)
{
    const size_t first = firstSound(s);
    size_t last = s.size();
    while (last > first && std::abs(int(s[last - 1])) < 64)
        --last;
    return last - first;
}

// The best correlation of 'n' samples of ours (from 'from' past the
// mixer's fade-in) with the reference at a lag within 3000 samples either way.
double bestCorrelation(const std::vector<int16_t>& ours, const std::vector<int16_t>& reference, size_t n, size_t from = 0)
{
    constexpr size_t kPastFadeIn = 12000;
    const size_t at = firstSound(ours) + kPastFadeIn + from;
    const size_t centre = firstSound(reference) + kPastFadeIn + from;
    if (ours.size() < at + n)
        return 0;
    double best = 0;
    for (size_t theirs = centre - 3000; theirs <= centre + 3000 && theirs + n <= reference.size(); ++theirs)
        best = std::max(best, qx::test::sampleCorrelation(ours, at, reference, theirs, n));
    return best;
}

// Whether the sink sounded for as long as the reference (the whole tone,
// once): up to a mixer buffer longer, and up to a quarter second shorter,
// as the run ends at onSoundComplete, which comes once the last block is
// mixed, with the output's queued buffers not yet played into the file.
void expectWholeTone(const std::vector<int16_t>& ours, const std::vector<int16_t>& reference)
{
    const double heard = double(soundingLength(ours)), whole = double(soundingLength(reference));
    EXPECT_LE(heard, whole + 4410);
    EXPECT_GE(heard, whole - 11025);
}

size_t count(const std::string& text, const std::string& line)
{
    size_t n = 0;
    for (size_t at = text.find(line); at != std::string::npos; at = text.find(line, at + line.size()))
        ++n;
    return n;
}

// The number a "print" line shows, from the line after 'after'.
double printedAfter(const std::string& text, const std::string& after)
{
    const size_t at = text.find(after);
    if (at == std::string::npos)
        return -1;
    std::istringstream in(text.substr(at + after.size()));
    int type = 0;
    double value = -1;
    in >> type >> value;
    return type == 0 ? value : -1;
}

// A Sound listened to, loading 'url'.
std::string loadLine(const std::string& url, bool streaming)
{
    return "s = new Sound\n"
           "on s.onLoad\n"
           "on s.onSoundComplete\n"
           "none = call s.loadSound \"" + url + "\" " + (streaming ? "true" : "false") + "\n";
}

// Prints 'marker', then the Sound's position.
std::string positionLine(const std::string& marker) { return "print \"" + marker + "\"\np = get s.position\nprint p\n"; }

// Waits for the sound's end, then prints its position and duration.
constexpr const char* kAtTheEnd = "wait s.onSoundComplete 10000\n"
                                  "print \"position\"\n"
                                  "p = get s.position\n"
                                  "print p\n"
                                  "print \"duration\"\n"
                                  "d = get s.duration\n"
                                  "print d\n";

// What kAtTheEnd printed: the 1.5 s tone's duration, and the position
// standing at it.
void expectPositionAtDuration(const std::string& output)
{
    const double position = printedAfter(output, "\"position\"\n");
    const double duration = printedAfter(output, "\"duration\"\n");
    EXPECT_NEAR(duration, 1500, 60) << output;
    EXPECT_EQ(position, duration) << output;
}

TEST_F(PlayerSoundProbe, AStreamedLoadPlaysTheToneAsMpg123DecodesIt)
{
    std::vector<int16_t> left;
    const ProbeResult r = run(loadLine(server->url("/tone.mp3"), true) + kAtTheEnd,
                              left);
    EXPECT_EQ(r.error, "") << r.output;
    EXPECT_EQ(count(r.output, "heard s.onLoad 18 true\n"), 1u) << r.output;
    EXPECT_EQ(count(r.output, "heard s.onSoundComplete\n"), 1u) << r.output;
    expectWholeTone(left, reference);
    EXPECT_GT(bestCorrelation(left, reference, 40000), 0.99);
    expectPositionAtDuration(r.output);
}

// Without a length the movie's buffer starts at the first piece and 128 kB
// more: this tone (200 kB at 40 kB a second) moves it while the stream
// plays, and what is played after the move (3.3 s in) is still the tone.
TEST_F(PlayerSoundProbe, AStreamWithoutALengthPlaysOnWhenItsBufferMoves)
{
    const std::vector<int16_t> longer = encode("long", 5.0, 320);
    ASSERT_GT(std::filesystem::file_size(server->root() / "long.mp3"), 190000u);
    std::vector<int16_t> left;
    const ProbeResult r = run(loadLine(server->url("/chunked/long.mp3"), true) + "wait s.onSoundComplete 15000\n",
                              left);
    EXPECT_EQ(r.error, "") << r.output;
    EXPECT_EQ(count(r.output, "heard s.onLoad 18 true\n"), 1u) << r.output;
    expectWholeTone(left, longer);
    // From 3.6 s on, past the first 128 kB.
    EXPECT_GT(bestCorrelation(left, longer, 40000, 148000), 0.99);
}

// start(0.5) on a streamed load that has played: its timeline goes to the
// frame before the one half a second falls in and plays again from there,
// the position starting at that frame's; its end is heard again.
TEST_F(PlayerSoundProbe, StartingAStreamedLoadPlaysItAgainFromTheOffset)
{
    std::vector<int16_t> left;
    const ProbeResult r = run(loadLine(server->url("/tone.mp3"), true) + "wait s.onSoundComplete 10000\n"
                              "none = call s.start 0.5\n"
                              + positionLine("started") + kAtTheEnd,
                              left);
    EXPECT_EQ(r.error, "") << r.output;
    EXPECT_EQ(count(r.output, "heard s.onSoundComplete\n"), 2u) << r.output;
    // The frames are 26 ms (1152 samples at 44.1 kHz, the rate whole).
    EXPECT_NEAR(printedAfter(r.output, "\"started\"\n"), 500, 27) << r.output;
    expectPositionAtDuration(r.output);
    // Heard a second time: the tone's last second after the first whole.
    EXPECT_GT(soundingLength(left), soundingLength(reference) + 40000) << r.output;
}

TEST_F(PlayerSoundProbe, OnASlowLinkTheStreamPlaysBeforeTheLoadEnds)
{
    std::vector<int16_t> left;
    const ProbeResult r = run(loadLine(server->url("/slow/tone.mp3"), true) + "wait s.onLoad 10000\n" + positionLine("at the end of the load")
                                  + "wait s.onSoundComplete 15000\n",
                              left);
    EXPECT_EQ(r.error, "") << r.output;
    EXPECT_GT(printedAfter(r.output, "\"at the end of the load\"\n"), 0) << r.output;
    EXPECT_EQ(count(r.output, "heard s.onSoundComplete\n"), 1u) << r.output;
    // Every part of the tone is heard, late parts after a wait for data.
    EXPECT_GE(double(soundingLength(left)), double(soundingLength(reference)) - 11025.0);
}

TEST_F(PlayerSoundProbe, AnEventSoundsEndIsHeardOnceAndAStoppedOneIsNot)
{
    std::vector<int16_t> left;
    const ProbeResult r = run(loadLine(server->url("/tone.mp3"), false) + "wait s.onLoad 10000\n"
                              "p = get s.position\n"
                              "print p\n"
                              // Stopped at once: no end to report.
                              "none = call s.start\n"
                              "none = call s.stop\n"
                              "none = call s.start\n" +
                                  std::string(kAtTheEnd),
                              left);
    EXPECT_EQ(r.error, "") << r.output;
    EXPECT_EQ(r.output.rfind("heard s.onLoad 18 true\n0 0\n", 0), 0u) << "nothing heard before the start: " << r.output;
    EXPECT_EQ(count(r.output, "heard s.onSoundComplete\n"), 1u) << r.output;
    expectPositionAtDuration(r.output);
    EXPECT_GT(bestCorrelation(left, reference, 40000), 0.99);
}

// The loudest sample of 'n' from 'from' on.
int loudest(const std::vector<int16_t>& s, size_t from, size_t n)
{
    int level = 0;
    for (size_t i = from; i < from + n && i < s.size(); ++i)
        level = std::max(level, std::abs(int(s[i])));
    return level;
}

// A Sound that loaded a sound plays it under its own stream timeline's
// transform, with the player's (a Sound of no clip) on top: volume 30 on
// the loaded Sound and 50 on the player are heard as 15 % of mpg123's
// decode, whether set before the sound starts or while it plays, and the
// two Sounds read back their own volumes. The level is read over the last
// second the sink sounded (the event sound plays 3 times over), after any
// change.
TEST_F(PlayerSoundProbe, ALoadedSoundPlaysUnderItsOwnTransform)
{
    struct Case {
        const char* what;
        bool streaming;
        std::string script;
    };
    const std::string global = "g = new Sound\nnone = call g.setVolume 50\n";
    constexpr const char* kVolume = "none = call s.setVolume 30\n";
    const Case cases[] = {
        {"an event load, set before its start", false,
         global + "wait s.onLoad 10000\n" + kVolume + "none = call s.start 0 2\nwait s.onSoundComplete 15000\n"},
        {"an event load, set while it plays", false,
         global + "wait s.onLoad 10000\nnone = call s.start 0 2\npump 500\n" + kVolume + "wait s.onSoundComplete 15000\n"},
        {"a streamed load, set as it starts", true, global + kVolume + "wait s.onSoundComplete 15000\n"},
    };
    const int full = loudest(reference, 0, reference.size());
    ASSERT_GT(full, 10000);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        std::vector<int16_t> left;
        const ProbeResult r = run(loadLine(server->url("/tone.mp3"), c.streaming) + c.script +
                                      "print \"own\"\nv = call s.getVolume\nprint v\nprint \"player\"\nv = call g.getVolume\nprint v\n",
                                  left);
        EXPECT_EQ(r.error, "") << r.output;
        EXPECT_EQ(count(r.output, "heard s.onSoundComplete\n"), 1u) << r.output;
        EXPECT_EQ(printedAfter(r.output, "\"own\"\n"), 30) << r.output;
        EXPECT_EQ(printedAfter(r.output, "\"player\"\n"), 50) << r.output;
        size_t last = left.size();
        while (last > 0 && std::abs(int(left[last - 1])) < 64)
            --last;
        ASSERT_GT(last, firstSound(left) + 44100 + 4410) << r.output;
        EXPECT_NEAR(double(loudest(left, last - 4410 - 44100, 44100)) / full, 0.15, 0.01) << "of " << full;
    }
}

} // namespace
} // namespace legacyprobe
