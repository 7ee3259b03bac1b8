/*
 * Interpolation between two states of a morph is checked for numbers, rectangles, colours and
 * matrices, along with the test for transforms that change nothing but alpha. The ratio counts in
 * 65536ths, so the start is reached at 0 and the exact end only at 65536; at 65535 the integer
 * forms reach the end only if rounding closes the gap. Matrices need extra care, because
 * interpolating them can convert the operands in place to the form asked for.
 */
#include "render/raster/primitives/ColorTransform.h"
#include "render/raster/primitives/Interpolate.h"
#include "render/raster/primitives/Matrix.h"
#include "render/raster/primitives/SRect.h"

#include <gtest/gtest.h>

namespace {

TEST(InterpolateTest, RoundedStepsAtTheRatiosOfAMorph)
{
    struct Case {
        int32_t start, end, ratio, expected;
    };
    // For the two extremes the difference is 4294967295, and half of it added to the start gives
    // -0.5, which rounds up to 0.
    const Case cases[] = {
        { 0, 100, 0, 0 },
        { 0, 100, 32768, 50 },
        { 0, 100, 65535, 100 },          // 99.998 rounds up
        { 0, 100, 1, 0 },                // 100 / 65536
        { 0, 1, 32768, 1 },              // a half rounds up
        { 0, -1, 32768, 0 },             // -0.5 rounds up too
        { 100, 50, 32768, 75 },
        { -2147483647 - 1, 2147483647, 32768, 0 },   // the difference needs 64 bits
        { 7, 7, 65535, 7 },
        { 0, 200, 65536, 200 },
    };
    for (const Case& c : cases)
        EXPECT_EQ(render::morphStep(c.start, c.end, c.ratio), c.expected) << c.start << " " << c.end << " " << c.ratio;
}

TEST(InterpolateTest, RectanglesStepEachCoordinate)
{
    render::SRECT a { 0, 100, 0, 100 }, b { 100, 200, 100, 200 }, out;
    render::SRECT::interpolate(a, b, 0x8000, out);
    EXPECT_EQ(out, (render::SRECT { 50, 150, 50, 150 }));
    // 100 / 65536 of a step rounds to nothing, so the first ratio above 0 still gives the start.
    // In the same way 65535 already gives the end, but only because the distance is short.
    render::SRECT::interpolate(a, b, 1, out);
    EXPECT_EQ(out, a);
    render::SRECT::interpolate(a, b, 0, out);
    EXPECT_EQ(out, a);
    render::SRECT::interpolate(a, b, 65535, out);
    EXPECT_EQ(out, b);
}

TEST(InterpolateTest, ColoursStepPerChannel)
{
    struct Case {
        uint32_t start, end;
        int32_t ratio;
        uint32_t expected;
    };
    // Ratios at or below 0 give the start and those from 0x10000 give the end. In the last row
    // alpha falls from 128 to 64, red from 255 to 127.5 and so to 0x80, and blue rises from 16 to
    // 32.
    const Case cases[] = {
        { 0xff000000u, 0xffffffffu, 0x8000, 0xff808080u },   // 127.5 rounds up
        { 0xff000000u, 0xffffffffu, 0, 0xff000000u },
        { 0xff000000u, 0xffffffffu, -5, 0xff000000u },
        { 0xff000000u, 0xffffffffu, 65535, 0xffffffffu },
        { 0xff000000u, 0xffffffffu, 0x10000, 0xffffffffu },
        { 0x80ff0010u, 0x00000030u, 0x8000, 0x40800020u },   // falling channels
    };
    for (const Case& c : cases)
        EXPECT_EQ(render::interpolateColor(c.start, c.end, c.ratio), c.expected) << std::hex << c.start << " " << c.ratio;

    // The pairs cover a falling channel, the full range in both directions and a channel that does
    // not change.
    const uint16_t s[4] = { 100, 0, 65535, 1000 }, e[4] = { 50, 65535, 0, 1000 };
    uint16_t out[4];
    render::interpolateColor16(s, e, 0x8000, out);
    EXPECT_EQ(out[0], 75);
    EXPECT_EQ(out[1], 32768);   // 32767.5 up
    EXPECT_EQ(out[2], 32768);   // 65535 - 32767.5 = 32767.5 up
    EXPECT_EQ(out[3], 1000);
    render::interpolateColor16(s, e, 0, out);
    EXPECT_EQ(out[1], 0);
    // Over the full 16-bit range the last ratio misses the end by one, while the short step from
    // 100 to 50 rounds onto it.
    render::interpolateColor16(s, e, 65535, out);
    EXPECT_EQ(out[1], 65534);   // 65535 * 65535 / 65536 = 65534.00002
    EXPECT_EQ(out[0], 50);
}

TEST(InterpolateTest, MatricesInTheFormThePlayerAsksFor)
{
    render::MATRIX a, b;
    // One operand is fixed and the other float, so the calls below must bring them to a common
    // form before stepping.
    render::MATRIX::setScaleFixed(0x10000, 0x20000, a);
    a.tx = 0;
    a.ty = 10;
    render::MATRIX::setScaleFloat(3.0f, 4.0f, b);
    b.tx = 101;
    b.ty = 20;
    render::MATRIX out;
    // Fixed: b converted in place, every term stepped with rounding.
    render::MATRIX::interpolate(a, b, 0x8000, out, false);
    // The caller's own matrix has changed form, so code that reads it afterwards has to look at
    // its type again.
    EXPECT_FALSE(b.isFloat());
    EXPECT_FALSE(out.isFloat());
    // Halfway from 1.0 to 3.0 is 2.0, and from 2.0 to 4.0 is 3.0, in 65536ths.
    EXPECT_EQ(out.fx.a, 0x20000);
    EXPECT_EQ(out.fx.d, 0x30000);
    EXPECT_EQ(out.tx, 51);   // 50.5 rounds up
    EXPECT_EQ(out.ty, 15);

    render::MATRIX c, d;
    render::MATRIX::setScaleFixed(0x10000, 0x10000, c);
    render::MATRIX::setScaleFloat(2.0f, 0.5f, d);
    // Asking for float converts the fixed operand this time.
    render::MATRIX::interpolate(c, d, 65535, out, true);
    EXPECT_TRUE(c.isFloat());
    EXPECT_TRUE(out.isFloat());
    // Float terms are not rounded to a grid, so at 65535 the value stays just short of 2. The
    // comparison is exact, which is why the expected value is spelled out as an expression.
    EXPECT_EQ(out.fl.a, 1.0f + 65535.0f * 1.0f * (1.0f / 65536.0f));
    EXPECT_EQ(out.fl.d, 1.0f + 65535.0f * -0.5f * (1.0f / 65536.0f));
    render::MATRIX::interpolate(c, d, 0, out, true);
    EXPECT_EQ(out.fl.a, 1.0f);
}

TEST(InterpolateTest, AlphaOnlyTransforms)
{
    struct Case {
        const char* name;
        int16_t aMul, aAdd, rMul, rAdd, gMul, gAdd, bMul, bAdd;
        bool alphaOnly;
    };
    // The multiplier of alpha may be 0 to 256, the others must be exactly 256 and every addend
    // must be 0. Both -1 and 257 fall outside the range and are refused.
    const Case cases[] = {
        { "identity", 256, 0, 256, 0, 256, 0, 256, 0, true },
        { "alpha 128", 128, 0, 256, 0, 256, 0, 256, 0, true },
        { "alpha 0", 0, 0, 256, 0, 256, 0, 256, 0, true },
        { "alpha -1 is 0xffff", -1, 0, 256, 0, 256, 0, 256, 0, false },
        { "alpha 257", 257, 0, 256, 0, 256, 0, 256, 0, false },
        { "alpha add", 128, 1, 256, 0, 256, 0, 256, 0, false },
        { "red multiplier", 256, 0, 255, 0, 256, 0, 256, 0, false },
        { "blue add", 256, 0, 256, 0, 256, 0, 256, -3, false },
    };
    for (const Case& c : cases) {
        render::ColorTransform ct;
        // The kind is the same in all cases, so only the terms can make the results differ.
        ct.kind = render::ColorTransform::kMultiply | render::ColorTransform::kAdd;
        ct.terms = { c.aMul, c.aAdd, c.rMul, c.rAdd, c.gMul, c.gAdd, c.bMul, c.bAdd };
        EXPECT_EQ(render::ColorTransform::isAlphaOnly(ct), c.alphaOnly) << c.name;
    }
}

} // namespace
