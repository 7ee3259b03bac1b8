// RGB pictures to 4:2:0 planes for the camera encoder: the product tables'
// white and black, the averages of 2x2 blocks, odd edges, the aligned area
// beyond the picture and bottom-up sources.

#include "media/video/codecs/PixelImage.h"
#include "media/video/codecs/yuv/RgbToYuv420.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <random>
#include <vector>

namespace media::video {
namespace {

// Owns the three output planes, with chroma halved in both directions. The pointers refer to this
// object's own vectors, so a copy would still point into the original. The order of the members
// matters: v takes its size from u, which must be built first.
struct Planes {
    int32_t width, height;
    std::vector<uint8_t> y, u, v;
    uint8_t* pointers[3];
    Planes(int32_t w, int32_t h) : width(w), height(h), y(size_t(w * h)), u(size_t(w / 2 * (h / 2))), v(u.size())
    {
        pointers[0] = y.data();
        pointers[1] = u.data();
        pointers[2] = v.data();
    }
};

// A 32-bit picture: bytes B, G, R, A.
std::vector<uint8_t> picture32(int32_t w, int32_t h, uint8_t r, uint8_t g, uint8_t b)
{
    std::vector<uint8_t> bytes;
    for (int32_t i = 0; i < w * h; ++i)
        bytes.insert(bytes.end(), { b, g, r, 255 });
    return bytes;
}

TEST(RgbToYuv, WhiteAndBlack)
{
    // White gives products of 16763, 32910 and 6391, which add up to 56064; shifted right by 8
    // that is 219, and 16 more makes 235. For greys at both ends the chroma products cancel out,
    // leaving 128.
    for (const auto& [colour, luma] : { std::pair { 255, 235 }, std::pair { 0, 16 } }) {
        std::vector<uint8_t> bytes = picture32(4, 2, uint8_t(colour), uint8_t(colour), uint8_t(colour));
        const PixelImage source { kPixelFormat32, 4, 2, 0, 16, bytes.data() };
        Planes out(4, 2);
        ASSERT_TRUE(rgb32ToYuv420(nullptr, source, 4, 2, out.pointers));
        for (uint8_t y : out.y)
            EXPECT_EQ(y, luma);
        for (size_t i = 0; i < out.u.size(); ++i) {
            EXPECT_EQ(out.u[i], 128);
            EXPECT_EQ(out.v[i], 128);
        }
    }
    std::vector<uint8_t> bytes(12);
    // A 32-bit image given to the 24-bit converter has to be refused, even though its stride of 6
    // would fit two 24-bit pixels.
    const PixelImage wrongFormat { kPixelFormat32, 2, 2, 0, 6, bytes.data() };
    Planes out(2, 2);
    EXPECT_FALSE(rgb24ToYuv420(nullptr, wrongFormat, 2, 2, out.pointers));
}

TEST(RgbToYuv, OddEdgesAlignedAreaAndBottomUpSources)
{
    // 3 x 3, 24-bit, red everywhere but a blue last column and a green last row.
    const int32_t w = 3, h = 3, stride = 12;
    // Each row has 9 bytes of pixels and 3 of padding.
    std::vector<uint8_t> bytes(size_t(stride * h), 0);
    for (int32_t y = 0; y < h; ++y) {
        for (int32_t x = 0; x < w; ++x) {
            uint8_t* p = bytes.data() + y * stride + x * 3;
            // The row is tested before the column, so the bottom right corner is green, not blue.
            if (y == h - 1)
                p[1] = 255;
            else if (x == w - 1)
                p[0] = 255;
            else
                p[2] = 255;
        }
    }
    PixelImage source { kPixelFormat24, w, h, 0, stride, bytes.data() };
    // Larger than the 3 x 3 picture, which leaves columns and rows for the converter to fill.
    Planes out(8, 6);
    ASSERT_TRUE(rgb24ToYuv420(nullptr, source, 8, 6, out.pointers));
    const uint8_t red = out.y[0], blue = out.y[2], green = out.y[2 * 8];
    EXPECT_NE(red, blue);
    EXPECT_NE(red, green);
    EXPECT_EQ(out.y[3], blue) << "the missing fourth column copies the third";
    EXPECT_EQ(out.y[4], out.y[2]) << "the aligned area repeats the last luma pair";
    EXPECT_EQ(out.y[5], out.y[3]);
    EXPECT_EQ(out.y[3 * 8], out.y[2 * 8]) << "the missing fourth row copies the third";
    EXPECT_EQ(out.y[5 * 8 + 1], out.y[3 * 8 + 1]) << "rows past the picture repeat the last row";
    // Three columns make two chroma samples, so index 1 is the last real one and index 3 lies past
    // the picture.
    EXPECT_EQ(out.u[3], out.u[1]) << "chroma past the picture repeats the last sample";
    EXPECT_EQ(out.v[2 * 4], out.v[1 * 4]);

    // The same bytes are now read from the other end: the green row stored last comes first and
    // the red one stored first comes third.
    source.bottomUp = 1;
    Planes flipped(8, 6);
    ASSERT_TRUE(rgb24ToYuv420(nullptr, source, 8, 6, flipped.pointers));
    EXPECT_EQ(flipped.y[0], green) << "a bottom-up source is read from its last row";
    EXPECT_EQ(flipped.y[2 * 8], red);
}

// The rule written plainly, sample by sample: coordinates past the picture
// take its last column and row (the odd column and row first copied once),
// a chroma sample averages its 2x2 block of that padded picture.
int32_t rounded(double p) { return p >= 0 ? int32_t(p + 0.5) : int32_t(p - 0.5); }

// Looks up source pixels for the expected values. It keeps a reference to the bytes, which must
// outlive it. Clamping comes before the bottom-up flip, so y is always counted from the top of the
// picture.
struct Reference {
    const std::vector<uint8_t>& bytes;
    int32_t w, h, stride, bytesPerPixel;
    bool bottomUp;

