// A movie whose document class plays null on a NetStream and appends a KMX
// file of ffmpeg's H.263-style pictures (StreamPlayRoot), run by qvxrun's
// movie mode: every frame written shows, byte for byte, the picture
// streamprobe decodes from the packet due at that frame's time, one picture
// a frame from the first on; and the same file appended in pieces of 1, 7
// and 4096 bytes, drawn with 0, 1 and 7 render workers, gives the same
// status lines and the same frames. The same file played by its file: URL
// through the progressive source shows the same pictures with the status
// lines of a progressive play, Play.Start to Play.Stop. MP4 files ffmpeg
// makes, played by file: URL, tell the stream's client onMetaData with
// ffprobe's duration and picture size; H.264 has no decoder in a movie's
// stream (Play.Failed, and no picture), MP3 audio plays to Play.Stop, MP3
// behind an "mp4a" entry is NoSupportedTrackFound.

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
#include <cmath>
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

Played play(const std::vector<uint8_t>& movie, const fs::path& dir, int piece, int workers, int frames = kFrames,
            const std::string& hostVariables = std::string())
{
    Played played;
    const MovieRunOutput output = runClipBlockMovieToPngs(movie, dir.string(), frames, [&](MovieRunOptions& options) {
        options.hostVariables = hostVariables.empty() ? "piece=" + std::to_string(piece) : hostVariables;
        options.renderWorkers = workers;
    });
    played.status = output.status;
    played.text = output.text;
    for (const std::string& line : output.lines())
        if (line.rfind("vm: ", 0) == 0)
            played.lines.push_back(line);
    for (int f = 0; f < frames; ++f) {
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

// streamprobe's pictures of the tags' packets (the tag's codec byte off).
std::vector<std::vector<uint8_t>> streamprobePictures(const std::vector<FileTag>& tags, const fs::path& dir)
{
    std::vector<std::vector<uint8_t>> packets;
    for (const FileTag& tag : tags)
        packets.emplace_back(tag.payload.begin() + 1, tag.payload.end());
    writePacketFile((dir / "clip.packets").string(), packets);
    const qx::test::CommandRun decoded = qx::test::runCommand("STREAMPROBE",
        "decode h263 " + (dir / "clip.packets").string() + " " + (dir / "clip.y4m").string() + " --rgb " + (dir / "clip.pam").string());
    EXPECT_EQ(decoded.status, 0) << decoded.out;
    return readPamImages((dir / "clip.pam").string());
}

// Which picture each frame shows: none before the first, then one more a
// frame, the last staying up once the pictures ran out. The frame of the
// first picture, or -1.
int firstPictureFrame(const Played& played, const std::vector<std::vector<uint8_t>>& pictures)
{
    int first = -1;
    for (size_t f = 0; f < played.frames.size(); ++f) {
        const auto shown = std::find(pictures.begin(), pictures.end(), played.frames[f]);
        if (shown == pictures.end()) {
            EXPECT_EQ(first, -1) << "frame " << f << " shows no picture after the stream started\n" << played.text;
            continue;
        }
        if (first < 0)
            first = int(f);
        EXPECT_EQ(shown - pictures.begin(), std::min(int(f) - first, int(pictures.size()) - 1)) << "frame " << f;
    }
    return first;
}

TEST(StreamPlayRun, AppendedPicturesShowAsStreamprobeDecodesThem)
{
    const fs::path dir = qx::test::temporaryPath("stream-play-run");
    fs::create_directories(dir);
    const std::vector<FileTag> tags = media::stream::test::encodedVideoTags("stream-play-run", kPictures);
    ASSERT_EQ(tags.size(), size_t(kPictures));
    const std::vector<uint8_t> kmx = media::stream::test::writeKmxFile(tags, 1);

    const std::vector<std::vector<uint8_t>> pictures = streamprobePictures(tags, dir);
    ASSERT_EQ(pictures.size(), size_t(kPictures));
    for (int i = 1; i < kPictures; ++i)
        ASSERT_NE(pictures[size_t(i)], pictures[size_t(i - 1)]) << "the test pattern moves from picture to picture";

    const std::vector<uint8_t> movie = streamPlayMovie(kmx, kFrames);
    const Played whole = play(movie, dir / "whole", int(kmx.size()), 0);
    ASSERT_EQ(whole.status, 0) << whole.text;

    const int first = firstPictureFrame(whole, pictures);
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

TEST(StreamPlayRun, FilePlayedByUrlShowsAsStreamprobeDecodesIt)
{
    const fs::path dir = qx::test::temporaryPath("stream-play-url");
    fs::create_directories(dir);
    // 2.4 s of pictures: more than the least buffer time of a progressive
    // play (2 s), so the buffer fills before the input ends.
    constexpr int kUrlPictures = 60;
    const std::vector<FileTag> tags = media::stream::test::encodedVideoTags("stream-play-url", kUrlPictures);
    ASSERT_EQ(tags.size(), size_t(kUrlPictures));
    const std::vector<uint8_t> kmx = media::stream::test::writeKmxFile(tags, 1);
    const fs::path clip = fs::absolute(dir / "clip.kmx");
    {
        FILE* out = std::fopen(clip.c_str(), "wb");
        ASSERT_NE(out, nullptr);
        ASSERT_EQ(std::fwrite(kmx.data(), 1, kmx.size(), out), kmx.size());
        std::fclose(out);
    }
    const std::vector<std::vector<uint8_t>> pictures = streamprobePictures(tags, dir);
    ASSERT_EQ(pictures.size(), size_t(kUrlPictures));

    // The movie's own bytes are not appended: the pictures come from the file.
    constexpr int kUrlFrames = kUrlPictures + 8;
    const std::vector<uint8_t> movie = streamPlayMovie({}, kUrlFrames);
    const std::string url = "file://" + clip.string();
    const Played played = play(movie, dir / "url", 0, 0, kUrlFrames, "url=" + url);
    ASSERT_EQ(played.status, 0) << played.text;
    const int first = firstPictureFrame(played, pictures);
    ASSERT_GE(first, 0) << played.text;
    EXPECT_EQ(played.frames.back(), pictures.back()) << played.text;
    // The first picture's size is told while the buffer fills; the buffer
    // is flushed at the end of the input, and the play stops once the last
    // picture is out, without a second flush for content of version 13.
    const std::vector<std::string> statuses = {"vm: status NetStream.Play.Start", "vm: status NetStream.Video.DimensionChange",
                                               "vm: status NetStream.Buffer.Full", "vm: status NetStream.Buffer.Flush",
                                               "vm: status NetStream.Play.Stop"};
    EXPECT_EQ(played.lines, statuses) << played.text;

    // A file that is not there is not found, and nothing shows.
    const Played missing = play(movie, dir / "missing", 0, 0, 4, "url=file://" + (dir / "none.kmx").string());
    ASSERT_EQ(missing.status, 0) << missing.text;
    EXPECT_EQ(missing.lines, std::vector<std::string>({"vm: status NetStream.Play.StreamNotFound"})) << missing.text;
    EXPECT_EQ(firstPictureFrame(missing, pictures), -1);
    fs::remove_all(dir);
}

// ffprobe's longest stream duration and its picture size (0 x 0 without
// video).
struct Probed {
    double duration = 0;
    int width = 0, height = 0;
};

Probed ffprobe(const fs::path& file)
{
    const qx::test::ToolRun run = qx::test::runShell(
        "ffprobe -v error -show_entries stream=duration,width,height -of default=noprint_wrappers=1 '" + file.string() + "'");
    EXPECT_TRUE(run.succeeded()) << run.output;
    Probed probed;
    size_t at = 0;
    while (at < run.output.size()) {
        const size_t end = std::min(run.output.find('\n', at), run.output.size());
        const std::string line = run.output.substr(at, end - at);
        const size_t eq = line.find('=');
        if (eq != std::string::npos && line.substr(eq + 1) != "N/A") {
            const std::string key = line.substr(0, eq), value = line.substr(eq + 1);
            if (key == "duration")
                probed.duration = std::max(probed.duration, std::stod(value));
            else if (key == "width")
                probed.width = std::stoi(value);
            else if (key == "height")
                probed.height = std::stoi(value);
        }
        at = end + 1;
    }
    return probed;
}

// "vm: metadata duration D width W height H": D, W and H.
bool readMetadata(const std::string& line, double& duration, std::string& width, std::string& height)
{
    char w[32] = {}, h[32] = {};
    return std::sscanf(line.c_str(), "vm: metadata duration %lf width %31s height %31s", &duration, w, h) == 3
        && (width = w, height = h, true);
}

TEST(StreamPlayRun, AnMp4PlayedByUrlTellsItsClientTheMetadata)
{
    const fs::path dir = qx::test::temporaryPath("stream-play-mp4");
    fs::create_directories(dir);
    struct Case {
        const char* name;
        std::string encode;
        std::vector<std::string> statuses;
        bool metadata;
        bool video;
    } cases[] = {
        // The stream core lists no H.264 decoder: the play fails when the
        // decoder is set up, after the metadata.
        { "h264-aac.mp4",
            "-f lavfi -i testsrc=size=64x48:rate=25 -f lavfi -i sine=frequency=440:sample_rate=44100 -t 1 -c:v libx264 -g 10 "
            "-c:a aac -movflags +faststart",
            { "vm: status NetStream.Play.Start", "vm: status NetStream.Play.Failed", "vm: status NetStream.Play.Stop" }, true,
            true },
        // MP3 audio (the ".mp3" sample entry) decodes in software and plays
        // to its end (1 s: the input ends before the 2 s buffer is full).
        { "mp3.mov", "-f lavfi -i sine=frequency=440:sample_rate=44100 -t 1 -c:a libmp3lame -f mov",
            { "vm: status NetStream.Play.Start", "vm: status NetStream.Buffer.Flush", "vm: status NetStream.Play.Stop" },
            true, false },
        // MP3 behind an "mp4a" entry is no track the reader plays.
        { "mp3.mp4", "-f lavfi -i sine=frequency=440:sample_rate=44100 -t 1 -c:a libmp3lame",
            { "vm: status NetStream.Play.NoSupportedTrackFound" }, false, false },
    };
    const std::vector<uint8_t> movie = streamPlayMovie({}, 60);
    for (const Case& c : cases) {
        const fs::path file = fs::absolute(dir / c.name);
        ASSERT_EQ(qx::test::shell("ffmpeg -nostdin -hide_banner -loglevel error " + c.encode + " '" + file.string() + "' -y"), 0);
        const Probed probed = ffprobe(file);
        ASSERT_GT(probed.duration, 0.5) << c.name;
        const Played played = play(movie, dir / "run", 0, 0, 60, "url=file://" + file.string());
        ASSERT_EQ(played.status, 0) << played.text;
        std::vector<std::string> statuses;
        std::vector<std::string> metadata;
        for (const std::string& line : played.lines)
            (line.rfind("vm: metadata ", 0) == 0 ? metadata : statuses).push_back(line);
        // After a failed decoder set-up the source still plays its input
        // out: the stream's Buffer.Flush may follow.
        const std::vector<std::string> first(statuses.begin(), statuses.begin() + std::min(statuses.size(), c.statuses.size()));
        EXPECT_EQ(first, c.statuses) << c.name << "\n" << played.text;
        for (size_t i = c.statuses.size(); i < statuses.size(); ++i)
            EXPECT_EQ(statuses[i], "vm: status NetStream.Buffer.Flush") << c.name << "\n" << played.text;
        ASSERT_EQ(metadata.size(), c.metadata ? 1u : 0u) << c.name << "\n" << played.text;
        if (c.metadata) {
            double duration = 0;
            std::string width, height;
            ASSERT_TRUE(readMetadata(metadata[0], duration, width, height)) << metadata[0];
            EXPECT_LT(std::fabs(duration - probed.duration), 0.05) << metadata[0] << " against " << probed.duration;
            if (c.video)
                EXPECT_EQ(width + " " + height, std::to_string(probed.width) + " " + std::to_string(probed.height)) << metadata[0];
            else
                EXPECT_EQ(width + " " + height, "undefined undefined") << metadata[0];
        }
        // Nothing shows: no picture is decoded.
        for (const std::vector<uint8_t>& frame : played.frames)
            EXPECT_TRUE(std::all_of(frame.begin(), frame.end(), [&](uint8_t b) { return b == frame.front(); })) << c.name;
    }
    fs::remove_all(dir);
}

} // namespace
} // namespace coreplayer::test
