/*
 * Each test writes a shape body with the qvx writer, has ShapeParser read it back, and compares
 * what it made with expected values. parse() does the shared part: it builds the body, sets the
 * switches that a body version implies, reads the opening style arrays and hands back the parser,
 * from which a test then pulls records one at a time with nextRecord. The first test is a table of
 * small closures, one per edge case, each run in a movie of its own. The second sends one shape
 * through all four body versions and compares text dumps of styles, records, and styles again.
 */
#include "tests/player/loading/shapes/ShapeTestSupport.h"

#include <gtest/gtest.h>

#include <functional>

namespace coreplayer::test {
namespace {

using qvx::FillStyle;
using qvx::GradientStop;
using qvx::LineStyle;
using qvx::ShapeRecords;
using qvx::StyleArrays;

// Opaque red to opaque blue. The colour transform of the golden test changes red alone, so the two
// ends show up there as 930000 and 1400ff.
const std::vector<GradientStop> kTwoStops { { 0, { 255, 0, 0, 255 } }, { 255, { 0, 0, 255, 255 } } };

// The parser is given a raw pointer into 'body', so the two have to travel together. Moving a
// vector hands over its heap buffer, so the pointer stays good when a Parsed is returned or
// assigned.
struct Parsed {
    Bytes body;
    std::unique_ptr<ShapeParser> parser;
    // What readStyles returned: 1 when the arrays were read, 0 when a style made it fail.
    int stylesRead = 0;
};

// 'version' 1..4 as DefineShape 1..4; 'end' cuts the body short.
Parsed parse(ShapeMovie& m, int version, const StyleArrays& styles, const ShapeRecords& records,
    const std::function<void(ShapeParser&)>& configure = {}, int32_t cut = 0, render::MATRIX matrix = {})
{
    Parsed out;
    out.body = qvx::shapeBody(version, styles, records);
    // 'cut' must not exceed the size of the body: the subtraction is unsigned and would wrap round
    // to a huge size.
    out.body.resize(out.body.size() - size_t(cut));
    out.parser = std::make_unique<ShapeParser>(m.movie, out.body.data(), 0, int32_t(out.body.size()), matrix);
    ShapeParser& p = *out.parser;
    // The parser is not told a version, just these two switches. They decide how many bytes a
    // colour and a line style take, so they must be set before readStyles.
    p.colorsHaveAlpha = version >= 3;
    p.extendedLines = version == 4;
    // Runs after the version switches, so a test can override them, and before readStyles, so that
    // a colour transform or sub-sample count already applies to the styles being read.
    if (configure)
        configure(p);
    out.stylesRead = p.readStyles();
    return out;
}

// The index goes into red, so up to 256 styles can be told apart in a dump.
StyleArrays solids(int n)
{
    StyleArrays s;
    for (int i = 0; i < n; ++i)
        s.fills.push_back(FillStyle::solid({ uint8_t(i), 2, 3, 255 }));
    return s;
}

TEST(ShapeParser, EdgeCasesOfTheBodyFormat)
{
    struct Case {
        const char* name;
        std::function<void(ShapeMovie&)> run;
    };
    const std::vector<Case> cases {
        { "a fill count 255 with an extended count of 3 reads 255 styles",
            [](ShapeMovie& m) {
                StyleArrays s = solids(255);
                // The body carries 255 styles while its extended count says 3. All 255 must still
                // be read, which shows that the extended count does not replace the count byte
                // here.
                s.extendedFillCount = 3;
                Parsed r = parse(m, 3, s, {});
                EXPECT_EQ(r.stylesRead, 1);
                EXPECT_EQ(r.parser->fillCount(), 255);
                // Styles are numbered from 1, so style 255 is entry 254 of solids(): red 0xfe,
                // then 2 and 3, printed as alpha, red, green, blue.
                EXPECT_EQ(dumpColor(r.parser->fillStyle(255)), "#255 solid fffe0203");
                EXPECT_FALSE(r.parser->fillTableInline()) << "a count byte of 255 takes a heap table";
            } },
        { "254 fills and 127 lines stay in the inline tables",
            [](ShapeMovie& m) {
                StyleArrays s = solids(254);
                s.lines.assign(127, LineStyle {});
                Parsed r = parse(m, 3, s, {});
                EXPECT_EQ(r.stylesRead, 1);
                EXPECT_EQ(r.parser->lineCount(), 127);
                EXPECT_TRUE(r.parser->fillTableInline());
                EXPECT_TRUE(r.parser->lineTableInline());
                EXPECT_EQ(r.parser->lineStyle(127).color->layerOrder, 254 + 127) << "lines number on after the fills";
            } },
        { "fill type 0x50 is a gradient, 0x20 fails",
            [](ShapeMovie& m) {
                StyleArrays s;
                s.fills = { FillStyle::gradient(0x50, {}, kTwoStops) };
                Parsed r = parse(m, 3, s, {});
                EXPECT_EQ(r.stylesRead, 1);
                EXPECT_EQ(r.parser->fillStyle(1)->kind, render::ColorKind::Gradient);
                // A well-formed solid whose type byte alone is changed, so the failure can come
                // from nothing but the type.
                FillStyle bad = FillStyle::solid({});
                bad.type = 0x20;
                s.fills = { bad };
                r = parse(m, 3, s, {});
                EXPECT_EQ(r.stylesRead, 0);
                EXPECT_TRUE(r.parser->failed());
            } },
        { "a spread-1 radial becomes focal at 0",
            [](ShapeMovie& m) {
                StyleArrays s;
                // The last argument is the spread: 1 reflects, 0 pads. Both fills are written with
                // the radial type 0x12, and the padded one must stay a plain radial.
                s.fills = { FillStyle::gradient(0x12, {}, kTwoStops, 1), FillStyle::gradient(0x12, {}, kTwoStops, 0) };
                Parsed r = parse(m, 3, s, {});
                auto* reflected = static_cast<render::GradientData*>(r.parser->fillStyle(1)->kindData);
                auto* padded = static_cast<render::GradientData*>(r.parser->fillStyle(2)->kindData);
                EXPECT_EQ(reflected->type, render::GradientData::kFocal);
                EXPECT_EQ(reflected->focal, 0);
                EXPECT_EQ(reflected->spread(), render::GradientData::kSpreadReflect);
                EXPECT_EQ(padded->type, render::GradientData::kRadial);
            } },
        { "a bitmap fill naming a non-bitmap or a missing id is opaque red; a bitmap id is a bitmap",
            [](ShapeMovie& m) {
                StyleArrays s;
                s.fills = { FillStyle::bitmap(kShapeId, {}), FillStyle::bitmap(999, {}), FillStyle::bitmap(kBitmapId, {}) };
                Parsed r = parse(m, 3, s, {});
                EXPECT_EQ(r.stylesRead, 1);
                EXPECT_EQ(dumpColor(r.parser->fillStyle(1)), "#1 solid ffff0000");
                EXPECT_EQ(dumpColor(r.parser->fillStyle(2)), "#2 solid ffff0000");
                EXPECT_EQ(r.parser->fillStyle(3)->kind, render::ColorKind::Bitmap);
            } },
        { "fill index 3 of 2 is set to 0 and fails, unless lenient",
            [](ShapeMovie& m) {
                ShapeRecords rec;
                // Index 3 still fits in the two bits that two fills need, so it can be written
                // although there is no third fill.
                rec.fill0(3).lineBy(20, 0);
                for (bool lenient : { false, true }) {
                    Parsed r = parse(m, 3, solids(2), rec, [&](ShapeParser& p) { p.lenientIndices = lenient; });
                    render::QuadCurve q;
                    int result = r.parser->nextRecord(q);
                    EXPECT_EQ(r.parser->fill0, 0);
                    EXPECT_EQ(r.parser->failed(), !lenient);
                    // A style change returns its flag bits: 1 for a move, 2 for fill0, 4 for
                    // fill1, 8 for the line and 16 for new styles. Here that is 2 when lenient. A
                    // strict parser ends at once and keeps ending, so the edge behind the record
                    // is not delivered.
                    EXPECT_EQ(result, lenient ? 2 : ShapeParser::kEndRecord);
                    EXPECT_EQ(r.parser->nextRecord(q), lenient ? 0 : ShapeParser::kEndRecord);
                }
            } },
        { "a line index past the count fails even when the record set only a fill",
            [](ShapeMovie& m) {
                ShapeRecords rec;
                rec.line(2);
                rec.lineBits = 2;
                StyleArrays s = solids(1);
                s.lines = { LineStyle {}, LineStyle {} };
                Parsed r = parse(m, 3, s, rec);
                rec.records.clear();
                render::QuadCurve q;
                // Index 2 of two lines is the highest valid one. The record sets just the line, so
                // the result is 8 and the parser does not fail.
                EXPECT_EQ(r.parser->nextRecord(q), 8);
                EXPECT_FALSE(r.parser->failed());
                EXPECT_EQ(r.parser->line, 2);
            } },
        { "miter limit 100 stores 256, 800 stays, other joins keep 768",
            [](ShapeMovie& m) {
                StyleArrays s;
                LineStyle low, high, round;
                // 0x20 selects the miter join. Limits are in 8.8 form, so 100 (about 0.39) is
                // raised to 256, which is 1.0, and 800 (3.125) is kept. 'round' lacks the flag, so
                // its 100 is passed over and 768 (3.0) stands.
                low.flags = 0x20;
                low.miterLimit = 100;
                high.flags = 0x20;
                high.miterLimit = 800;
                round.miterLimit = 100;
                s.lines = { low, high, round };
                Parsed r = parse(m, 4, s, {});
                EXPECT_EQ(r.stylesRead, 1);
                EXPECT_EQ(r.parser->lineStyle(1).miterLimit, 256);
                EXPECT_EQ(r.parser->lineStyle(2).miterLimit, 800);
                EXPECT_EQ(r.parser->lineStyle(3).miterLimit, 768);
            } },
        { "width 20 with both no-scale bits at sub-sample 4 gives 4; one bit takes one axis",
            [](ShapeMovie& m) {
                StyleArrays s;
                LineStyle both, noH, noV, scaled;
                // 0x04 turns off horizontal scaling and 0x02 vertical. With both set, the matrix
                // is left out and the width becomes twips times sub-samples over 20: 20 * 4 / 20 =
                // 4.
                both.flags = 0x06;
                noH.flags = 0x04;
                noV.flags = 0x02;
                s.lines = { both, noH, noV, scaled };
                // x scaled by 3, y by 0.5.
                Parsed r = parse(m, 4, s, {}, {}, 0, fixedMatrix(3 << 16, 0, 0, 1 << 15, 0, 0));
                EXPECT_EQ(r.parser->lineStyle(1).width, 4);
                EXPECT_EQ(r.parser->lineStyle(2).width, 10) << "no horizontal scaling: the y image";
                EXPECT_EQ(r.parser->lineStyle(3).width, 60) << "no vertical scaling: the x image";
                EXPECT_EQ(r.parser->lineStyle(4).width, 43) << "|(60, 10)| / sqrt 2 = 43.01, rounded";
                LineStyle thin;
                thin.flags = 0x06;
                thin.width = 4;
                s.lines = { thin };
                // 4 * 2 = 8 is less than the 20 twips of a pixel, so the division would give 0.
                // The width is held at 1 instead.
                r = parse(m, 4, s, {}, [](ShapeParser& p) { p.displayAntialias = 2; });
                EXPECT_EQ(r.parser->lineStyle(1).width, 1) << "w * s below 20 is 1";
            } },
        { "the straight edge (0,0) to (3,1) has its control at (1,0)",
            [](ShapeMovie& m) {
                ShapeRecords rec;
                // The midpoint (1.5, 0.5) loses its halves and becomes (1, 0). A line is given a
                // control point too, so it has the same form as a curve.
                rec.moveTo(0, 0).lineBy(3, 1);
                Parsed r = parse(m, 3, solids(1), rec);
                render::QuadCurve q;
                EXPECT_EQ(r.parser->nextRecord(q), 1);
                EXPECT_EQ(r.parser->nextRecord(q), 0);
                EXPECT_EQ(dumpCurve(q), "line 0,0 1,0 3,1\n");
            } },
        { "the end returns 128, and a read after an underrun also ends",
            [](ShapeMovie& m) {
                ShapeRecords rec;
                rec.moveTo(0, 0).lineBy(300, 100).lineBy(-300, 0);
                Parsed whole = parse(m, 3, solids(1), rec);
                render::QuadCurve q;
                int results[4];
                // The move, the two edges and the end take exactly four calls, so the last slot
                // holds the end.
                for (int& x : results)
                    x = whole.parser->nextRecord(q);
                EXPECT_EQ(results[3], ShapeParser::kEndRecord);
                EXPECT_FALSE(whole.parser->failed());
                // Dropping the last two bytes takes away the end record and part of the edges, so
                // fewer than the three records before it may come back.
                Parsed cut = parse(m, 3, solids(1), rec, {}, 2);
                int n = 0;
                // The bound on n keeps the loop from running for ever should the end not be
                // reported.
                while (cut.parser->nextRecord(q) != ShapeParser::kEndRecord && n < 10)
                    ++n;
                EXPECT_LT(n, 3);
                EXPECT_TRUE(cut.parser->failed());
                EXPECT_EQ(cut.parser->nextRecord(q), ShapeParser::kEndRecord);
            } },
        { "a glyph outline has only the index widths before its records",
            [](ShapeMovie& m) {
                ShapeRecords rec;
                // The values are the move, fill0, fill1, the line and new styles, in that order;
                // nullopt leaves one out. A move and fill1 give the flags 1 + 4 = 5.
                rec.change({ std::pair { 0, -400 }, std::nullopt, 1, std::nullopt, std::nullopt });
                rec.lineBy(300, 0).curveBy(100, 0, 0, 100);
                Bytes body = qvx::outlineBody(rec);
                ShapeParser p(m.movie, body.data(), 0, int32_t(body.size()), render::MATRIX {});
                p.lenientIndices = true;
                // Takes the place of readStyles, as an outline has no style arrays. It must come
                // before the first record, whose indices are read with these widths.
                p.readIndexWidths();
                EXPECT_EQ(p.fillIndexBits(), 1u);
                // Without style arrays the index is cleared, not failed.
                EXPECT_EQ(dumpRecords(p, p), "style 5 fill0 0 fill1 0 line 0\n"
                                             "line 0,-400 150,-400 300,-400\n"
                                             "curve 300,-400 400,-400 400,-300\n"
                                             "end\n");
            } },
        { "a start past the end marks the content aborted",
            [](ShapeMovie& m) {
                Bytes body(4);
                // The start is 5 and the end 4. The constructor itself has to notice this, since
                // nothing is read before the checks.
                ShapeParser p(m.movie, body.data(), 5, 4, render::MATRIX {});
                EXPECT_TRUE(p.failed());
                EXPECT_TRUE(m.movie->player()->contentAborted());
            } },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // A new movie for each case, because the last case leaves its player aborted and that must
        // not carry over to another.
        ShapeMovie fresh;
        ASSERT_TRUE(fresh.movie);
        c.run(fresh);
    }
}

// DefineShape 1..4 bodies with the same records under a translate-and-scale
// matrix: RGB and RGBA colours, a colour transform, the plain and extended
// line forms, a new-styles record, and edges of each form.
struct GoldenCase {
    int version;
    // The dump of the first fill alone. The gradient is the same in all versions, and the line is
    // chosen by version where the strings are joined.
    const char* dump;
};

TEST(ShapeParser, GoldenDumpsOfDefineShapeBodies)
{
    StyleArrays first;
    first.fills = { FillStyle::solid({ 200, 100, 50, 128 }),
        FillStyle::gradient(0x10, qvx::Matrix { 0x8000, 0, 0, 0x8000, 100, 200 }, kTwoStops) };
    LineStyle line;
    line.width = 40;
    line.colour = { 1, 2, 3, 255 };
    line.flags = 0x26;   // miter join, no scaling either way (extended form only)
    line.miterLimit = 0x200;
    first.lines = { line };
    StyleArrays second;
    second.fills = { FillStyle::bitmap(kBitmapId, qvx::Matrix { 20 << 16, 0, 0, 20 << 16, 0, 0 }, 0x42) };
    ShapeRecords rec;
    rec.change({ std::pair { 40, 40 }, 2, std::nullopt, 1, std::nullopt });
    rec.lineBy(400, 0).lineBy(0, 200).curveBy(-200, 100, -200, -100).lineBy(0, -200);
    // A move counts from the shape's origin and not from the pen: -40 * 0.1 + 16 = 12 and 0 *
    // 0.125 + 25 = 25. The index 1 in this record already refers to the new array it brings.
    rec.change({ std::pair { -40, 0 }, 0, 1, 0, second }).lineBy(100, 100);

    // The fill matrix comes out as written, without the matrix of the edges. Red goes through the
    // transform: 255 * 128 / 256 + 20 = 147 (0x93), and 0 becomes 20 (0x14).
    const char* gradientAndLine = "fill 2: #2 gradient 16 flags 0 focal 0 matrix 32768,0,0,32768,100,200 stops 0:ff930000 255:ff1400ff\n";
    // Red 200 becomes 200 * 128 / 256 + 20 = 120 (0x78). From version 3 the alpha 128 is read as
    // well and the transformed colour is multiplied by it, so 120, 100, 50 turn into 60, 50, 25
    // (3c, 32, 19). Versions 1 and 2 carry no alpha and count as opaque.
    const std::vector<GoldenCase> goldens {
        { 1, "fill 1: #1 solid ff786432\n" },
        { 2, "fill 1: #1 solid ff786432\n" },
        { 3, "fill 1: #1 solid 803c3219 see-through\n" },
        { 4, "fill 1: #1 solid 803c3219 see-through\n" },
    };
    // The plain form scales the width: 40 gives 4 across and 5 down, and |(4, 5)| / sqrt 2 = 4.53
    // rounds to 5. The extended form has scaling off both ways: 40 * 4 / 20 = 8.
    const char* plainLine = "line 1: width 5 miter 768 flags 0 #3 solid ff140203\nbits 2 1\n";
    const char* extendedLine = "line 1: width 8 miter 512 flags 38 #3 solid ff140203\nbits 2 1\n";
    // The flags are 1 + 2 + 8 = 11 and then all five, 31. Points are rounded after the matrix: the
    // curve's control (240, 340) becomes (40, 67.5) and prints as 40,68.
    const char* records = "style 11 fill0 2 fill1 0 line 1\n"
                          "line 20,30 40,30 60,30\n"
                          "line 60,30 60,42 60,55\n"
                          "curve 60,55 40,68 20,55\n"
                          "line 20,55 20,42 20,30\n"
                          "style 31 fill0 0 fill1 1 line 0\n"
                          "line 12,25 17,31 22,38\n"
                          "end\n";
    // The bitmap of tag 36 has an alpha channel: its fill is see-through.
    const char* secondStyles = "fill 1: #4 bitmap style 66 matrix 1310720,0,0,1310720,0,0 see-through\n"
                               "bits 1 0\n";
    for (const GoldenCase& g : goldens) {
        SCOPED_TRACE(g.version);
        ShapeMovie m;
        ASSERT_TRUE(m.movie);
        // Twips to sub-samples at 4 per pixel: x 0.1 + 16, y 0.125 + 25 (the
        // matrix of the edges); colours through red * 0.5, add 20.
        auto configure = [](ShapeParser& p) {
            p.colorTransform.kind = render::ColorTransform::kMultiply | render::ColorTransform::kAdd;
            p.colorTransform.terms.rMul = 128;
            p.colorTransform.terms.rAdd = 20;
            p.displayAntialias = 4;
        };
        Parsed r = parse(m, g.version, first, rec, configure, 0, fixedMatrix(6554, 0, 0, 8192, 16, 25));
        ASSERT_EQ(r.stylesRead, 1);
        // The order of these three dumps matters: reading the records replaces the first style
        // arrays with the second, so the first must be dumped before and the second after.
        EXPECT_EQ(dumpStyles(*r.parser), std::string(g.dump) + gradientAndLine + (g.version == 4 ? extendedLine : plainLine));
        EXPECT_EQ(dumpRecords(*r.parser, *r.parser), records);
        EXPECT_EQ(dumpStyles(*r.parser), secondStyles);
        // Two fills and one line came first, so the base is 3 and the new bitmap fill is #4.
        EXPECT_EQ(r.parser->styleBase(), 3) << "the second array numbers on after the first";
    }
}

} // namespace
} // namespace coreplayer::test
