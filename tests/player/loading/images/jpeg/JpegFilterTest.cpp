// The block-edge filter and the glue's own colour conversions.

#include "player/loading/images/jpeg/JpegDeblocking.h"
#include "player/loading/images/jpeg/JpegRows.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

using namespace coreplayer;

namespace {

// A plane of 'width' x 'height' whose value depends on the column only.
std::vector<uint8_t> columnPlane(int32_t width, int32_t height, uint8_t (*value)(int32_t x))
{
    // Widening one factor first keeps the whole product in size_t rather than in 32 bits.
    std::vector<uint8_t> p(size_t(width) * height);
    for (int32_t y = 0; y < height; ++y)
        for (int32_t x = 0; x < width; ++x)
            p[size_t(y) * width + x] = value(x);
    return p;
}

// Takes the plane by value, so the caller's own copy stays unfiltered and can serve as the
// reference to compare with.
std::vector<uint8_t> filtered(std::vector<uint8_t> plane, int32_t width, int32_t height, int32_t t)
{
    // The scratch buffer is as large as the plane. The result is read back from the plane itself,
    // so the filter has to leave its output there and not in the scratch.
    std::vector<uint8_t> scratch(plane.size());
    deblockJpegPlane(plane.data(), scratch.data(), width, height, t);
    return plane;
}

} // namespace

TEST(JpegDeblocking, PlaneLayoutKeepsBordersOfAtLeastEightPixels)
{
    struct Case {
        int32_t width, height;
    } cases[] = { { 1, 1 }, { 7, 8 }, { 8, 9 }, { 9, 16 }, { 65500, 17 } };
    for (const Case& c : cases) {
        JpegPlaneSize s = jpegPlaneSize(c.width, c.height);
        // Whole blocks of 8 in both directions, border included.
        EXPECT_EQ(s.width % 8, 0);
        EXPECT_EQ(s.height % 8, 0);
        // The 8 subtracted is the left border, so what remains after the image width is the right
        // border. For 65500 columns the plane is 65528 wide, which leaves 65528 - 8 - 65500 = 20.
        EXPECT_GE(s.width - 8 - c.width, 8) << c.width;
        EXPECT_GE(s.height - 8 - c.height, 8) << c.height;
    }
    // Sizes the library allows overflow 32 bits as a product.
    EXPECT_EQ(jpegPlaneBytes(3, 65500, 65500), int64_t(3) * 65528 * 65528);
    // One plane of 65528 * 65528 = 4293918784 bytes still fits just below 2^32; the three planes
    // together, 12881756352 bytes, do not.
    EXPECT_GT(jpegPlaneBytes(3, 65500, 65500), int64_t(UINT32_MAX));
}

TEST(JpegDeblocking, ThresholdsFromTheQuantisationSums)
{
    // A sum of -1 stands for a missing table. The luma threshold is added to the second sum before
    // chroma is scaled, and the division truncates: 256 * 2064 / 16384 = 32.25 gives 32. In the
    // last row strength times sum is about 2.7e11, so the product needs 64 bits.
    struct Case {
        uint32_t strength;
        int64_t sum0, sum1;
        int32_t luma, chroma;
    } cases[] = {
        { 256, 1024, 2048, 16, 32 }, // 256 * 1024 / 16384; 256 * (16 + 2048) / 16384
        { 256, 1024, -1, 16, 16 },   // no table 1: the luma value
        { 256, -1, 2048, 0, 32 },    // no table 0
        { 0, 5000, 5000, 0, 0 },
        { 65535, 64 * 65535, 64 * 65535, 16776704, 83882496 }, // 16-bit tables
    };
    for (const Case& c : cases) {
        JpegThresholds t = jpegThresholds(c.strength, c.sum0, c.sum1);
        EXPECT_EQ(t.luma, c.luma) << c.strength << " " << c.sum0;
        EXPECT_EQ(t.chroma, c.chroma) << c.strength << " " << c.sum1;
    }
}

