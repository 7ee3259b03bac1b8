/*
 * Tables of cases with worked results pin down the colour arithmetic of the raster primitives.
 * Packed 0xAARRGGBB words go through colour transforms, gradient stops, alpha scaling and the way
 * back from premultiplied form, while the 16-bit channel paths are checked on their own colour
 * structs. The transform cases share one small builder, and each loop adds the case's name or
 * input to the failure message. The random parts use fixed seeds, so a failure can be repeated.
 */
#include "render/raster/primitives/ColorTransform.h"
#include "render/raster/primitives/PixelOps.h"
#include "render/raster/primitives/RPixel.h"

#include <cmath>
#include <cstdint>
#include <gtest/gtest.h>
#include <random>
#include <vector>

namespace {

// The terms come as multiplier and addend pairs in the order alpha, red, green, blue, with 256
// standing for a factor of one. As the cases below show, kind 1 multiplies, kind 2 adds, kind 3
// does both and kind 0 leaves colours alone whatever the terms hold.
render::ColorTransform transform(int32_t kind, render::ColorTransform::Terms terms)
{
    render::ColorTransform ct;
    ct.kind = kind;
    ct.terms = terms;
    return ct;
}

TEST(ColorTransform, ApplyToColorSaturatesEachChannel)
{
    const render::ColorTransform::Terms identity { 256, 0, 256, 0, 256, 0, 256, 0 };
    struct Case { const char* what; render::ColorTransform ct; uint32_t in, out; };
    // A product is shifted down by 8 before the addend joins it, and the sum is clamped to 0..255.
    // Red 200 doubled is 400 and becomes 255; blue 255 * 128 >> 8 truncates to 127. Red 5 times
    // -256 gives -5, and adding 10 brings it back to 5, so a negative product must survive until
    // the addition. Alpha 255 + 32767 = 33022 reads as -32514 in signed 16 bits and ends at 0, not
    // at 255.
    const Case cases[] = {
        { "kind 0 copies", transform(0, { 0, 99, 0, 99, 0, 99, 0, 99 }), 0x12345678, 0x12345678 },
        { "red doubled saturates", transform(1, { 256, 0, 512, 0, 256, 0, 256, 0 }), 0xffc80000, 0xffff0000 },
        { "alpha add -300", transform(2, { 256, -300, 256, 0, 256, 0, 256, 0 }), 0xff102030, 0x00102030 },
        { "alpha add -300, low alpha", transform(2, { 256, -300, 256, 0, 256, 0, 256, 0 }), 0x01102030, 0x00102030 },
        { "blue halved", transform(1, { 256, 0, 256, 0, 256, 0, 128, 0 }), 0x000000ff, 0x0000007f },
        { "negative multiplier", transform(3, { 256, 0, -256, 10, 256, 0, 256, 0 }), 0x00050000, 0x00050000 },
        { "sum wraps in 16 bits", transform(2, { 256, 32767, 256, 0, 256, 0, 256, 0 }), 0xff000000, 0x00000000 },
        { "identity terms, kind 3", transform(3, identity), 0x80402010, 0x80402010 },
    };
    for (const Case& c : cases)
        EXPECT_EQ(render::ColorTransform::applyToColor(c.ct, c.in), c.out) << c.what;
}

TEST(ColorTransform, GradientStopsStopAtSixteen)
{
    // Red is multiplied by 0 and gets 255, and blue 0x33 less 20 is 0x1f, so 0x80112233 turns into
    // 0x80ff221f. Twenty stops are passed in, and the last four must come back unchanged.
    render::ColorTransform ct = transform(3, { 256, 0, 0, 255, 256, 0, 256, -20 });
    std::vector<uint32_t> stops(20, 0x80112233);
    ct.applyToGradientStops(stops.data(), stops.size());
    for (size_t i = 0; i < stops.size(); ++i)
        EXPECT_EQ(stops[i], i < 16 ? 0x80ff221fu : 0x80112233u) << i;

    // All multipliers are 0 here, so the colour would turn black if kind 0 were not checked before
    // the terms are used.
    render::ColorTransform identity = transform(0, { 0, 0, 0, 0, 0, 0, 0, 0 });
    uint32_t colour = 0x01020304;
    identity.applyToGradientStops(&colour, 1);
    EXPECT_EQ(colour, 0x01020304u);
}

// Each byte of 0xAARRGGBB lands in its own channel, the high byte of every
// channel clear; toWord takes the word back.
TEST(RPixel, FromWordPutsEachByteInItsChannel)
{
    struct Case { uint32_t word; render::RPixel pixel; };
    // The pixel's channels are listed low byte first: blue, green, red, alpha. The word 0x80402010
    // therefore reads { 0x10, 0x20, 0x40, 0x80 }.
    const Case cases[] = {
        { 0x00000000u, { 0, 0, 0, 0 } },
        { 0xffffffffu, { 0xff, 0xff, 0xff, 0xff } },
        { 0x80402010u, { 0x10, 0x20, 0x40, 0x80 } },
        { 0x000000ffu, { 0xff, 0, 0, 0 } },
        { 0x0000ff00u, { 0, 0xff, 0, 0 } },
        { 0x00ff0000u, { 0, 0, 0xff, 0 } },
        { 0xff000000u, { 0, 0, 0, 0xff } },
        { 0x01fe807fu, { 0x7f, 0x80, 0xfe, 0x01 } },
    };
    for (const Case& c : cases) {
        render::RPixel p = render::RPixel::fromWord(c.word);
        EXPECT_EQ(p, c.pixel) << std::hex << c.word;
        EXPECT_EQ(p.toWord(), c.word) << std::hex << c.word;
    }
    std::mt19937 random(7);
    for (int i = 0; i < 10000; ++i) {
        uint32_t w = uint32_t(random());
        render::RPixel p = render::RPixel::fromWord(w);
        // The assertion ends the test at the first wrong word instead of reporting up to ten
        // thousand of them.
        ASSERT_EQ(p, (render::RPixel { uint16_t(w & 0xff), uint16_t(w >> 8 & 0xff), uint16_t(w >> 16 & 0xff), uint16_t(w >> 24) }))
            << std::hex << w;
    }
}

// Every count up to three passes and beyond, from every start within a
// pair: each pixel of the run takes the value, nothing on either side.
TEST(RPixel, FillPixelsWritesExactlyTheRun)
{
    std::mt19937 random(8);
    // The four guard channels all differ and use their high bytes, so a stray write of even one
    // channel next to the run shows up.
    const render::RPixel guard { 0xdead, 0xbeef, 0x1234, 0x5678 };
    for (int32_t start = 0; start < 3; ++start) {
        // Zero must write nothing. Most other counts sit on or next to a multiple of eight, where
        // a fill that works in blocks hands over to its remainder.
        for (int32_t count : { 0, 1, 2, 3, 7, 8, 9, 15, 16, 17, 23, 24, 25, 31, 255, 256 }) {
            render::RPixel value { uint16_t(random()), uint16_t(random()), uint16_t(random()), uint16_t(random()) };
            // The row has 'start' guards before the run and four behind it, so writes past either
            // end land inside the vector and are seen by the loop below.
            std::vector<render::RPixel> row(size_t(start + count + 4), guard);
            render::fillPixels(row.data() + start, count, value);
            for (int32_t i = 0; i < int32_t(row.size()); ++i)
                ASSERT_EQ(row[size_t(i)], i >= start && i < start + count ? value : guard)
                    << "start " << start << " count " << count << " at " << i;
        }
    }
}

TEST(PixelOps, ScaleAndUnpremultiply)
{
    struct Scale { uint32_t pixel, alpha, out; };
    // Alpha 255 must return the pixel bit for bit and alpha 0 must clear it. At 128 the channel
    // 0xff becomes 0x80 and 0x80 becomes 0x40; a channel of 1 at alpha 1 vanishes.
    const Scale scales[] = {
        { 0xffffffff, 0, 0 }, { 0x12345678, 255, 0x12345678 }, { 0xff0080ff, 128, 0x80004080 },
        { 0x01010101, 1, 0 },
    };
    for (auto c : scales)
        EXPECT_EQ(render::scalePixelByAlpha(c.pixel, c.alpha), c.out) << std::hex << c.pixel << " " << c.alpha;

    struct Unpremultiply { uint32_t pixel, out; };
    // Opaque pixels pass through unchanged. With alpha 1 a red of 1 is full strength and becomes
    // 0xff. With alpha 0 there is nothing to divide by, so the result is zero even where a channel
    // was set.
    const Unpremultiply cases[] = {
        { 0x80404040, 0x807f7f7f },   // (64 * 510 + 127) >> 8
        { 0xff102030, 0xff102030 }, { 0, 0 }, { 0x01010000, 0x01ff0000 }, { 0x00400000, 0x00000000 },
    };
    for (auto c : cases)
        EXPECT_EQ(render::unpremultiplyPixel(c.pixel), c.out) << std::hex << c.pixel;

    // Whole turns are dropped, so 450 degrees counts as 90, but -90 keeps its sign and is not
    // turned into 270.
    EXPECT_DOUBLE_EQ(render::degreesToRadians(450), M_PI / 2);
    EXPECT_DOUBLE_EQ(render::degreesToRadians(-90), -M_PI / 2);
}

} // namespace

