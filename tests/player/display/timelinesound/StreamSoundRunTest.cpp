// A movie's stream sound played by qvxrun's movie mode in process, its
// sound going to the file sink on the manual clock: PCM blocks reach the
// file whole and in order, from where the first block is, and the stream
// ends with the movie's frames; a stream slower than the frame rate holds
// the timeline back to what has been heard; an MP3 stream cut into blocks
// at the frames plays as mpg123 decodes the same file.

#include "tests/player/loading/Mp3Fixtures.h"
#include "tests/support/SampleCorrelation.h"
#include "tests/support/TestFolders.h"
#include "tests/support/WavSamples.h"
#include "tests/tools/qvxrun/MovieRunOutput.h"
#include "tools/qvx/QvxWriter.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <optional>
#include <string>
#include <vector>

namespace coreplayer::test {
namespace {

constexpr uint16_t kSoundStreamBlock = 19;
// Little-endian 16-bit mono PCM at 44100 Hz.
constexpr uint8_t kPcm44Mono = 0x3E;
// MP3, 44100 Hz, 16-bit, mono.
constexpr uint8_t kMp3Mono44 = 0x2E;
constexpr uint16_t kSamplesPerFrame = 3675;   // 44100 Hz at 12 frames a second

struct Folder {
    Folder() : path(qx::test::temporaryPath("streamsound")) { std::filesystem::create_directories(path); }
    ~Folder() { std::filesystem::remove_all(path); }
    std::string write(const std::string& name, const std::vector<uint8_t>& bytes) const
    {
        const std::string file = path + "/" + name;
        std::ofstream(file, std::ios::binary).write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
        return file;
    }
    std::string path;
};

size_t firstSound(const std::vector<int16_t>& s)
{
    size_t i = 0;
    while (i < s.size() && s[i] == 0)
        ++i;
    return i;
}

// Sample n of the ramp the PCM blocks hold: 1 to 30000, again and again.
int16_t ramp(size_t n) { return int16_t(n % 30000 + 1); }

// Where in the sink the ramp's first sample is. The mixer fades a stream
// in over its first buffer, so the ramp is read past that, where each
// sample tells its place (the first 30000 are all different).
constexpr size_t kPastFadeIn = 12000;
std::optional<size_t> rampStart(const std::vector<int16_t>& left)
{
    const size_t probe = firstSound(left) + kPastFadeIn;
    if (probe >= left.size() || left[probe] < 1 || size_t(left[probe]) > probe + 1)
        return std::nullopt;
    return probe - size_t(left[probe] - 1);
}

// 'frames' frames at 'rate' (8.8); frames from 'firstBlock' on hold one
// PCM block each of the ramp's next 3675 samples.
std::vector<uint8_t> pcmMovie(int frames, uint16_t rate, int firstBlock = 0)
{
    qvx::QvxWriter w(10, { 0, 2000, 0, 2000 }, rate);
    w.soundStreamHead(kPcm44Mono, kPcm44Mono, kSamplesPerFrame, 0);
    size_t next = 0;
    for (int frame = 0; frame < frames; ++frame) {
        if (frame >= firstBlock) {
            std::vector<uint8_t> block;
            for (int i = 0; i < kSamplesPerFrame; ++i) {
                const int16_t s = ramp(next++);
                block.push_back(uint8_t(s));
                block.push_back(uint8_t(uint16_t(s) >> 8));
            }
            w.raw(kSoundStreamBlock, block, true);
        }
        w.showFrame();
    }
    w.end();
    return w.movieBytes();
}

struct StreamRun {
    MovieRunOutput output;
    std::vector<int16_t> left;
    std::vector<int> current;   // the root's frame after each tick
};

StreamRun play(const Folder& folder, const std::vector<uint8_t>& movie, int frames)
{
    MovieRunOptions options;
    options.path = folder.write("movie.qvx", movie);
    options.frames = frames;
    // The file sink keeps a path's file open for the process: one a run.
    static int runs = 0;
    options.audio = folder.path + "/sink-" + std::to_string(++runs) + ".wav";
    StreamRun run;
    run.output = runMovieCapturing(options);
    run.left = qx::test::wavLeftChannel(options.audio);
    for (const std::string& line : run.output.lines()) {
        const size_t at = line.find(" current=");
        if (line.rfind("frame=", 0) == 0 && at != std::string::npos)
            run.current.push_back(std::stoi(line.substr(at + 9)));
    }
    return run;
}

TEST(StreamSoundRun, PcmBlocksReachTheSinkWholeAndInOrder)
{
    struct Case {
        const char* what;
        int firstBlock;
    };
    for (const Case c : { Case { "from frame 5", 5 }, Case { "from the first frame", 0 } }) {
        SCOPED_TRACE(c.what);
        Folder folder;
        const int frames = 24;
        const StreamRun run = play(folder, pcmMovie(frames, 12 << 8, c.firstBlock), 40);
        ASSERT_EQ(run.output.status, 0) << run.output.text;
        const size_t samples = size_t(frames - c.firstBlock) * kSamplesPerFrame;
        const std::optional<size_t> start = rampStart(run.left);
        ASSERT_TRUE(start) << run.output.text;
        // The movie loops: its stream plays whole, then again from its start.
        ASSERT_GE(run.left.size(), *start + samples + kPastFadeIn) << run.output.text;
        size_t wrong = 0;
        for (size_t i = kPastFadeIn; i < samples; ++i)
            wrong += run.left[*start + i] != ramp(i);
        EXPECT_EQ(wrong, 0u) << "of " << samples - kPastFadeIn;
        const std::vector<int16_t> again(run.left.begin() + long(*start + samples), run.left.end());
        const std::optional<size_t> replay = rampStart(again);
        ASSERT_TRUE(replay) << run.output.text;
        EXPECT_LE(*replay, size_t(c.firstBlock + 2) * kSamplesPerFrame);
        // The stream keeps pace with the frames: none held back.
        ASSERT_GE(run.current.size(), size_t(frames));
        for (int tick = 0; tick < frames; ++tick)
            EXPECT_EQ(run.current[size_t(tick)], tick) << "tick " << tick;
    }
}

// Blocks of 3675 samples (83 ms at 44100 Hz) in a movie of 24 frames a
// second (41.7 ms): the timeline waits for its stream, so its frame
// follows the samples heard, not the ticks.
TEST(StreamSoundRun, AStreamSlowerThanTheFramesHoldsTheTimelineBack)
{
    Folder folder;
    const int ticks = 48;
    const StreamRun run = play(folder, pcmMovie(60, 24 << 8), ticks);
    ASSERT_EQ(run.output.status, 0) << run.output.text;
    ASSERT_EQ(run.current.size(), size_t(ticks)) << run.output.text;
    const int last = run.current.back();
    // The sink's samples at the end, in stream frames, within one frame.
    const std::optional<size_t> start = rampStart(run.left);
    ASSERT_TRUE(start);
    const double heard = double(run.left.size() - *start) / kSamplesPerFrame;
    // The hold counts a buffer as heard once it starts to play, and half a
    // block more; the sink holds the buffers played to their end.
    EXPECT_NEAR(last, heard, 2.0) << run.output.text;
    EXPECT_LT(last, ticks * 2 / 3);
    // Never backwards, and every frame shown in turn.
    for (size_t i = 1; i < run.current.size(); ++i)
        EXPECT_LE(run.current[i] - run.current[i - 1], 1) << "tick " << i;
}

// lame's tone cut into blocks at the frames, each block's seek count
// the samples its first MP3 frame starts before the block's frame.
std::vector<uint8_t> mp3Movie(const std::vector<uint8_t>& mp3, int& framesOut)
{
    // MPEG-1 layer III at 44100 Hz: 1152 samples a frame, its size from
    // the bit rate and the padding bit.
    std::vector<std::pair<size_t, size_t>> mp3Frames;
    for (size_t at = 0; at + 4 <= mp3.size();) {
        if (mp3[at] != 0xFF || (mp3[at + 1] & 0xE0) != 0xE0) {
            ++at;
            continue;
        }
        static const int kBitRates[16] = { 0, 32, 40, 48, 56, 64, 80, 96, 112, 128, 160, 192, 224, 256, 320, 0 };
        const int bitRate = kBitRates[mp3[at + 2] >> 4];
        const size_t length = size_t(144 * bitRate * 1000 / 44100 + ((mp3[at + 2] >> 1) & 1));
        if (bitRate == 0 || at + length > mp3.size())
            break;
        mp3Frames.emplace_back(at, length);
        at += length;
    }
    qvx::QvxWriter w(10, { 0, 2000, 0, 2000 }, 12 << 8);
    w.soundStreamHead(kMp3Mono44, kMp3Mono44, kSamplesPerFrame, 0);
    size_t taken = 0;
    int64_t samplesOut = 0;
    int frame = 0;
    while (taken < mp3Frames.size()) {
        const int64_t frameStart = int64_t(frame) * kSamplesPerFrame;
        std::vector<uint8_t> data;
        int count = 0;
        const int64_t blockStart = samplesOut;
        while (taken < mp3Frames.size() && samplesOut < frameStart + kSamplesPerFrame) {
            data.insert(data.end(), mp3.begin() + long(mp3Frames[taken].first), mp3.begin() + long(mp3Frames[taken].first + mp3Frames[taken].second));
            samplesOut += 1152;
            ++count;
            ++taken;
        }
        if (count)
            w.soundStreamBlock(uint16_t(count * 1152), uint16_t(int16_t(frameStart - blockStart)), data);
        w.showFrame();
        ++frame;
    }
    w.end();
    framesOut = frame;
    return w.movieBytes();
}

TEST(StreamSoundRun, AnMp3StreamPlaysAsMpg123DecodesIt)
{
    const EncodedMp3 tone = encodeTone(44100, 128, 1.0, true);
    ASSERT_FALSE(tone.bytes.empty());
    Folder folder;
    int frames = 0;
    const std::vector<uint8_t> movie = mp3Movie(tone.bytes, frames);
    ASSERT_GT(frames, 10);
    const StreamRun run = play(folder, movie, frames + 12);
    ASSERT_EQ(run.output.status, 0) << run.output.text;

    const std::string mp3 = folder.write("tone.mp3", tone.bytes);
    const std::string decoded = folder.path + "/decoded.wav";
    const std::string log = runCommand("mpg123 -q --no-gapless --stereo -r 44100 -w " + decoded + " " + mp3 + " 2>&1");
    const std::vector<int16_t> reference = qx::test::wavLeftChannel(decoded);
    ASSERT_GT(reference.size(), 40000u) << log;
    // Past the mixer's fade-in, the best lag of the reference within
    // 3000 samples either way.
    const size_t ours = firstSound(run.left) + kPastFadeIn, n = 20000;
    ASSERT_GT(run.left.size(), ours + n) << run.output.text;
    const size_t centre = firstSound(reference) + kPastFadeIn;
    double best = 0;
    for (size_t theirs = centre - 3000; theirs <= centre + 3000 && theirs + n <= reference.size(); ++theirs)
        best = std::max(best, qx::test::sampleCorrelation(run.left, ours, reference, theirs, n));
    EXPECT_GT(best, 0.99);
}

} // namespace
} // namespace coreplayer::test
