// A sprite's event sound, already playing, heard under the soundTransform
// script code gives later (LateSoundTransformRoot): the sprite's own, or
// the root's, which its child clips' sounds play under too. qvxrun's movie
// mode runs in process with its sound going to the file sink; the sound is
// one steady level, so the loudest sample of each channel over a stretch
// is the level it is heard at there.

#include "tests/support/TestFolders.h"
#include "tests/support/WavSamples.h"
#include "tests/tools/qvxrun/MovieRunOutput.h"

#include "scriptblocks/cliptest/CliptestBlockIds.h"
#include "tools/qvx/QvxWriter.h"
#include "vm/core/compiledblocks/CompiledBlockRegistry.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

namespace coreplayer::test {
namespace {

constexpr int kLevel = 8000;
// 0.1 s of 44.1 kHz 16-bit mono PCM, started with 100 loops.
constexpr uint32_t kSamples = 4410;
constexpr uint8_t kPcm44Mono = 0x3E;
constexpr int kFrames = 40;
// The root changes the transform on its 12th frame (0.46 s in at 24 a
// second); what is heard 0.15 to 0.3 s after the sound's first sample
// (past the mixer's fade-in) comes before it, the last 0.25 s after it.
constexpr size_t kBeforeFrom = 6615, kBeforeTo = 13230;
constexpr size_t kTailFrames = 11025;

// One frame: sound 1 defined, sprite 2 starting it on its only frame,
// placed at depth 1 as 'sprite'; the document class LateSoundTransformRoot.
std::vector<uint8_t> movie(const char* sprite)
{
    qvx::CompiledBlockId block;
    std::copy_n(qorex::scriptblocks::cliptest::descriptor.identifier, block.size(), block.begin());
    qvx::QvxWriter w(13, qvx::Rect {0, 11000, 0, 8000}, 24 << 8);
    w.fileAttributes(0x08);
    std::vector<uint8_t> pcm;
    for (uint32_t i = 0; i < kSamples; ++i) {
        pcm.push_back(uint8_t(kLevel & 0xff));
        pcm.push_back(uint8_t(kLevel >> 8));
    }
    w.defineSound(1, kPcm44Mono, kSamples, pcm);
    qvx::TagList tags;
    // StartSound: sound 1, a sound-info record of 100 loops.
    tags.raw(15, std::vector<uint8_t> {1, 0, 0x04, 100, 0});
    tags.showFrame();
    w.defineSprite(2, tags);
    qvx::Placement p;
    p.depth = 1;
    p.character = 2;
    p.name = sprite;
    w.placeObject(p);
    w.doTvxReference(block);
    w.symbolClass({{0, "LateSoundTransformRoot"}});
    w.showFrame();
    w.end();
    return w.finish();
}

struct Level {
    int left = 0;
    int right = 0;
};

// The loudest sample of each channel over stereo frames [from, to).
Level loudest(const std::vector<int16_t>& samples, size_t from, size_t to)
{
    Level level;
    for (size_t i = from; i < to && 2 * i + 1 < samples.size(); ++i) {
        level.left = std::max(level.left, std::abs(int(samples[2 * i])));
        level.right = std::max(level.right, std::abs(int(samples[2 * i + 1])));
    }
    return level;
}

TEST(LateSoundTransformRun, APlayingSoundTakesTheSoundTransformItsSpriteOrAnAncestorIsGivenLater)
{
    struct Case {
        const char* what;
        const char* sprite;
        const char* logged;
    };
    // The new transform: volume 0.5, leftToLeft 1, leftToRight 0.5, the
    // rest 0. The sound is mono (the same level in both channels): left
    // hears 1 x kLevel, right 0.5 x kLevel, both at half volume.
    const Level changed {kLevel / 2, kLevel / 4};
    const Case cases[] = {
        {"the sprite's own", "first", "vm: changed first"},
        {"the root's, over its child's sound", "other", "vm: changed root1"},
    };
    const std::string folder = qx::test::temporaryPath("late-transform");
    std::filesystem::create_directories(folder);
    qorex::ScopedCompiledBlock code(&qorex::scriptblocks::cliptest::descriptor);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        MovieRunOptions options;
        options.path = folder + "/" + c.sprite + ".qvx";
        {
            const std::vector<uint8_t> bytes = movie(c.sprite);
            std::ofstream(options.path, std::ios::binary).write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
        }
        options.frames = kFrames;
        // The file sink keeps a path's file open for the process: one a case.
        options.audio = folder + "/" + c.sprite + ".wav";
        const MovieRunOutput output = runMovieCapturing(options);
        ASSERT_EQ(output.status, 0) << output.text;
        const std::vector<std::string> lines = output.lines();
        EXPECT_NE(std::find(lines.begin(), lines.end(), c.logged), lines.end()) << output.text;
        const std::vector<int16_t> samples = qx::test::wavSamples(options.audio);
        size_t first = 0;
        while (2 * first < samples.size() && samples[2 * first] == 0)
            ++first;
        const size_t frames = samples.size() / 2;
        ASSERT_GT(frames, first + kBeforeTo + kTailFrames) << "the sink holds too little";
        const Level before = loudest(samples, first + kBeforeFrom, first + kBeforeTo);
        EXPECT_NEAR(before.left, kLevel, 2);
        EXPECT_NEAR(before.right, kLevel, 2);
        const Level after = loudest(samples, frames - kTailFrames, frames);
        EXPECT_NEAR(after.left, changed.left, 2);
        EXPECT_NEAR(after.right, changed.right, 2);
    }
    std::filesystem::remove_all(folder);
}

} // namespace
} // namespace coreplayer::test
