// Sound classes a writer-made movie binds to its sound assets, run by
// qvxrun's movie mode in process: what script code reads of a bound, an
// inherited and an unbound class, the refused calls, a channel started at
// 1000 ms heard when it completes on the manual clock, the mixer's channel
// limit, id3 of a tagged asset, and the samples a played tone leaves in
// the file sink against the system's decoder.

#include "tools/qvxrun/MovieRun.h"
#include "tests/player/loading/Mp3Fixtures.h"
#include "tests/tools/qvxrun/MovieRunOutput.h"

#include "scriptblocks/soundtest/SoundtestBlockIds.h"
#include "tools/qvx/Mp3Frames.h"
#include "tools/qvx/QvxWriter.h"
#include "vm/core/compiledblocks/CompiledBlockRegistry.h"
#include "tests/support/ChildProcess.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <string>
#include <unistd.h>
#include <vector>

namespace coreplayer::test {
namespace {

constexpr uint16_t kTone = 1;
constexpr uint16_t kTagged = 2;
constexpr uint16_t kRamp = 3;

void append(std::vector<uint8_t>& out, const std::string& s) { out.insert(out.end(), s.begin(), s.end()); }

// A text frame of an ID3v2.3 tag (sizes plain 32-bit).
void frame23(std::vector<uint8_t>& tag, const char* id, const std::vector<uint8_t>& body)
{
    append(tag, id);
    const uint32_t n = uint32_t(body.size());
    tag.insert(tag.end(), {uint8_t(n >> 24), uint8_t(n >> 16), uint8_t(n >> 8), uint8_t(n), 0, 0});
    tag.insert(tag.end(), body.begin(), body.end());
}

std::vector<uint8_t> latin1(const std::string& s, bool comment = false, const std::string& description = "")
{
    std::vector<uint8_t> body {0};
    if (comment)
        append(body, "eng");
    if (comment || !description.empty()) {
        append(body, description);
        body.push_back(0);
    }
    append(body, s);
    return body;
}

// The MP3 behind an ID3v2.3 tag (TIT2, TPE1, TXXX, two COMM) and ahead of
// an ID3v1.1 block (title, artist, album "Shelf", year, comment, track 7, genre 12).
std::vector<uint8_t> taggedMp3(const std::vector<uint8_t>& mp3)
{
    std::vector<uint8_t> frames;
    frame23(frames, "TIT2", latin1("Tagged tone"));
    frame23(frames, "TPE1", latin1("The lab"));
    frame23(frames, "TXXX", latin1("v", false, "k"));
    frame23(frames, "COMM", latin1("first", true));
    frame23(frames, "COMM", latin1("second", true));
    const uint32_t n = uint32_t(frames.size());
    std::vector<uint8_t> out {'I', 'D', '3', 3, 0, 0, uint8_t(n >> 21 & 0x7f), uint8_t(n >> 14 & 0x7f), uint8_t(n >> 7 & 0x7f), uint8_t(n & 0x7f)};
    out.insert(out.end(), frames.begin(), frames.end());
    out.insert(out.end(), mp3.begin(), mp3.end());
    std::vector<uint8_t> v1(128, 0);
    auto put = [&](size_t at, const std::string& s) { std::copy(s.begin(), s.end(), v1.begin() + long(at)); };
    put(0, "TAG");
    put(3, "Old title");
    put(33, "Old artist");
    put(63, "Shelf");
    put(93, "2026");
    put(97, "A comment  ");
    v1[126] = 7;
    v1[127] = 12;
    out.insert(out.end(), v1.begin(), v1.end());
    return out;
}

// With 'startClass', a second frame whose StartSound2 tag starts the sound
// character that class is bound to (the bindings are made as the first
// ends), and more frames after it.
std::vector<uint8_t> soundMovie(const char* documentClass, const std::vector<uint8_t>& tone, const char* startClass = nullptr,
    bool startById = false)
{
    qvx::CompiledBlockId block;
    std::copy_n(qorex::scriptblocks::soundtest::descriptor.identifier, block.size(), block.begin());
    qvx::QvxWriter w(13, qvx::Rect {0, 6400, 0, 4000}, 24 << 8);
    w.fileAttributes(0x08);
    w.defineSoundMp3(kTone, tone, 0);
    // Tag 14 as given: MP3, 44100 Hz, 16-bit, stereo; the seek word, then the tagged file.
    const qvx::Mp3Summary s = qvx::summariseMp3(tone);
    std::vector<uint8_t> body {0, 0};
    const std::vector<uint8_t> tagged = taggedMp3(tone);
    body.insert(body.end(), tagged.begin(), tagged.end());
    w.defineSound(kTagged, 0x2f, s.samples, body);
    // 3000 frames of 22050 Hz mono 16-bit PCM, little-endian (codec 3): frame k is 10 k - 15000.
    std::vector<uint8_t> ramp;
    for (int k = 0; k < 3000; ++k) {
        const int16_t v = int16_t(10 * k - 15000);
        ramp.push_back(uint8_t(v & 0xff));
        ramp.push_back(uint8_t((v >> 8) & 0xff));
    }
    w.defineSound(kRamp, 0x3a, 3000, ramp);
    w.doTvxReference(block);
    w.symbolClass({{kTone, "Tone"}, {kTagged, "TaggedTone"}, {kRamp, "Ramp"}, {0, documentClass}});
    w.showFrame();
    if (startClass || startById) {
        constexpr uint16_t kStartSound = 15;
        constexpr uint16_t kStartSound2 = 89;
        if (startById) {
            const std::vector<uint8_t> byId {uint8_t(kTone), uint8_t(kTone >> 8), 0};   // no sound-info flags
            w.raw(kStartSound, byId);
        } else {
            std::vector<uint8_t> body(startClass, startClass + std::strlen(startClass) + 1);
            body.push_back(0);   // sound-info flags: none
            w.raw(kStartSound2, body);
        }
        // Frames enough that the run ends before the movie loops back.
        for (int i = 0; i < 30; ++i)
            w.showFrame();
    }
    w.end();
    return w.finish();
}

struct MovieDir {
    MovieDir() : path(testing::TempDir() + "soundmovie-" + std::to_string(getpid())) { EXPECT_EQ(qx::test::shell(("mkdir -p " + path).c_str()), 0); }
    ~MovieDir() { qx::test::shell(("rm -rf " + path).c_str()); }
    std::string write(const std::vector<uint8_t>& movie) const
    {
        const std::string file = path + "/movie.qvx";
        std::ofstream(file, std::ios::binary).write(reinterpret_cast<const char*>(movie.data()), std::streamsize(movie.size()));
        return file;
    }
    std::string path;
};

std::vector<std::string> vmLines(const MovieRunOutput& run)
{
    std::vector<std::string> out;
    for (const std::string& line : run.lines())
        if (line.rfind("vm: ", 0) == 0)
            out.push_back(line.substr(4));
    return out;
}

std::string formatNumber(double v)
{
    char buffer[64];
    std::snprintf(buffer, sizeof buffer, "%.17g", v);
    // The script's shortest form: the fewest digits that read back the same.
    for (int digits = 1; digits <= 17; ++digits) {
        std::snprintf(buffer, sizeof buffer, "%.*g", digits, v);
        if (std::strtod(buffer, nullptr) == v)
            break;
    }
    return buffer;
}

TEST(SoundClassMovie, BoundClassesPlayCompleteAndReport)
{
    const EncodedMp3 tone = encodeTone(44100, 128, 1.5);
    ASSERT_FALSE(tone.bytes.empty());
    const qvx::Mp3Summary s = qvx::summariseMp3(tone.bytes);
    MovieDir dir;
    qorex::ScopedCompiledBlock code(&qorex::scriptblocks::soundtest::descriptor);
    MovieRunOptions options;
    options.path = dir.write(soundMovie("SoundRoot", tone.bytes));
    options.frames = 48;
    const MovieRunOutput run = runMovieCapturing(options);
    ASSERT_EQ(run.status, 0) << run.text;

    // The asset's MP3 bytes, and its length from the tag's sample count at 44100 Hz.
    const std::string bytes = std::to_string(s.end - s.firstFrame);
    const std::string length = formatNumber(s.samples / 44.1);
    const std::string sizes = "bytesLoaded=" + bytes + " bytesTotal=" + bytes + " length=" + length + " isBuffering=false url=null";
    const std::vector<std::string> expected = {
        "tone " + sizes,
        // The subclass takes its base's asset: the same bytes, not a copy.
        "sub " + sizes + " shared=yes",
        "load again -> IllegalOperationError #2037",
        "unbound bytesLoaded=0 bytesTotal=0 length=0 isBuffering=false url=null",
        "unbound play -> ArgumentError #2068",
        "close -> IOError #2029",
        // Before any buffer has played, the start time; peaks are measured from the first read on.
        "channel [object SoundChannel] position=1000 leftPeak=0 rightPeak=0",
        "stopped before=250 after=250 leftPeak=0",
        "stopped unread position=0",
        // 0.295 is kept as 29 percent.
        "transform volume=0.29 null -> TypeError #2007",
        "admitted 32 then null",
        "after stopping them [object SoundChannel]",
        // ID3v2 values over the ID3v1 ones; album, year, track and genre only in the v1 block.
        "id3 Tagged tone The lab Shelf 2026 second 7 12 COMM=first,second TXXX=v",
        "unbound id3 songName=null",
    };
    std::vector<std::string> lines = vmLines(run);
    ASSERT_GE(lines.size(), expected.size()) << run.text;
    for (size_t i = 0; i < expected.size(); ++i)
        EXPECT_EQ(lines[i], expected[i]) << run.text;
    // Heard once on each: the kept channel, which then reads 1000 ms plus
    // what it played (the rest of the sound), and the one that only the
    // mixer held, started at 1200 ms.
    ASSERT_EQ(lines.size(), expected.size() + 2) << run.text;
    EXPECT_EQ(lines[expected.size()], "unheld complete position=" + length) << run.text;
    EXPECT_EQ(lines[expected.size() + 1], "complete target=channel position=" + length) << run.text;
}

// Samples through ByteArrays, as script code reads them back.
TEST(SoundClassMovie, SamplesThroughByteArrays)
{
    const EncodedMp3 tone = encodeTone(44100, 128, 1.5);
    ASSERT_FALSE(tone.bytes.empty());
    MovieDir dir;
    qorex::ScopedCompiledBlock code(&qorex::scriptblocks::soundtest::descriptor);
    MovieRunOptions options;
    options.path = dir.write(soundMovie("SamplesRoot", tone.bytes));
    options.frames = 2;
    const MovieRunOutput run = runMovieCapturing(options);
    ASSERT_EQ(run.status, 0) << run.text;
    const qvx::Mp3Summary s = qvx::summariseMp3(tone.bytes);
    const std::string bytes = std::to_string(s.end - s.firstFrame);
    const std::vector<std::string> expected = {
        "pcm null bytes -> TypeError #2007",
        "pcm null format -> TypeError #2007",
        "pcm double -> ArgumentError #2005",
        "pcm 96000.5 -> ArgumentError #2084 1 -> ArgumentError #2084 0 samples -> ArgumentError #2084 too few -> ArgumentError #2084",
        "pcm 2.9e8 at 96000 -> ArgumentError #2084 1900 s -> ArgumentError #2084",
        // 9600 frames at 96 kHz: 4410 frames at 44100 Hz; reading stops
        // once the output is full, two frames before the input's end.
        "pcm 96000 ->  length=100 position=76784",
        "pcm 44100 ->  length=1000 bytesLoaded=352800 bytesTotal=352800",
        // 1.0 and -1.0 are 32767 and -32767, read back over 32768; 31 frames late.
        "pcm extract=44100 zeros=31 first=0.999969482421875,-0.999969482421875 saw=yes",
        "ramp extract=1000 pairs=yes from=0",
        "ramp next=1000 pairs=yes from=500",
        // 2000 ramp frames were left; then none.
        "ramp rest=4000 pairs=yes from=1000 again=0",
        "ramp near end=20 pairs=yes from=2990 one frame=0 null=0 empty sound=0",
        "event progress " + bytes + "/" + bytes,
        "tone load -> ",
        "tone copy length=same bytesTotal=" + bytes + " extract=20000/20000 samples=same",
        // After the piece that completes the ID3v2.3 tag, and for the ID3v1 block at the end; no "complete".
        "event progress",
    };
    std::vector<std::string> lines = vmLines(run);
    ASSERT_GE(lines.size(), expected.size()) << run.text;
    for (size_t i = 0; i + 1 < expected.size(); ++i)
        EXPECT_EQ(lines[i], expected[i]) << run.text;
    EXPECT_EQ(lines[expected.size() - 1].rfind("event progress ", 0), 0u) << run.text;
    const std::vector<std::string> tail(lines.begin() + long(expected.size()), lines.end());
    const std::vector<std::string> expectedTail = {
        "event id3",
        "event id3",
        "tagged load -> ",
        "tagged songName=Tagged tone",
        "compressed null -> TypeError #2007 too long -> ArgumentError #2084 zero -> ArgumentError #2084 shared -> ArgumentError #3735",
    };
    EXPECT_EQ(tail, expectedTail) << run.text;
}

std::vector<int16_t> wavSamples(const std::string& wav)
{
    const std::string raw = wav + ".raw";
    runCommand("sox " + wav + " -t raw -e signed -b 16 -c 2 " + raw + " 2>&1");
    std::ifstream in(raw, std::ios::binary);
    const std::vector<char> bytes((std::istreambuf_iterator<char>(in)), {});
    std::vector<int16_t> out(bytes.size() / 2);
    std::memcpy(out.data(), bytes.data(), out.size() * 2);
    return out;
}

} // namespace
} // namespace coreplayer::test

