// The lab's Au_ classes and SoundBot in writer-made movies that carry the
// lab block, run by qvxrun's movie mode in process: every Au_ class bound
// to the lab's own sound of its name constructs with its length; SoundBot
// streams a 1 s loop for 5 s into the file sink without a gap, caps the
// volume at 1 and silences at streamStop; and its table cases.

#include "tools/qvxrun/MovieRun.h"
#include "tests/player/loading/Mp3Fixtures.h"
#include "tests/tools/qvxrun/MovieRunOutput.h"

#include "scriptblocks/lab/LabBlockIds.h"
#include "scriptblocks/labmovietest/LabmovietestBlockIds.h"
#include "tools/qvx/Mp3Frames.h"
#include "tools/qvx/QvxWriter.h"
#include "vm/core/compiledblocks/CompiledBlockRegistry.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <regex>
#include <set>
#include <string>
#include <unistd.h>
#include <vector>

namespace lab::test {
namespace {

using coreplayer::MovieRunOptions;
using coreplayer::test::MovieRunOutput;
using coreplayer::test::runMovieCapturing;

constexpr int32_t kMixerBufferFrames = 1024;
constexpr double kFrameMs = 1000.0 / 24;

std::string env(const char* name, const char* fallback)
{
    const char* value = std::getenv(name);
    return value ? value : fallback;
}

std::vector<uint8_t> readFile(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    return std::vector<uint8_t>(std::istreambuf_iterator<char>(in), {});
}

qvx::CompiledBlockId idOf(const qorex::CompiledBlockDescriptor& d)
{
    qvx::CompiledBlockId id;
    std::copy_n(d.identifier, id.size(), id.begin());
    return id;
}

// The lab block, the roots' block, one sound per (class, MP3) bound by
// class name, and the document class.
std::vector<uint8_t> labSoundMovie(const std::map<std::string, std::vector<uint8_t>>& sounds, const char* root, uint16_t seek)
{
    qvx::QvxWriter w(13, qvx::Rect {0, 12800, 0, 22720}, 24 << 8);
    w.fileAttributes(0x08);
    qvx::NamedIds bindings;
    uint16_t id = 1000;
    for (const auto& [name, mp3] : sounds) {
        w.defineSoundMp3(id, mp3, seek);
        bindings.push_back({id++, name});
    }
    w.doTvxReference(idOf(qorex::scriptblocks::lab::descriptor));
    w.doTvxReference(idOf(qorex::scriptblocks::labmovietest::descriptor));
    bindings.push_back({0, root});
    w.symbolClass(bindings);
    w.showFrame();
    w.end();
    return w.finish();
}

class LabSoundRun : public ::testing::Test {
protected:
    LabSoundRun() : m_dir(testing::TempDir() + "labsound-" + std::to_string(getpid())) { std::filesystem::create_directories(m_dir); }
    ~LabSoundRun() override { std::filesystem::remove_all(m_dir); }

    MovieRunOutput run(const std::vector<uint8_t>& movie, int frames, const std::string& audio = "")
    {
        const std::string path = m_dir + "/movie.qvx";
        std::ofstream(path, std::ios::binary).write(reinterpret_cast<const char*>(movie.data()), std::streamsize(movie.size()));
        MovieRunOptions options;
        options.path = path;
        options.frames = frames;
        options.audio = audio;
        return runMovieCapturing(options);
    }
    static std::vector<std::string> vmLines(const MovieRunOutput& out)
    {
        std::vector<std::string> lines;
        for (const std::string& line : out.lines())
            if (line.rfind("vm: ", 0) == 0)
                lines.push_back(line.substr(4));
        return lines;
    }
    // The file sink's samples as sox reads them (16-bit stereo, interleaved).
    std::vector<int16_t> samples(const std::string& wav)
    {
        const std::string raw = wav + ".raw";
        EXPECT_EQ(coreplayer::test::runCommand("sox --i -r " + wav + " 2>&1"), "44100\n") << wav;
        EXPECT_EQ(coreplayer::test::runCommand("sox --i -c " + wav + " 2>&1"), "2\n") << wav;
        coreplayer::test::runCommand("sox " + wav + " -t raw -e signed -b 16 " + raw + " 2>&1");
        const std::vector<uint8_t> bytes = readFile(raw);
        std::vector<int16_t> out(bytes.size() / 2);
        std::memcpy(out.data(), bytes.data(), out.size() * 2);
        return out;
    }
    std::string file(const char* name) const { return m_dir + "/" + name; }