    const uint8_t* at(int32_t x, int32_t y) const
    {
        x = std::min(x, w - 1);
        y = std::min(y, h - 1);
        return bytes.data() + size_t(bottomUp ? h - 1 - y : y) * size_t(stride) + size_t(x) * size_t(bytesPerPixel);
    }
};

TEST(RgbToYuv, WholePicturesFollowTheRuleSampleBySample)
{
    std::mt19937 random(5);
    struct Case {
        int32_t w, h, format;
        bool bottomUp;
    };
    // The sizes cover odd and even sides, a picture already aligned to 16, and a single pixel that
    // has to fill a whole 16 x 16 area.
    for (const Case c : { Case { 37, 23, kPixelFormat24, false }, Case { 37, 23, kPixelFormat32, true }, Case { 48, 32, kPixelFormat32, false },
                          Case { 1, 1, kPixelFormat24, true }, Case { 18, 7, kPixelFormat24, true } }) {
        SCOPED_TRACE(std::to_string(c.w) + "x" + std::to_string(c.h) + " format " + std::to_string(c.format));
        // Five spare bytes per row get random values as well, so a converter that ignored the
        // stride or read into the padding would give different samples.
        const int32_t bpp = c.format == kPixelFormat32 ? 4 : 3, stride = c.w * bpp + 5;
        std::vector<uint8_t> bytes(size_t(stride) * size_t(c.h));
        for (uint8_t& b : bytes)
            b = uint8_t(random());
        const PixelImage source { c.format, c.w, c.h, c.bottomUp ? 1 : 0, stride, bytes.data() };
        // Rounds up to a multiple of 16: 37 x 23 becomes 48 x 32.
        const int32_t aw = (c.w + 15) & ~15, ah = (c.h + 15) & ~15;
        Planes out(aw, ah);
        ASSERT_TRUE(c.format == kPixelFormat32 ? rgb32ToYuv420(nullptr, source, aw, ah, out.pointers) : rgb24ToYuv420(nullptr, source, aw, ah, out.pointers));
        const Reference ref { bytes, c.w, c.h, stride, bpp, c.bottomUp };
        // Rounds up to even: 37 x 23 becomes 38 x 24, where the added column and row are copies
        // made by the clamp in at().
        const int32_t evenW = (c.w + 1) & ~1, evenH = (c.h + 1) & ~1;
        for (int32_t y = 0; y < ah; ++y)
            for (int32_t x = 0; x < aw; ++x) {
                // Past the right edge the last two columns alternate, while past the bottom just
                // the last row repeats. With a width of 18, x = 18 reads column 16 and x = 19
                // reads column 17.
                const int32_t px = x < evenW ? x : evenW - 2 + (x & 1), py = std::min(y, evenH - 1);
                const uint8_t* p = ref.at(px, py);
                // Each product is rounded on its own before the sum, as a table of products would
                // hold it; rounding the sum instead could change the result by one.
                const int32_t luma = ((rounded(65.738 * p[2]) + rounded(129.057 * p[1]) + rounded(25.064 * p[0])) >> 8) + 16;
                ASSERT_EQ(out.y[size_t(y) * size_t(aw) + size_t(x)], luma) << x << ", " << y;
            }
        for (int32_t cy = 0; cy < ah / 2; ++cy)
            for (int32_t cx = 0; cx < aw / 2; ++cx) {
                // The clamp is on the chroma position, so samples past the picture repeat the last
                // 2x2 block. For a width of 37, cx = 20 is held at 18 and reads columns 36 and 37,
                // the latter a copy of 36.
                const int32_t px = std::min(cx, evenW / 2 - 1) * 2, py = std::min(cy, evenH / 2 - 1) * 2;
                int32_t r = 0, g = 0, b = 0;
                for (const auto& [dx, dy] : { std::pair { 0, 0 }, std::pair { 1, 0 }, std::pair { 0, 1 }, std::pair { 1, 1 } }) {
                    const uint8_t* p = ref.at(px + dx, py + dy);
                    r += p[2];
                    g += p[1];
                    b += p[0];
                }
                // The colours are averaged, with the fraction dropped, before the conversion, not
                // after it.
                r >>= 2;
                g >>= 2;
                b >>= 2;
                // The sum can be negative, and the shift rounds it down, not towards zero. For
                // pure red u is -9676 >> 8 = -38, plus 128 = 90, where a division would give 91.
                const int32_t u = ((rounded(-37.945 * r) + rounded(-74.494 * g) + rounded(112.439 * b)) >> 8) + 128;
                const int32_t v = ((rounded(112.439 * r) + rounded(-94.154 * g) + rounded(-18.285 * b)) >> 8) + 128;
                ASSERT_EQ(out.u[size_t(cy) * size_t(aw / 2) + size_t(cx)], u) << cx << ", " << cy;
                ASSERT_EQ(out.v[size_t(cy) * size_t(aw / 2) + size_t(cx)], v) << cx << ", " << cy;
            }
    }
}

}
}
