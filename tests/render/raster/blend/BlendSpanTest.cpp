// Blend modes: one pixel per mode at its edges (saturation, a transparent or
// opaque source, equal colours, and overlay's and invert's own rounding),
// every mode over random premultiplied pixels against pixman's operators,
// and the layer stack's copy.

#include "render/raster/blend/BlendMode.h"
#include "render/raster/blend/BlendSpan.h"
#include "render/raster/blend/FilterList.h"
#include "render/raster/primitives/ColorTransform.h"
#include "render/raster/primitives/RasterFlags.h"
#include "render/raster/tables/RasterTables.h"

#include <gtest/gtest.h>
#include <pixman.h>

#include <cstdlib>
#include <random>
#include <vector>

namespace coreplayer {

namespace {

// Lanes are given blue first, the order RPixel's braces take. The casts are needed because braces
// reject a narrowing int.
render::RPixel px(int b, int g, int r, int a) { return { uint16_t(b), uint16_t(g), uint16_t(r), uint16_t(a) }; }

// blendPixel changes its destination in place; taking d by value leaves the caller's pixel as it
// was, so both inputs can be reused for the reference.
render::RPixel blended(render::RPixel s, render::RPixel d, int mode)
{
    render::blendPixel(s, d, mode);
    return d;
}

struct Case {
    const char* name;
    int mode;
    // Compared exactly. In "subtract adds the alphas" blue is 100 - 10 = 90 while alpha is 100 +
    // 20 = 120. In the source-over row blue is 200 * 127 / 255, rounded to 100, and red is 128 +
    // 100 = 228.
    render::RPixel source, destination, expected;
};

// The values the formulas give, including where they depart from the usual
// operators (overlay of a transparent source lowers the upper lanes by one).
const Case kCases[] = {
    { "screen of a full lane", render::kBlendScreen, px(255, 0, 0, 255), px(10, 200, 90, 255), px(255, 200, 90, 255) },
    { "multiply by opaque white", render::kBlendMultiply, px(255, 255, 255, 255), px(10, 200, 90, 255), px(10, 200, 90, 255) },
    { "add saturates, alpha too", render::kBlendAdd, px(200, 10, 100, 200), px(100, 20, 100, 100), px(255, 30, 200, 255) },
    { "subtract stops at zero", render::kBlendSubtract, px(200, 10, 100, 200), px(100, 20, 100, 100), px(0, 10, 0, 255) },
    { "subtract adds the alphas", render::kBlendSubtract, px(10, 10, 10, 20), px(100, 20, 100, 100), px(90, 10, 90, 120) },
    { "alpha of source alpha 0 clears", render::kBlendAlpha, px(0, 0, 0, 0), px(10, 200, 90, 255), px(0, 0, 0, 0) },
    { "erase of source alpha 255 clears", render::kBlendErase, px(0, 0, 0, 255), px(10, 200, 90, 255), px(0, 0, 0, 0) },
    { "difference of equal colours", render::kBlendDifference, px(40, 50, 60, 255), px(40, 50, 60, 255), px(0, 0, 0, 255) },
    { "hardlight of a transparent source", render::kBlendHardlight, px(0, 0, 0, 0), px(10, 200, 90, 255), px(10, 200, 90, 255) },
    { "overlay of a transparent source", render::kBlendOverlay, px(0, 0, 0, 0), px(10, 200, 127, 255), px(10, 199, 127, 255) },
    { "invert of opaque black", render::kBlendInvert, px(0, 0, 0, 255), px(10, 200, 90, 255), px(245, 55, 165, 255) },
    { "invert of a half source", render::kBlendInvert, px(0, 0, 0, 128), px(10, 200, 90, 255), px(127, 127, 127, 255) },
    { "overlay of white over white", render::kBlendOverlay, px(255, 255, 255, 255), px(255, 255, 255, 255), px(254, 254, 254, 255) },
    { "normal and layer are source over", render::kBlendLayer, px(0, 0, 128, 128), px(200, 200, 200, 255), px(100, 100, 228, 255) },
};

// Subtract, invert and the modes outside the formulas have no case here and fall to OVER. A mode
// added to the pixman test therefore needs a case first, or it is compared with source over.
pixman_op_t pixmanOp(int mode)
{
    switch (mode) {
    case render::kBlendMultiply: return PIXMAN_OP_MULTIPLY;
    case render::kBlendScreen: return PIXMAN_OP_SCREEN;
    case render::kBlendLighten: return PIXMAN_OP_LIGHTEN;
    case render::kBlendDarken: return PIXMAN_OP_DARKEN;
    case render::kBlendDifference: return PIXMAN_OP_DIFFERENCE;
    case render::kBlendAdd: return PIXMAN_OP_ADD;
    // Destination times source alpha, so alpha 0 clears the pixel.
    case render::kBlendAlpha: return PIXMAN_OP_IN_REVERSE;
    // Destination times one minus source alpha, so alpha 255 clears the pixel.
    case render::kBlendErase: return PIXMAN_OP_OUT_REVERSE;
    case render::kBlendOverlay: return PIXMAN_OP_OVERLAY;
    case render::kBlendHardlight: return PIXMAN_OP_HARD_LIGHT;
    default: return PIXMAN_OP_OVER;
    }
}

uint32_t word(const render::RPixel& p) { return p.toWord(); }

uint32_t pixmanBlend(uint32_t source, uint32_t destination, int mode)
{
    // The images wrap the addresses of the two parameters instead of copying them, so the
    // composite writes its result straight into destination. The layout matches toWord's, alpha in
    // the top byte, and 4 is the row stride in bytes.
    pixman_image_t* s = pixman_image_create_bits(PIXMAN_a8r8g8b8, 1, 1, &source, 4);
    pixman_image_t* d = pixman_image_create_bits(PIXMAN_a8r8g8b8, 1, 1, &destination, 4);
    pixman_image_composite32(pixmanOp(mode), s, nullptr, d, 0, 0, 0, 0, 0, 0, 1, 1);
    pixman_image_unref(s);
    pixman_image_unref(d);
    return destination;
}

render::RPixel randomPremultiplied(std::mt19937& random)
{
    int a = int(random() % 256);
    // A quarter of the draws are forced to alpha 0 or 255, edges that an even draw would give only
    // once in 256 each.
    if (random() % 4 == 0)
        a = random() % 2 ? 255 : 0;
    // A lane never exceeds alpha: with a = 100 it is 0 to 100. Alpha 0 gives all-zero lanes.
    auto lane = [&] { return a ? int(random() % uint32_t(a + 1)) : 0; };
    return px(lane(), lane(), lane(), a);
}

// Compares byte by byte, since subtracting whole words would let lanes borrow from each other:
// 0x0100 and 0x00ff differ by 1 as numbers but by 255 in the lowest lane.
int worstLane(uint32_t a, uint32_t b)
{
    int worst = 0;
    for (int shift = 0; shift < 32; shift += 8)
        worst = std::max(worst, std::abs(int((a >> shift) & 0xff) - int((b >> shift) & 0xff)));
    return worst;
}

} // namespace

TEST(BlendSpan, TheFormulasGiveTheirOwnValues)
{
    // Exact equality matters here: the 199 that overlay gives for 200 under a transparent source
    // would pass the tolerance of two used against pixman.
    for (const Case& c : kCases)
        EXPECT_EQ(blended(c.source, c.destination, c.mode), c.expected) << c.name;
}

TEST(BlendSpan, ModesMatchPixmanOperatorsWithinTwo)
{
    const int modes[] = { render::kBlendMultiply, render::kBlendScreen, render::kBlendLighten, render::kBlendDarken, render::kBlendDifference, render::kBlendAdd,
        render::kBlendAlpha, render::kBlendErase, render::kBlendOverlay, render::kBlendHardlight };
    // The fixed seed repeats the same pixels on every run. One generator serves all modes, so
    // adding or moving a mode changes the pixels of those after it.
    std::mt19937 random(38);
    for (int mode : modes) {
        int worst = 0;
        for (int i = 0; i < 20000; ++i) {
            render::RPixel s = randomPremultiplied(random), d = randomPremultiplied(random);
            worst = std::max(worst, worstLane(word(blended(s, d, mode)), pixmanBlend(word(s), word(d), mode)));
        }
        // Checked once per mode on the worst of 20000 pairs, so a wrong formula gives one message,
        // not thousands.
        EXPECT_LE(worst, 2) << "mode " << mode;
    }
}

TEST(BlendSpan, SpansOfOneSourceEqualSpansOfItsCopies)
{
    std::mt19937 random(7);
    for (int mode = 1; mode <= 15; ++mode) {
        render::RPixel source = randomPremultiplied(random);
        // An odd length, so a loop taking pixels in pairs also has one left over.
        render::RPixel a[37], b[37], sources[37];
        for (int i = 0; i < 37; ++i) {
            a[i] = b[i] = randomPremultiplied(random);
            sources[i] = source;
        }
        // With the flag true the span reads only the first source; with false it reads one per
        // pixel. Both runs start from equal destinations and must end equal.
        render::blendSpan(&source, a, 37, mode, true, nullptr);
        render::blendSpan(sources, b, 37, mode, false, nullptr);
        for (int i = 0; i < 37; ++i)
            EXPECT_EQ(a[i], b[i]) << "mode " << mode << " pixel " << i;
    }
}

// A span of each formula mode (3..14, its formulas chosen once for the
// span) against blendPixel of every pixel: one source or a run of them, premultiplied
// pixels and any 16-bit lanes (the formulas read the low bytes), lengths
// 0 to 40.
TEST(BlendSpan, ASpanOfEachModeIsBlendPixelOfEachPixel)
{
    std::mt19937 random(219);
    auto any = [&] {
        if (random() & 1)
            return randomPremultiplied(random);
        return render::RPixel { uint16_t(random()), uint16_t(random()), uint16_t(random()), uint16_t(random()) };
    };
    for (int mode = render::kBlendMultiply; mode <= render::kBlendHardlight; ++mode)
        for (bool single : { false, true })
            for (int32_t n = 0; n <= 40; ++n) {
                // At least one source exists even for n = 0, so data() has a pixel behind it. The
                // static_cast is needed: span(size_t(n)) would be parsed as the declaration of a
                // function.
                std::vector<render::RPixel> sources(size_t(std::max(n, 1))), span(static_cast<size_t>(n));
                for (render::RPixel& p : sources)
                    p = any();
                for (render::RPixel& p : span)
                    p = any();
                // Copied before blendSpan runs, since that writes over span in place.
                std::vector<render::RPixel> want = span;
                for (int32_t i = 0; i < n; ++i)
                    render::blendPixel(sources[single ? 0 : size_t(i)], want[size_t(i)], mode);
                render::blendSpan(sources.data(), span.data(), n, mode, single, nullptr);
                ASSERT_EQ(span, want) << "mode " << mode << " single " << single << " n " << n;
            }
}

// Screen's vector form against its formulas: every pair of low bytes in
// every lane (the upper bytes set at random: the formulas read only the
// low ones), one source or a run, from an even and an odd start.
TEST(BlendSpan, ScreenOfEveryPairOfBytesInEveryLane)
{
    // A failed ASSERT returns from the test at once, possibly while the vector form is switched
    // off. The destructor switches it on again for the tests that follow.
    struct VectorFlag {
        VectorFlag() { render::rasterInitTables(); }
        ~VectorFlag() { render::setSimdAvailable(true); }
    } restore;
    std::mt19937 random(2193);
    std::vector<render::RPixel> sources(65536 + 1), below(65536 + 1);
    for (int32_t i = 0; i < 65536; ++i) {
        auto high = [&] { return uint16_t((random() & 1) ? (random() & 0xff00) : 0); };
        // Lane j of pixel i: the pair (i >> 8, i & 0xff) turned by j.
        uint16_t s[4], d[4];
        for (int j = 0; j < 4; ++j) {
            // Adding a constant modulo 65536 only reorders the values, so each lane still meets
            // all 65536 pairs once. For i = 0x0102, lane 0 has source 0x01 over 0x02, and lane 1
            // has 0x0102 + 0x4d2f = 0x4e31, so 0x4e over 0x31.
            int32_t turned = (i + j * 0x4d2f) & 0xffff;
            s[j] = uint16_t((turned >> 8) | high());
            d[j] = uint16_t((turned & 0xff) | high());
        }
        sources[size_t(i)] = { s[0], s[1], s[2], s[3] };
        below[size_t(i)] = { d[0], d[1], d[2], d[3] };
    }
    // Start 1 moves both runs on by one pixel, which changes their alignment for the vector code.
    for (int32_t start : { 0, 1 })
        for (bool single : { false, true }) {
            std::vector<render::RPixel> want = below, got = below;
            int32_t n = 65536 - start;
            // The scalar span runs first and is checked against blendPixel; only then does it
            // serve as the reference for the vector form.
            render::setSimdAvailable(false);
            render::blendSpan(sources.data() + start, want.data() + start, n, render::kBlendScreen, single, nullptr);
            for (int32_t i = start; i < 65536; ++i) {
                render::RPixel p = below[size_t(i)];
                // A single source is the first one of the span, so its index is start, not 0.
                render::blendPixel(sources[size_t(single ? start : i)], p, render::kBlendScreen);
                ASSERT_EQ(want[size_t(i)], p) << "scalar " << i;
            }
            render::setSimdAvailable(true);
            render::blendSpan(sources.data() + start, got.data() + start, n, render::kBlendScreen, single, nullptr);
            // Whole vectors are compared, so the pixels outside the span, index 65536 and also
            // index 0 when start is 1, must come out the same both ways.
            ASSERT_EQ(got, want) << "start " << start << " single " << single;
        }
}

TEST(BlendSpan, TheShaderModeWithoutAShaderPaintsLikeNormal)
{
    // A half-transparent source makes the result depend on both source and destination.
    render::RPixel s = px(0, 60, 120, 128), d1 = px(200, 100, 50, 255), d2 = d1;
    render::blendSpan(&s, &d1, 1, render::kBlendShader, true, nullptr);
    render::blendSpan(&s, &d2, 1, render::kBlendNormal, true, nullptr);
    EXPECT_EQ(d1, d2);
}

TEST(FilterList, ACopyKeepsAtMost24LevelsAndItsOwnTransforms)
{
    render::FilterList source;
    render::ColorTransform halfAlpha;
    halfAlpha.kind = render::ColorTransform::kMultiply;
    halfAlpha.terms.aMul = 128;
    for (int i = 0; i < 24; ++i)
        ASSERT_TRUE(source.push(uint8_t(i % 15 + 1), i == 3 ? &halfAlpha : nullptr));
    // The list is full at 24 levels; a further push is refused, not stored.
    EXPECT_FALSE(source.push(render::kBlendMultiply, nullptr));
    source.count = 30;   // as a caller's longer record would say
    render::FilterList copy;
    render::FilterList::copy(copy, source);
    // Restores the true count, so source again describes the 24 levels it holds.
    source.count = 24;
    EXPECT_EQ(copy.count, 24);
    ASSERT_NE(copy.transforms[3], nullptr);
    // A different pointer shows that the copy has its own transform and does not share the
    // source's.
    EXPECT_NE(copy.transforms[3], source.transforms[3]);
    // The copy has a lookup table for the level with a transform, and none for level 2, which has
    // no transform.
    ASSERT_NE(copy.tables[3], nullptr);
    EXPECT_EQ(copy.tables[2], nullptr);
    // The level table halves every lane of an alpha-only transform.
    copy.current = 3;
    render::RPixel p = px(200, 100, 50, 250);
    // applyLevelTables works on the level named by current. A factor of 128 out of 256 takes alpha
    // 250 to 125, and the premultiplied colours shrink with it: 200 to 100, 100 to 50, 50 to 25.
    render::applyLevelTables(copy, &p, 1);
    EXPECT_EQ(p, px(100, 50, 25, 125));
    render::FilterList empty;
    // Copying replaces what the destination held: an empty source leaves count 0 and no stale
    // transform at level 3.
    render::FilterList::copy(copy, empty);
    EXPECT_EQ(copy.count, 0);
    EXPECT_EQ(copy.transforms[3], nullptr);
}

} // namespace coreplayer
