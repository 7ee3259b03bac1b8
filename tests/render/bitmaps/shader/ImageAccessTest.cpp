// `sample` (nearest, bilinear, streamed; 8-bit, 16-bit and float images)
// and `write` (clamping, rounding, channel order, masks) with hand-made
// programs.

#include "tests/render/bitmaps/shader/ShaderPrograms.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>

namespace coreplayer {
namespace {

using namespace shadertest;

// This is 1/255 as a float. The tests multiply whole channel values by it in float, so exact
// comparison works only while the interpreter scales by the same constant.
constexpr float kUnit = 0.003921569f;

// Channels are not masked, so each must be 0 to 255 or it spills into its neighbour. argb(255,
// 200, 100, 50) gives 0xFFC86432.
uint32_t argb(uint32_t a, uint32_t r, uint32_t g, uint32_t b) { return a << 24 | r << 16 | g << 8 | b; }

// Samples image 1 at (x, y) into r4..r7 (preset to 9) and writes them raw.
std::vector<float> sampleAt(const render::ShaderImageDesc& image, float x, float y, uint8_t mask, bool bilinear,
                            bool streamed = false)
{
    // The coordinates go in r0 and r1. The 9s mark registers that `sample` leaves alone, since no
    // expected sample value here equals 9.
    ProgramBuilder p(8, 4);
    p.number(0, x).number(1, y);
    for (uint32_t r = 4; r < 8; ++r)
        p.number(r, 9);
    p.sample(4, 1, 0, 1, mask, bilinear).write(4).advance();
    std::vector<float> out(4, -1.0f);
    // Descriptor 0 is the output, so the list that follows starts at image 1. A single float pixel
    // of four channels brings r4 to r7 back without rounding.
    Instance in(p.build(), floatImage(out.data(), 1, 1, 4), { image });
    if (streamed)
        in->slot(1).flags() = render::kSlotStreamed;
    runRows(*in.in, 1, 1);
    return out;
}

TEST(PixelShaderImageAccess, NearestReadsRoundToAQuarterOfAPixelStepThenClamp)
{
    // Red encodes the column and green the row, so a wrong read shows which axis failed. Index 9
    // is column 3, row 1 and holds red 30, green 1.
    uint32_t pixels[6 * 2];
    for (uint32_t i = 0; i < 12; ++i)
        pixels[i] = argb(255, (i % 6) * 10, i / 6, 0);
    // The pair 2.99 and 2.999 pins the rounding before the floor. Steps of 1/256 fit both: 2.99 *
    // 256 = 765.44 rounds to 765, still column 2, while 2.999 * 256 = 767.74 rounds to 768, which
    // is column 3. Coordinates outside the image clamp to the edge, so 16 reads column 5 and y =
    // -7 reads row 0.
    const struct {
        float x, y;
        int32_t col, row;
    } cases[] = { { 3.5f, 0.5f, 3, 0 }, { -3.2f, 1.5f, 0, 1 }, { 16, 0.5f, 5, 0 }, { 2.99f, 0.5f, 2, 0 },
                  { 2.999f, 0.5f, 3, 0 }, { 0.5f, 99, 0, 1 }, { 1.0f, -7, 1, 0 } };
    for (const auto& c : cases) {
        std::vector<float> out = sampleAt(argbImage(pixels, 6, 2), c.x, c.y, 15, false);
        EXPECT_EQ(out[0], float(c.col * 10) * kUnit) << c.x;
        EXPECT_EQ(out[1], float(c.row) * kUnit) << c.y;
        EXPECT_EQ(out[2], 0.0f);
        EXPECT_EQ(out[3], 255.0f * kUnit);
    }
    // Unselected channels keep their registers.
    std::vector<float> some = sampleAt(argbImage(pixels, 6, 2), 3.5f, 0.5f, 0b1001, false);
    // Bit 3 of the mask selects red and bit 0 alpha, so 0b1001 leaves green and blue at their
    // preset.
    EXPECT_EQ(some[0], 30.0f * kUnit);
    EXPECT_EQ(some[1], 9.0f);
    EXPECT_EQ(some[2], 9.0f);
    EXPECT_EQ(some[3], 255.0f * kUnit);
}

TEST(PixelShaderImageAccess, SixteenBitNearestReadsAndBilinearLeavesRegisters)
{
    // Memory order is blue first, yet the registers receive red first. The scale is still 1/255,
    // so 510 comes out near 2.0 and is not clamped on reading.
    uint16_t pixels[4] = { 40, 80, 510, 255 };   // blue, green, red, alpha
    render::ShaderImageDesc image { 1, 1, render::ShaderImageDesc::makeFormat(render::kShaderPixels16, 4, 8),
                            reinterpret_cast<uint8_t*>(pixels) };
    std::vector<float> nearest = sampleAt(image, 0.5f, 0.5f, 15, false);
    EXPECT_EQ(nearest[0], 510.0f * kUnit);
    EXPECT_EQ(nearest[1], 80.0f * kUnit);
    EXPECT_EQ(nearest[2], 40.0f * kUnit);
    std::vector<float> bilinear = sampleAt(image, 0.5f, 0.5f, 15, true);
    // A bilinear sample of a 16-bit image is not an error that stops the row: the write after it
    // still runs and stores the untouched 9s.
    EXPECT_EQ(bilinear, (std::vector<float> { 9, 9, 9, 9 }));
}

TEST(PixelShaderImageAccess, BilinearEightBitReadsInPairsOfChannels)
{
    uint32_t pixels[3] = { argb(255, 200, 100, 50), argb(0, 0, 0, 0), argb(255, 10, 20, 30) };
    render::ShaderImageDesc image = argbImage(pixels, 3, 1);
    // Halfway between an opaque and a clear pixel: alpha 255 * 128 >> 8.
    std::vector<float> half = sampleAt(image, 1.0f, 0.5f, 15, true);
    // Pixel centres lie at .5, so x = 1.0 has weight (1.0 - 0.5) * 256 = 128 between columns 0 and
    // 1. The 8-bit result is truncated: 255 * 128 >> 8 is 127, not 128, and red is 200 * 128 >> 8
    // = 100.
    EXPECT_EQ(half[3], 127.0f * kUnit);
    EXPECT_EQ(half[0], 100.0f * kUnit);
    // Past the last column that column is used twice; left of the first,
    // column 0 with weight 0.
    std::vector<float> last = sampleAt(image, 2.75f, 0.5f, 15, true);
    // 2.75 - 0.5 = 2.25 means column 2 with weight 64 towards a column 3 that does not exist.
    // Blending the last column with itself gives its exact values.
    EXPECT_EQ(last, (std::vector<float> { 10 * kUnit, 20 * kUnit, 30 * kUnit, 255 * kUnit }));
    // Mask 14 selects red, green and blue, so the alpha register must keep its 9 although blue
    // beside it is read.
    std::vector<float> left = sampleAt(image, -3, 0.5f, 14, true);
    EXPECT_EQ(left, (std::vector<float> { 200 * kUnit, 100 * kUnit, 50 * kUnit, 9 }));
}

TEST(PixelShaderImageAccess, BilinearFloatMatchesPlainInterpolation)
{
    // 2 x 2 pixels of 2 channels.
    float pixels[8] = { 0.0f, 1.0f, 4.0f, -1.0f, 2.0f, 3.0f, 8.0f, 0.5f };
    // The 16 is the byte length of one row: two pixels of two floats.
    render::ShaderImageDesc image { 2, 2, render::ShaderImageDesc::makeFormat(render::kShaderPixelsFloat, 2, 16),
                            reinterpret_cast<uint8_t*>(pixels) };
    const float x = 1.2f, y = 0.9f;
    std::vector<float> out = sampleAt(image, x, y, 15, true);
    // The weights are quantised to 1/256 before blending: 0.7 * 256 = 179.2 gives fx = 179/256,
    // and 0.4 * 256 = 102.4 gives fy = 102/256. The formula below takes pixel (0, 0) as the base,
    // so x and y must stay between 0.5 and 1.5.
    float fx = float(int32_t(std::nearbyint((x - 0.5f) * 256)) & 255) * 0.00390625f;
    float fy = float(int32_t(std::nearbyint((y - 0.5f) * 256)) & 255) * 0.00390625f;
    for (int c = 0; c < 2; ++c) {
        float top = pixels[c] + fx * (pixels[2 + c] - pixels[c]);
        float bottom = pixels[4 + c] + fx * (pixels[6 + c] - pixels[4 + c]);
        // Exact equality depends on blending along x first and then along y, in this form; another
        // order could round differently.
        EXPECT_EQ(out[c], top + fy * (bottom - top)) << c;
    }
    EXPECT_EQ(out[2], 9.0f);
    EXPECT_EQ(out[3], 9.0f);
    // Packed selection: mask 0b0101 fills D+1 and D+3 from the first two floats.
    std::vector<float> packed = sampleAt(image, 1.5f, 0.5f, 0b0101, false);
    // (1.5, 0.5) is pixel 1 of row 0, holding 4 and -1. The stored floats go to the selected
    // registers in turn, not by channel position.
    EXPECT_EQ(packed, (std::vector<float> { 9, 4.0f, 9, -1.0f }));
}

TEST(PixelShaderImageAccess, StreamedReadsMoveWithTheOutput)
{
    uint32_t pixels[8];
    for (uint32_t i = 0; i < 8; ++i)
        pixels[i] = argb(255, 30 + i, 20, 10);
    // Positional channels, also across passes of four and a remainder.
    ProgramBuilder p(8, 4);
    // No coordinate is ever loaded into r0: a streamed read takes its position from the image's
    // own cursor, so r0 can serve as the destination too.
    p.sample(0, 1, 0, 0, 15).write(0).advance();
    std::vector<float> out(7 * 4, -1.0f);
    Instance in(p.build(), floatImage(out.data(), 7, 1, 4), { argbImage(pixels, 8, 1) });
    in->slot(1).flags() = render::kSlotStreamed;
    runRows(*in.in, 4, 1);   // the first four pixels
    for (int i = 0; i < 4; ++i) {
        EXPECT_EQ(out[4 * i], float(30 + i) * kUnit) << i;
        EXPECT_EQ(out[4 * i + 1], 20 * kUnit);
        EXPECT_EQ(out[4 * i + 2], 10 * kUnit);
        EXPECT_EQ(out[4 * i + 3], 255 * kUnit);
    }
    // A fixed cursor reads the same pixel in every lane.
    std::fill(out.begin(), out.end(), -1.0f);
    // The assignment replaces all flags, so the streamed bit has to be given again. Red of pixel
    // 3, out[12], would be 33 with a moving cursor and is 30 with a fixed one.
    in->slot(1).flags() = render::kSlotStreamed | render::kSlotCursorFixed;
    runRows(*in.in, 4, 1);
    EXPECT_EQ(out[0], 30 * kUnit);
    EXPECT_EQ(out[12], 30 * kUnit);
}

TEST(PixelShaderImageAccess, AStreamedReadAfterTheAdvanceStaysInsideEachSpan)
{
    // Six pixels run as four and a remainder of two, both images moved on
    // to the remainder as the rasteriser's hooks do; the two pixels past
    // them must never be read, however the program orders advance and sample.
    uint32_t pixels[8];
    // The last two pixels carry red 200, a value no expected output has, so reading too far shows
    // up as a wrong colour.
    for (uint32_t i = 0; i < 8; ++i)
        pixels[i] = argb(255, i < 6 ? 30 + i : 200, 20, 10);
    for (bool advanceFirst : { false, true }) {
        ProgramBuilder p(8, 4);
        if (advanceFirst)
            p.advance().sample(0, 1, 0, 0, 15).write(0);
        else
            p.sample(0, 1, 0, 0, 15).write(0).advance();
        std::vector<float> out(6 * 4, -1.0f);
        Instance in(p.build(), floatImage(out.data(), 6, 1, 4), { argbImage(pixels, 8, 1) });
        in->slot(1).flags() = render::kSlotStreamed;
        in->runSpan(4, 1, 4);
        // Both pointers are set by hand to pixel 4 before the second span. For the output that is
        // 4 pixels of 4 floats. The remainder then runs with two lanes, because the width must be
        // a multiple of the lane count.
        in->descriptor(0).pixels = reinterpret_cast<uint8_t*>(out.data() + 4 * 4);
        in->descriptor(1).pixels = reinterpret_cast<uint8_t*>(pixels + 4);
        in->runSpan(2, 1, 2);
        for (int i = 0; i < 6; ++i)
            EXPECT_EQ(out[size_t(4 * i)], float(30 + i) * kUnit) << i << (advanceFirst ? " advance first" : "");
    }
}

TEST(PixelShaderImageAccess, SampleOfAnUncountedImageAbandonsTheRow)
{
    uint32_t pixels[4] = {};
    ProgramBuilder p(8, 4);
    p.number(0, 5).sample(4, 5, 0, 0).write(0, 8).advance();
    std::vector<float> out(4 * 2 * 4, -1.0f);
    // Images 0-2 have pixels; image 5 is past the first null descriptor.
    render::ShaderImageDesc empty {};
    // The list starts at image 1, so the empty descriptors are images 3 and 4. Image 5 has pixels
    // of its own, but the gap before it keeps it from being counted. The sample ends the row ahead
    // of the write, which is why every float stays -1.
    Instance in(p.build(), floatImage(out.data(), 4, 2, 4), { argbImage(pixels, 2, 2), argbImage(pixels, 2, 2), empty,
                                                               empty, argbImage(pixels, 2, 2) });
    runRows(*in.in, 4, 2);
    for (float v : out)
        EXPECT_EQ(v, -1.0f);
}

struct WriteCase {
    const char* name;
    float r, g, b, a;
    uint8_t mask;
    uint32_t want;
};

TEST(PixelShaderImageAccess, WritesClampToAlphaAndRoundTiesToEven)
{
    const float nan = std::nanf("");
    // Alpha is clamped to 0..1 first and colours are then limited to it, so red 0.8 under alpha
    // 0.5 becomes 0.5 * 255 = 127.5, a tie that goes to the even 128. An unselected colour is
    // written as 0, while an unselected alpha counts as 1. A NaN alpha ends as 0 and takes the
    // colours down with it.
    const WriteCase cases[] = {
        { "alpha above 1", 0.5f, 0.5f, 0.5f, 2.0f, 15, argb(255, 128, 128, 128) },
        { "alpha below 0", 0.5f, 0.5f, 0.5f, -1.0f, 15, 0 },
        { "colour above alpha", 0.8f, 0.2f, 0.0f, 0.5f, 15, argb(128, 128, 51, 0) },
        { "negative colour", -0.2f, 0.2f, 1.0f, 1.0f, 15, argb(255, 0, 51, 255) },
        { "red not selected", 1.0f, 1.0f, 1.0f, 1.0f, 0b0111, argb(255, 0, 255, 255) },
        { "alpha not selected", 0.5f, 1.0f, 0.0f, 0.0f, 0b1110, argb(255, 128, 255, 0) },
        { "NaN", nan, 0.5f, 0.5f, nan, 15, 0 },
    };
    for (const WriteCase& c : cases) {
        ProgramBuilder p(4, 4);
        p.number(0, c.r).number(1, c.g).number(2, c.b).number(3, c.a).write(0, c.mask).advance();
        // The second word guards against writing past the single pixel, and the fill in the first
        // shows that unselected channels are overwritten, not kept.
        uint32_t out[2] = { 0xdeadbeefu, 0xdeadbeefu };
        Instance in(p.build(), argbImage(out, 1, 1));
        runRows(*in.in, 1, 1);
        EXPECT_EQ(out[0], c.want) << c.name;
        EXPECT_EQ(out[1], 0xdeadbeefu) << c.name;
        // Leaving alpha out also changes the register: `write` stores 1.0 in r3, which the program
        // had loaded with 0. Code that reads the register after such a write sees the new value.
        if (!(c.mask & 1)) {
            EXPECT_EQ(in->cell(3).f[0], 1.0f) << c.name;
        }
    }
    // 16-bit output: the same values in 16-bit words, blue first.
    ProgramBuilder p(4, 4);
    // Red 0.8 is limited to alpha 0.5 and lands in word 2 as 128; green 0.25 * 255 = 63.75 rounds
    // to 64.
    p.number(0, 0.8f).number(1, 0.25f).number(2, 0.0f).number(3, 0.5f).write(0).advance();
    uint16_t wide[4] = {};
    render::ShaderImageDesc image { 1, 1, render::ShaderImageDesc::makeFormat(render::kShaderPixels16, 4, 8), reinterpret_cast<uint8_t*>(wide) };
    Instance in(p.build(), image);
    runRows(*in.in, 1, 1);
    EXPECT_EQ(wide[0], 0);
    EXPECT_EQ(wide[1], 64);
    EXPECT_EQ(wide[2], 128);
    EXPECT_EQ(wide[3], 128);
}

TEST(PixelShaderImageAccess, FloatWritesWithMaskZeroClearTheirChannels)
{
    ProgramBuilder p(4, 3);
    // The registers hold nonzero values, so zeros in the output can only come from the empty mask.
    // The bit comparison below also rules out -0, and the seventh float guards the end.
    p.number(0, 1).number(1, 2).number(2, 3).write(0, 0).advance();
    float out[7];
    std::fill(std::begin(out), std::end(out), -1.0f);
    Instance in(p.build(), floatImage(out, 2, 1, 3));
    runRows(*in.in, 2, 1);
    for (int i = 0; i < 6; ++i)
        EXPECT_EQ(std::bit_cast<uint32_t>(out[i]), 0u) << i;
    EXPECT_EQ(out[6], -1.0f);
    // Channels past the fourth are written as 0.
    ProgramBuilder q(4, 6);
    q.number(0, 1).number(1, 2).number(2, 3).number(3, 4).write(0).advance();
    float six[6];
    std::fill(std::begin(six), std::end(six), -1.0f);
    Instance wide(q.build(), floatImage(six, 1, 1, 6));
    runRows(*wide.in, 1, 1);
    // Float output is not clamped to 1: the 2, 3 and 4 arrive unchanged.
    EXPECT_EQ(std::vector<float>(six, six + 6), (std::vector<float> { 1, 2, 3, 4, 0, 0 }));
}

} // namespace
} // namespace coreplayer
