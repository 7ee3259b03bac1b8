// A movie whose document class plays null on a NetStream and appends a KMX
// file of ffmpeg's H.263-style pictures (StreamPlayRoot), run by qvxrun's
// movie mode: every frame written shows, byte for byte, the picture
// streamprobe decodes from the packet due at that frame's time, one picture
// a frame from the first on; and the same file appended in pieces of 1, 7
// and 4096 bytes, drawn with 0, 1 and 7 render workers, gives the same
// status lines and the same frames.

#include "tests/media/stream/play/KmxFixtures.h"
#include "tests/player/video/decoder/PamImages.h"
#include "tests/support/RunCommand.h"
#include "tests/support/TestFolders.h"
#include "tests/tools/qvxrun/ClipBlockRun.h"
#include "tests/tools/qvxrun/PngRgb.h"

#include "scriptblocks/cliptest/CliptestBlockIds.h"
#include "tools/qvx/QvxWriter.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

namespace coreplayer::test {
namespace {

namespace fs = std::filesystem;
using media::stream::test::FileTag;

constexpr int kWidth = 64, kHeight = 48;
constexpr int kPictures = 12;
constexpr int kFrames = kPictures + 4;

// A movie of 'frames' frames at 25 a second (40 ms, the pictures' spacing)
// on a stage the size of the pictures, whose StreamPlayBytes holds 'kmx'.
std::vector<uint8_t> streamPlayMovie(const std::vector<uint8_t>& kmx, int frames)
{
    qvx::CompiledBlockId block;
    std::copy_n(qorex::scriptblocks::cliptest::descriptor.identifier, block.size(), block.begin());
    qvx::QvxWriter w(13, qvx::Rect {0, kWidth * 20, 0, kHeight * 20}, 25 << 8);
    w.fileAttributes(0x08);
    w.defineBinaryData(1, kmx);
    w.doTvxReference(block);
    w.symbolClass({{1, "StreamPlayBytes"}, {0, "StreamPlayRoot"}});
    for (int i = 0; i < frames; ++i)
        w.showFrame();
    w.end();
    return w.finish();
}

struct Played {
    int status = -1;
    std::vector<std::string> lines;   // the "vm: " lines
    std::vector<std::vector<uint8_t>> frames;   // each frame's RGB (kWidth x kHeight at the top left)
    std::string text;
};

Played play(const std::vector<uint8_t>& movie, const fs::path& dir, int piece, int workers)
{
    Played played;
    const MovieRunOutput output = runClipBlockMovieToPngs(movie, dir.string(), kFrames, [&](MovieRunOptions& options) {
        options.hostVariables = "piece=" + std::to_string(piece);
        options.renderWorkers = workers;
    });
    played.status = output.status;
    played.text = output.text;
    for (const std::string& line : output.lines())
        if (line.rfind("vm: ", 0) == 0)
            played.lines.push_back(line);
    for (int f = 0; f < kFrames; ++f) {
        char name[32];
        std::snprintf(name, sizeof name, "frame-%04d.png", f);
        const RgbPicture picture = readPngRgb((dir / name).string());
        std::vector<uint8_t> rgb;
        if (picture.width >= uint32_t(kWidth) && picture.height >= uint32_t(kHeight))
            for (int y = 0; y < kHeight; ++y)
                rgb.insert(rgb.end(), picture.at(0, uint32_t(y)), picture.at(0, uint32_t(y)) + kWidth * 3);
        played.frames.push_back(std::move(rgb));
    }
    fs::remove_all(dir);
    return played;
}

TEST(StreamPlayRun, AppendedPicturesShowAsStreamprobeDecodesThem)
{
    const fs::path dir = qx::test::temporaryPath("stream-play-run");
    fs::create_directories(dir);
    const std::vector<FileTag> tags = media::stream::test::encodedVideoTags("stream-play-run", kPictures);
    ASSERT_EQ(tags.size(), size_t(kPictures));
    const std::vector<uint8_t> kmx = media::stream::test::writeKmxFile(tags, 1);

    // streamprobe's pictures of the same packets (the tag's codec byte off).
    std::vector<std::vector<uint8_t>> packets;
    for (const FileTag& tag : tags)
        packets.emplace_back(tag.payload.begin() + 1, tag.payload.end());
    writePacketFile((dir / "clip.packets").string(), packets);
    const qx::test::CommandRun decoded = qx::test::runCommand("STREAMPROBE",
        "decode h263 " + (dir / "clip.packets").string() + " " + (dir / "clip.y4m").string() + " --rgb " + (dir / "clip.pam").string());
    ASSERT_EQ(decoded.status, 0) << decoded.out;
    const std::vector<std::vector<uint8_t>> pictures = readPamImages((dir / "clip.pam").string());
    ASSERT_EQ(pictures.size(), size_t(kPictures));
    for (int i = 1; i < kPictures; ++i)
        ASSERT_NE(pictures[size_t(i)], pictures[size_t(i - 1)]) << "the test pattern moves from picture to picture";

    const std::vector<uint8_t> movie = streamPlayMovie(kmx, kFrames);
    const Played whole = play(movie, dir / "whole", int(kmx.size()), 0);
    ASSERT_EQ(whole.status, 0) << whole.text;

    // Which picture each frame shows: none before the first, then one more
    // a frame, the last staying up once the pictures ran out.
    int first = -1;
    for (int f = 0; f < kFrames; ++f) {
        const auto shown = std::find(pictures.begin(), pictures.end(), whole.frames[size_t(f)]);
        if (shown == pictures.end()) {
            EXPECT_EQ(first, -1) << "frame " << f << " shows no picture after the stream started\n" << whole.text;
            continue;
        }
        if (first < 0)
            first = f;
        EXPECT_EQ(shown - pictures.begin(), std::min(f - first, kPictures - 1)) << "frame " << f;
    }
    ASSERT_GE(first, 0) << whole.text;
    EXPECT_LE(first, 1) << "the first picture shows on the first frame the stream steps";
    // The buffer fills and is flushed by endSequence; the size is told once.
    const std::vector<std::string> statuses = {"vm: appended 1", "vm: status NetStream.Buffer.Full",
                                               "vm: status NetStream.Buffer.Flush", "vm: status NetStream.Video.DimensionChange"};
    EXPECT_EQ(whole.lines, statuses);

    // Pieces and workers change nothing but the count of appends.
    struct Run {
        int piece, workers;
    } runs[] = {{1, 1}, {7, 7}, {4096, 7}};
    for (const Run& r : runs) {
        SCOPED_TRACE("piece " + std::to_string(r.piece) + " workers " + std::to_string(r.workers));
        const Played again = play(movie, dir / ("piece-" + std::to_string(r.piece)), r.piece, r.workers);
        ASSERT_EQ(again.status, 0) << again.text;
        ASSERT_FALSE(again.lines.empty());
        EXPECT_EQ(again.lines.front(), "vm: appended " + std::to_string((kmx.size() + size_t(r.piece) - 1) / size_t(r.piece)));
        EXPECT_EQ(std::vector<std::string>(again.lines.begin() + 1, again.lines.end()),
                  std::vector<std::string>(whole.lines.begin() + 1, whole.lines.end()));
        EXPECT_TRUE(again.frames == whole.frames);
    }
    fs::remove_all(dir);
}

} // namespace
} // namespace coreplayer::test
