// A movie's stream sound played by qvxrun's movie mode in process, its
// sound going to the file sink on the manual clock: PCM blocks reach the
// file whole and in order, from where the first block is, and the stream
// ends with the movie's frames; event sounds in the streaming frames start
// at their frame's sample; a stream slower than the frame rate holds
// the timeline back to what has been heard; an MP3 stream cut into blocks
// at the frames plays as mpg123 decodes the same file; after every tick
// the frame is within one of the samples played, in blocks.

#include "tests/player/display/timelinesound/StreamSoundMovies.h"
#include "tests/player/loading/Mp3Fixtures.h"
#include "tests/support/SampleCorrelation.h"
#include "tests/support/WavSamples.h"
#include "tests/tools/qvxrun/MovieRunOutput.h"
#include "tools/qvx/QvxWriter.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace coreplayer::test {
namespace {

struct StreamRun {
    MovieRunOutput output;
    std::vector<int16_t> left;
    std::vector<int> current;   // the root's frame after each tick
};

// The root's frame after each tick, from the run's frame lines.
std::vector<int> currentFrames(const MovieRunOutput& output)
{
    std::vector<int> current;
    for (const std::string& line : output.lines()) {
        const size_t at = line.find(" current=");
        if (line.rfind("frame=", 0) == 0 && at != std::string::npos)
            current.push_back(std::stoi(line.substr(at + 9)));
    }
    return current;
}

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
    run.current = currentFrames(run.output);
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

// Event sounds in a streaming timeline: the pump reading the stream's
// blocks ahead of the frame loop starts them, heard from the first sample
// of their frame's block, and the frame loop does not start them again.
// A sound defined before the stream's first block (the frame loop defined
// it) and one defined in the frame that starts it (the pump defines it as
// it reads) both keep time with the stream; the frame loop alone would
// start them as much later as the mixer runs ahead of the frames.
TEST(StreamSoundRun, EventSoundsOfAStreamingTimelineStartAtTheirFramesSample)
{
    struct Case {
        const char* what;
        int defineAt;
        int startAt;
    };
    for (const Case c : { Case { "defined before the stream starts", 0, 6 }, Case { "defined in its own frame", 9, 9 } }) {
        SCOPED_TRACE(c.what);
        Folder folder;
        const int frames = 24;
        EventSound sound;
        sound.defineAt = c.defineAt;
        sound.startAt = { c.startAt };
        const StreamRun run = play(folder, eventSoundMovie(frames, { sound }), frames + 4);
        ASSERT_EQ(run.output.status, 0) << run.output.text;
        const std::optional<size_t> first = rampStart(run.left);
        ASSERT_TRUE(first) << run.output.text;
        const size_t samples = size_t(frames) * kSamplesPerFrame;
        ASSERT_GE(run.left.size(), *first + samples) << run.output.text;
        // What the sink holds beyond the ramp, over the stream's first pass.
        const size_t from = size_t(c.startAt) * kSamplesPerFrame;
        size_t heardAt = 0, heard = 0, wrong = 0;
        for (size_t i = kPastFadeIn; i < samples; ++i) {
            const int extra = run.left[*first + i] - ramp(i);
            const bool inside = i >= from && i < from + sound.samples;
            if (extra != 0 && heard++ == 0)
                heardAt = i;
            wrong += extra != (inside ? sound.level : 0);
        }
        EXPECT_EQ(heardAt, from) << "the sound starts " << (long(heardAt) - long(from)) << " samples off its frame";
        EXPECT_EQ(heard, sound.samples);
        EXPECT_EQ(wrong, 0u);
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
    EXPECT_NEAR(last, heard, 1.0) << run.output.text;
    EXPECT_LT(last, ticks * 2 / 3);
    // Never backwards, and every frame shown in turn.
    for (size_t i = 1; i < run.current.size(); ++i)
        EXPECT_LE(run.current[i] - run.current[i - 1], 1) << "tick " << i;
}

// lame's tone cut into blocks at the frames, each block's seek count
// the samples its first MP3 frame starts before the block's frame; the
// blocks hold 3675 samples whatever the frame rate.
std::vector<uint8_t> mp3Movie(const std::vector<uint8_t>& mp3, int& framesOut, uint16_t rate = 12 << 8)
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
    qvx::QvxWriter w(10, { 0, 2000, 0, 2000 }, rate);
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

// After every tick, the frame shown is the one whose block is playing:
// the samples the sink holds then (the buffers played to their end), in
// blocks, within one frame of the root's frame. A stream slower than the
// frames holds the timeline back to it; one at the frames' pace keeps it.
TEST(StreamSoundRun, TheFrameFollowsTheSamplesPlayedWithinOneFrame)
{
    const EncodedMp3 tone = encodeTone(44100, 128, 2.0, true);
    ASSERT_FALSE(tone.bytes.empty());
    struct Case {
        const char* what;
        std::function<std::vector<uint8_t>()> movie;
    };
    const Case cases[] = {
        { "PCM blocks of 3675 samples at 24 frames a second", [] { return pcmMovie(60, 24 << 8); } },
        { "MP3 blocks of 3675 samples at 24 frames a second", [&] { int frames = 0; return mp3Movie(tone.bytes, frames, 24 << 8); } },
        { "MP3 blocks of 3675 samples at 12 frames a second", [&] { int frames = 0; return mp3Movie(tone.bytes, frames); } },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Folder folder;
        MovieRunOptions options;
        options.path = folder.write("movie.qvx", c.movie());
        options.frames = 40;
        // The file sink keeps a path's file open for the process: one a case.
        options.audio = folder.path + "/played-" + std::to_string(&c - cases) + ".wav";
        std::vector<double> played;   // in blocks, after each tick
        options.afterFrame = [&](CorePlayer&, int) {
            std::error_code failed;
            const uintmax_t bytes = std::filesystem::file_size(options.audio, failed);
            // 44100 Hz stereo 16-bit after a 44-byte header.
            played.push_back(failed || bytes < 44 ? 0.0 : double((bytes - 44) / 4) / kSamplesPerFrame);
        };
        const MovieRunOutput output = runMovieCapturing(options);
        ASSERT_EQ(output.status, 0) << output.text;
        const std::vector<int> current = currentFrames(output);
        ASSERT_EQ(current.size(), played.size()) << output.text;
        ASSERT_EQ(current.size(), size_t(options.frames)) << output.text;
        // Up to the movie's end (it loops), past a third of the run.
        size_t compared = 0;
        for (size_t tick = 0; tick < current.size() && (tick == 0 || current[tick] >= current[tick - 1]); ++tick, ++compared)
            EXPECT_NEAR(current[tick], played[tick], 1.0) << "tick " << tick;
        EXPECT_GT(compared, current.size() / 3);
    }
}

} // namespace
} // namespace coreplayer::test
