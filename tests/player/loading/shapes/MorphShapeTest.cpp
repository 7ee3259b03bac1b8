/*
 * Writes small morph bodies, reads them back at a ratio and checks the styles and edges that
 * result. Ratio 0 gives the start and 65536 the end, and both ends are compared, as text dumps,
 * with plain shapes holding the same styles and edges. The other cases check single styles and
 * bodies that must fail. readMorph sets the parser's options before it reads the styles, and
 * dumpMorph comes after it and goes on to the records. The plain and morph paths share kDevice and
 * an antialias of 4, because dumps made under different settings could not be compared.
 */
#include "tests/player/loading/shapes/ShapeTestSupport.h"
#include "render/raster/primitives/LineWidth.h"

#include <gtest/gtest.h>

#include <functional>

namespace coreplayer::test {
namespace {

using qvx::FillStyle;
using qvx::GradientStop;
using qvx::LineStyle;
using qvx::MorphBody;
using qvx::ShapeRecords;
using qvx::StyleArrays;

// x is scaled by 6554/65536, about 0.1, and y by 0.125, so a mix-up of the axes shows. The start
// point (40,40) becomes (4+16, 5+25) = (20,30).
const render::MATRIX kDevice = fixedMatrix(6554, 0, 0, 8192, 16, 25);

// The reader is given a pointer into body, so the two stay together; body is declared first and is
// therefore destroyed last.
struct Morph {
    Bytes body;
    std::unique_ptr<MorphShapeReader> reader;
    int stylesRead = 0;
};

Morph readMorph(ShapeMovie& m, const MorphBody& body, bool extended, uint32_t ratio, render::MATRIX matrix = kDevice,
    const std::function<void(ShapeParser&)>& configure = {})
{
    Morph out;
    out.body = qvx::morphBody(body, extended);
    out.reader = std::make_unique<MorphShapeReader>(m.movie, out.body.data(), int32_t(out.body.size()), matrix, ratio);
    out.reader->styles().extendedLines = extended;
    out.reader->styles().displayAntialias = 4;
    if (configure)
        configure(out.reader->styles());
    // The result is kept, not checked, so that cases with a broken body can expect 0.
    out.stylesRead = out.reader->readStyles();
    return out;
}

std::string dumpPlain(ShapeMovie& m, const StyleArrays& styles, const ShapeRecords& records, int version)
{
    Bytes body = qvx::shapeBody(version, styles, records);
    ShapeParser p(m.movie, body.data(), 0, int32_t(body.size()), kDevice);
    p.colorsHaveAlpha = true;
    p.extendedLines = version == 4;
    p.displayAntialias = 4;
    EXPECT_EQ(p.readStyles(), 1);
    return dumpStyles(p) + dumpRecords(p, p);
}

std::string dumpMorph(Morph& r)
{
    ShapeParser& p = r.reader->styles();
    // A morph's edges come from the reader but its styles from the parser inside it; in dumpPlain
    // one parser plays both parts.
    return dumpStyles(p) + dumpRecords(*r.reader, p);
}

// Start and end records with the same edge kinds; the end list moves but
// sets no styles.
ShapeRecords startEdges()
{
    ShapeRecords r;
    r.change({ std::pair { 40, 40 }, 1, std::nullopt, 1, std::nullopt });
    r.lineBy(400, 0).curveBy(0, 200, -200, 100).lineBy(-200, -300);
    return r;
}

ShapeRecords endEdges(bool withStyles)
{
    ShapeRecords r;
    // A plain shape has to select its own styles, while a morph's end list leaves that to the
    // start records.
    if (withStyles)
        r.change({ std::pair { 100, 120 }, 1, std::nullopt, 1, std::nullopt });
    else
        r.moveTo(100, 120);
    r.lineBy(0, 300).curveBy(-100, 100, -40, -40).lineBy(40, -360);
    // With zero bits for style indexes the list can select none. A caller that asks for styles has
    // to reset both fields, or an index of 1 would not fit.
    r.fillBits = 0;
    r.lineBits = 0;
    return r;
}

TEST(MorphShape, RatioZeroAndTheEndReadAsTheStartAndEndShapes)
{
    const GradientStop s0 { 10, { 255, 0, 0, 255 } }, s1 { 200, { 0, 255, 0, 255 } };
    const GradientStop e0 { 30, { 0, 0, 255, 255 } }, e1 { 250, { 9, 9, 9, 255 } };
    qvx::Matrix startMatrix { 0x8000, 0, 0, 0x8000, 100, 200 }, endMatrix { 0x10000, 0x4000, -0x4000, 0x10000, -300, 50 };
    MorphBody body;
    body.fills = { { FillStyle::solid({ 200, 100, 50, 255 }), FillStyle::solid({ 10, 20, 30, 100 }) },
        { FillStyle::gradient(0x12, startMatrix, { s0, s1 }), FillStyle::gradient(0x12, endMatrix, { e0, e1 }) } };
    LineStyle startLine, endLine;
    startLine.width = 40;
    startLine.colour = { 1, 2, 3, 255 };
    endLine.width = 400;
    endLine.colour = { 100, 110, 120, 255 };
    body.lines = { { startLine, endLine } };
    body.startEdges = startEdges();
    body.endEdges = endEdges(false);

    // Splits the morph's pairs into two ordinary style sets, so the expected dumps come from the
    // plain parser and not from the morph reader.
    StyleArrays startStyles, endStyles;
    startStyles.fills = { body.fills[0].start, body.fills[1].start };
    startStyles.lines = { startLine };
    endStyles.fills = { body.fills[0].end, body.fills[1].end };
    endStyles.lines = { endLine };
    ShapeRecords endAsShape = endEdges(true);
    endAsShape.fillBits.reset();
    endAsShape.lineBits.reset();

    ShapeMovie m;
    ASSERT_TRUE(m.movie);
    Morph atStart = readMorph(m, body, false, 0);
    ASSERT_EQ(atStart.stylesRead, 1);
    EXPECT_EQ(dumpMorph(atStart), dumpPlain(m, startStyles, startEdges(), 3));
    Morph atEnd = readMorph(m, body, false, 65536);
    ASSERT_EQ(atEnd.stylesRead, 1);
    EXPECT_EQ(dumpMorph(atEnd), dumpPlain(m, endStyles, endAsShape, 3));
    Morph half = readMorph(m, body, false, 32768);
    std::string between = dumpMorph(half);
    // The middle point in the line searched for below is the midpoint of its ends: (23+43)/2 = 33
    // and (35+54)/2 = 44.5, which becomes 45.
    EXPECT_NE(between, dumpMorph(atStart));
    // Each coordinate halfway: (20,30)-(60,30) at the start, (26,40)-(26,78) at the end.
    EXPECT_NE(between.find("line 23,35 33,45 43,54\n"), std::string::npos) << between;
}

// A bitmap fill from scale 20 to scale 40 moved by 400, at ratio 32768.
std::string bitmapAtHalf(ShapeMovie& m)
{
    MorphBody b;
    b.fills = { { FillStyle::bitmap(kBitmapId, { 20 << 16, 0, 0, 20 << 16, 0, 0 }),
        FillStyle::bitmap(kBitmapId, { 40 << 16, 0, 0, 40 << 16, 400, 0 }) } };
    Morph r = readMorph(m, b, false, 32768);
    EXPECT_EQ(r.stylesRead, 1);
    // Halfway, the scale is 30 << 16 = 1966080 and the translation 200; content of version 7 is
    // expected to show the start's 20 << 16 = 1310720 and 0 instead.
    return dumpColor(r.reader->styles().fillStyle(1));
}

TEST(MorphShape, StylesAtARatio)
{
    struct Case {
        const char* name;
        int32_t version;
        std::function<void(ShapeMovie&)> run;
    };
    const std::vector<Case> cases {
        { "at 32768 stop ratios 10 and 0 give 5, widths 21 and 20 give 21", 10,
            [](ShapeMovie& m) {
                MorphBody b;
                b.fills = { { FillStyle::gradient(0x10, {}, { { 10, {} } }), FillStyle::gradient(0x10, {}, { { 0, {} } }) } };
                LineStyle s, e;
                // Halfway between 21 and 20 is 20.5, which is expected to round up to 21. The last
                // check shows that the two widths stay different after lineWidth, so rounding down
                // would be noticed.
                s.width = 21;
                e.width = 20;
                s.flags = e.flags = 0;
                b.lines = { { s, e } };
                Morph r = readMorph(m, b, false, 32768, render::MATRIX {});
                ASSERT_EQ(r.stylesRead, 1);
                auto* g = static_cast<render::GradientData*>(r.reader->styles().fillStyle(1)->kindData);
                EXPECT_EQ(g->record.ratios[0], 5);
                EXPECT_EQ(r.reader->styles().lineStyle(1).width, render::lineWidth(render::MATRIX {}, 21));
                EXPECT_NE(render::lineWidth(render::MATRIX {}, 21), render::lineWidth(render::MATRIX {}, 20));
            } },
        { "a morph fill of type 0x20 reads as a solid", 10,
            [](ShapeMovie& m) {
                MorphBody b;
                FillStyle odd = FillStyle::solid({ 10, 20, 30, 255 });
                odd.type = 0x20;
                FillStyle oddEnd = FillStyle::solid({ 30, 40, 50, 255 });
                oddEnd.type = 0x20;
                // The halfway colour is 20, 30, 40, which the dump shows as 14, 1e and 28 after
                // the alpha ff.
                b.fills = { { odd, oddEnd } };
                Morph r = readMorph(m, b, false, 32768);
                ASSERT_EQ(r.stylesRead, 1);
                EXPECT_EQ(dumpColor(r.reader->styles().fillStyle(1)), "#1 solid ff141e28");
            } },
        { "width 20 with both no-scale bits at sub-sample 4 gives 5", 10,
            [](ShapeMovie& m) {
                MorphBody b;
                LineStyle l;
                l.width = 20;
                l.flags = 0x06;
                b.lines = { { l, l } };
                Morph r = readMorph(m, b, true, 30000);
                ASSERT_EQ(r.stylesRead, 1);
                EXPECT_EQ(r.reader->styles().lineStyle(1).width, 5);
            } },
        { "a no-scale line under a matrix that collapses x has width 0", 10,
            [](ShapeMovie& m) {
                MorphBody b;
                LineStyle l;
                l.width = 200;
                l.flags = 0x04;
                b.lines = { { l, l } };
                Morph r = readMorph(m, b, true, 0, fixedMatrix(0, 0, 0, 0x10000, 0, 0));
                ASSERT_EQ(r.stylesRead, 1);
                EXPECT_EQ(r.reader->styles().lineStyle(1).width, 0);
                // The same body under the identity keeps 200, so the 0 above comes from the matrix
                // and not from the line itself.
                Morph scaled = readMorph(m, b, true, 0, fixedMatrix(0x10000, 0, 0, 0x10000, 0, 0));
                EXPECT_EQ(scaled.reader->styles().lineStyle(1).width, 200);
            } },
        { "a morph bitmap fill in version-7 content keeps its start matrix", 7,
            [](ShapeMovie& m) { EXPECT_EQ(bitmapAtHalf(m), "#1 bitmap style 65 matrix 1310720,0,0,1310720,0,0 see-through"); } },
        { "in version-8 content the bitmap matrix is interpolated", 8,
            [](ShapeMovie& m) { EXPECT_EQ(bitmapAtHalf(m), "#1 bitmap style 65 matrix 1966080,0,0,1966080,200,0 see-through"); } },
        { "an end-edges offset with the top bit set or past the body aborts the content", 10,
            [](ShapeMovie& m) {
                MorphBody b;
                // Negative when taken as a signed 32-bit number, and far beyond this tiny body
                // when taken as unsigned.
                b.endOffset = 0x80000000u;
                Morph r = readMorph(m, b, false, 0);
                EXPECT_EQ(r.stylesRead, 0);
                EXPECT_TRUE(m.movie->player()->contentAborted());
            } },
        { "a style at or past the end edges fails", 10,
            [](ShapeMovie& m) {
                MorphBody b;
                b.fills = { { FillStyle::solid({}), FillStyle::solid({}) }, { FillStyle::solid({}), FillStyle::solid({}) } };
                // A solid pair takes 9 bytes, a type byte and two four-byte colours, so the second
                // style would begin exactly where the end edges do.
                b.endOffset = 1 + 9;   // the count byte and the first style
                Morph r = readMorph(m, b, false, 0);
                EXPECT_EQ(r.stylesRead, 0);
                EXPECT_EQ(r.reader->styles().fillCount(), 1);
            } },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Each case gets a movie of its own, since one of them leaves its player with aborted
        // content.
        ShapeMovie m(c.version);
        ASSERT_TRUE(m.movie);
        c.run(m);
    }
}

} // namespace
} // namespace coreplayer::test
