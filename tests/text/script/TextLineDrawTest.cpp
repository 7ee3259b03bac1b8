// TextLines made and shown through the bindings, drawn by the software
// rasteriser: a Liberation Sans line covers the pixels FreeType's own
// rendering of the same glyphs at hb-shape's places covers; runs of other
// colours, a colour transform, a turned line (inside its bounds), a line of
// spaces and a line set up again show what they should.

#include "tests/player/display/script/objects/WorldScreen.h"
#include "tests/text/script/HbAdvances.h"
#include "tests/text/script/LineWorld.h"

#include "text/script/LineNatives.h"
#include "vm/builtins/vector/TypedVectorObject.h"
#include "vm/builtins/vector/VectorClass.h"
#include "vm/core/builtins/BuiltinClassId.h"

#include <gtest/gtest.h>

#include <ft2build.h>
#include FT_FREETYPE_H
#include FT_OUTLINE_H

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <string>
#include <vector>

namespace coreplayer::test {
namespace {

using qorex::Atom;

// Both pictures, the screen's and FreeType's, are row-major arrays of this size (19200 words), so
// one index names the same pixel in each.
constexpr int32_t kWidth = 240, kHeight = 80;
// The oracle opens this file by path while the lines ask for "LiberationSans" by name; the
// comparison holds only while both lead to the same face.
constexpr const char* kLiberationSans = "/usr/share/fonts/truetype/liberation2/LiberationSans-Regular.ttf";

// Edges are inclusive. The box starts inside out (left 240, right -1) so that the first pixel
// found sets all four sides through min and max. A single pixel gives left == right, which is not
// empty.
struct Box {
    int32_t left = kWidth, top = kHeight, right = -1, bottom = -1;
    bool empty() const { return right < left; }
};

// The pixels whose alpha is above 'threshold'.
Box inkBox(const std::vector<uint32_t>& picture, uint32_t threshold = 32)
{
    Box b;
    for (int32_t y = 0; y < kHeight; ++y)
        for (int32_t x = 0; x < kWidth; ++x)
            if ((picture[size_t(y * kWidth + x)] >> 24) > threshold) {
                b.left = std::min(b.left, x);
                b.right = std::max(b.right, x);
                b.top = std::min(b.top, y);
                b.bottom = std::max(b.bottom, y);
            }
    return b;
}

double totalAlpha(const std::vector<uint32_t>& picture)
{
    double sum = 0;
    for (uint32_t v : picture)
        sum += v >> 24;
    return sum;
}

// FreeType's unhinted, anti-aliased rendering of the text's glyphs at
// hb-shape's advances from the pen (x, baseline), as alpha words.
std::vector<uint32_t> freeTypePicture(const std::string& text, double size, double x, double baseline)
{
    std::vector<uint32_t> picture(size_t(kWidth * kHeight), 0);
    FT_Library library = nullptr;
    FT_Face face = nullptr;
    // A failure here returns an empty picture, which the caller's size assertion turns into a test
    // failure instead of a comparison with blank pixels.
    if (FT_Init_FreeType(&library) || FT_New_Face(library, kLiberationSans, 0, &face))
        return {};
    const std::vector<int> advances = hbAdvances(kLiberationSans, text);
    // Pixels per font unit: with 2048 units per em, size 32 makes a unit 1/64 px.
    const double scale = size / face->units_per_EM;
    std::vector<double> coverage(picture.size(), 0);
    // FreeType takes a plain function pointer, so the span callback cannot capture anything; the
    // coverage array reaches it through this struct and the user pointer.
    struct Canvas {
        std::vector<double>* coverage;
    } canvas {&coverage};
    // The size is in 26.6 fixed point, and at 72 dpi a point is a pixel: 32 becomes 2048.
    FT_Set_Char_Size(face, 0, FT_F26Dot6(size * 64), 72, 72);
    double pen = x;
    // Each byte is taken as one character and one glyph, so the text must be ASCII and must shape
    // without ligatures.
    for (size_t i = 0; i < text.size() && i < advances.size(); ++i) {
        if (FT_Load_Glyph(face, FT_Get_Char_Index(face, FT_ULong(text[i])), FT_LOAD_NO_HINTING | FT_LOAD_NO_BITMAP))
            return {};
        // The outline belongs to the face's glyph slot and the next load replaces it, so it can be
        // moved in place. A pen at 10.25 moves it by 656 sixty-fourths, and baseline 50 by 30 * 64
        // = 1920 upwards.
        FT_Outline& outline = face->glyph->outline;
        // Canvas rows from the top: y up becomes kHeight - row.
        FT_Outline_Translate(&outline, FT_Pos(std::lrint(pen * 64)), FT_Pos(std::lrint((kHeight - baseline) * 64)));
        FT_Raster_Params params {};
        // Direct mode hands spans to the callback instead of filling a bitmap. FreeType does not
        // clip them to the canvas then, so the callback has to check row and column itself.
        params.flags = FT_RASTER_FLAG_AA | FT_RASTER_FLAG_DIRECT;
        params.user = &canvas;
        params.gray_spans = [](int y, int count, const FT_Span* spans, void* user) {
            auto* c = static_cast<Canvas*>(user);
            // FreeType's y counts up from the canvas bottom: y 30, the first row above baseline
            // 50, becomes row 49.
            const int row = kHeight - 1 - y;
            if (row < 0 || row >= kHeight)
                return;
            for (int s = 0; s < count; ++s)
                for (int k = 0; k < spans[s].len; ++k) {
                    const int column = spans[s].x + k;
                    if (column >= 0 && column < kWidth)
                        (*c->coverage)[size_t(row * kWidth + column)] += spans[s].coverage / 255.0;
                }
        };
        FT_Outline_Render(library, &outline, &params);
        // The pen stays unrounded; only each glyph's translation is rounded to 1/64 px, so the
        // error does not grow along the text.
        pen += advances[i] * scale;
    }
    FT_Done_Face(face);
    FT_Done_FreeType(library);
    // Neighbouring glyphs may share a pixel and their coverages add up, so 0.6 + 0.6 is capped at
    // 1 and stored as alpha 255.
    for (size_t i = 0; i < picture.size(); ++i)
        picture[i] = uint32_t(std::lrint(std::min(1.0, coverage[i]) * 255)) << 24;
    return picture;
}

TEST(TextLineDraw, LiberationSansCoversWhatFreeTypeCovers)
{
    DisplayWorld::run([](DisplayWorld& w) {
        WorldScreen screen(w, kWidth, kHeight);
        Lines lines(w);
        const char* text = "Hamburg 1902";
        // The fractional x makes the comparison depend on sub-pixel placement as well as on
        // shapes.
        lines.show(lines.element(text, lines.format("LiberationSans", 32)), 10.25, 50);
        const std::vector<uint32_t> drawn = screen.render();
        const std::vector<uint32_t> oracle = freeTypePicture(text, 32, 10.25, 50);
        ASSERT_EQ(oracle.size(), drawn.size());
        const Box a = inkBox(drawn), b = inkBox(oracle);
        ASSERT_FALSE(b.empty());
        ASSERT_FALSE(a.empty()) << "the line is drawn";
        EXPECT_LE(std::abs(a.left - b.left), 1);
        EXPECT_LE(std::abs(a.right - b.right), 1);
        EXPECT_LE(std::abs(a.top - b.top), 1);
        EXPECT_LE(std::abs(a.bottom - b.bottom), 1);
        const double total = totalAlpha(oracle);
        EXPECT_NEAR(totalAlpha(drawn), total, total * 0.03) << "the same ink";
        // Pixel by pixel: edges sampled at 4 x 4 points against exact areas.
        double difference = 0, inked = 0;
        for (size_t i = 0; i < drawn.size(); ++i) {
            const int da = int(drawn[i] >> 24), oa = int(oracle[i] >> 24);
            difference += std::abs(da - oa);
            // Counting pixels with ink in either picture keeps the empty background from diluting
            // the mean. The boxes were found not empty above, so the divisor is not zero.
            inked += std::max(da, oa) > 0;
        }
        // The mean difference over inked pixels may be up to 20.4 of 255 levels.
        EXPECT_LT(difference / inked, 255 * 0.08);
        // Black text: every drawn pixel is black, premultiplied.
        for (uint32_t v : drawn)
            ASSERT_EQ(v & 0xffffff, 0u);
    });
}

TEST(TextLineDraw, RunsKeepTheirColoursThroughTheColourTransform)
{
    DisplayWorld::run([](DisplayWorld& w) {
        WorldScreen screen(w, kWidth, kHeight);
        Lines lines(w);
        Atom red = lines.element("MMM", lines.format("LiberationSans", 40, 0xff0000));
        Atom blue = lines.element("MMM", lines.format("LiberationSans", 40, 0x0000ff));
        // At x 0 with two equal strings, the colours meet at half the text width, which is
        // therefore also a stage column.
        Atom line = lines.show(lines.group({red, blue}), 0, 50);
        std::vector<uint32_t> drawn = screen.render();
        EXPECT_EQ(lines.native(line)->renderNode().lastRunCount(), 2);
        // Only fully opaque pixels are kept, since premultiplied edge pixels hold scaled colours.
        // The lambda reads drawn by reference, so the calls after the second render see the new
        // picture.
        auto opaque = [&](int32_t x0, int32_t x1) {
            std::vector<uint32_t> found;
            for (int32_t y = 0; y < kHeight; ++y)
                for (int32_t x = x0; x < x1; ++x)
                    if ((drawn[size_t(y * kWidth + x)] >> 24) == 0xff)
                        found.push_back(drawn[size_t(y * kWidth + x)]);
            return found;
        };
        const double width = w.number(line, "textWidth");
        const int32_t middle = int32_t(width / 2);
        // Two columns on either side of the middle are left out, where the runs could meet.
        for (uint32_t v : opaque(0, middle - 2))
            ASSERT_EQ(v, 0xffff0000u);
        for (uint32_t v : opaque(middle + 2, kWidth))
            ASSERT_EQ(v, 0xff0000ffu);
        // The loops above pass on an empty list; this shows that the left half really had pixels
        // to check.
        EXPECT_FALSE(opaque(0, middle - 2).empty());
        // Red multiplier 0 and green offset 255: red shows as green, blue
        // as cyan.
        Atom ct = w.make("zolvo.geom.ColorTransform", {w.num(0), w.num(1), w.num(1), w.num(1), w.num(0), w.num(255), w.num(0), w.num(0)});
        w.set(w.get(line, "transform"), "colorTransform", ct);
        drawn = screen.render();
        for (uint32_t v : opaque(0, middle - 2))
            ASSERT_EQ(v, 0xff00ff00u);
        for (uint32_t v : opaque(middle + 2, kWidth))
            ASSERT_EQ(v, 0xff00ffffu);
    });
}

TEST(TextLineDraw, ARotatedLineRunsDownAndALineOfSpacesDrawsNothing)
{
    DisplayWorld::run([](DisplayWorld& w) {
        WorldScreen screen(w, kWidth, kHeight);
        Lines lines(w);
        Atom spaces = lines.show(lines.element("    ", lines.format("LiberationSans", 20)), 10, 40);
        std::vector<uint32_t> drawn = screen.render();
        // With threshold 0 even the faintest pixel would make the box non-empty.
        EXPECT_TRUE(inkBox(drawn, 0).empty());
        EXPECT_EQ(screen.drawer().cacheOf(w.node(spaces)), nullptr);
        w.call(w.stage, "removeChild", {spaces});
        // Turned a quarter: the line runs down from its origin, inside its bounds.
        Atom turned = lines.show(lines.element("HHHH", lines.format("LiberationSans", 16)), 100, 5, "rotate90");
        drawn = screen.render();
        const Box box = inkBox(drawn);
        ASSERT_FALSE(box.empty());
        EXPECT_GT(box.bottom - box.top, 2 * (box.right - box.left)) << "the glyphs run along the stage's y";
        // Asked for in the stage's coordinates, the bounds can be compared directly with pixel
        // columns and rows.
        Atom bounds = w.call(turned, "getBounds", {w.stage});
        // Rounding outwards plus one pixel allows for anti-aliased edges: bounds starting at x
        // 95.3 admit ink from column 94.
        EXPECT_GE(box.left, int32_t(std::floor(w.number(bounds, "x"))) - 1);
        EXPECT_GE(box.top, int32_t(std::floor(w.number(bounds, "y"))) - 1);
        EXPECT_LE(box.right, int32_t(std::ceil(w.number(bounds, "x") + w.number(bounds, "width"))) + 1);
        EXPECT_LE(box.bottom, int32_t(std::ceil(w.number(bounds, "y") + w.number(bounds, "height"))) + 1);
    });
}

TEST(TextLineDraw, ALineSetUpAgainShowsItsNewText)
{
    DisplayWorld::run([](DisplayWorld& w) {
        WorldScreen screen(w, kWidth, kHeight);
        Lines lines(w);
        Atom format = lines.format("LiberationSans", 30);
        Atom element = lines.element("Hello", format);
        Atom line = lines.show(element, 10, 40);
        const std::vector<uint32_t> before = screen.render();
        w.call(element, "replaceText", {w.num(0), w.num(5), w.str("World")});
        Atom block = w.get(line, "textBlock");
        // The same line object is filled again and is still on the stage, so it is not shown a
        // second time. Null makes it the block's first line, and width 1000 leaves room for the
        // whole word.
        w.call(block, "recreateTextLine", {line, qorex::kNullObjectAtom, w.num(1000)});
        // Set up again, the line is back at the origin.
        w.set(line, "x", w.num(10));
        w.set(line, "y", w.num(40));
        // This draws through renderChanges, so the equality with a full render below also shows
        // that nothing of "Hello" is left behind.
        const std::vector<uint32_t> after = screen.renderChanges();
        EXPECT_GT(differing(before, after), size_t(50));
        // The old line must go first, or the fresh one would be drawn over it and darken the edge
        // pixels.
        w.call(w.stage, "removeChild", {line});
        lines.show(lines.element("World", format), 10, 40);
        EXPECT_EQ(screen.render(), after) << "as a new line of that text";
    });
}

} // namespace
} // namespace coreplayer::test
