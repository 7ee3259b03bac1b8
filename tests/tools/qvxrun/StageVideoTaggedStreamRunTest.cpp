// H.264 clips that ffmpeg made with and without a colour description in
// their sequence header (BT.709 or BT.601, video or full range), appended
// to a NetStream as a KMX file of their packets and shown through the
// stage's first StageVideo (StageVideoPlayRoot). Under the software
// renderer every frame from the first picture on is one of ffmpeg's decoded
// pictures converted by the equations of the clip's matrix and range (BT.601
// video range without a description), and not by the BT.601 video-range
// ones when the clip names another; the direct and gpu screens, which draw
// the pictures through their own GL planes ("renderState accelerated"),
// give the software renderer's frames within 2 a channel.

#include "tests/platform/mediaplayer/MediaFixtures.h"
#include "tests/support/TestFolders.h"
#include "tests/tools/qvxrun/ClipBlockRun.h"
#include "tests/tools/qvxrun/PngRgb.h"
#include "tests/tools/qvxrun/ProbedPackets.h"
#include "tests/tools/qvxrun/StreamBytesMovie.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <string>
#include <utility>
#include <vector>

namespace coreplayer::test {
namespace {

namespace fs = std::filesystem;

constexpr int kWidth = 64, kHeight = 48;
constexpr int kFrames = 20;
constexpr int kTolerance = 2;

// The luma weights of a matrix and the range its samples use.
struct Conversion {
    double kr, kb;
    bool fullRange;
};

constexpr Conversion kBt601Video { 0.299, 0.114, false };

// The largest channel difference between a frame and a 4:2:0 picture
// converted by the published equations (chroma read nearest).
int largestDifference(const RgbPicture& frame, const std::vector<uint8_t>& yuv, const Conversion& c)
{
    const uint8_t* y = yuv.data();
    const uint8_t* u = y + size_t(kWidth) * kHeight;
    const uint8_t* v = u + size_t(kWidth / 2) * (kHeight / 2);
    const double kg = 1 - c.kr - c.kb;
    int worst = 0;
    for (int row = 0; row < kHeight; ++row)
        for (int x = 0; x < kWidth; ++x) {
            const size_t chroma = size_t(row / 2) * (kWidth / 2) + size_t(x / 2);
            const double l = c.fullRange ? y[row * kWidth + x] : (y[row * kWidth + x] - 16) * 255.0 / 219;
            const double cb = (u[chroma] - 128.0) * (c.fullRange ? 1 : 255.0 / 224);
            const double cr = (v[chroma] - 128.0) * (c.fullRange ? 1 : 255.0 / 224);
            const double r = l + 2 * (1 - c.kr) * cr, b = l + 2 * (1 - c.kb) * cb;
            const double g = (l - c.kr * r - c.kb * b) / kg;
            const double want[3] = { r, g, b };
            const uint8_t* got = frame.at(uint32_t(x), uint32_t(row));
            for (int k = 0; k < 3; ++k)
                worst = std::max(worst, std::abs(int(got[k]) - int(std::lround(std::clamp(want[k], 0.0, 255.0)))));
        }
    return worst;
}

// The nearest of the pictures under 'c' and the difference to it.
std::pair<int, int> nearestPicture(const RgbPicture& frame, const std::vector<::platform::test::ReferencePicture>& pictures,
                                   const Conversion& c)
{
    std::pair<int, int> best { -1, 999 };
    for (size_t i = 0; i < pictures.size(); ++i) {
        const int apart = largestDifference(frame, pictures[i].yuv, c);
        if (apart < best.second)
            best = { int(i), apart };
    }
    return best;
}

struct ScreenRun {
    MovieRunOutput output;
    std::vector<RgbPicture> frames;
};

ScreenRun play(const std::vector<uint8_t>& movie, const fs::path& dir, const char* mode)
{
    ScreenRun run;
    const fs::path pngs = dir / mode;
    run.output = runClipBlockMovieToPngs(movie, pngs.string(), kFrames, [&](MovieRunOptions& options) {
        options.renderMode = mode;
        options.framesGiven = true;
        options.hostVariables = "width=" + std::to_string(kWidth) + "&height=" + std::to_string(kHeight);
    });
    for (int f = 0; f < kFrames; ++f) {
        char name[32];
        std::snprintf(name, sizeof name, "frame-%04d.png", f);
        run.frames.push_back(readPngRgb((pngs / name).string()));
    }
    fs::remove_all(pngs);
    return run;
}

TEST(StageVideoStreamRun, AppendedH264WithAColourDescriptionShowsOnTheGlScreensAsInSoftware)
{
    const fs::path root = qx::test::temporaryPath("stagevideo-tagged-stream");
    fs::create_directories(root);
    struct Case {
        const char* name;
        const char* matrix;   // ffmpeg's name; null: no description
        Conversion conversion;
    };
    const Case cases[] = {
        { "untagged", nullptr, kBt601Video },
        { "bt709-video", "bt709", { 0.2126, 0.0722, false } },
        { "bt709-full", "bt709", { 0.2126, 0.0722, true } },
        { "bt601-full", "smpte170m", { 0.299, 0.114, true } },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const fs::path dir = root / c.name;
        fs::create_directories(dir);
        const std::string clip = (dir / "clip.mp4").string();
        ASSERT_TRUE(c.matrix ? ::platform::test::makeTaggedMp4(clip, kWidth, kHeight, 1, c.matrix, c.conversion.fullRange)
                             : ::platform::test::makeMp4(clip, kWidth, kHeight, 1));
        const std::vector<::platform::test::ReferencePicture> pictures = ::platform::test::referencePictures(clip, kWidth, kHeight);
        ASSERT_GE(pictures.size(), size_t(kFrames));
        const std::vector<uint8_t> movie = streamBytesMovie(kmxOfPackets(clip), "StageVideoPlayRoot", kWidth, kHeight, kFrames);

        const ScreenRun software = play(movie, dir, "cpu");
        ASSERT_EQ(software.output.status, 0) << software.output.text;
        int shown = 0, largest = 0, first = -1, last = -1;
        for (int f = 0; f < kFrames; ++f) {
            const RgbPicture& frame = software.frames[size_t(f)];
            ASSERT_TRUE(frame.error.empty()) << frame.error;
            const auto [index, apart] = nearestPicture(frame, pictures, c.conversion);
            if (apart > kTolerance) {
                EXPECT_EQ(shown, 0) << "frame " << f << " shows no picture after the first (off by " << apart << ")";
                continue;
            }
            ++shown;
            largest = std::max(largest, apart);
            EXPECT_GE(index, last) << "frame " << f << " goes back";
            if (first < 0)
                first = index;
            last = index;
            if (c.matrix) {
                EXPECT_GT(nearestPicture(frame, pictures, kBt601Video).second, 3 * kTolerance)
                    << "frame " << f << " converted as BT.601 video range";
            }
        }
        EXPECT_GE(shown, kFrames - 6) << software.output.text;
        EXPECT_GE(last - first, shown / 2) << "the pictures go on";
        std::printf("%s cpu: %d frames show ffmpeg's pictures %d to %d, within %d of the equations\n", c.name, shown, first, last,
                    largest);

        for (const char* mode : { "direct", "gpu" }) {
            SCOPED_TRACE(mode);
            const ScreenRun gl = play(movie, dir, mode);
            ASSERT_EQ(gl.output.status, 0) << gl.output.text;
            int states = 0;
            for (const std::string& line : gl.output.lines())
                if (line.rfind("vm: renderState", 0) == 0) {
                    EXPECT_EQ(line, "vm: renderState accelerated");
                    ++states;
                }
            EXPECT_EQ(states, 1) << gl.output.text;
            int worst = 0;
            for (int f = 0; f < kFrames; ++f) {
                const RgbPicture& a = gl.frames[size_t(f)];
                const RgbPicture& b = software.frames[size_t(f)];
                ASSERT_TRUE(a.error.empty()) << a.error;
                ASSERT_EQ(a.rgb.size(), b.rgb.size());
                const int apart = largestChannelDifference(a, b);
                EXPECT_LE(apart, kTolerance) << "frame " << f;
                worst = std::max(worst, apart);
            }
            std::printf("%s %s: largest channel difference against cpu %d over %d frames\n", c.name, mode, worst, kFrames);
        }
    }
    fs::remove_all(root);
}

} // namespace
} // namespace coreplayer::test