namespace {

TEST(ColorTransform, ApplyToChannelsClampsSigned16BitResults)
{
    struct Case { const char* what; render::ColorTransform ct; uint16_t in; uint16_t out; };
    // Inputs are 16 bits wide, so they may exceed 255. 255 * 128 >> 8 is 127, plus 10 gives 137; 1
    // + 300 is clamped to 255. Kind 0 returns 300 as it came, without the clamp.
    const Case cases[] = {
        { "mul 128 add 10", transform(3, { 128, 10, 128, 10, 128, 10, 128, 10 }), 255, 137 },
        { "mul -256 add 0", transform(1, { -256, 0, -256, 0, -256, 0, -256, 0 }), 255, 0 },
        { "add only ignores the multiplier", transform(2, { 0, 5, 0, 5, 0, 5, 0, 5 }), 100, 105 },
        { "add saturates high", transform(2, { 256, 300, 256, 300, 256, 300, 256, 300 }), 1, 255 },
        { "kind 0 changes nothing", transform(0, { 0, 99, 0, 99, 0, 99, 0, 99 }), 300, 300 },
        // 0x7f00 + 0x7f00 wraps negative as a signed 16-bit value.
        { "16-bit wrap reads negative", transform(2, { 256, 0x7f00, 256, 0x7f00, 256, 0x7f00, 256, 0x7f00 }), 0x7f00, 0 },
    };
    for (const Case& c : cases) {
        // Two equal colours with four equal channels let one expected value cover every channel
        // and also show that the count is honoured past the first element.
        render::ColorChannels colours[2] = { { c.in, c.in, c.in, c.in }, { c.in, c.in, c.in, c.in } };
        render::ColorTransform::applyToChannels(c.ct, colours, 2);
        for (const render::ColorChannels& out : colours) {
            EXPECT_EQ(out.blue, c.out) << c.what;
            EXPECT_EQ(out.green, c.out) << c.what;
            EXPECT_EQ(out.red, c.out) << c.what;
            EXPECT_EQ(out.alpha, c.out) << c.what;
        }
    }
    // Each pair reaches its own channel: alpha, red, green, blue.
    render::ColorChannels one { 10, 20, 30, 40 };
    // The channel struct runs blue, green, red, alpha while the terms run the other way, so
    // distinct values and addends would expose a swapped pair: alpha 40 + 1, red 30 + 2, green 20
    // + 3, blue 10 + 4.
    render::ColorTransform::applyToChannels(transform(2, { 256, 1, 256, 2, 256, 3, 256, 4 }), &one, 1);
    EXPECT_EQ(one.alpha, 41);
    EXPECT_EQ(one.red, 32);
    EXPECT_EQ(one.green, 23);
    EXPECT_EQ(one.blue, 14);
}

} // namespace
