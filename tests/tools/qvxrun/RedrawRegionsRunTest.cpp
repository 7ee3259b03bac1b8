// Redraw regions shown by a movie's code, read back from the PNGs of its
// frames: the first frame paints the whole stage and outlines it; the
// frame that adds a square repaints only around it, and outlines that.

#include "tests/tools/qvxrun/ClipBlockRun.h"
#include "tests/tools/qvxrun/PngRgb.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <unistd.h>
#include <vector>
#include <unistd.h>
#include <vector>

namespace coreplayer::test {
namespace {

bool isGreen(const RgbPicture& image, uint32_t x, uint32_t y)
{
    const uint8_t* p = image.at(x, y);
    return p[0] == 0 && p[1] == 0xff && p[2] == 0;
}

// The first and last frames of a three-frame run of 'documentClass', as PNGs.
std::vector<RgbPicture> runFrames(const char* documentClass)
{
    const std::filesystem::path dir = std::filesystem::path(testing::TempDir()) / (std::string("redraw-") + documentClass + "-" + std::to_string(getpid()));
    const MovieRunOutput output = runClipBlockMovieToPngs(clipBlockMovie(documentClass, {}, 3), dir.string(), 3);
    EXPECT_EQ(output.status, 0) << output.text;
    std::vector<RgbPicture> frames;
    for (const char* name : {"frame-0000.png", "frame-0002.png"})
        frames.push_back(readPngRgb((dir / name).string()));
    std::filesystem::remove_all(dir);
    return frames;
}

TEST(RedrawRegionsRun, EachPaintedRegionIsOutlinedInTheChosenColour)
{
    const std::vector<RgbPicture> frames = runFrames("RedrawRoot");
    for (const RgbPicture& f : frames)
        ASSERT_FALSE(f.rgb.empty()) << f.error;
    const RgbPicture& first = frames[0];
    ASSERT_GE(first.width, 100u);
    ASSERT_GE(first.height, 100u);
    // The whole stage: its outer rows and columns, and nothing inside.
    for (uint32_t x = 0; x < first.width; ++x) {
        ASSERT_TRUE(isGreen(first, x, 0)) << x;
        ASSERT_TRUE(isGreen(first, x, first.height - 1)) << x;
    }
    for (uint32_t y = 0; y < first.height; ++y) {
        ASSERT_TRUE(isGreen(first, 0, y)) << y;
        ASSERT_TRUE(isGreen(first, first.width - 1, y)) << y;
    }
    EXPECT_FALSE(isGreen(first, first.width / 2, first.height / 2));

    // Once the square is there: an outline around it (40-60, 30-50), the
    // square itself grey inside it, and no outline far from it.
    const RgbPicture& second = frames[1];
    const uint32_t row = 40;
    int left = -1, right = -1;
    for (uint32_t x = 1; x < 40; ++x)
        if (isGreen(second, x, row))
            left = int(x);
    for (uint32_t x = 60; x < 100; ++x)
        if (right < 0 && isGreen(second, x, row))
            right = int(x);
    EXPECT_GE(left, 30) << "an outline just left of the square";
    EXPECT_GE(right, 60) << "and just right of it";
    EXPECT_LE(right, 70);
    const uint8_t* inside = second.at(50, row);
    EXPECT_EQ(inside[0], 0x80);
    EXPECT_FALSE(isGreen(second, 200, 200));
}

TEST(RedrawRegionsRun, WithoutTheSwitchNothingIsOutlined)
{
    const std::vector<RgbPicture> frames = runFrames("RenderRoot");
    ASSERT_FALSE(frames[0].rgb.empty()) << frames[0].error;
    int green = 0;
    for (uint32_t y = 0; y < frames[0].height; ++y)
        for (uint32_t x = 0; x < frames[0].width; ++x)
            green += isGreen(frames[0], x, y);
    EXPECT_EQ(green, 0);
}

} // namespace
} // namespace coreplayer::test