// In the default mode (blocks with few equal neighbours) a small step
// across a block edge is smoothed, a large one (a real edge) stays, and a
// zero threshold leaves every edge; flat planes stay flat.
TEST(JpegDeblocking, SmoothsSmallBlockStepsAndKeepsRealEdges)
{
    // Four blocks by three, so column 16 starts a block. The x % 3 ripple in the stepped cases
    // makes neighbouring columns differ, which keeps those blocks out of the smoothing mode for
    // nearly flat ones.
    const int32_t w = 32, h = 24;
    struct Case {
        const char* name;
        uint8_t (*value)(int32_t);
        int32_t t;
        bool edgeChanges;
    } cases[] = {
        { "flat", [](int32_t) -> uint8_t { return 77; }, 200, false },
        { "small step", [](int32_t x) -> uint8_t { return uint8_t((x < 16 ? 100 : 110) + (x % 3)); }, 200, true },
        { "large step", [](int32_t x) -> uint8_t { return uint8_t((x < 16 ? 20 : 220) + (x % 3)); }, 40, false },
        { "small step, zero threshold", [](int32_t x) -> uint8_t { return uint8_t((x < 16 ? 100 : 110) + (x % 3)); }, 0, false },
    };
    for (const Case& c : cases) {
        auto plane = columnPlane(w, h, c.value);
        auto out = filtered(plane, w, h, c.t);
        // The two pixels beside the edge at 16.
        EXPECT_EQ(out[15] != plane[15] || out[16] != plane[16], c.edgeChanges) << c.name;
        // A changed edge must also get smaller. The input step here is 111 - 100 = 11, as the
        // ripple adds 0 at column 15 and 1 at column 16.
        if (c.edgeChanges) {
            EXPECT_LT(std::abs(out[16] - out[15]), std::abs(plane[16] - plane[15])) << c.name;
        }
        // Just the flat case meets both conditions; there the whole plane is compared, not only
        // the edge.
        if (c.t == 200 && !c.edgeChanges) {
            EXPECT_EQ(out, plane) << c.name;
        }
        // Columns never mix with rows: every row stays equal to the first.
        for (int32_t y = 1; y < h; ++y)
            ASSERT_TRUE(std::equal(out.begin(), out.begin() + w, out.begin() + size_t(y) * w)) << c.name;
    }
}

// Nearly flat blocks (six or more equal neighbours) take the smoothing
// mode: a one-level step becomes a ramp across the eight pixels.
TEST(JpegDeblocking, NearlyFlatEdgesAreAveraged)
{
    const int32_t w = 32, h = 16;
    auto plane = columnPlane(w, h, [](int32_t x) -> uint8_t { return x < 16 ? 100 : 108; });
    // Threshold 0, which leaves the edges alone in the default mode, does not switch this mode
    // off.
    auto out = filtered(plane, w, h, 0);
    // Compares neighbours from column 12 up to column 20, so the ramp may pause but never fall.
    for (int32_t x = 12; x < 20; ++x)
        EXPECT_LE(out[x], out[x + 1]) << x;
    EXPECT_GT(out[15], 100);
    EXPECT_LT(out[16], 108);
    // Columns 4 and 27 lie in the outer blocks, beyond the reach of the ramp around column 16, and
    // keep their levels.
    EXPECT_EQ(out[4], 100);
    EXPECT_EQ(out[27], 108);
}

