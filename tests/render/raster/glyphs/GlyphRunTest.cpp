// Glyph runs: the grey and sub-pixel composite arithmetic (with and without
// gamma, transparent runs, phases and their spill), exact placement through
// the scanline walk on every target format, the span limits, and the
// contrast and luminance tables; the grey span's blend path.

#include "render/raster/blend/BlendMode.h"
#include "render/raster/blend/FilterList.h"
#include "render/raster/glyphs/GlyphSpans.h"
#include "render/raster/glyphs/GlyphTables.h"
#include "tests/render/raster/context/ColourReference.h"
#include "tests/render/raster/context/RasterTestSupport.h"
#include "tests/render/raster/glyphs/GlyphRunSupport.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <deque>

namespace coreplayer::testing {

namespace {

// Opaque colours have the same value premultiplied or not, so the expected pixels need no alpha
// scaling.
constexpr uint32_t kOpaqueRed = 0xffff0000u;
constexpr uint32_t kOpaqueBlack = 0xff000000u;

// Takes the channels in memory order, blue first, so expected pixels read in the reverse order of
// the 0xAARRGGBB colours.
render::RPixel bgra(int b, int g, int r, int a) { return { uint16_t(b), uint16_t(g), uint16_t(r), uint16_t(a) }; }

TEST(GlyphRuns, GreyCoverageCompositesWithAndWithoutGamma)
{
    // A row composites one line of coverage in a single span, with one expected pixel for each
    // coverage value. The row gives its own background, because opaque and translucent
    // destinations take different paths once gamma is on.
    struct Case {
        const char* what;
        uint32_t colour;
        uint8_t gamma;
        uint8_t luminanceClass;
        render::RPixel under;
        std::vector<uint8_t> coverage;
        std::vector<render::RPixel> expected;
    };
    // Traced for red over white at coverage 128: blue has S = 0 and d = 255, (255 * 255) >> 8 =
    // 254, (-254 * 128) >> 8 = -127, and 255 - 127 = 128. At coverage 255 the product shifts down
    // to -254, so 1 is left rather than 0. Over clear at class 3 the coverage 128 becomes 120, and
    // (255 * 120) >> 8 = 119.
    const Case cases[] = {
        // d + (((S - ((A d) >> 8)) c) >> 8), rounding down for negative products.
        { "plain over white", kOpaqueRed, 0, 0, kWhite, { 255, 128, 64, 1, 0 },
            { bgra(1, 1, 255, 255), bgra(128, 128, 255, 255), bgra(191, 191, 255, 255), bgra(254, 254, 255, 255),
                kWhite } },
        { "plain translucent over clear", 0x80800000u, 0, 0, render::RPixel {}, { 255 }, { bgra(0, 0, 127, 127) } },
        // Opaque destination: gamma space, alpha kept; enc[255 - 128] = 173.
        { "gamma over white", kOpaqueBlack, 1, 0, kWhite, { 128 }, { bgra(173, 173, 173, 255) } },
        // Translucent destination: the coverage goes through the class's
        // curve first (class 0: the encode table, 128 -> 174; class 3: 120).
        { "gamma over clear, class 0", kOpaqueBlack, 1, 0, render::RPixel {}, { 128 }, { bgra(0, 0, 0, 173) } },
        { "gamma over clear, class 3", kOpaqueBlack, 1, 3, render::RPixel {}, { 128 }, { bgra(0, 0, 0, 119) } },
    };
    ImageStore images;
    for (const Case& c : cases) {
        RunSource s(render::ColorKind::GreyGlyphs);
        render::GlyphRecord r = placed(images.grey({ c.coverage }), 10, 4, c.colour, c.gamma);
        // Set by hand because the helper that places a glyph has no argument for the class.
        r.luminanceClass = c.luminanceClass;
        s.run().addGlyph(r, 0);
        std::vector<render::RPixel> out = s.span(4, 10, 10 + int32_t(c.coverage.size()), c.under);
        EXPECT_EQ(out, c.expected) << c.what;
    }
}

TEST(GlyphRuns, GreySpansBlendTheirCoverageWithTheModeAndTheLevelTables)
{
    // The coverage composites over clear first, then blends with what is
    // below: a clear pixel leaves it as it is.
    const uint32_t below = 0xff3c78c8u;
    render::ColorTransform fade;
    fade.kind = render::ColorTransform::kMultiply | render::ColorTransform::kAdd;
    fade.terms = { 160, 0, 256, 30, 256, 0, 256, 0 };
    // The reference function works in floating point on the same colour and background, so the
    // expected values do not come from the code under test.
    struct Case {
        const char* what;
        uint32_t colour;
        uint8_t mode;
        const render::ColorTransform* level;
        ReferenceComposite composite;
    };
    const Case cases[] = {
        { "multiply", 0xffc85014u, render::kBlendMultiply, nullptr, multiply },
        { "multiply, translucent colour", 0x80602010u, render::kBlendMultiply, nullptr, multiply },
        { "multiply, level transform", 0xffc85014u, render::kBlendMultiply, &fade, multiply },
        // Layer: source-over after the level tables.
        { "layer, level transform", 0xffc85014u, render::kBlendLayer, &fade, over },
    };
    const std::vector<uint8_t> coverage { 255, 200, 128, 64, 0 };
    ImageStore images;
    for (const Case& c : cases) {
        RunSource s(render::ColorKind::GreyGlyphs);
        // This field carries the blend mode as well; the plain glyph tests set it to 1.
        s.source.seeThrough = c.mode;
        if (c.level) {
            render::FilterList pushed;
            ASSERT_TRUE(pushed.push(c.mode, c.level));
            s.source.layerStack = new render::FilterList;
            render::FilterList::copy(*s.source.layerStack, pushed);
        }
        s.run().addGlyph(placed(images.grey({ coverage }), 10, 4, c.colour), 0);
        s.run().sortForPainting();
        s.context.selectRow(4);
        // One pixel more on each side than the glyph covers. The span starts at 9 and the glyph at
        // 10, so the first and last pixels check what happens outside the coverage.
        std::vector<render::RPixel> out(coverage.size() + 2, render::RPixel::fromWord(below));
        render::greyGlyphSpan(s.source, 9, 9 + int32_t(out.size()), out.data());
        for (size_t x = 0; x < out.size(); ++x) {
            Channels colour {};
            if (x >= 1 && x <= coverage.size()) {
                colour = channels(c.colour);
                // Coverage scales all four channels, alpha included: an opaque colour at coverage
                // 128 enters the blend with alpha 128.
                for (double& channel : colour)
                    channel = channel * coverage[x - 1] / 255;
            }
            // The level transform comes after the coverage and also applies to pixels the glyph
            // does not reach, whose colour is all zero at this point.
            if (c.level)
                colour = transformed(*c.level, toWord(colour));
            uint32_t want = toWord(c.composite(colour, below));
            // Up to two units of difference are accepted, because the span works in integers and
            // the reference in floating point.
            EXPECT_LE(largestDifference(out[x].toWord(), want), 2)
                << c.what << " at " << x << ": " << std::hex << out[x].toWord() << " want " << want;
        }
    }
}

TEST(GlyphRuns, SubpixelWordsSkipTransparentRunsAndGammaPassesZeroCoverageThroughTheTables)
{
    ImageStore images;
    {
        // The second word marks itself and the next as transparent: the
        // third pixel keeps white although its word has coverage.
        RunSource s(render::ColorKind::SubpixelGlyphs);
        // The low three bytes are coverage for red, green and blue. 0x00ff8000 has full red, half
        // green and no blue, so black over white gives red 1, green 128 and blue 255. In the
        // second word the high byte is 1, which skips one further pixel.
        s.run().addGlyph(placed(images.subpixel({ { 0x00ff8000u, 0x01000000u, 0x00ff0000u, 0x000000ffu } }), 0, 0,
                             kOpaqueBlack),
            0);
        EXPECT_EQ(s.span(0, 0, 4, kWhite),
            (std::vector<render::RPixel> { bgra(255, 128, 1, 255), kWhite, kWhite, bgra(1, 255, 255, 255) }));
    }
    {
        RunSource s(render::ColorKind::SubpixelGlyphs);
        s.run().addGlyph(placed(images.subpixel({ { 0x00000000u } }), 0, 0, kOpaqueBlack, 1), 0);
        // A zero word without a skip count still runs through the tables: the background value 1
        // decodes to 0 and is encoded as 0, so the pixel changes although nothing covers it.
        EXPECT_EQ(s.span(0, 0, 1, bgra(1, 1, 1, 255)), (std::vector<render::RPixel> { bgra(0, 0, 0, 255) }));
    }
}

TEST(GlyphRuns, PhasedSubpixelGlyphsShiftCoverageAndSpillIntoTheNextPixel)
{
    // Two words of blue and green coverage at columns 4 and 5; the glyph
    // reaches column 6 through its phase.
    struct Case {
        uint8_t phase;
        std::vector<render::RPixel> columns4to7;
    };
    // The phase moves the coverage right by that many sub-pixels, in the order red, green, blue.
    // Each word covers green and blue. Moved by one, column 4 keeps only blue, column 5 has red
    // from its neighbour and its own blue, and column 6 gets red alone. Moved by two, column 4 is
    // untouched, and columns 5 and 6 each get red and green.
    const Case cases[] = {
        { 1, { bgra(0, 255, 255, 255), bgra(0, 255, 0, 255), bgra(255, 255, 0, 255), kWhite } },
        { 2, { kWhite, bgra(255, 0, 0, 255), bgra(255, 0, 0, 255), kWhite } },
    };
    ImageStore images;
    render::GlyphImage* image = images.subpixel({ { 0x0000ffffu, 0x0000ffffu } });
    for (const Case& c : cases) {
        RunSource s(render::ColorKind::SubpixelGlyphs);
        s.run().addGlyph(placed(image, 4, 0, kOpaqueBlack, 1, c.phase), 0);
        EXPECT_EQ(s.span(0, 4, 8, kWhite), c.columns4to7) << int(c.phase);
        // A span that starts at the spill pixel still receives it.
        s.context.selectRow(1);
        // The span starts at column 6, so the expected values drop the first two. The coverage for
        // it has to come from the image word of column 5, which lies outside the span.
        EXPECT_EQ(s.span(0, 6, 8, kWhite), std::vector<render::RPixel>(c.columns4to7.begin() + 2, c.columns4to7.end()))
            << int(c.phase);
        // A span that ends before the image's last column gets no spill.
        s.context.selectRow(1);
        EXPECT_EQ(s.span(0, 4, 7, kWhite)[2], c.columns4to7[2]) << int(c.phase);
    }
}

TEST(GlyphRuns, SpanEndsDecideWhichGlyphsAreReached)
{
    ImageStore images;
    render::GlyphImage* image = images.grey({ { 255, 255 } });
    struct Case {
        const char* what;
        int32_t glyphX;
        int32_t x0, x1;
        int32_t changed;   // pixels of the span that change
    };
    // Each glyph is two pixels wide and both ranges are half open. At 8 it covers 8 and 9 and
    // misses a span from 10; at 9 it reaches only pixel 10; at 13 only pixel 13 is inside, because
    // the span stops before 14. In the last row the glyph covers 32700 and 32701, left of the
    // span.
    const Case cases[] = {
        { "glyph ending at the span start", 8, 10, 14, 0 },
        { "glyph starting at the span end", 14, 10, 14, 0 },
        { "glyph straddling the start", 9, 10, 14, 1 },
        { "glyph straddling the end", 13, 10, 14, 1 },
        { "span past the key range", 32700, 32767, 32800, 0 },
    };
    for (const Case& c : cases) {
        RunSource s(render::ColorKind::GreyGlyphs);
        s.run().addGlyph(placed(image, c.glyphX, 0, kOpaqueRed), 0);
        std::vector<render::RPixel> out = s.span(0, c.x0, c.x1, kWhite);
        EXPECT_EQ(int32_t(std::count_if(out.begin(), out.end(), [](const render::RPixel& p) { return p != kWhite; })),
            c.changed)
            << c.what;
    }
}

// Reads pixel (x, y) of a target as 0xAARRGGBB (16-bit: 5-5-5 channels
// widened to 8 bits as the row reader does, alpha 255).
uint32_t readPixel(const Target& t, int32_t x, int32_t y)
{
    const uint8_t* row = t.store.getPixels() + size_t(y) * size_t(t.store.getRowBytes());
    if (t.context.row().format != render::kRasterFormat16) {
        uint32_t v;
        // Copied bytewise, which avoids reading the byte buffer through a pointer of another type.
        std::memcpy(&v, row + size_t(x) * 4, 4);
        return v;
    }
    uint16_t v;
    std::memcpy(&v, row + size_t(x) * 2, 2);
    // Turns 31 into 255 and 1 into 15 but keeps 0 at 0, so black stays black instead of becoming
    // 7.
    auto widen = [](uint32_t c) { return c ? c * 8 + 7 : 0; };
    return 0xff000000u | widen((v >> 10) & 31) << 16 | widen((v >> 5) & 31) << 8 | widen(v & 31);
}

uint32_t inFormat(int32_t format, uint32_t argb)
{
    if (format != render::kStoreRgb555)
        return argb;
    // Applies the same widening after dropping the low three bits, so expected 8-bit values can be
    // compared with what is read back: 128 gives 16 and then 135, while 1 gives 0.
    auto narrow = [](uint32_t c) { return (c >> 3) ? (c >> 3) * 8 + 7 : 0; };
    return 0xff000000u | narrow((argb >> 16) & 255) << 16 | narrow((argb >> 8) & 255) << 8 | narrow(argb & 255);
}

TEST(GlyphRuns, RunsPaintAtTheirExactPixelsOnEveryTargetFormat)
{
    ImageStore images;
    // Top row 255, 128; bottom row 64, 1 (stored bottom-up).
    render::GlyphImage* grey = images.grey({ { 255, 128 }, { 64, 1 } });
    render::GlyphImage* subpixel = images.subpixel({ { 0x00ff0000u, 0x0000ff00u }, { 0x000000ffu, 0x00808080u } });
    struct Expect {
        int32_t x, y;
        uint32_t argb;
    };
    // Besides the four pixels of the glyph, each list names neighbours on all four sides that have
    // to stay white, which catches a shift by one row or column.
    struct Case {
        render::ColorKind kind;
        render::GlyphImage* image;
        uint32_t colour;
        std::vector<Expect> pixels;
    };
    const Case cases[] = {
        { render::ColorKind::GreyGlyphs, grey, kOpaqueRed,
            { { 5, 2, 0xffff0101u }, { 6, 2, 0xffff8080u }, { 5, 3, 0xffffbfbfu }, { 6, 3, 0xfffffefeu },
                { 4, 2, 0xffffffffu }, { 7, 3, 0xffffffffu }, { 5, 1, 0xffffffffu }, { 5, 4, 0xffffffffu } } },
        { render::ColorKind::SubpixelGlyphs, subpixel, kOpaqueBlack,
            { { 5, 2, 0xff01ffffu }, { 6, 2, 0xffff01ffu }, { 5, 3, 0xffffff01u }, { 6, 3, 0xff808080u },
                { 4, 2, 0xffffffffu }, { 7, 3, 0xffffffffu }, { 5, 1, 0xffffffffu }, { 5, 4, 0xffffffffu } } },
    };
    for (int32_t format : { render::kStoreRgb555, render::kStoreArgbOpaque, render::kStoreArgb }) {
        for (const Case& c : cases) {
            Target t(12, 6, format, 1);
            // Dithering would vary the 5-bit values with the position, and the comparison below is
            // exact.
            t.context.settings().dither = false;
            uint8_t* pixels = t.store.getPixels();
            // Fills the target with white. In the 5-5-5 format white is 0x7fff, stored low byte
            // first, so filling it with 0xff bytes would also set the unused top bit.
            if (format != render::kStoreRgb555)
                std::memset(pixels, 0xff, size_t(t.store.getRowBytes()) * 6);
            else
                for (int32_t i = 0; i < 6 * t.store.getRowBytes() / 2; ++i)
                    std::memcpy(pixels + 2 * i, "\xff\x7f", 2);
            render::RColor source;
            render::RColor::setKind(source, c.kind);
            source.seeThrough = 1;
            static_cast<render::GlyphImageRun*>(source.kindData)->addGlyph(placed(c.image, 5, 2, c.colour), 0);
            render::RColor::buildCache(source, &t.context);
            // The first edge is still used after the second is added; a deque leaves it where it
            // is, and a vector might move it.
            std::deque<render::REdge> edges;
            render::REdge& left = edges.emplace_back(edge(0, 0, 0, 6, &source));
            // The two vertical edges at x = 0 and x = 12 enclose the whole 12 by 6 target, so only
            // the coverage of the glyphs limits what is painted. The second edge winds the
            // opposite way and closes the area.
            render::REdge& right = edges.emplace_back(edge(12, 0, 12, 6, &source, render::REdge::kRuleNonZero, -1));
            left.next = &right;
            t.context.addShape(&left, &source, 0, nullptr);
            // Pixels are read only after the flush, and the source and its edges have to stay
            // alive until then.
            t.context.flush();
            for (const Expect& e : c.pixels)
                EXPECT_EQ(readPixel(t, e.x, e.y), inFormat(format, e.argb))
                    << "format " << format << " kind " << int(c.kind) << " at " << e.x << "," << e.y;
            // The source is released last, once the shape has been painted and checked; the images
            // belong to the store and serve the next format.
            render::RColor::releaseCache(source);
        }
    }
}

TEST(GlyphTables, ContrastCurvesAreMonotoneAndPassThroughTheirPoints)
{
    const uint8_t coverages[] = { 1, 2, 4, 8, 16, 32, 48, 64, 80, 96, 112, 128, 144, 160, 176, 192, 208, 224, 240, 248,
        252, 254, 255 };
    // One row for each entry in the coverage list and one column for each class from 1 to 7. Class
    // 0 has no column because it is checked separately, hence the c - 1 below.
    const uint8_t values[][7] = { { 1, 1, 1, 2, 3, 4, 7 }, { 1, 1, 2, 3, 5, 7, 11 }, { 2, 3, 4, 6, 8, 12, 17 },
        { 4, 5, 7, 11, 15, 20, 26 }, { 9, 10, 15, 21, 26, 33, 42 }, { 18, 20, 29, 39, 47, 55, 65 },
        { 28, 31, 44, 56, 65, 75, 85 }, { 38, 42, 59, 73, 82, 92, 103 }, { 48, 53, 74, 89, 99, 109, 119 },
        { 59, 65, 89, 105, 114, 124, 134 }, { 70, 77, 104, 121, 130, 139, 149 }, { 82, 90, 120, 136, 145, 154, 162 },
        { 94, 103, 135, 152, 160, 168, 175 }, { 108, 117, 151, 167, 174, 181, 188 },
        { 122, 132, 167, 182, 188, 194, 200 }, { 138, 149, 183, 197, 202, 207, 212 },
        { 155, 166, 200, 212, 216, 220, 223 }, { 176, 187, 217, 227, 229, 232, 234 },
        { 202, 212, 236, 241, 243, 244, 245 }, { 220, 228, 245, 249, 249, 250, 250 },
        { 233, 239, 251, 252, 253, 253, 253 }, { 243, 247, 253, 254, 254, 254, 254 },
        { 255, 255, 255, 255, 255, 255, 255 } };
    const uint8_t (*curves)[256] = render::textContrastCurves();
    // Compares addresses, not contents: class 0 has to be the encode table itself.
    EXPECT_EQ(curves[0], render::gammaEncodeTable());
    for (int c = 1; c <= 7; ++c) {
        EXPECT_EQ(curves[c][0], 0) << c;
        for (size_t p = 0; p < std::size(coverages); ++p)
            EXPECT_EQ(curves[c][coverages[p]], values[p][c - 1]) << "class " << c << " coverage " << int(coverages[p]);
        // Checks the entries between the listed points as well, so an interpolation that dips
        // between two correct points fails.
        for (int i = 1; i < 256; ++i)
            EXPECT_LE(curves[c][i - 1], curves[c][i]) << "class " << c << " at " << i;
    }
    // Dark colours thin, light ones thicken.
    EXPECT_LT(curves[1][128], 128);
    // At coverage 128 class 1 gives 82 and class 7 gives 162.
    EXPECT_GT(curves[7][128], 128);
    EXPECT_EQ(render::gammaDecodeTable()[1], 0);
    EXPECT_EQ(render::gammaEncodeTable()[127], 173);
}

TEST(GlyphTables, LuminanceClassesOfTextColours)
{
    struct Case {
        uint32_t argb;
        uint8_t expected;
    };
    // Several rows are pairs on either side of a class boundary: blue 0xfe gives 1 and 0xff gives
    // 2, and 0xff5405 gives 3 and 0xff5500 gives 4. No row expects class 0, even for black.
    const Case cases[] = { { 0xff000000u, 1 }, { 0x000000feu, 1 }, { 0x000000ffu, 2 }, { 0x00fe0002u, 2 },
        { 0x00ff0000u, 3 }, { 0x00ff5405u, 3 }, { 0x00ff5500u, 4 }, { 0x00ffffffu, 7 }, { 0x00ffb400u, 6 } };
    for (const Case& c : cases)
        EXPECT_EQ(render::textLuminanceClass(c.argb), c.expected) << std::hex << c.argb;
}

} // namespace

} // namespace coreplayer::testing
