// A Stage3D movie (qvxrun --render direct on Mesa's software rasteriser)
// that appends a KMX file of ffmpeg's H.263-style pictures into a NetStream
// attached to a VideoTexture and draws the texture 1:1 every frame
// (StreamTextureRoot). The texture hears "renderState" (software, BT.601)
// once and then "textureReady" for every picture. Each frame from the
// first picture on shows the next picture: within 2 a channel of the
// decoded planes converted by the BT.601 video-range equations, and within
// 2 of streamprobe's software decode (what a Video shows) wherever the
// decoder's lookup tables do not clamp the samples (luma 16-235, chroma
// 16-240); the back buffer's clear colour around it.

#include "tests/media/stream/play/KmxFixtures.h"
#include "tests/support/TestFolders.h"
#include "tests/tools/qvxrun/ClipBlockRun.h"
#include "tests/tools/qvxrun/FlatTriangles.h"
#include "tests/tools/qvxrun/PngRgb.h"
#include "tests/tools/qvxrun/StreamBytesMovie.h"
#include "tests/tools/qvxrun/StreamprobePictures.h"
#include "tests/tools/qvxrun/TexturedQuad.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

namespace coreplayer::test {
namespace {

namespace fs = std::filesystem;

constexpr int kPictures = 12;
constexpr int kFrames = kPictures + 5;
constexpr int kTolerance = 2;
constexpr int kPixels = kStreamPictureWidth * kStreamPictureHeight;

// The 4:2:0 pictures of a Y4M file of kStreamPictureWidth x
// kStreamPictureHeight: Y, then U and V at half size, one vector each.
std::vector<std::vector<uint8_t>> readY4m(const fs::path& path)
{
    std::ifstream in(path, std::ios::binary);
    const std::string y4m((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    const size_t pictureBytes = size_t(kPixels) * 3 / 2;
    std::vector<std::vector<uint8_t>> pictures;
    size_t at = y4m.find('\n');
    while (at != std::string::npos && y4m.compare(at + 1, 6, "FRAME\n") == 0 && at + 7 + pictureBytes <= y4m.size()) {
        at += 7;
        pictures.emplace_back(y4m.begin() + std::ptrdiff_t(at), y4m.begin() + std::ptrdiff_t(at + pictureBytes));
        at += pictureBytes - 1;
    }
    return pictures;
}

// Pixel i's samples: luma, and the chroma pair read nearest.
struct Samples {
    int y, u, v;
};

Samples samplesAt(const std::vector<uint8_t>& planes, int x, int y)
{
    const int half = kStreamPictureWidth / 2;
    const size_t chroma = size_t(y / 2) * size_t(half) + size_t(x / 2);
    return { planes[size_t(y) * kStreamPictureWidth + size_t(x)], planes[size_t(kPixels) + chroma],
             planes[size_t(kPixels) * 5 / 4 + chroma] };
}

// BT.601, video range: red, green, blue rounded into 0..255.
void convertBt601(Samples s, int rgb[3])
{
    const double y = 1.164383562 * (s.y - 16), u = s.u - 128, v = s.v - 128;
    const double channels[3] = { y + 1.596026786 * v, y - 0.391762290 * u - 0.812967647 * v, y + 2.017232143 * u };
    for (int c = 0; c < 3; ++c)
        rgb[c] = int(std::lround(std::clamp(channels[c], 0.0, 255.0)));
}

bool tablesClamp(Samples s) { return s.y < 16 || s.y > 235 || s.u < 16 || s.u > 240 || s.v < 16 || s.v > 240; }

struct Comparison {
    int equations = 0;       // the largest difference against the equations
    int software = 0;        // against the software decode where its tables do not clamp
    int softwareAll = 0;     // against the software decode anywhere
    int clamped = 0;         // pixels whose samples the tables clamp
};

Comparison compare(const RgbPicture& frame, const std::vector<uint8_t>& planes, const std::vector<uint8_t>& decoded)
{
    Comparison out;
    for (int y = 0; y < kStreamPictureHeight; ++y)
        for (int x = 0; x < kStreamPictureWidth; ++x) {
            const Samples s = samplesAt(planes, x, y);
            int want[3];
            convertBt601(s, want);
            const uint8_t* got = frame.at(uint32_t(x), uint32_t(y));
            const uint8_t* software = &decoded[(size_t(y) * kStreamPictureWidth + size_t(x)) * 3];
            const bool clamps = tablesClamp(s);
            out.clamped += clamps;
            for (int c = 0; c < 3; ++c) {
                out.equations = std::max(out.equations, std::abs(int(got[c]) - want[c]));
                const int apart = std::abs(int(got[c]) - int(software[c]));
                out.softwareAll = std::max(out.softwareAll, apart);
                if (!clamps)
                    out.software = std::max(out.software, apart);
            }
        }
    return out;
}

TEST(StreamTextureRun, AVideoTextureShowsTheStreamsPicturesAsTheSoftwareDecodeHasThem)
{
    const fs::path dir = qx::test::temporaryPath("stream-texture");
    fs::create_directories(dir);
    const std::string size = std::to_string(kStreamPictureWidth) + "x" + std::to_string(kStreamPictureHeight);
    const std::vector<media::stream::test::FileTag> tags = media::stream::test::encodedVideoTags("stream-texture", kPictures, size);
    ASSERT_EQ(tags.size(), size_t(kPictures));
    const std::vector<std::vector<uint8_t>> decoded = streamprobePictures(tags, dir);
    const std::vector<std::vector<uint8_t>> planes = readY4m(dir / "clip.y4m");
    ASSERT_EQ(decoded.size(), size_t(kPictures));
    ASSERT_EQ(planes.size(), size_t(kPictures));

    const std::vector<uint8_t> movie =
        streamBytesMovie(media::stream::test::writeKmxFile(tags, 1), "StreamTextureRoot", kFlatStageWidth, kFlatStageHeight, kFrames);
    const fs::path pngs = dir / "frames";
    const MovieRunOutput output = runClipBlockMovieToPngs(movie, pngs.string(), kFrames, [](MovieRunOptions& options) {
        options.renderMode = "direct";
        options.framesGiven = true;
    });
    ASSERT_EQ(output.status, 0) << output.text;

    // The texture's events: its render state before its first picture,
    // then one "textureReady" a picture; draws before the first picture
    // are refused (3605), none after it.
    std::vector<std::string> events;
    int refusedAfterPicture = 0;
    for (const std::string& line : output.lines()) {
        if (line == "vm: draw raised Error #3605")
            refusedAfterPicture += !events.empty();
        else if (line.rfind("vm: renderState", 0) == 0 || line == "vm: textureReady")
            events.push_back(line.substr(4));
    }
    std::vector<std::string> expected { "renderState software BT.601" };
    expected.insert(expected.end(), kPictures, "textureReady");
    EXPECT_EQ(events, expected) << output.text;
    EXPECT_EQ(refusedAfterPicture, 0) << output.text;

    // Frame by frame: once a picture shows, the next one a frame, the last
    // staying up. A draw samples the newest picture when it runs, before
    // that frame's stream step, so the first picture, which arrives after
    // the first frame's draw, may be replaced before a draw shows it.
    int first = -1, shownFirst = -1;
    Comparison worst;
    for (int f = 0; f < kFrames; ++f) {
        char name[32];
        std::snprintf(name, sizeof name, "frame-%04d.png", f);
        const RgbPicture frame = readPngRgb((pngs / name).string());
        ASSERT_TRUE(frame.error.empty()) << frame.error;
        ASSERT_EQ(frame.width, uint32_t(kFlatStageWidth));
        ASSERT_EQ(frame.height, uint32_t(kFlatStageHeight));
        std::vector<Comparison> against;
        for (int p = 0; p < kPictures; ++p)
            against.push_back(compare(frame, planes[size_t(p)], decoded[size_t(p)]));
        const int nearest = int(std::min_element(against.begin(), against.end(), [](const Comparison& a, const Comparison& b) {
            return a.equations < b.equations;
        }) - against.begin());
        if (first < 0) {
            if (against[size_t(nearest)].equations > kTolerance)
                continue;
            first = f;
            shownFirst = nearest;
        }
        const int due = std::min(shownFirst + f - first, kPictures - 1);
        const Comparison& c = against[size_t(due)];
        EXPECT_EQ(nearest, due) << "frame " << f;
        EXPECT_LE(c.equations, kTolerance) << "frame " << f << " against picture " << due;
        EXPECT_LE(c.software, kTolerance) << "frame " << f << " against picture " << due;
        EXPECT_LT(c.clamped, kPixels / 4) << "most samples are compared with the software decode";
        worst.equations = std::max(worst.equations, c.equations);
        worst.software = std::max(worst.software, c.software);
        worst.softwareAll = std::max(worst.softwareAll, c.softwareAll);
        worst.clamped = std::max(worst.clamped, c.clamped);
        // Around the picture, the back buffer's clear colour.
        const uint8_t* outside = frame.at(uint32_t(kStreamPictureWidth + 10), uint32_t(kStreamPictureHeight + 10));
        EXPECT_EQ((uint32_t(outside[0]) << 16) | (uint32_t(outside[1]) << 8) | outside[2], kFlatClearColour) << "frame " << f;
    }
    ASSERT_GE(first, 0) << "no frame shows a picture\n" << output.text;
    EXPECT_LE(first, 3) << "a picture shows within three frames of the attachment";
    EXPECT_LE(shownFirst, 1);
    std::printf("largest channel difference: %d against the equations, %d against the software decode where its tables do not "
                "clamp (%d anywhere; at most %d of %d pixels clamped)\n",
                worst.equations, worst.software, worst.softwareAll, worst.clamped, kPixels);
    fs::remove_all(dir);
}

} // namespace
} // namespace coreplayer::test