namespace qorex::scriptblocks::soundtest {
extern int dynamicBlocks;
}

namespace coreplayer::test {
namespace {

struct DynamicRun {
    std::vector<std::string> lines;
    std::vector<int16_t> sink;
    std::string text;
};

DynamicRun runDynamic(int blocks, int frames)
{
    qorex::scriptblocks::soundtest::dynamicBlocks = blocks;
    const EncodedMp3 tone = encodeTone(44100, 128, 0.2);
    MovieDir dir;
    qorex::ScopedCompiledBlock code(&qorex::scriptblocks::soundtest::descriptor);
    MovieRunOptions options;
    options.path = dir.write(soundMovie("DynamicRoot", tone.bytes));
    options.frames = frames;
    options.audio = dir.path + "/sink.wav";
    const MovieRunOutput run = runMovieCapturing(options);
    EXPECT_EQ(run.status, 0) << run.text;
    return {vmLines(run), wavSamples(dir.path + "/sink.wav"), run.text};
}

// The numbered frames the listener writes: frame n is n mod 30000 + 1 on the left.
int16_t writtenLeft(size_t n) { return int16_t(n % 30000 + 1); }

size_t firstSound(const std::vector<int16_t>& s)
{
    size_t i = 0;
    while (i < s.size() && s[i] == 0)
        ++i;
    return i & ~size_t(1);
}

// Blocks of 2048 frames keep the sound going without a gap: from its first
// frame the sink holds the written floats × 32768, in order.
TEST(DynamicSoundMovie, FullBlocksPlayWithoutAGap)
{
    const DynamicRun run = runDynamic(0, 24);
    ASSERT_GE(run.lines.size(), 4u) << run.text;
    // The first event comes while play runs.
    // The ring holds the mixer's 2048 frames and two blocks: two events while play runs.
    EXPECT_EQ(run.lines[0], "sampleData 0 position=0");
    EXPECT_EQ(run.lines[1], "sampleData 1 position=2048");
    EXPECT_EQ(run.lines[2], "play -> [object SoundChannel] events during play=2") << run.text;
    EXPECT_EQ(run.lines[3], "sampleData 2 position=4096");
    const size_t start = firstSound(run.sink);
    ASSERT_GT(run.sink.size(), start + 2 * 30000) << run.text;
    size_t differing = 0;
    for (size_t i = 0; start + 2 * i + 1 < run.sink.size(); ++i)
        differing += run.sink[start + 2 * i] != writtenLeft(i) || run.sink[start + 2 * i + 1] != -writtenLeft(i);
    EXPECT_EQ(differing, 0u) << "from " << start << " of " << run.sink.size();
}

// Blocks of 2047 frames: the first ends the sound, which completes once
// it has played. Played again with two loops, each loop asks again from
// position 0.
TEST(DynamicSoundMovie, AShortBlockEndsTheSoundAndALoopAsksAgain)
{
    const DynamicRun run = runDynamic(1, 24);
    const std::vector<std::string> expected = {
        "sampleData 0 position=0",
        "play -> [object SoundChannel] events during play=1",
        "soundComplete after 1 events, 2047 frames",
        "sampleData 1 position=0",
        "replay -> [object SoundChannel]",
        "sampleData 2 position=0",
        "soundComplete after 3 events, 6141 frames",
    };
    EXPECT_EQ(run.lines, expected) << run.text;
    // The first 2047 frames as written, then silence until the replay.
    const size_t start = firstSound(run.sink);
    size_t played = 0;
    while (start + 2 * played < run.sink.size() && run.sink[start + 2 * played] == writtenLeft(played))
        ++played;
    EXPECT_EQ(played, 2047u);
    EXPECT_EQ(run.sink[start + 2 * 2047], 0);
}

// 8193 frames are more than one event may deliver: RangeError 2004 as an
// uncaught error of the content, and the sound ends.
TEST(DynamicSoundMovie, AnOversizedBlockIsARangeError)
{
    const DynamicRun run = runDynamic(2, 12);
    ASSERT_EQ(run.lines.size(), 4u) << run.text;
    EXPECT_EQ(run.lines[0], "sampleData 0 position=0");
    // Reported while play runs, and play goes on; with nothing buffered the sound completes.
    EXPECT_EQ(run.lines[1].rfind("RangeError: Error #2004", 0), 0u) << run.text;
    EXPECT_EQ(run.lines[2], "play -> [object SoundChannel] events during play=1");
    EXPECT_EQ(run.lines[3], "soundComplete after 1 events, 8193 frames");
    EXPECT_EQ(firstSound(run.sink), run.sink.size() & ~size_t(1)) << "nothing plays";
}

// 2048 and 8192 frames by turns: every written frame plays once, in order
// (silence, if any, only between them).
TEST(DynamicSoundMovie, AlternatingBlocksPlayEveryFrameOnceInOrder)
{
    const DynamicRun run = runDynamic(3, 48);
    ASSERT_GE(run.lines.size(), 3u) << run.text;
    EXPECT_EQ(run.lines[1], "sampleData 1 position=2048");
    EXPECT_EQ(run.lines[2], "sampleData 2 position=10240");
    size_t n = 0, wrong = 0;
    for (size_t i = 0; i + 1 < run.sink.size(); i += 2) {
        if (run.sink[i] == 0 && run.sink[i + 1] == 0)
            continue;
        wrong += run.sink[i] != writtenLeft(n) || run.sink[i + 1] != -writtenLeft(n);
        ++n;
    }
    EXPECT_GT(n, 60000u) << run.text;
    EXPECT_EQ(wrong, 0u) << "of " << n;
}

// Played once from its start, the tone reaches the file sink as the
// system's decoder decodes it, after the silence before the channel came.
struct ToneRun {
    std::vector<int16_t> decoded;   // the system decoder's samples of the tone
    std::vector<int16_t> sink;      // what the movie left in the file sink
};

// Plays 'movie' 24 frames into the file sink; the tone decoded beside it.
ToneRun playTone(const MovieDir& dir, const EncodedMp3& tone, const std::vector<uint8_t>& movie)
{
    MovieRunOptions options;
    options.path = dir.write(movie);
    options.frames = 24;
    // The file sink keeps a path's file open for the process: one a run.
    static int runs = 0;
    options.audio = dir.path + "/sink-" + std::to_string(++runs) + ".wav";
    const MovieRunOutput run = runMovieCapturing(options);
    EXPECT_EQ(run.status, 0) << run.text;
    std::ofstream(dir.path + "/tone.mp3", std::ios::binary).write(reinterpret_cast<const char*>(tone.bytes.data()), std::streamsize(tone.bytes.size()));
    const std::string probe = runCommand(std::string(SOUNDPROBE) + " decode mp3 " + dir.path + "/tone.mp3 " + dir.path + "/decoded.wav 2>&1");
    ToneRun out { wavSamples(dir.path + "/decoded.wav"), wavSamples(options.audio) };
    EXPECT_GT(out.decoded.size(), 20000u) << probe;
    return out;
}

// Both begin with silence (the sink's before the channel, the decoder's
// lead-in); the first sample that is not silent lines them up.
void expectSinkHoldsTheDecodedTone(const ToneRun& run)
{
    auto firstSound = [](const std::vector<int16_t>& s) {
        size_t i = 0;
        while (i < s.size() && s[i] == 0)
            ++i;
        return i & ~size_t(1);
    };
    ASSERT_GE(firstSound(run.sink), firstSound(run.decoded));
    const size_t start = firstSound(run.sink) - firstSound(run.decoded);
    ASSERT_GE(run.sink.size(), start + run.decoded.size());
    size_t differing = 0;
    for (size_t i = 0; i < run.decoded.size(); ++i)
        differing += run.sink[start + i] != run.decoded[i];
    EXPECT_EQ(differing, 0u) << "of " << run.decoded.size() << " samples from " << start;
}

TEST(SoundClassMovie, PlayedToneInTheFileSinkEqualsTheDecodersSamples)
{
    const EncodedMp3 tone = encodeTone(44100, 128, 0.5);
    ASSERT_FALSE(tone.bytes.empty());
    MovieDir dir;
    qorex::ScopedCompiledBlock code(&qorex::scriptblocks::soundtest::descriptor);
    expectSinkHoldsTheDecodedTone(playTone(dir, tone, soundMovie("PlayOnceRoot", tone.bytes)));
}

// A StartSound2 tag plays the sound its class is bound to, as script code
// playing it would; a class bound to no sound, or no class of that name,
// plays nothing.
TEST(SoundClassMovie, StartSound2PlaysTheSoundItsClassIsBoundTo)
{
    const EncodedMp3 tone = encodeTone(44100, 128, 0.5);
    ASSERT_FALSE(tone.bytes.empty());
    MovieDir dir;
    qorex::ScopedCompiledBlock code(&qorex::scriptblocks::soundtest::descriptor);
    expectSinkHoldsTheDecodedTone(playTone(dir, tone, soundMovie("QuietRoot", tone.bytes, "Tone")));
    for (const char* name : { "Unbound", "NoSuchClass", "" }) {
        SCOPED_TRACE(name);
        const ToneRun run = playTone(dir, tone, soundMovie("QuietRoot", tone.bytes, name));
        EXPECT_TRUE(std::all_of(run.sink.begin(), run.sink.end(), [](int16_t s) { return s == 0; }));
    }
    // A StartSound tag names the sound by its id, in script content too.
    expectSinkHoldsTheDecodedTone(playTone(dir, tone, soundMovie("QuietRoot", tone.bytes, nullptr, true)));
}

} // namespace
} // namespace coreplayer::test
