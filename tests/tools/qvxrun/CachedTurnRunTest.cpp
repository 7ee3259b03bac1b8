// 3D nodes inside a cached sprite, read back from the PNGs of a movie's
// frames: CachedTurnRoot's turned cards and its square moved back in depth
// must look the same whether their holder is drawn directly, cached as a
// bitmap, filtered, or cached through a cacheAsBitmapMatrix; only the
// edges' antialiasing may differ.

#include "tests/tools/qvxrun/ClipBlockRun.h"
#include "tests/tools/qvxrun/PngRgb.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <unistd.h>
#include <vector>

namespace coreplayer::test {
namespace {

struct Difference {
    uint32_t pixels = 0;   // pixels whose channels differ by more than 'slack'
    int largest = 0;
};

Difference compare(const RgbPicture& a, const RgbPicture& b, int slack)
{
    Difference d;
    for (uint32_t y = 0; y < a.height; ++y) {
        for (uint32_t x = 0; x < a.width; ++x) {
            int worst = 0;
            for (int c = 0; c < 3; ++c)
                worst = std::max(worst, std::abs(int(a.at(x, y)[c]) - int(b.at(x, y)[c])));
            d.largest = std::max(d.largest, worst);
            d.pixels += worst > slack ? 1 : 0;
        }
    }
    return d;
}

// Pixels of the blue inner card (its red may be raised by the filter).
uint32_t bluePixels(const RgbPicture& image)
{
    uint32_t n = 0;
    for (uint32_t y = 0; y < image.height; ++y)
        for (uint32_t x = 0; x < image.width; ++x)
            n += image.at(x, y)[2] > 0xa0 && image.at(x, y)[1] < 0x60 ? 1 : 0;
    return n;
}

// Pixels of the green far square (its red may be raised by the filter).
bool isGreen(const uint8_t* rgb) { return rgb[1] > 0xa0 && rgb[2] < 0x80; }

uint32_t greenPixels(const RgbPicture& image)
{
    uint32_t n = 0;
    for (uint32_t y = 0; y < image.height; ++y)
        for (uint32_t x = 0; x < image.width; ++x)
            n += isGreen(image.at(x, y)) ? 1 : 0;
    return n;
}

uint32_t greenColumns(const RgbPicture& image, uint32_t row)
{
    uint32_t n = 0;
    for (uint32_t x = 0; x < image.width; ++x)
        n += isGreen(image.at(x, row)) ? 1 : 0;
    return n;
}

// The columns of 'row' that are not the white background.
uint32_t paintedColumns(const RgbPicture& image, uint32_t row, uint32_t fromX)
{
    uint32_t n = 0;
    for (uint32_t x = fromX; x < image.width; ++x)
        n += image.at(x, row)[1] < 0xf0 ? 1 : 0;   // green: the filter keeps it
    return n;
}

TEST(CachedTurnRun, TurnedNodesLookTheSameInsideACachedSurface)
{
    const std::filesystem::path dir = std::filesystem::path(testing::TempDir()) / ("cached-turn-" + std::to_string(getpid()));
    constexpr int kFrames = 9;
    const MovieRunOutput output = runClipBlockMovieToPngs(clipBlockMovie("CachedTurnRoot", {}, kFrames), dir.string(), kFrames);
    ASSERT_EQ(output.status, 0) << output.text;
    std::vector<RgbPicture> frames;
    for (int i = 0; i < kFrames; ++i) {
        char name[32];
        std::snprintf(name, sizeof name, "frame-%04d.png", i);
        frames.push_back(readPngRgb((dir / name).string()));
    }
    std::filesystem::remove_all(dir);
    for (const RgbPicture& f : frames)
        ASSERT_FALSE(f.rgb.empty()) << f.error;
    for (const char* line : {"holder 3 cached", "holder 4 card turned", "holder 5 direct", "holder 6 filtered",
                             "holder 8 cached with a matrix"})
        EXPECT_NE(output.text.find(line), std::string::npos) << line << "\n" << output.text;

    // Frame i shows what frame n entered drew: 0-2 and 5 directly, the
    // card turned by -60 until 3 and by -30 from 4.
    const RgbPicture& turned60 = frames[0];
    const RgbPicture& turned30 = frames[5];
    // The card is seen in perspective: turned away, its 125 stage pixels
    // (100 scaled 1.25) cover well under 100 columns, fewer at -60.
    const uint32_t row = 20 + uint32_t(1.25 * 150), fromX = 30 + uint32_t(1.25 * 100);
    const uint32_t width60 = paintedColumns(turned60, row, fromX), width30 = paintedColumns(turned30, row, fromX);
    EXPECT_GT(width60, 30u);
    EXPECT_LT(width60 + 20, width30);
    EXPECT_LT(width30, 125u);
    // The inner card, turned again inside the card, shows on both.
    EXPECT_GT(bluePixels(turned60), 300u);
    EXPECT_GT(bluePixels(turned30), 300u);
    // The far square, 75 stage pixels (60 scaled 1.25) at its place, shrinks
    // towards the projection centre (the stage's, 275 by 200) by f / (f + z)
    // for z 300, f = 275 / tan(27.5 degrees) the default 55-degree field of
    // view's focal length: 47.9 pixels wide, its middle row at 236.
    const double focal = 275.0 / std::tan(27.5 * 3.141592653589793 / 180.0);
    const double shrink = focal / (focal + 300.0);
    const double farWidth = 75.0 * shrink;
    const uint32_t farRow = uint32_t(200.0 + (20.0 + 1.25 * 190.0 - 200.0) * shrink);
    EXPECT_NEAR(double(greenColumns(turned60, farRow)), farWidth, 2.0);
    EXPECT_NEAR(double(greenPixels(turned60)), farWidth * farWidth, 0.1 * farWidth * farWidth);
    // The filter turns red full on whatever the holder paints.
    RgbPicture reddened = turned30;
    for (uint32_t y = 0; y < reddened.height; ++y)
        for (uint32_t x = 0; x < reddened.width; ++x)
            reddened.rgb[(size_t(y) * reddened.width + x) * 3] = 0xff;
    struct Case {
        int frame;
        const RgbPicture* expected;
        const char* what;
    };
    const Case cases[] = {
        {3, &turned60, "cached"},
        {4, &turned30, "cached, the card turned since"},
        {6, &reddened, "filtered"},
        {7, &reddened, "filtered, unchanged"},
        {8, &turned30, "cached through a matrix of twice the scale"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string("frame ") + std::to_string(c.frame) + ": " + c.what);
        const Difference d = compare(*c.expected, frames[size_t(c.frame)], 0x30);
        // Edge pixels may shade differently; nothing else may differ.
        EXPECT_LT(d.pixels, 60u) << "largest difference " << d.largest;
        EXPECT_NEAR(double(paintedColumns(frames[size_t(c.frame)], row, fromX)), double(paintedColumns(*c.expected, row, fromX)), 1.0);
        EXPECT_NEAR(double(bluePixels(frames[size_t(c.frame)])), double(bluePixels(*c.expected)), 40.0);
        EXPECT_NEAR(double(greenColumns(frames[size_t(c.frame)], farRow)), double(greenColumns(*c.expected, farRow)), 1.0);
        EXPECT_NEAR(double(greenPixels(frames[size_t(c.frame)])), double(greenPixels(*c.expected)), 40.0);
    }
}

} // namespace
} // namespace coreplayer::test
