// Fields drawn through their device into a software raster: background and
// border, text inside the layout rectangle, password stars, bullets by
// version, underlines, the lines that fit and the ones a clip culls, and
// the layout matrix following the node.

#include "tests/text/classic/FieldTestSupport.h"

#include "player/display/nodedraw/SoftwareNodeDrawer.h"
#include "render/raster/edges/EdgeBuilder.h"
#include "tests/render/raster/context/RasterTestSupport.h"

#include <cstring>
#include <utility>

namespace coreplayer::test {
namespace {

using text::RichEdit;

constexpr int32_t kAntialias = 4;

// The pixels a field drew, as 0xAARRGGBB words (premultiplied).
struct Drawn {
    int32_t width = 0, height = 0;
    std::vector<uint32_t> pixels;
    bool operator==(const Drawn&) const = default;

    uint32_t at(int32_t x, int32_t y) const { return pixels[size_t(y) * size_t(width) + size_t(x)]; }
    static int channel(uint32_t p, int shift) { return int(p >> shift & 0xff); }
    bool red(int32_t x, int32_t y) const
    {
        const uint32_t p = at(x, y);
        return channel(p, 24) > 100 && channel(p, 16) > 100 && channel(p, 8) < 60 && channel(p, 0) < 60;
    }
    bool dark(int32_t x, int32_t y) const
    {
        const uint32_t p = at(x, y);
        return channel(p, 24) > 100 && channel(p, 16) < 60 && channel(p, 8) < 60 && channel(p, 0) < 60;
    }
    // Painted and darker than the white background.
    bool grey(int32_t x, int32_t y) const { return channel(at(x, y), 24) > 100 && channel(at(x, y), 16) < 200; }
    bool clear(int32_t x, int32_t y) const { return channel(at(x, y), 24) == 0; }
    // Pixels in [x0, x1) × [y0, y1) that pass the test.
    template <class Test>
    int count(int32_t x0, int32_t y0, int32_t x1, int32_t y1, Test test) const
    {
        int n = 0;
        for (int32_t y = y0; y < y1; ++y)
            for (int32_t x = x0; x < x1; ++x)
                n += test(x, y) ? 1 : 0;
        return n;
    }
};

// 'strip', when given, cuts the drawn edges to x in [first, second] sub-samples.
Drawn drawField(RichEdit& f, int32_t width, int32_t height, const render::SRECT* clip = nullptr,
    const std::pair<int32_t, int32_t>* strip = nullptr)
{
    coreplayer::testing::Target target(width, height, render::kStoreArgb, kAntialias);
    NodeEdges edges;
    edges.context = &target.context;
    render::EdgeDisplayState display;
    display.antialias = kAntialias;
    text::GlyphCanvas canvas;
    canvas.node = canvas.field = &edges;
    canvas.host = &target.host;
    canvas.display = &display;
    render::MATRIX::setScaleFloat(float(kAntialias) / 20.0f, float(kAntialias) / 20.0f, canvas.layoutToDevice);
    f.draw(&canvas, clip, nullptr);
    if (strip)
        edges.edges = text::EDevice::clampEdgesToStrip(edges.edges, strip->first, strip->second, edges.pool);
    if (edges.edges) {
        target.context.addShape(edges.edges, edges.colors, 0, nullptr);
        target.context.flush();
    }
    Drawn out;
    out.width = width;
    out.height = height;
    out.pixels.resize(size_t(width) * size_t(height));
    for (int32_t y = 0; y < height; ++y)
        std::memcpy(&out.pixels[size_t(y) * size_t(width)], target.store.getPixels() + int64_t(y) * target.store.getRowBytes(),
            size_t(width) * 4);
    return out;
}

std::string editText(int32_t width, int32_t height, const std::string& flags, const std::string& colour = "#c00000ff")
{
    return "DefineEditText id=3 bounds=0," + std::to_string(width) + ",0," + std::to_string(height)
        + " font=1 height=240 color=" + colour + " flags=" + flags + "\nPlaceObject depth=1 id=3\n";
}

using FieldDraw = FieldTest;

TEST_F(FieldDraw, BackgroundBorderAndTextStayInsideTheField)
{
    FieldMovie m(10, editText(4000, 800, "0x900"));
    RichEdit* f = m.field();
    ASSERT_NE(f, nullptr);
    ASSERT_TRUE(f->insertText(u"Hello", 5, false, true));
    const Drawn d = drawField(*f, 220, 60);
    EXPECT_TRUE(d.grey(100, 0)) << "the top border";
    EXPECT_TRUE(d.grey(0, 20)) << "the left border";
    EXPECT_EQ(d.at(150, 30), 0xffffffffu) << "the white background";
    EXPECT_TRUE(d.clear(210, 50)) << "nothing outside the field";
    // The text: red, inside the layout rectangle (40 twips in), above the bottom.
    EXPECT_GT(d.count(2, 2, 40, 18, [&](int32_t x, int32_t y) { return d.red(x, y); }), 20);
    EXPECT_EQ(d.count(0, 0, 2, 40, [&](int32_t x, int32_t y) { return d.red(x, y); }), 0);
    EXPECT_EQ(d.count(45, 0, 200, 40, [&](int32_t x, int32_t y) { return d.red(x, y); }), 0);
    EXPECT_FALSE(m.player()->contentAborted());
}

TEST_F(FieldDraw, APasswordFieldDrawsOneStarPerCharacter)
{
    // One movie at a time: the fixtures share the player's globals.
    auto drawn = [](const std::string& flags, const std::u16string& text) {
        FieldMovie m(10, editText(4000, 800, flags));
        RichEdit* f = m.field();
        EXPECT_TRUE(f && f->insertText(text.data(), int32_t(text.size()), false, true));
        return f ? drawField(*f, 220, 60) : Drawn();
    };
    const Drawn stars = drawn("0x110", u"aW.");
    ASSERT_FALSE(stars.pixels.empty());
    EXPECT_GT(stars.count(0, 0, 220, 60, [&](int32_t x, int32_t y) { return stars.red(x, y); }), 10);
    EXPECT_TRUE(stars == drawn("0x100", u"***")) << "the same pixels as three stars";
    EXPECT_FALSE(stars == drawn("0x100", u"aW.")) << "and not the text's";
}

// The bullet sits 360 twips left of the text (which starts 720 in): black
// below version 8 whatever the text's colour, in the text's colour after.
TEST_F(FieldDraw, BulletsAreBlackBelowVersion8)
{
    for (int32_t version : { 7, 8 }) {
        FieldMovie m(version, editText(4000, 800, "0x100"));
        RichEdit* f = m.field();
        f->paraFormat.bullet = true;
        ASSERT_TRUE(f->insertText(u"Hello", 5, false, true));
        const Drawn d = drawField(*f, 220, 60);
        const int black = d.count(18, 2, 36, 18, [&](int32_t x, int32_t y) { return d.dark(x, y); });
        const int red = d.count(18, 2, 36, 18, [&](int32_t x, int32_t y) { return d.red(x, y); });
        if (version < 8) {
            EXPECT_GT(black, 4) << version;
            EXPECT_EQ(red, 0) << version;
        } else {
            EXPECT_EQ(black, 0) << version;
            EXPECT_GT(red, 4) << version;
        }
        EXPECT_GT(d.count(38, 2, 80, 18, [&](int32_t x, int32_t y) { return d.red(x, y); }), 20) << "the text after it";
    }
}

TEST_F(FieldDraw, UnderlinedRunsGetALineHalfwayThroughTheDescent)
{
    Drawn drawn[2];
    int32_t row = 0, from = 0, to = 0;
    for (bool underline : { false, true }) {
        FieldMovie m(10, editText(4000, 800, "0x100"));
        RichEdit* f = m.field();
        if (underline)
            f->charFormat.flags |= text::ECharFormat::kUnderline;
        ASSERT_TRUE(f->insertText(u"Hello", 5, false, true));
        drawn[underline] = drawField(*f, 220, 60);
        const RichEdit::LineMetrics line = f->lineMetrics(0);
        row = (f->layoutRect.ymin + line.ascent + line.descent / 2) / 20;
        from = int32_t(f->xOfChar(0, 0, nullptr, false)) / 20 + 1;
        to = int32_t(f->xOfChar(0, 5, nullptr, false)) / 20 - 1;
    }
    ASSERT_GT(to - from, 10);
    auto coloured = [](const Drawn& d, int32_t row, int32_t from, int32_t to) {
        return d.count(from, row, to, row + 1, [&](int32_t x, int32_t y) { return !d.clear(x, y); });
    };
    EXPECT_EQ(coloured(drawn[0], row, from, to), 0) << "no ink below a baseline without descenders";
    EXPECT_EQ(coloured(drawn[1], row, from, to), to - from) << "the line runs under the whole run";
}

// Three lines in a field that holds two: the third is not drawn. A clip
// below the first line's bottom culls it.
TEST_F(FieldDraw, OnlyTheLinesThatFitAndAreNotCulledAreDrawn)
{
    FieldMovie m(10, editText(4000, 700, "0x120"));
    RichEdit* f = m.field();
    ASSERT_TRUE(f->insertText(u"HHH\rHHH\rHHH", 11, false, true));
    const Drawn all = drawField(*f, 220, 60);
    const int32_t h = f->lineMetrics(0).height;
    ASSERT_GT(700 - 80, 2 * h);
    ASSERT_LT(700 - 80, 3 * h);
    auto ink = [](const Drawn& d, int32_t y0, int32_t y1) {
        return d.count(0, y0, 220, y1, [&](int32_t x, int32_t y) { return d.red(x, y); });
    };
    const int32_t line1 = (40 + h) / 20, line2 = (40 + 2 * h) / 20;
    EXPECT_GT(ink(all, 2, line1), 20);
    EXPECT_GT(ink(all, line1 + 1, line2), 20);
    EXPECT_EQ(ink(all, line2 + 1, 60), 0) << "the third line does not fit";
    const render::SRECT clip { 0, 4000, 40 + h + 10, 700 };
    const Drawn culled = drawField(*f, 220, 60, &clip);
    EXPECT_EQ(ink(culled, 0, line1), 0) << "the first line lies above the clip";
    EXPECT_GT(ink(culled, line1 + 1, line2), 20);
}

// Edges cut to a strip fill exactly what they filled inside it, and
// nothing outside: glyph outlines (curves and lines) of a line of text cut
// through the middle of its letters.
TEST_F(FieldDraw, EdgesCutToAStripFillTheSameInsideIt)
{
    FieldMovie m(10, editText(4000, 800, "0x100"));
    RichEdit* f = m.field();
    ASSERT_TRUE(f->insertText(u"HgWoe", 5, false, true));
    const Drawn whole = drawField(*f, 220, 60);
    const std::pair<int32_t, int32_t> strip { 4 * 9 + 2, 4 * 31 + 1 };   // pixels 9 to 31, cut inside both
    const Drawn cut = drawField(*f, 220, 60, nullptr, &strip);
    auto ink = [](const Drawn& d, int32_t x0, int32_t x1) { return d.count(x0, 0, x1, 60, [&](int32_t x, int32_t y) { return d.red(x, y); }); };
    ASSERT_GT(ink(whole, 10, 31), 20);
    ASSERT_GT(ink(whole, 0, 9) + ink(whole, 32, 220), 20) << "the text reaches past the strip";
    int differing = 0;
    for (int32_t y = 0; y < 60; ++y)
        for (int32_t x = 10; x < 31; ++x)
            differing += whole.at(x, y) != cut.at(x, y) ? 1 : 0;
    EXPECT_EQ(differing, 0) << "the same pixels inside the strip";
    EXPECT_EQ(cut.count(0, 0, 9, 60, [&](int32_t x, int32_t y) { return !cut.clear(x, y); }), 0) << "nothing left of it";
    EXPECT_EQ(cut.count(32, 0, 220, 60, [&](int32_t x, int32_t y) { return !cut.clear(x, y); }), 0) << "nothing right of it";
}

// A field whose text runs past its right side scrolls sideways: its glyphs
// and underline are cut to the layout rectangle (2 to 198 pixels); the
// border outside it is still drawn.
TEST_F(FieldDraw, TextScrolledSidewaysStaysInsideTheLayoutRectangle)
{
    FieldMovie m(10, editText(4000, 800, "0x920"));
    RichEdit* f = m.field();
    const std::u16string text(40, u'W');
    f->charFormat.flags |= text::ECharFormat::kUnderline;
    ASSERT_TRUE(f->insertText(text.data(), int32_t(text.size()), false, true));
    ASSERT_GT(f->maxScrollH(), 1000);
    for (int32_t scroll : { 0, 300, 1000 }) {
        f->scrollH = scroll;
        const Drawn d = drawField(*f, 220, 60);
        auto ink = [&](int32_t x0, int32_t x1) { return d.count(x0, 1, x1, 39, [&](int32_t x, int32_t y) { return d.red(x, y); }); };
        EXPECT_GT(ink(2, 198), 200) << scroll;
        EXPECT_EQ(ink(0, 2), 0) << "left of the text, scrolled " << scroll;
        EXPECT_EQ(ink(198, 220), 0) << "right of the text, scrolled " << scroll;
        EXPECT_TRUE(d.grey(0, 20)) << "the left border";
    }
}

// The layout matrix follows the node: a change of place or scale reports
// itself once, and embedded-font text lays out 40 twips inside the bounds.
TEST_F(FieldDraw, TheDeviceMatrixFollowsTheNode)
{
    FieldMovie m(10, editText(4000, 800, "0x100"));
    RichEdit* f = m.field();
    ASSERT_TRUE(f->updateDeviceMatrix());
    EXPECT_EQ(f->layoutRect, (render::SRECT { 40, 3960, 40, 760 }));
    EXPECT_FALSE(f->updateDeviceMatrix()) << "nothing moved";
    const int32_t before = f->layoutMatrix.tx;
    m.node->matrix().tx += 200;
    EXPECT_TRUE(f->updateDeviceMatrix());
    EXPECT_GT(f->layoutMatrix.tx, before);
    render::MATRIX::setA(m.node->matrix(), 2.0);
    EXPECT_TRUE(f->updateDeviceMatrix());
    EXPECT_DOUBLE_EQ(render::MATRIX::getA(f->layoutMatrix) / render::MATRIX::getD(f->layoutMatrix), 2.0);
    EXPECT_FALSE(f->updateDeviceMatrix());
}

} // namespace
} // namespace coreplayer::test