TEST(JpegDeblocking, PlaneRowsRepeatTheirEdges)
{
    const int32_t imageWidth = 3, imageHeight = 2;
    JpegPlaneSize s = jpegPlaneSize(imageWidth, imageHeight);
    std::vector<uint8_t> plane(size_t(s.width) * s.height, 0);
    // Samples sit at every second byte; the 9s between them belong to no plane and must not turn
    // up in the result.
    const uint8_t rows[2][6] = { { 1, 9, 2, 9, 3, 9 }, { 4, 9, 5, 9, 6, 9 } };
    for (int32_t y = 0; y < imageHeight; ++y)
        fillJpegPlaneRow(plane.data(), s.width, y, rows[y], imageWidth, 2, 0);
    // Called once both image rows are in, since the rows above and below repeat them.
    finishJpegPlane(plane.data(), s.width, s.height, imageHeight);
    auto at = [&](int32_t x, int32_t y) { return plane[size_t(y) * s.width + x]; };
    EXPECT_EQ(at(0, 0), 1);
    // The image starts at (8, 8), so this is column 1 in the border row just above it, a copy of
    // row 0.
    EXPECT_EQ(at(9, 7), 2);
    EXPECT_EQ(at(8, 8), 1);
    // The last image pixel, column 2 of row 1.
    EXPECT_EQ(at(10, 9), 6);
    EXPECT_EQ(at(s.width - 1, 8), 3);
    EXPECT_EQ(at(s.width - 1, s.height - 1), 6);
    EXPECT_EQ(at(0, s.height - 1), 4);
}

// The integer YCbCr conversion against the real-valued one.
TEST(JpegRows, YccConversionIsWithinOneOfTheExactFormula)
{
    // Steps of 5, 7 and 11 give 52 * 37 * 24 = 46176 combinations, converted as a single row.
    std::vector<uint8_t> y, cb, cr;
    for (int l = 0; l < 256; l += 5)
        for (int b = 0; b < 256; b += 7)
            for (int r = 0; r < 256; r += 11) {
                y.push_back(uint8_t(l));
                cb.push_back(uint8_t(b));
                cr.push_back(uint8_t(r));
            }
    std::vector<uint32_t> out(y.size());
    yccRowToArgb(y.data(), cb.data(), cr.data(), out.data(), int32_t(out.size()));
    // Many combinations leave the byte range: Y 0 with Cb 0 gives blue -226.8, which has to end at
    // 0 and not wrap.
    auto clamp = [](double v) { return std::min(255.0, std::max(0.0, v)); };
    for (size_t i = 0; i < out.size(); ++i) {
        double b = cb[i] - 128.0, r = cr[i] - 128.0;
        double red = clamp(y[i] + 1.402 * r);
        double green = clamp(y[i] - 0.344136 * b - 0.714136 * r);
        double blue = clamp(y[i] + 1.772 * b);
        ASSERT_EQ(out[i] >> 24, 0xFFu);
        ASSERT_LE(std::abs(double(out[i] >> 16 & 0xFF) - red), 1.0) << i;
        ASSERT_LE(std::abs(double(out[i] >> 8 & 0xFF) - green), 1.0) << i;
        ASSERT_LE(std::abs(double(out[i] & 0xFF) - blue), 1.0) << i;
    }
}

TEST(JpegRows, InvertedCmykMatchesTheRoundedProduct)
{
    // Cyan rises while magenta falls, so exchanged channels would show.
    std::vector<uint8_t> cmyk;
    for (int k = 0; k < 256; ++k)
        for (int c = 0; c < 256; c += 3)
            cmyk.insert(cmyk.end(), { uint8_t(c), uint8_t(255 - c), uint8_t(c / 2), uint8_t(k) });
    std::vector<uint32_t> out(cmyk.size() / 4);
    invertedCmykRowToArgb(cmyk.data(), out.data(), int32_t(out.size()));
    for (size_t i = 0; i < out.size(); ++i) {
        const uint8_t* p = &cmyk[4 * i];
        for (int channel = 0; channel < 3; ++channel) {
            // With inverted samples 255 means no ink, so a plain product with K gives the colour:
            // 30 with K 128 is 15.06, and 15 or 16 passes.
            double exact = p[channel] * p[3] / 255.0;
            // Channels 0, 1 and 2 are found at shifts 16, 8 and 0: red, green, blue.
            int got = int(out[i] >> (16 - 8 * channel) & 0xFF);
            ASSERT_LE(std::abs(got - exact), 1.0) << i;
        }
    }
}
