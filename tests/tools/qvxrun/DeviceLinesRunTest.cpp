// device-lines.qvx through qvxrun --png: its first three lines, in Liberation
// Sans drawn through the platform drawing context, match the reference
// pictures HarfBuzz and cairo made of the same text, size and colour
// (references/make-device-lines.sh); the turned and stretched lines show
// where they should.

#include "tests/tools/qvxrun/PngRgb.h"
#include "tests/tools/qvxrun/RunQvxrun.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <limits>
#include <string>
#include <unistd.h>

namespace coreplayer {
namespace {

// Liberation Sans's ascender: 1854 of its 2048 units.
constexpr double kAscender = 1854.0 / 2048.0;

struct Reference {
    const char* file;
    double size;
    int32_t x, baseline;   // the line's pen start on the stage
};

constexpr Reference kReferences[] = {
    {"device-lines-1.png", 20, 10, 30},
    {"device-lines-2.png", 28, 10, 75},
    {"device-lines-3.png", 16, 10, 110},
};

// The mean difference per channel between the reference and the frame's
// pixels under it with its top left at (left, top).
double meanDifference(const test::RgbPicture& frame, const test::RgbPicture& reference, int32_t left, int32_t top)
{
    double sum = 0;
    for (uint32_t y = 0; y < reference.height; ++y)
        for (uint32_t x = 0; x < reference.width; ++x) {
            const int32_t fx = left + int32_t(x), fy = top + int32_t(y);
            const uint8_t* r = reference.at(x, y);
            for (int c = 0; c < 3; ++c) {
                const int f = fx >= 0 && fy >= 0 && uint32_t(fx) < frame.width && uint32_t(fy) < frame.height
                    ? frame.at(uint32_t(fx), uint32_t(fy))[c]
                    : 255;
                sum += std::abs(f - int(r[c]));
            }
        }
    return sum / (double(reference.width) * reference.height * 3);
}

// Ink: how far the pixels are from white, summed.
double ink(const test::RgbPicture& picture, int32_t left, int32_t top, uint32_t width, uint32_t height)
{
    double sum = 0;
    for (uint32_t y = 0; y < height; ++y)
        for (uint32_t x = 0; x < width; ++x) {
            const uint8_t* p = picture.at(uint32_t(left) + x, uint32_t(top) + y);
            sum += 765 - (p[0] + p[1] + p[2]);
        }
    return sum;
}

TEST(MovieRun, DeviceLinesMatchTheirReferences)
{
    const std::filesystem::path dir = std::filesystem::path(testing::TempDir()) / ("device-lines-" + std::to_string(getpid()));
    std::filesystem::remove_all(dir);
    std::string output;
    ASSERT_EQ(test::runQvxrun(std::string(QX_DEVICE_LINES) + " --frames 2 --png " + dir.string() + " --snapshots 1", output,
                  false),
        0)
        << output;
    const test::RgbPicture frame = test::readPngRgb((dir / "frame-0001.png").string());
    ASSERT_FALSE(frame.rgb.empty()) << frame.error;
    ASSERT_EQ(frame.width, 400u);
    for (const Reference& ref : kReferences) {
        SCOPED_TRACE(ref.file);
        const test::RgbPicture reference = test::readPngRgb(std::string(QX_QVXRUN_REFERENCES) + "/" + ref.file);
        ASSERT_FALSE(reference.rgb.empty()) << reference.error;
        // The reference's top is the ascender above the baseline; the best
        // place within 3 pixels of that.
        const int32_t left = ref.x, top = int32_t(std::lround(ref.baseline - ref.size * kAscender));
        double best = std::numeric_limits<double>::max();
        int32_t bestX = 0, bestY = 0;
        for (int32_t dy = -3; dy <= 3; ++dy)
            for (int32_t dx = -3; dx <= 3; ++dx) {
                const double d = meanDifference(frame, reference, left + dx, top + dy);
                if (d < best) {
                    best = d;
                    bestX = left + dx;
                    bestY = top + dy;
                }
            }
        EXPECT_LE(std::abs(bestX - left), 1);
        EXPECT_LE(std::abs(bestY - top), 1);
        const double whole = ink(reference, 0, 0, reference.width, reference.height);
        const double drawn = ink(frame, bestX, bestY, reference.width, reference.height);
        EXPECT_NEAR(drawn, whole, whole * 0.04) << "the same ink";
        // Two renderings of one outline differ only along the glyphs' edges;
        // two pixels off, the letters no longer overlap.
        const double shifted = meanDifference(frame, reference, bestX + 2, bestY);
        EXPECT_LT(best, 12.0) << "best " << best << " shifted " << shifted;
        EXPECT_GT(shifted, 3 * best);
    }
    // The turned line runs down from (360, 10); the stretched one is twice
    // the height of 14 pixel text.
    auto inkedRows = [&](uint32_t x0, uint32_t x1, uint32_t y0, uint32_t y1) {
        uint32_t first = y1, last = 0;
        for (uint32_t y = y0; y < y1; ++y)
            for (uint32_t x = x0; x < x1; ++x)
                if (frame.at(x, y)[1] < 200) {
                    first = std::min(first, y);
                    last = std::max(last, y);
                }
        return std::make_pair(first, last);
    };
    const auto turned = inkedRows(330, 380, 0, 200);
    EXPECT_LE(turned.first, 14u);
    EXPECT_GE(turned.second, 50u);
    const auto stretched = inkedRows(0, 300, 145, 200);
    EXPECT_GE(stretched.second - stretched.first, 18u);
    std::filesystem::remove_all(dir);
}

} // namespace
} // namespace coreplayer
