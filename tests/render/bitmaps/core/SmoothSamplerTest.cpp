// The smoothed sampler of bitmap fills.
#include "render/bitmaps/core/SBitmapCore.h"

#include <gtest/gtest.h>

#include <cstring>

namespace coreplayer {
namespace {

constexpr int32_t kOne = 0x10000;
constexpr render::SmoothFill kUnscaled { kOne, 0, 0, kOne, false };

void put(render::SBitmapCore& b, int32_t x, int32_t y, uint32_t word)
{
    memcpy(b.getBits() + int64_t(y) * b.rowBytes() + x * 4, &word, 4);
}

render::PixelSample sample(render::SBitmapCore& b, int32_t x, int32_t y, const render::SmoothFill& fill)
{
    render::PixelSample s;
    b.sampleSmooth(x, y, s, fill);
    return s;
}

TEST(SmoothSampler, BilinearWeightsFollowTheFractions)
{
    render::SBitmapCore b;
    ASSERT_TRUE(b.setup(render::kBitmap32, 2, 2, nullptr, false, false));
    b.lockBits(true);
    // Blue 200 in the upper left only: fx = 64, fy = 128 give it weight 96.
    put(b, 0, 0, 0xff0000c8);
    put(b, 1, 0, 0xff000000);
    put(b, 0, 1, 0xff000000);
    put(b, 1, 1, 0xff000000);
    EXPECT_EQ(sample(b, 64 << 8, 128 << 8, kUnscaled), (render::PixelSample { 96 * 200 >> 8, 0, 0, 255 }));
    // The upper right alone (weight 32), then the lower right (32).
    put(b, 0, 0, 0xff000000);
    put(b, 1, 0, 0xff0000c8);
    EXPECT_EQ(sample(b, 64 << 8, 128 << 8, kUnscaled).blue, 32 * 200 >> 8);
    put(b, 1, 0, 0xff000000);
    put(b, 1, 1, 0xff0000c8);
    EXPECT_EQ(sample(b, 64 << 8, 128 << 8, kUnscaled).blue, 32 * 200 >> 8);
    // Past the right and lower edges the neighbour is the same pixel.
    EXPECT_EQ(sample(b, (1 << 16) + (200 << 8), (1 << 16) + (200 << 8), kUnscaled).blue, 200);
    b.unlockBits();
}

TEST(SmoothSampler, ShrinkingSteps)
{
    render::SBitmapCore b;
    ASSERT_TRUE(b.setup(render::kBitmap32, 4, 4, nullptr, false, false));
    b.lockBits(true);
    for (int32_t y = 0; y < 4; ++y)
        for (int32_t x = 0; x < 4; ++x)
            put(b, x, y, x < 2 ? 0xff404040 : 0xffc0c0c0);
    const render::SmoothFill half { 2 * kOne, 0, 0, 2 * kOne, false };
    // A footprint over one uniform block: weights 254, 255, 255, 256 total
    // 1020, below 65536, where (0x1000000 / W * sum) >> 24 truncates 64 to
    // 63 and 255 to 254.
    EXPECT_EQ(sample(b, 0, 0, half), (render::PixelSample { 0x3f, 0x3f, 0x3f, 254 }));
    // Across both halves: columns 1 (weight 255), 2 (256) and 3 (0) mix.
    render::PixelSample mixed = sample(b, kOne, 0, half);
    EXPECT_GT(mixed.red, 0x40);
    EXPECT_LT(mixed.red, 0xc0);
    EXPECT_EQ(mixed.alpha, 254);

    // Fully transparent pixels: a transparent source gives transparent
    // black, an opaque one the nearest pixel.
    for (int32_t y = 0; y < 4; ++y)
        for (int32_t x = 0; x < 4; ++x)
            put(b, x, y, 0x00000000);
    put(b, 1, 1, 0xff00ff00);   // outside the footprint from (2, 2)
    const render::SmoothFill transparent { 2 * kOne, 0, 0, 2 * kOne, true };
    EXPECT_EQ(sample(b, 2 * kOne, 2 * kOne, transparent), (render::PixelSample { 0, 0, 0, 0 }));
    EXPECT_EQ(sample(b, 2 * kOne, 2 * kOne, half), (render::PixelSample { 0, 0, 0, 0 }));   // the nearest, (2, 2)
    // Only (1, 1) counts, weight 255 * 255 >> 8: below 65536 the mean truncates.
    EXPECT_EQ(sample(b, kOne + 10, kOne + 10, half), (render::PixelSample { 0, 254, 0, 254 }));
    b.unlockBits();

    render::SBitmapCore empty;
    empty.setup(render::kBitmap32, 0, 4, nullptr, false, false);
    EXPECT_EQ(sample(empty, 0, 0, half), (render::PixelSample { 0, 0, 0, 255 }));
}

} // namespace
} // namespace coreplayer