    // The Au_ names SoundBot.decl declares.
    static std::set<std::string> declaredNames()
    {
        std::ifstream in(env("LAB_SOUNDBOT_DECL", "lab/shell/sound/SoundBot.decl"));
        const std::string text((std::istreambuf_iterator<char>(in)), {});
        std::set<std::string> names;
        const std::regex declared("public class (Au_[A-Za-z0-9_]+) extends Sound");
        for (std::sregex_iterator i(text.begin(), text.end(), declared), end; i != end; ++i)
            names.insert((*i)[1]);
        return names;
    }

    std::string m_dir;
    qorex::ScopedCompiledBlock m_lab {&qorex::scriptblocks::lab::descriptor};
    qorex::ScopedCompiledBlock m_roots {&qorex::scriptblocks::labmovietest::descriptor};
};

TEST_F(LabSoundRun, EveryAuClassBoundToTheLabsSoundConstructsWithItsLength)
{
    // The sounds the lab's movie embeds, by the name it binds them to.
    std::map<std::string, std::vector<uint8_t>> sounds;
    for (const auto& entry : std::filesystem::directory_iterator(env("LAB_SOUNDS", "build/release/lab/assets/sounds")))
        if (entry.path().extension() == ".mp3")
            sounds[entry.path().stem().string()] = readFile(entry.path().string());
    std::set<std::string> files;
    std::string names;
    for (const auto& [name, mp3] : sounds) {
        files.insert(name);
        names += (names.empty() ? "" : ",") + name;
    }
    ASSERT_EQ(files.size(), 67u);
    EXPECT_EQ(declaredNames(), files);
    setenv("QX_AU_NAMES", names.c_str(), 1);
    const MovieRunOutput out = run(labSoundMovie(sounds, "AuLengthsRoot", 1105), 1);
    unsetenv("QX_AU_NAMES");
    ASSERT_EQ(out.status, 0) << out.text;
    const std::vector<std::string> lines = vmLines(out);
    ASSERT_EQ(lines.size(), sounds.size()) << out.text;
    size_t i = 0;
    for (const auto& [name, mp3] : sounds) {
        // The tag's sample count (every whole frame, at 44100 Hz) in milliseconds.
        const qvx::Mp3Summary s = qvx::summariseMp3(mp3);
        ASSERT_GT(s.samples, 0u) << name;
        const std::string& line = lines[i++];
        ASSERT_EQ(line.rfind(name + " ", 0), 0u) << line;
        const double length = std::strtod(line.c_str() + name.size() + 1, nullptr);
        EXPECT_GT(length, 0) << line;
        EXPECT_NEAR(length, s.samples / 44.1, 1e-9) << line;
    }
}

// A 1 s stereo tone standing for each looped sound.
std::map<std::string, std::vector<uint8_t>> toneSounds()
{
    const std::vector<uint8_t> tone = coreplayer::test::encodeTone(44100, 128, 1.0).bytes;
    return {{"Au_Pour", tone}, {"Au_Bop", tone}, {"Au_Boil", tone}};
}

TEST_F(LabSoundRun, StreamEveryFrameLoopsWithoutAGapCapsTheVolumeAndStops)
{
    const auto sounds = toneSounds();
    struct Played {
        std::vector<std::string> lines;
        std::vector<std::string> all;
        std::vector<int16_t> samples;
    };
    auto play = [&](const char* root, const char* wav) {
        const MovieRunOutput out = run(labSoundMovie(sounds, root, 0), 160, file(wav));
        EXPECT_EQ(out.status, 0) << out.text;
        return Played {vmLines(out), out.lines(), samples(file(wav))};
    };
    const Played loud = play("StreamLoudRoot", "loud.wav");
    const Played unit = play("StreamUnitRoot", "unit.wav");
    const Played half = play("StreamHalfRoot", "half.wav");

    // Restarted before each end: 5 s of a 1 s sound restarted 100 ms early.
    ASSERT_GE(unit.lines.size(), 2u);
    const std::vector<std::string> starts(unit.lines.begin(), unit.lines.end() - 1);
    EXPECT_EQ(starts.size(), 6u) << ::testing::PrintToString(unit.lines);
    for (size_t i = 0; i < starts.size(); ++i)
        EXPECT_EQ(starts[i], "start " + std::to_string(i + 1) + " volume=1");
    EXPECT_EQ(unit.lines.back(), "stopped entry=null");
    // 2.5 is played at 1: the same samples. 0.5 is half as loud.
    EXPECT_EQ(loud.lines, unit.lines);
    EXPECT_TRUE(loud.samples == unit.samples);
    auto peak = [](const std::vector<int16_t>& s) {
        int32_t p = 0;
        for (int16_t v : s)
            p = std::max(p, std::abs(int32_t(v)));
        return p;
    };
    ASSERT_GT(peak(unit.samples), 10000);
    EXPECT_NEAR(peak(half.samples), peak(unit.samples) / 2.0, peak(unit.samples) * 0.01);

    // From the first sound to the stop no run of silence is longer than one mixer buffer.
    const std::vector<int16_t>& s = unit.samples;
    const size_t frames = s.size() / 2;
    size_t first = 0;
    while (first < frames && s[2 * first] == 0 && s[2 * first + 1] == 0)
        ++first;
    size_t last = frames;
    while (last > first && s[2 * (last - 1)] == 0 && s[2 * (last - 1) + 1] == 0)
        --last;
    ASSERT_LT(first, last);
    size_t longest = 0, run = 0;
    for (size_t f = first; f < last; ++f) {
        // A sine's samples next to a zero crossing are small, never many in a row.
        const bool quiet = std::abs(s[2 * f]) < 8 && std::abs(s[2 * f + 1]) < 8;
        run = quiet ? run + 1 : 0;
        longest = std::max(longest, run);
    }
    EXPECT_LE(longest, size_t(kMixerBufferFrames));
    // The sound plays for the 5 s of streaming and ends within one buffer of
    // the stop, after the buffers already queued when it came.
    const double streamed = (last - first) / 44.1;
    EXPECT_GE(streamed, 120 * kFrameMs - 2 * kFrameMs) << streamed;
    EXPECT_LE(streamed, 120 * kFrameMs + 3 * kMixerBufferFrames / 44.1) << streamed;
    // After the stop, silence to the end of the run.
    EXPECT_GT(frames - last, size_t(20 * kFrameMs * 44.1));
}

TEST_F(LabSoundRun, PlayCapsTheVolumeAtOne)
{
    const auto sounds = toneSounds();
    EXPECT_EQ(run(labSoundMovie(sounds, "PlayLoudRoot", 0), 30, file("loud.wav")).status, 0);
    EXPECT_EQ(run(labSoundMovie(sounds, "PlayUnitRoot", 0), 30, file("unit.wav")).status, 0);
    const std::vector<int16_t> loud = samples(file("loud.wav"));
    const std::vector<int16_t> unit = samples(file("unit.wav"));
    ASSERT_FALSE(unit.empty());
    EXPECT_TRUE(std::any_of(unit.begin(), unit.end(), [](int16_t v) { return std::abs(v) > 10000; }));
    EXPECT_TRUE(loud == unit);
}

TEST_F(LabSoundRun, KeptChannelTableCases)
{
    const MovieRunOutput out = run(labSoundMovie(toneSounds(), "SoundBotCasesRoot", 0), 60);
    ASSERT_EQ(out.status, 0) << out.text;
    const std::vector<std::string> lines = vmLines(out);
    ASSERT_EQ(lines.size(), 8u) << out.text;
    EXPECT_EQ(lines[0], "two streams same volume=1");
    EXPECT_EQ(lines[1], "streamStop entry=null old position=0");
    EXPECT_EQ(lines[2], "stream again other position=0");
    EXPECT_EQ(lines[3], "streamClear entry same");
    // The cleared channel ran to its end (1 s, 24 frames and the queued buffers) before its entry went.
    std::smatch m;
    ASSERT_TRUE(std::regex_match(lines[4], m, std::regex("cleared entry null at frame ([0-9]+)"))) << lines[4];
    EXPECT_GE(std::stoi(m[1]), 24);
    EXPECT_LE(std::stoi(m[1]), 30);
    EXPECT_EQ(lines[5], "stream after clear position=0");
    EXPECT_EQ(lines[6], "full mixer (32 playing) entry=null");
    EXPECT_EQ(lines[7], "after freeing entry=[object SoundChannel]");
}

} // namespace
} // namespace lab::test
