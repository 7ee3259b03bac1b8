// RGB pictures to 4:2:0 planes for the camera encoder: the product tables'
// white and black, the averages of 2x2 blocks, odd edges, the aligned area
// beyond the picture and bottom-up sources.

#include "media/video/codecs/PixelImage.h"
#include "media/video/codecs/yuv/RgbToYuv420.h"

#include <gtest/gtest.h>

#include <vector>

namespace media::video {
namespace {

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
    const PixelImage wrongFormat { kPixelFormat32, 2, 2, 0, 6, bytes.data() };
    Planes out(2, 2);
    EXPECT_FALSE(rgb24ToYuv420(nullptr, wrongFormat, 2, 2, out.pointers));
}

TEST(RgbToYuv, OddEdgesAlignedAreaAndBottomUpSources)
{
    // 3 x 3, 24-bit, red everywhere but a blue last column and a green last row.
    const int32_t w = 3, h = 3, stride = 12;
    std::vector<uint8_t> bytes(size_t(stride * h), 0);
    for (int32_t y = 0; y < h; ++y) {
        for (int32_t x = 0; x < w; ++x) {
            uint8_t* p = bytes.data() + y * stride + x * 3;
            if (y == h - 1)
                p[1] = 255;
            else if (x == w - 1)
                p[0] = 255;
            else
                p[2] = 255;
        }
    }
    PixelImage source { kPixelFormat24, w, h, 0, stride, bytes.data() };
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
    EXPECT_EQ(out.u[3], out.u[1]) << "chroma past the picture repeats the last sample";
    EXPECT_EQ(out.v[2 * 4], out.v[1 * 4]);

    source.bottomUp = 1;
    Planes flipped(8, 6);
    ASSERT_TRUE(rgb24ToYuv420(nullptr, source, 8, 6, flipped.pointers));
    EXPECT_EQ(flipped.y[0], green) << "a bottom-up source is read from its last row";
    EXPECT_EQ(flipped.y[2 * 8], red);
}

}
}
