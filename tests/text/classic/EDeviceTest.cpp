// The output device in embedded-font mode against the font file the
// fixture was made from: run widths equal FreeType's unhinted advances and
// kerning pairs under the integer scaling (with letter spacing and
// small-text rounding by version), drawn runs cover what cairo paints of
// FreeType's outlines, and font data that runs past its tag aborts the
// content and draws nothing.

#include "tests/text/classic/FieldTestSupport.h"

#include "player/core/player/CorePlayer.h"
#include "player/display/nodedraw/SoftwareNodeDrawer.h"
#include "render/raster/edges/EdgeBuilder.h"
#include "tests/render/raster/context/RasterTestSupport.h"
#include "text/classic/engine/EChar.h"
#include "tools/rasterscene/ScenePainter.h"
#include "tools/rasterscene/cairo/CairoScene.h"

#include <ft2build.h>
#include FT_FREETYPE_H
#include FT_OUTLINE_H

#include <cmath>

namespace coreplayer::test {
namespace {

using text::EChar;
using text::EDevice;
using text::RichEdit;

// The em of the fixture's glyph data. It is exactly ten times DejaVu's 2048, so kFixtureEm /
// unitsPerEm() gives 10 with no remainder and font units become the device's units by a whole
// factor.
constexpr int32_t kFixtureEm = 20480;

// DejaVu Sans through FreeType, in font units (2048 per em).
class FreeTypeFace {
public:
    FreeTypeFace()
    {
        // EXPECT rather than ASSERT, since gtest's fatal assertions cannot be used in a
        // constructor.
        EXPECT_EQ(FT_Init_FreeType(&m_library), 0);
        EXPECT_EQ(FT_New_Face(m_library, QX_DEJAVU_TTF, 0, &m_face), 0);
    }
    ~FreeTypeFace()
    {
        // The face goes before the library: FT_Done_FreeType also frees the faces still open in
        // it, so closing the face afterwards would touch freed memory.
        FT_Done_Face(m_face);
        FT_Done_FreeType(m_library);
    }
    int32_t unitsPerEm() const { return m_face->units_per_EM; }
    // The unhinted advance in font units.
    int32_t advance(char16_t c)
    {
        // Without scaling, no character size has to be set on the face, and the advance comes back
        // in whole font units instead of 26.6 fixed point, so the expected widths start from exact
        // integers.
        EXPECT_EQ(FT_Load_Char(m_face, c, FT_LOAD_NO_SCALE | FT_LOAD_NO_HINTING), 0);
        return int32_t(m_face->glyph->advance.x);
    }
    int32_t kerning(char16_t left, char16_t right)
    {
        FT_Vector v {};
        // The unscaled mode keeps the value in font units, so it can be added to advance()
        // directly. A pair without kerning gives 0, and a pair set closer gives a negative x.
        FT_Get_Kerning(m_face, FT_Get_Char_Index(m_face, left), FT_Get_Char_Index(m_face, right), FT_KERNING_UNSCALED, &v);
        return int32_t(v.x);
    }
    // The pointer leads into the face's glyph slot, which the next FT_Load_Char overwrites,
    // whether through outline() or advance(). Finish with it before calling either again, as
    // addOutline() does.
    FT_Outline* outline(char16_t c)
    {
        EXPECT_EQ(FT_Load_Char(m_face, c, FT_LOAD_NO_SCALE | FT_LOAD_NO_HINTING), 0);
        return &m_face->glyph->outline;
    }

private:
    FT_Library m_library = nullptr;
    FT_Face m_face = nullptr;
};

// The small-text copy of the fixture's first font, as font 4 named "Small".
std::string smallTextFont()
{
    std::string line = dejaVuFontLine().substr(0, dejaVuFontLine().find('\n'));
    const std::string from = "id=1 name=\"DejaVu Sans\"";
    // If the id and name are not in the line, find() returns npos and replace() throws
    // std::out_of_range, so a changed fixture line fails the test instead of yielding a second
    // font 1.
    line.replace(line.find(from), from.size(), "id=4 name=\"Small\" flags=32");
    // The newline cut off above is put back because the next tags are appended straight to this
    // string.
    return line + "\n";
}

// One setting to measure under. The tests write it as a plain braced list, so the order of the
// fields is part of their tables.
struct Measure {
    int32_t version;
    int32_t size;            // twips
    bool kerning;
    int32_t letterSpacing;   // twips
    bool smallFont;
};

// What the run measures to from FreeType's numbers: each advance (and the
// kerning of its pair, from version 8 with kerning on) scaled to the
// fixture's em and the size, truncated; letter spacing from version 8; the
// small-text round-up from version 7.
int64_t expectedWidth(FreeTypeFace& ft, const std::u16string& s, const Measure& m)
{
    const int32_t factor = kFixtureEm / ft.unitsPerEm();
    int64_t sum = 0;
    for (size_t i = 0; i < s.size(); ++i) {
        int64_t adv = int64_t(ft.advance(s[i])) * factor;
        // The last character has no partner inside the run. The device is given no following run
        // in the test that uses this function, so it must leave that character unkerned as well.
        if (m.version >= 8 && m.kerning && i + 1 < s.size())
            adv += int64_t(ft.kerning(s[i], s[i + 1])) * factor;
        // Truncation happens per character, before the sum. At size 250, three glyphs of 1200 font
        // units give 250 * 12000 / 20480 = 146 each, 438 together, where truncating the total once
        // would give 439.
        int64_t h = m.size * adv / kFixtureEm + (m.version >= 8 ? m.letterSpacing : 0);
        // Rounds up to a whole pixel of 20 twips after the spacing is in: 146 becomes 165 - 5 =
        // 160, and 160 stays at 179 - 19 = 160.
        if (m.version >= 7 && m.smallFont)
            h = (h + 19) - (h + 19) % 20;
        sum += h;
    }
    return sum;
}

std::string editText(const Measure& m)
{
    // Font 4 is in the movie only when smallTextFont() is put ahead of this text; font 1 needs no
    // extra tag.
    return "DefineEditText id=3 bounds=0,8000,0,2000 font=" + std::string(m.smallFont ? "4" : "1") + " height="
        + std::to_string(m.size) + " flags=0x100\nPlaceObject depth=1 id=3\n";
}

using EmbeddedMeasure = FieldTest;

TEST_F(EmbeddedMeasure, RunWidthsFollowFreeTypesAdvancesAndKerning)
{
    FreeTypeFace ft;
    const Measure cases[] = {
        { 10, 200, true, 0, false },    // 10 px
        { 10, 250, true, 0, false },    // 12.5 px
        { 10, 1440, true, 0, false },   // 72 px
        { 10, 1440, false, 0, false },  // kerning off
        { 10, 250, true, 30, false },   // letter spacing
        { 7, 1440, true, 30, false },   // no kerning and no spacing below 8
        { 7, 250, false, 0, true },     // small text rounds up from 7
        { 6, 250, false, 0, true },     // and not below
    };
    const std::u16string runs[] = { u"AVATAR Toy.", u"WYVERN, LP: 0123", u"Hello yawn" };
    // With a kerning of zero, the rows with kerning on and off would expect the same widths and
    // could not tell whether the device applies it.
    ASSERT_NE(ft.kerning(u'A', u'V'), 0) << "the oracle font kerns A V";
    for (const Measure& m : cases) {
        // Each setting gets its own movie, because the version belongs to the movie as well as to
        // selectFormat().
        FieldMovie movie(m.version, smallTextFont() + editText(m));
        RichEdit* f = movie.field();
        ASSERT_NE(f, nullptr);
        for (const std::u16string& run : runs) {
            const std::vector<EChar> chars = charsOf(run);
            text::ECharFormat format = f->charFormat;
            // The format takes the size negated, while expectedWidth() works with the positive
            // one.
            format.size = -m.size;
            format.letterSpacing = m.letterSpacing;
            format.flags = m.kerning ? text::ECharFormat::kKerning : 0;
            text::DevicePass pass(f->device());
            // The expected widths hold for embedded fonts only, so the mode is checked before
            // anything is measured. The pass stays open until the end of the loop body, around
            // both calls that follow.
            ASSERT_EQ(f->device().mode(), EDevice::Mode::EmbeddedFonts);
            f->device().selectFormat(format, m.version);
            const double width = f->device().measureText(chars.data(), nullptr, int32_t(chars.size()));
            // Comparing doubles for equality is sound here: the expected width is a sum of whole
            // twips, which a double holds exactly.
            EXPECT_EQ(width, double(expectedWidth(ft, run, m)))
                << "version " << m.version << " size " << m.size << " '" << narrow(run) << "'";
        }
        EXPECT_FALSE(movie.player()->contentAborted());
    }
}

TEST_F(EmbeddedMeasure, TheLastPairKernsWithTheNextRunAndMetricsScale)
{
    FreeTypeFace ft;
    FieldMovie movie(10, editText({ 10, 1440, true, 0, false }));
    RichEdit* f = movie.field();
    text::ECharFormat format = f->charFormat;
    format.size = -1440;
    format.flags = text::ECharFormat::kKerning;
    const std::vector<EChar> a = charsOf(u"A"), v = charsOf(u"V");
    text::DevicePass pass(f->device());
    f->device().selectFormat(format, 10);
    int32_t kerning = 0;
    // With no following run the character is the last of its text, so the kerning reported through
    // the pointer must be 0.
    const double alone = f->device().measureText(a.data(), nullptr, 1, &kerning);
    EXPECT_EQ(kerning, 0);
    const double beforeV = f->device().measureText(a.data(), v.data(), 1, &kerning);
    const int32_t adjustment = ft.kerning(u'A', u'V') * (kFixtureEm / ft.unitsPerEm());
    // The device reports kerning with the opposite sign, positive when the pair moves closer. An
    // adjustment of -1000 at size 1440 gives 1440 * 1000 / 20480 = 70.
    EXPECT_EQ(kerning, int16_t(int64_t(1440) * -adjustment / kFixtureEm));
    // Advance and kerning are added in em units and truncated once. With an advance of 14010 and
    // an adjustment of -1000 this gives 914, while truncating them separately would give 985 - 70
    // = 915.
    EXPECT_EQ(beforeV, double(int64_t(1440) * (ft.advance(u'A') * 10 + adjustment) / kFixtureEm));
    EXPECT_LT(beforeV, alone);
    // Ascent and descent of the layout table at the size; the tab unit their mean.
    int32_t ascent = 0, descent = 0, tab = 0;
    f->device().getMetrics(ascent, descent, tab);
    // The products are truncated to whole twips: 1901 * 10 * 1440 / 20480 is 1336 and the descent
    // below is 339, so the tab unit is 1675 / 2 = 837.
    EXPECT_EQ(ascent, 1901 * 10 * 1440 / kFixtureEm);
    EXPECT_EQ(descent, 483 * 10 * 1440 / kFixtureEm);
    EXPECT_EQ(tab, (ascent + descent) / 2);
    // A code the font lacks takes no advance.
    const std::vector<EChar> missing = charsOf(u"\u4e00");
    EXPECT_EQ(f->device().measureText(missing.data(), nullptr, 1), 0.0);
}

// FreeType's outline of a run as a scene path in pixels: the glyphs at the
// pen positions the device uses (integer twips).
void addOutline(FreeTypeFace& ft, char16_t c, double penTwips, double baselineTwips, double size,
    std::vector<rasterscene::Segment>& path)
{
    // Font units to pixels. At size 1440 it is 1440 * 10 / 20480 / 20 = 0.03515625, so an em of
    // 2048 units spans 72 pixels. The size is a double, so nothing is truncated here, unlike in
    // the advances.
    const double scale = size * (kFixtureEm / ft.unitsPerEm()) / kFixtureEm / 20.0;
    auto at = [&](const FT_Vector& p, double& x, double& y) {
        x = penTwips / 20.0 + p.x * scale;
        // FreeType's y axis points up and the scene's points down, hence the subtraction.
        y = baselineTwips / 20.0 - p.y * scale;
    };
    // FreeType takes plain function pointers, so the callbacks below cannot capture anything. The
    // path and the mapping reach them through the user pointer instead.
    struct Context {
        std::vector<rasterscene::Segment>* path;
        decltype(at)* map;
    } context { &path, &at };
    // Zeroing the struct also clears its shift and delta, so the points arrive with the
    // coordinates the font has.
    FT_Outline_Funcs funcs {};
    // A callback returns 0 to go on; any other value stops the decomposition and becomes its
    // result.
    funcs.move_to = [](const FT_Vector* to, void* u) {
        auto* c = static_cast<Context*>(u);
        rasterscene::Segment s;
        s.kind = rasterscene::Segment::Kind::Move;
        (*c->map)(*to, s.x, s.y);
        c->path->push_back(s);
        return 0;
    };
    funcs.line_to = [](const FT_Vector* to, void* u) {
        auto* c = static_cast<Context*>(u);
        rasterscene::Segment s;
        s.kind = rasterscene::Segment::Kind::Line;
        (*c->map)(*to, s.x, s.y);
        c->path->push_back(s);
        return 0;
    };
    funcs.conic_to = [](const FT_Vector* control, const FT_Vector* to, void* u) {
        auto* c = static_cast<Context*>(u);
        rasterscene::Segment s;
        s.kind = rasterscene::Segment::Kind::Quad;
        (*c->map)(*control, s.cx, s.cy);
        (*c->map)(*to, s.x, s.y);
        c->path->push_back(s);
        return 0;
    };
    // TrueType outlines have quadratic curves only. If a cubic turned up, the 1 would stop the
    // walk and fail the assertion below instead of leaving a hole in the path.
    funcs.cubic_to = [](const FT_Vector*, const FT_Vector*, const FT_Vector*, void*) { return 1; };
    // FreeType closes each contour with a line back to its start, so no closing segment is added.
    // A failure returns from this function only; the calling test runs on.
    ASSERT_EQ(FT_Outline_Decompose(ft.outline(c), &funcs, &context), 0);
}

// The alpha of a 32-bit store's pixel (blue, green, red, alpha in memory).
uint8_t alphaAt(const render::LockablePixelStore& store, int32_t x, int32_t y)
{
    return store.getPixels()[int64_t(y) * store.getRowBytes() + int64_t(x) * 4 + 3];
}

// Masks of pixels at least half covered (intersection over union) and the
// coverages themselves (the sum of the smaller alpha over the larger).
struct Agreement {
    double mask = 0, coverage = 0;
    // The number of pixels at least half covered in either picture, by which a caller can tell
    // that something was drawn at all.
    int pixels = 0;
};

template <class A, class B>
Agreement agreement(int32_t width, int32_t height, A&& ours, B&& theirs)
{
    int both = 0, either = 0;
    double smaller = 0, larger = 0;
    for (int32_t y = 0; y < height; ++y)
        for (int32_t x = 0; x < width; ++x) {
            const int a = ours(x, y), b = theirs(x, y);
            // An alpha of 200 against 100 counts in the union but not in the intersection, and
            // adds 100 to the smaller sum and 200 to the larger.
            both += a >= 128 && b >= 128;
            either += a >= 128 || b >= 128;
            smaller += std::min(a, b);
            larger += std::max(a, b);
        }
    // Two blank pictures agree fully, with 1.0 for both measures, so the ratios prove nothing
    // unless the pixel count is checked too.
    return { either ? double(both) / either : 1.0, larger > 0 ? smaller / larger : 1.0, either };
}

using EmbeddedDraw = FieldTest;

TEST_F(EmbeddedDraw, GlyphOutlinesCoverWhatCairoPaints)
{
    FreeTypeFace ft;
    constexpr int32_t kWidth = 260, kHeight = 90, kAntialias = 16;
    struct Case {
        const char16_t* run;
        int32_t size;
    } cases[] = { { u"AVo", 1440 }, { u"Wey", 1000 }, { u"Toy.", 600 } };
    for (const Case& c : cases) {
        FieldMovie movie(10, editText({ 10, c.size, false, 0, false }));
        RichEdit* f = movie.field();
        ASSERT_NE(f, nullptr);
        text::ECharFormat format = f->charFormat;
        format.size = -c.size;
        format.flags = 0;

        coreplayer::testing::Target target(kWidth, kHeight, render::kStoreArgb, kAntialias);
        NodeEdges node, field;
        node.context = field.context = &target.context;
        render::EdgeDisplayState display;
        display.antialias = kAntialias;
        text::GlyphCanvas canvas;
        canvas.node = &node;
        canvas.field = &field;
        canvas.host = &target.host;
        canvas.display = &display;
        // Layout twips go to the rasteriser's subpixels: 16 / 20 = 0.8 for each twip, so 20 twips
        // make one pixel of 16 subpixels.
        render::MATRIX::setScaleFloat(float(kAntialias) / 20.0f, float(kAntialias) / 20.0f, canvas.layoutToDevice);
        const std::vector<EChar> chars = charsOf(c.run);
        const int32_t penX = 200, baseline = 1400;
        {
            text::DevicePass pass(f->device());
            f->device().setCanvas(&canvas);
            f->device().selectFormat(format, 10);
            f->device().drawText(penX, baseline, chars.data(), nullptr, int32_t(chars.size()), 0xff000000u);
            // The canvas is a local that dies before the movie and its device, so it is taken off
            // the device while the pass is still open.
            f->device().setCanvas(nullptr);
        }
        ASSERT_NE(node.edges, nullptr);
        // The device only gathers edges. The pixels read through alphaAt() exist once the shape is
        // added and the context flushed.
        target.context.addShape(node.edges, node.colors, 0, nullptr);
        target.context.flush();

        rasterscene::Scene scene;
        scene.width = kWidth;
        scene.height = kHeight;
        scene.antialias = kAntialias;
        rasterscene::Item item;
        item.rule = 2;
        double pen = penX;
        for (char16_t ch : std::u16string(c.run)) {
            addOutline(ft, ch, pen, baseline, c.size, item.path);
            // The pen moves by whole twips, truncated per glyph just as the device does it;
            // keeping fractions would let the outlines drift apart along the run. No kerning is
            // added, since the format's flags are 0.
            pen += double(int64_t(ft.advance(ch)) * 10 * c.size / kFixtureEm);
        }
        scene.items.push_back(item);
        const rasterscene::oracle::Image cairo = rasterscene::oracle::paintWithCairo(scene, 4, 0.5 / kAntialias);
        const rasterscene::PaintResult plain = rasterscene::paintScene(scene);
        const Agreement drawn = agreement(kWidth, kHeight, [&](int32_t x, int32_t y) { return alphaAt(target.store, x, y); },
            [&](int32_t x, int32_t y) { return uint8_t(cairo.at(x, y) >> 24); });
        // The rasteriser's own tolerance: FreeType's outlines painted as a scene.
        const Agreement tolerance = agreement(kWidth, kHeight, [&](int32_t x, int32_t y) { return uint8_t(plain.pixel(x, y) >> 24); },
            [&](int32_t x, int32_t y) { return uint8_t(cairo.at(x, y) >> 24); });
        std::printf("%-5s size %4d  drawn: mask %.4f coverage %.4f  scene: mask %.4f coverage %.4f\n", narrow(c.run).c_str(),
            c.size, drawn.mask, drawn.coverage, tolerance.mask, tolerance.coverage);
        // Guards against the case in which agreement() returns 1.0 for two empty pictures.
        ASSERT_GT(drawn.pixels, 100) << narrow(c.run);
        // The device is held to within 0.01 of what the same outlines reach when painted as a
        // scene, so antialiasing differences from cairo do not count against it. The fixed 0.97
        // further down keeps a low tolerance from excusing a poor match.
        EXPECT_GE(drawn.mask, tolerance.mask - 0.01) << narrow(c.run);
        EXPECT_GE(drawn.coverage, tolerance.coverage - 0.01) << narrow(c.run);
        EXPECT_GE(drawn.coverage, 0.97) << narrow(c.run);
        EXPECT_FALSE(movie.player()->contentAborted());
    }
}

std::string hex(const std::vector<uint8_t>& bytes)
{
    static const char* digits = "0123456789abcdef";
    std::string out;
    for (uint8_t b : bytes) {
        // The high four bits come first and each byte gives two digits, so 10 becomes "0a" and the
        // tag text keeps its byte boundaries.
        out += digits[b >> 4];
        out += digits[b & 15];
    }
    return out;
}

// A DefineFont3 tag of one glyph 'A' whose shape is empty, cut after
// 'keep' bytes of its glyph data (offset table, shape, code, layout).
std::string cutFontTag(size_t keep)
{
    std::vector<uint8_t> glyphs = { 4, 0, 6, 0, 0x10, 0x00, 'A', 0x84, 3, 0x10, 0, 0, 0, 0xf4, 1 };
    // The min keeps a count above the table's length from padding it with zeros.
    glyphs.resize(std::min(keep, glyphs.size()));
    std::vector<uint8_t> body = { 5, 0, 0x80, 1, 3, 'B', 'a', 'd', 1, 0 };
    body.insert(body.end(), glyphs.begin(), glyphs.end());
    // The cut bytes are left out of the tag, not blanked, so the tag itself ends where the glyph
    // data does.
    return "Tag code=75 bytes=" + hex(body) + "\n";
}

// Font data that runs out where the device reads it: the run measures 0,
// draws nothing and the content is aborted.
TEST_F(EmbeddedDraw, FontTablesPastTheirDataAbortAndDrawNothing)
{
    // A keep of 15 leaves the glyph data whole; 14 drops a single byte, and that is already enough
    // to abort.
    struct Case {
        const char* name;
        size_t keep;
        bool aborts;
    } cases[] = {
        { "whole", 15, false },
        { "advances cut", 14, true },
        { "layout cut", 8, true },
        { "codes cut", 6, true },
    };
    for (const Case& c : cases) {
        FieldMovie movie(10, cutFontTag(c.keep) + "DefineEditText id=3 bounds=0,4000,0,1000 font=5 height=240 flags=0x100\n"
            "PlaceObject depth=1 id=3\n", false);
        ASSERT_NE(movie.node, nullptr) << c.name;
        RichEdit* f = movie.field();
        // Shows that the field really took the cut font; with another font the widths below would
        // say nothing about its tables.
        ASSERT_EQ(f->charFormat.font().name(), "Bad");
        const std::vector<EChar> chars = charsOf(u"AA");
        coreplayer::testing::Target target(40, 40, render::kStoreArgb, 4);
        NodeEdges node;
        node.context = &target.context;
        text::GlyphCanvas canvas;
        canvas.node = &node;
        canvas.host = &target.host;
        render::MATRIX::setScaleFloat(0.2f, 0.2f, canvas.layoutToDevice);
        double width = 0;
        {
            text::DevicePass pass(f->device());
            f->device().setCanvas(&canvas);
            f->device().selectFormat(f->charFormat, 10);
            width = f->device().measureText(chars.data(), nullptr, 2);
            f->device().drawText(0, 200, chars.data(), nullptr, 2, 0xff000000u);
            f->device().setCanvas(nullptr);
        }
        EXPECT_EQ(movie.player()->contentAborted(), c.aborts) << c.name;
        // The division is done in integers per glyph: 500 * 240 / 20480 is 5, and two glyphs make
        // 10. A cut font must give exactly 0, not the width of the part that could be read.
        EXPECT_EQ(width, c.aborts ? 0.0 : 2.0 * (500 * 240 / 20480)) << c.name;
        // Nothing is claimed about the edges of the whole font, because its glyph has an empty
        // shape.
        if (c.aborts) {
            EXPECT_EQ(node.edges, nullptr) << c.name;
        }
    }
}

// The reader on its own: a 32-bit glyph offset with its top bit set, and
// offsets or the code table's entry outside the data.
TEST(EmbeddedFontReader, OffsetsOutsideTheDataAreRefused)
{
    struct Case {
        const char* name;
        uint8_t flags;
        std::vector<uint8_t> data;
        // A refused open and a corrupt font are separate answers: the font without a layout is
        // refused yet not corrupt, while the code table past the data is both.
        bool opens, corrupt, glyphReadable;
    } cases[] = {
        { "wide, top bit set", 0x88, { 0x08, 0, 0, 0x80, 10, 0, 0, 0, 0x10, 0, 'A' }, true, false, false },
        { "wide, beyond the data", 0x88, { 0x40, 0, 0, 0, 10, 0, 0, 0, 0x10, 0, 'A' }, true, false, false },
        { "code table past the data", 0x80, { 4, 0, 60, 0, 0x10, 0 }, false, true, false },
        { "no layout", 0x00, { 4, 0, 6, 0, 0x10, 0, 'A' }, false, false, false },
        { "narrow, sound", 0x80, { 4, 0, 6, 0, 0x10, 0, 'A' }, true, false, true },
    };
    for (const Case& c : cases) {
        MovieCharacter font(nullptr, 5, kCharFont, 75);
        font.fontDefinition().glyphCount = 1;
        font.fontDefinition().fontFlags = c.flags;
        // The font points into the case's own bytes without copying them here, so the table of
        // cases has to outlive it.
        font.data = c.data.data();
        font.dataLength = int32_t(c.data.size());
        text::EmbeddedFont reader;
        bool corrupt = false;
        EXPECT_EQ(text::EmbeddedFont::open(font, reader, corrupt), c.opens) << c.name;
        EXPECT_EQ(corrupt, c.corrupt) << c.name;
        if (!c.opens)
            continue;
        int32_t offset = 0;
        // Glyph offsets are checked when asked for, not by open(): both wide cases open and still
        // find their code, and only this call refuses them.
        EXPECT_EQ(reader.glyphOffset(0, offset), c.glyphReadable) << c.name;
        uint16_t advance = 0;
        EXPECT_FALSE(reader.advance(0, advance)) << c.name << ": no layout table in the data";
        uint16_t glyph = 0;
        EXPECT_TRUE(reader.findGlyphIndex('A', glyph)) << c.name;
        EXPECT_EQ(glyph, 0) << c.name;
        // The low byte of 0x141 is 0x41, the letter 'A', so a lookup that cut the code to 8 bits
        // would wrongly find glyph 0. The call still returns true: a code the font lacks is not an
        // error.
        EXPECT_TRUE(reader.findGlyphIndex(0x141, glyph));
        EXPECT_EQ(glyph, text::EmbeddedFont::kNoGlyph) << "8-bit codes find nothing above 255";
    }
}

} // namespace
} // namespace coreplayer::test
