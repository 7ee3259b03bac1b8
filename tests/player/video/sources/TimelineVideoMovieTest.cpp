// Timeline video played by qvxrun: a movie of a video stream character whose
// VideoFrame tags hold the pictures ffmpeg's H.263-style or screen-video
// encoder made, shown by PlaceObject ratios that step forward, jump back to
// before a key picture and skip ahead. Every frame qvxrun writes equals the
// picture streamprobe decodes from the same packets, converted to 32-bit
// pixels, byte for byte; a picture larger than the stage is drawn through
// the player's own conversion.

#include "tests/player/video/decoder/PamImages.h"
#include "tests/player/video/decoder/VideoTestStreams.h"
#include "tests/support/ChildProcess.h"
#include "tests/support/RunCommand.h"
#include "tests/support/TestFolders.h"

#include <gtest/gtest.h>
#include <png.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <sstream>
#include <string>
#include <vector>

namespace coreplayer::test {
namespace {

namespace fs = std::filesystem;

constexpr int kWidth = 64, kHeight = 48;

std::string hex(const Bytes& bytes)
{
    static const char digits[] = "0123456789abcdef";
    std::string out;
    for (uint8_t b : bytes) {
        out += digits[b >> 4];
        out += digits[b & 15];
    }
    return out;
}

Bytes readPngRgb(const fs::path& path, int& width, int& height)
{
    png_image image {};
    image.version = PNG_IMAGE_VERSION;
    Bytes rgb;
    if (!png_image_begin_read_from_file(&image, path.c_str()))
        return rgb;
    image.format = PNG_FORMAT_RGB;
    rgb.resize(PNG_IMAGE_SIZE(image));
    width = int(image.width);
    height = int(image.height);
    if (!png_image_finish_read(&image, nullptr, rgb.data(), 0, nullptr))
        rgb.clear();
    return rgb;
}

struct Played {
    std::vector<Bytes> pictures;   // streamprobe's, RGB
    fs::path frames;               // qvxrun's PNG frames
};

// Encodes the clip, has streamprobe decode its packets, and plays a movie
// of them on a stage of 'stageWidth' x 'stageHeight' pixels showing the
// pictures 'ratios' names, one a frame.
struct Codec {
    const char* encoder;   // ffmpeg's
    int id;                // the stream's codec id
    const char* probe;     // streamprobe's decoder
};
constexpr Codec kH263 { "flv", 2, "h263" };
constexpr Codec kScreen { "flashsv", 3, "screen" };
constexpr Codec kScreen2 { "flashsv2", 6, "screen2" };

void playClip(const std::vector<int>& ratios, int stageWidth, int stageHeight, Played& out, const Codec& codec = kH263)
{
    const fs::path dir = qx::test::temporaryPath(std::string("timeline-video-") + codec.probe);
    fs::create_directories(dir / "png");
    const std::string clip = (dir / "clip.flv").string();
    const qx::test::ToolRun encode = qx::test::runTool({ "ffmpeg", "-nostdin", "-hide_banner", "-loglevel", "error", "-f",
        "lavfi", "-i", "testsrc=size=64x48:rate=10", "-frames:v", "8", "-c:v", codec.encoder, "-g", "4", "-y", clip });
    ASSERT_TRUE(encode.succeeded()) << encode.output;
    const qx::test::ToolRun probe = qx::test::runTool(
        { "ffprobe", "-v", "error", "-select_streams", "v", "-show_entries", "packet=flags,data", "-show_data", clip });
    ASSERT_TRUE(probe.succeeded()) << probe.output;
    std::vector<Packet> packets = readPackets(probe.output);
    ASSERT_EQ(packets.size(), 8u);
    // Screen video frames carry the frame type and codec byte the container
    // holds apart.
    if (codec.id != 2)
        for (Packet& p : packets)
            p.bytes.insert(p.bytes.begin(), uint8_t((p.key ? 0x10 : 0x20) | codec.id));
    ASSERT_TRUE(packets[0].key);
    if (codec.id == 2) {
        ASSERT_TRUE(packets[4].key && !packets[3].key);
    }

    // streamprobe's pictures of the packets.
    {
        std::vector<Bytes> bytes;
        for (const Packet& p : packets)
            bytes.push_back(p.bytes);
        writePacketFile((dir / "clip.packets").string(), bytes);
    }
    const qx::test::CommandRun decoded = qx::test::runCommand("STREAMPROBE",
        codec.id == 2 ? "decode h263 " + (dir / "clip.packets").string() + " " + (dir / "clip.y4m").string() + " --rgb "
                + (dir / "clip.pam").string()
                      : std::string("decode ") + codec.probe + " " + (dir / "clip.packets").string() + " "
                + (dir / "clip.pam").string());
    ASSERT_EQ(decoded.status, 0) << decoded.out;
    const std::vector<Bytes> pictures = readPamImages((dir / "clip.pam").string());
    ASSERT_EQ(pictures.size(), 8u);
    out.pictures = pictures;

    // The character is declared 64 x 48 twips, the tag's sizes taken as
    // they stand: placed 20 times larger it covers the stage, one picture
    // pixel a stage pixel.
    const int frames = int(ratios.size());
    std::ostringstream movie;
    movie << "movie version=10 frame=0," << stageWidth * 20 << ",0," << stageHeight * 20 << " rate=10\n";
    movie << "DefineVideoStream id=1 frames=8 width=" << kWidth << " height=" << kHeight << " codec=" << codec.id << "\n";
    for (size_t i = 0; i < packets.size(); ++i)
        movie << "VideoFrame id=1 frame=" << i << " bytes=" << hex(packets[i].bytes) << "\n";
    for (int f = 0; f < frames; ++f)
        movie << "PlaceObject version=2 depth=1 " << (f == 0 ? "id=1 matrix=20,0,0,20,0,0" : "move=1") << " ratio=" << ratios[f]
              << "\nShowFrame\n";
    {
        std::ofstream out(dir / "video.qvxs");
        out << movie.str();
    }
    const qx::test::CommandRun written = qx::test::runCommand("QVXWRITE",
        (dir / "video.qvxs").string() + " " + (dir / "video.qvx").string());
    ASSERT_EQ(written.status, 0) << written.out;
    const qx::test::CommandRun played = qx::test::runCommand("QVXRUN",
        (dir / "video.qvx").string() + " --frames " + std::to_string(frames) + " --workers 0 --png "
            + (dir / "png").string());
    ASSERT_EQ(played.status, 0) << played.out;

    out.frames = dir / "png";
}

Bytes frameRgb(const Played& played, int f, int& width, int& height)
{
    char name[32];
    std::snprintf(name, sizeof name, "frame-%04d.png", f);
    return readPngRgb(played.frames / name, width, height);
}

TEST(TimelineVideoMovie, QvxrunFramesEqualStreamprobesPicturesByteForByte)
{
    struct Case {
        const Codec* codec;
        std::vector<int> ratios;
    } cases[] = {
        // Forward by one, back to before the second key picture, then past it.
        { &kH263, { 0, 1, 2, 3, 4, 5, 6, 7, 2, 6, 3 } },
        { &kScreen, { 0, 1, 2, 3, 7, 1 } },
        { &kScreen2, { 0, 1, 2, 3, 7, 1 } },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.codec->probe);
        Played played;
        playClip(c.ratios, kWidth, kHeight, played, *c.codec);
        ASSERT_FALSE(HasFatalFailure());
        for (int f = 0; f < int(c.ratios.size()); ++f) {
            int width = 0, height = 0;
            const Bytes rgb = frameRgb(played, f, width, height);
            ASSERT_EQ(width, kWidth) << f;
            ASSERT_EQ(height, kHeight) << f;
            size_t differing = 0;
            for (size_t i = 0; i < rgb.size(); ++i)
                differing += rgb[i] != played.pictures[size_t(c.ratios[f])][i];
            EXPECT_EQ(differing, 0u) << "frame " << f << " against picture " << c.ratios[f];
        }
    }
}

// On a 32 x 24 stage the 64 x 48 picture exceeds the stage by more than a
// tenth: the source keeps the picture and the node's bitmap pulls its
// pixels through the player's own conversion, so the stage shows the
// picture's top-left quarter within that conversion's rounding.
TEST(TimelineVideoMovie, APictureLargerThanTheStageIsDrawnFromTheSource)
{
    const std::vector<int> ratios = { 0, 1, 5 };
    Played played;
    playClip(ratios, kWidth / 2, kHeight / 2, played);
    ASSERT_FALSE(HasFatalFailure());
    for (int f = 0; f < int(ratios.size()); ++f) {
        int width = 0, height = 0;
        const Bytes rgb = frameRgb(played, f, width, height);
        ASSERT_EQ(width, kWidth / 2) << f;
        ASSERT_EQ(height, kHeight / 2) << f;
        auto worstAgainst = [&](int picture) {
            int worst = 0;
            for (int y = 0; y < height; ++y)
                for (int x = 0; x < width * 3; ++x)
                    worst = std::max(worst, std::abs(int(rgb[size_t(y) * width * 3 + x])
                                                     - int(played.pictures[size_t(picture)][size_t(y) * kWidth * 3 + x])));
            return worst;
        };
        // The decoder's own conversion (streamprobe's) and the player's
        // differ by up to 8 in this clip's colours.
        EXPECT_LE(worstAgainst(ratios[f]), 8) << "frame " << f;
        EXPECT_GT(worstAgainst((ratios[f] + 4) % 8), 8) << "frame " << f << ": another picture is farther off";
    }
}

} // namespace
} // namespace coreplayer::test
