// Shape, glyph and morph bodies from the movie writer read into the
// renderer's path sinks: style blocks, style arrays and their extended
// counts, extended line styles, bitmap fills with and without their
// character, index widths of 0, indices past the tables, and the paired
// records of morphs.

#include "render/gpu/shapes/MorphShapeRecorder.h"
#include "render/gpu/shapes/ShapeRecordsToPathSink.h"
#include "render/gpu/tess/TessPathSink.h"
#include "tests/player/loading/shapes/ShapeTestSupport.h"
#include "tests/render/gpu/shapes/FilledArea.h"
#include "tests/render/gpu/shapes/RecordingPathSink.h"

#include <gtest/gtest.h>

namespace render::gpu {
namespace {

using coreplayer::ShapeParser;
using coreplayer::test::Bytes;
using coreplayer::test::ShapeMovie;
using qvx::FillStyle;
using qvx::ShapeRecords;
using qvx::StyleArrays;
using test::filledArea;

constexpr qvx::Rgba kRed {255, 0, 0, 255};
constexpr qvx::Rgba kGreen {0, 255, 0, 255};
// Half transparent, unlike the other two, so a comparison with it also shows whether alpha was
// read.
constexpr qvx::Rgba kBlue {0, 0, 255, 128};

// Edges are relative to the pen and end where they began, so a caller places the square with a
// move beforehand. The default size encloses 400 * 400 units.
ShapeRecords& square(ShapeRecords& r, int32_t size = 400)
{
    return r.lineBy(size, 0).lineBy(0, size).lineBy(-size, 0).lineBy(0, -size);
}

// The body is declared first, so it is destroyed after the entry that was read from it.
struct Sent {
    Bytes body;
    std::unique_ptr<CachedShapeEntry> entry;
};

// Writes the styles and records as a body, then reads it back through a parser into a tessellating
// sink. The entry is null when the body is refused, which several cases rely on. Parser and sink
// are gone on return, so the tests look only at what the entry holds.
Sent send(ShapeMovie* movie, int version, const StyleArrays& styles, const ShapeRecords& records,
    bool lenient = false)
{
    Sent out;
    out.body = qvx::shapeBody(version, styles, records);
    ShapeParser p(movie ? movie->movie : nullptr, out.body.data(), 0, int32_t(out.body.size()), {});
    // Has to agree with how the body was written: with the wrong setting each colour would be read
    // at the wrong length, and everything after it would be shifted.
    p.colorsHaveAlpha = version >= 3;
    p.lenientIndices = lenient;
    TessPathSink sink;
    // Only a version 4 body passes 1 here; the others pass 0.
    out.entry = ShapeRecordsToPathSink::sendShape(sink, p, version == 4 ? 1 : 0, false);
    return out;
}

// A style-change record: a move, a fill 0 index, a line index, new styles.
ShapeRecords::Change change(std::optional<std::pair<int32_t, int32_t>> move, std::optional<uint32_t> fill0,
    std::optional<uint32_t> line = {}, std::optional<StyleArrays> styles = {})
{
    // An empty argument leaves its field unset, so a record can move the pen and keep the fill
    // chosen before it.
    ShapeRecords::Change c;
    c.move = move;
    c.fill0 = fill0;
    c.line = line;
    c.styles = std::move(styles);
    return c;
}

// Packs alpha into the top byte, then red, green and blue: kBlue becomes 0x800000ff.
uint32_t argb(qvx::Rgba c) { return uint32_t(c.a) << 24 | uint32_t(c.r) << 16 | uint32_t(c.g) << 8 | c.b; }

TEST(ShapeRecordsToPathSink, NewStylesGiveOneShapePerBlock)
{
    StyleArrays first;
    first.fills = {FillStyle::solid(kRed)};
    StyleArrays second;
    second.fills = {FillStyle::solid(kGreen), FillStyle::solid(kBlue)};
    ShapeRecords r;
    // Selects fill 1 of the first table. Style indices count from 1, and 0 stands for no style.
    r.change(change(std::pair {100, 100}, 1));
    square(r);
    // The indices of a new-styles record name styles of the new tables.
    r.change(change(std::pair {1000, 0}, 1, {}, second));
    square(r, 200);
    Sent s = send(nullptr, 3, first, r);
    ASSERT_TRUE(s.entry);
    ASSERT_EQ(s.entry->shapes().size(), 2u);
    TessellatedShape& a = *s.entry->shapes()[0];
    TessellatedShape& b = *s.entry->shapes()[1];
    // The entry's own size must be the sum over its shapes, not that of the last block alone.
    const uint32_t size = uint32_t(a.memorySize() + b.memorySize());
    EXPECT_EQ(s.entry->size(), size);
    EXPECT_EQ(a.fillStyle(1)->argb, argb(kRed));
    // The first table has one fill. A style here would mean that the second block's table had
    // leaked into the first shape.
    EXPECT_EQ(a.fillStyle(2), nullptr);
    EXPECT_NEAR(filledArea(a), 400.0 * 400.0, 1.0);
    // The second block's record names its own tables, from its own move.
    EXPECT_EQ(b.fillStyle(1)->argb, argb(kGreen));
    EXPECT_EQ(b.fillStyle(2)->argb, argb(kBlue));
    // The second table has two fills but only the first is used, and a fill without edges gets no
    // group.
    ASSERT_EQ(b.fillGroups().size(), 1u);
    EXPECT_EQ(b.fillGroups()[0]->fillIndex(), 1u);
    EXPECT_NEAR(filledArea(b), 200.0 * 200.0, 1.0);
    ASSERT_FALSE(b.edges().empty());
    // The second square spans x from 1000 to 1200 and the first from 100 to 500, so an edge kept
    // from the first block would fail here.
    EXPECT_GE(b.edges().front().x0, 1000);
}

TEST(ShapeRecordsToPathSink, StyleArraysAndIndices)
{
    struct Case {
        const char* name;
        void (*run)();
    };
    const Case cases[] = {
        {"index widths of 0 move the pen but draw no edges",
            [] {
                ShapeRecords r;
                // Set by hand, so that style-change records have no room for an index at all.
                r.fillBits = 0;
                r.lineBits = 0;
                r.moveTo(50, 50);
                square(r);
                Sent s = send(nullptr, 1, {}, r);
                ASSERT_TRUE(s.entry);
                // The block still yields a shape, only an empty one.
                ASSERT_EQ(s.entry->shapes().size(), 1u);
                EXPECT_TRUE(s.entry->shapes()[0]->edges().empty());
                // The same records with a fill index width draw them.
                r.fillBits = 1;
                Sent drawn = send(nullptr, 1, {}, r);
                ASSERT_TRUE(drawn.entry);
                // No record selects a fill in either body, so it is the index width, not a chosen
                // style, that lets the four edges through.
                EXPECT_EQ(drawn.entry->shapes()[0]->edges().size(), 4u);
            }},
        {"a count byte of 0xFF reads a 16-bit count",
            [] {
                StyleArrays styles;
                for (int i = 0; i < 300; ++i)
                    styles.fills.push_back(FillStyle::solid({uint8_t(i), uint8_t(i >> 8), 7, 255}));
                // The table is written with the long form of its count. The low byte of 300 alone
                // is 44, so a reader that dropped the high byte would stop far too early.
                styles.extendedFillCount = 300;
                ShapeRecords r;
                r.fill0(300);
                square(r);
                Sent s = send(nullptr, 3, styles, r);
                ASSERT_TRUE(s.entry);
                const TessellatedShape& shape = *s.entry->shapes()[0];
                // Slot 0 is counted too, hence 301 for 300 styles.
                ASSERT_EQ(shape.fillStyleCount(), 301);
                // Style 300 is made at i = 299, which is 0x12b: red 0x2b, green 0x01, blue 7.
                // Style 44 shares the red and blue but has green 0, so the two can't be mistaken
                // for each other.
                EXPECT_EQ(shape.fillStyle(300)->argb, 0xff2b0107u);
                EXPECT_EQ(shape.fillGroups().size(), 1u);
            }},
        {"an index past the table fails the shape, or reads as 0 when lenient",
            [] {
                StyleArrays styles;
                styles.fills = {FillStyle::solid(kRed), FillStyle::solid(kGreen)};
                ShapeRecords r;
                // Two bits are needed to write index 3, which the table of two fills does not
                // have.
                r.fillBits = 2;
                r.fill0(3);
                square(r);
                EXPECT_EQ(send(nullptr, 3, styles, r).entry, nullptr);
                Sent lenient = send(nullptr, 3, styles, r, true);
                ASSERT_TRUE(lenient.entry);
                // Index 3 became 0, so the edges have no fill and form no group, but the shape is
                // kept.
                EXPECT_TRUE(lenient.entry->shapes()[0]->fillGroups().empty());
                // Index 2, the last style, is in range.
                ShapeRecords last;
                last.fill0(2);
                square(last);
                Sent s = send(nullptr, 3, styles, last);
                ASSERT_TRUE(s.entry);
                EXPECT_EQ(s.entry->shapes()[0]->fillGroups().size(), 1u);
            }},
        {"a body cut short gives nothing",
            [] {
                StyleArrays styles;
                styles.fills = {FillStyle::solid(kRed)};
                ShapeRecords r;
                r.fill0(1);
                square(r);
                // The parser is set up here and not through send, which reads the body whole: the
                // cut has to come between writing and reading.
                Bytes body = qvx::shapeBody(3, styles, r);
                body.resize(body.size() - 2);
                ShapeParser p(nullptr, body.data(), 0, int32_t(body.size()), {});
                TessPathSink sink;
                // The result is null, not a shape made of the edges read before the end.
                EXPECT_EQ(ShapeRecordsToPathSink::sendShape(sink, p, 0, false), nullptr);
            }},
        {"an unknown fill type fails the shape",
            [] {
                StyleArrays styles;
                FillStyle odd = FillStyle::solid(kRed);
                odd.type = 0x20;
                styles.fills = {odd};
                // There are no records, so the style table alone is enough to fail the shape.
                EXPECT_EQ(send(nullptr, 3, styles, {}).entry, nullptr);
            }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        c.run();
    }
}

TEST(ShapeRecordsToPathSink, ExtendedLineStylesAndFills)
{
    StyleArrays styles;
    // The scales are 16.16 fixed point, so 2 << 16 reads back as 2.0 and 3 << 16 as 3.0. The
    // offsets are plain integers and come back unchanged.
    qvx::Matrix m {2 << 16, 0, 0, 3 << 16, 100, 200};
    styles.fills = {FillStyle::gradient(0x12, m, {{0, kRed}, {255, kBlue}}, 2)};
    qvx::LineStyle miter;
    miter.width = 60;
    // Square start caps, miter joints, no horizontal scaling, pixel
    // hinting; no end caps.
    miter.flags = 0x80 | 0x20 | 0x04 | 0x01 | 0x100;
    // 8.8 fixed point: 0x180 is 384, and 384 / 256 gives the 1.5 expected below.
    miter.miterLimit = 0x180;
    miter.colour = kGreen;
    qvx::LineStyle filled;
    filled.width = 40;
    // This line is painted by a whole fill style where the other has a plain colour. Both are read
    // into the stroke's fill, so the checks below look in the same place for either.
    filled.fill = FillStyle::solid(kBlue);
    styles.lines = {miter, filled};
    ShapeRecords r;
    r.change(change({}, 1, 1));
    square(r);
    Sent s = send(nullptr, 4, styles, r);
    ASSERT_TRUE(s.entry);
    const TessellatedShape& shape = *s.entry->shapes()[0];
    const render::GpuFill* g = shape.fillStyle(1);
    ASSERT_TRUE(g);
    EXPECT_EQ(g->kind, render::GpuFill::Kind::Gradient);
    EXPECT_EQ(g->gradientType, 1);
    EXPECT_EQ(g->spread, 1);
    ASSERT_EQ(g->stops, 2);
    // Ratios stay in the 0 to 255 range of the body and are not scaled to 1.
    EXPECT_EQ(g->ratios[1], 255);
    EXPECT_EQ(g->colors[1], argb(kBlue));
    EXPECT_FLOAT_EQ(g->matrix.fl.a, 2.0f);
    EXPECT_FLOAT_EQ(g->matrix.fl.d, 3.0f);
    EXPECT_EQ(g->matrix.ty, 200);
    const render::GpuStroke* line = shape.lineStyle(1);
    ASSERT_TRUE(line);
    EXPECT_FLOAT_EQ(line->width, 60);
    EXPECT_EQ(line->startCaps, 2);
    EXPECT_EQ(line->endCaps, 1);
    EXPECT_EQ(line->joints, 2);
    EXPECT_FLOAT_EQ(line->miterLimit, 1.5f);
    EXPECT_EQ(line->scaleMode, 4);
    EXPECT_TRUE(line->pixelHinting);
    EXPECT_EQ(line->fill->argb, argb(kGreen));
    const render::GpuStroke* second = shape.lineStyle(2);
    ASSERT_TRUE(second);
    EXPECT_EQ(second->fill->argb, argb(kBlue));
    // With no flags set, joints come out as 0 and hinting as off, so the values of the first line
    // were not carried over.
    EXPECT_EQ(second->joints, 0);
    EXPECT_FALSE(second->pixelHinting);
}

TEST(ShapeRecordsToPathSink, BitmapFills)
{
    ShapeMovie movie;
    ASSERT_TRUE(movie.movie);
    StyleArrays styles;
    // The first fill names a bitmap that the test movie has; the id 99 in the second stands for a
    // character that is not there.
    styles.fills = {FillStyle::bitmap(coreplayer::test::kBitmapId, {20 << 16, 0, 0, 20 << 16, 0, 0}, 0x42),
        FillStyle::bitmap(99, {})};
    ShapeRecords r;
    r.fill0(1);
    square(r);
    Sent s = send(&movie, 3, styles, r);
    ASSERT_TRUE(s.entry);
    const TessellatedShape& shape = *s.entry->shapes()[0];
    const render::GpuFill* bitmap = shape.fillStyle(1);
    EXPECT_EQ(bitmap->kind, render::GpuFill::Kind::Bitmap);
    // Set only when the character was found in the movie, which is why this test passes one to the
    // parser.
    EXPECT_TRUE(bitmap->bitmap);
    EXPECT_TRUE(bitmap->repeat);
    EXPECT_FALSE(bitmap->smooth);
    // The factor 20 in the body is kept as it is, not reduced to 1 for twips.
    EXPECT_FLOAT_EQ(bitmap->matrix.fl.a, 20.0f);
    // A missing character draws opaque red.
    EXPECT_EQ(shape.fillStyle(2)->kind, render::GpuFill::Kind::Solid);
    EXPECT_EQ(shape.fillStyle(2)->argb, 0xffff0000u);

    // In a morph it draws opaque blue at both ends.
    qvx::MorphBody morph;
    morph.fills = {{FillStyle::bitmap(99, {}), FillStyle::bitmap(99, {})}};
    // Only the start edges select a fill. The end edges give positions alone, and their square is
    // twice as wide.
    morph.startEdges.fill0(1);
    square(morph.startEdges);
    square(morph.endEdges, 800);
    Bytes body = qvx::morphBody(morph, false);
    TessPathSink target;
    // The morph sink is given a pointer to the target, so the target is declared first and
    // outlives it.
    MorphPathSink sink(&target);
    std::unique_ptr<CachedMorphEntry> entry
        = ShapeRecordsToPathSink::sendMorphShape(sink, movie.movie, body.data(), int32_t(body.size()), 0, false);
    ASSERT_TRUE(entry);
    ASSERT_EQ(entry->recorders().size(), 1u);
    for (float ratio : {0.0f, 1.0f}) {
        // One recorder gives a shape for either ratio: at 0 the square of 400, at 1 that of 800.
        TessellatedShape* at = entry->recorders()[0]->shapeAt(ratio);
        ASSERT_TRUE(at);
        EXPECT_EQ(at->fillStyle(1)->argb, 0xff0000ffu);
        EXPECT_NEAR(filledArea(*at), ratio == 0 ? 400.0 * 400.0 : 800.0 * 800.0, 1.0);
    }
}

TEST(ShapeRecordsToPathSink, MorphRecordsArePairedInStep)
{
    qvx::MorphBody morph;
    morph.fills = {{FillStyle::solid(kRed), FillStyle::solid(kBlue)}};
    // The start's style changes count; the end's only move its pen.
    morph.startEdges.change(change(std::pair {10, 20}, 1));
    // Edges are paired by order, the first start edge with the first end edge and so on, so both
    // lists need the same number of them. Here a line meets a curve, then a line meets a line.
    morph.startEdges.lineBy(100, 0);
    morph.startEdges.lineBy(0, 50);
    morph.endEdges.change(change(std::pair {-10, -20}, 1));
    morph.endEdges.curveBy(50, 50, 50, -50);
    morph.endEdges.lineBy(0, 80);
    Bytes body = qvx::morphBody(morph, false);
    test::RecordingPathSink target;
    MorphPathSink sink(&target);
    std::unique_ptr<CachedMorphEntry> entry
        = ShapeRecordsToPathSink::sendMorphShape(sink, nullptr, body.data(), int32_t(body.size()), 0, false);
    ASSERT_TRUE(entry);
    // Sending a morph only records it. No edge reaches the target until a recorder is replayed at
    // some ratio.
    EXPECT_EQ(target.calls, (std::vector<std::string> {"wide 0"}));
    const MorphShapeRecorder& recorder = *entry->recorders()[0];
    // Each replay gets a new sink, so the lists don't run together, and the same recording can be
    // replayed at several ratios.
    auto replay = [&](float ratio) {
        test::RecordingPathSink out;
        recorder.replay(out, ratio);
        return out.calls;
    };
    // A straight start edge paired with a curve gets its midpoint as control.
    EXPECT_EQ(replay(0), (std::vector<std::string> {"move 0 0", "fill0 1 evenodd", "move 10 20", "curve 60 20 110 20",
                             "line to 110 70"}));
    // The end's pen starts at (-10, -20). The control is 50, 50 further on, at (40, 30), the
    // anchor is 50, -50 from the control, at (90, -20), and the line of 80 ends at (90, 60).
    EXPECT_EQ(replay(1), (std::vector<std::string> {"move 0 0", "fill0 1 evenodd", "move -10 -20",
                             "curve 40 30 90 -20", "line to 90 60"}));
    // A cut body, and an end offset past the body, give nothing.
    Bytes cut(body.begin(), body.end() - 3);
    // The same sink is used again after a morph that succeeded; the failure must come from the
    // body.
    EXPECT_EQ(ShapeRecordsToPathSink::sendMorphShape(sink, nullptr, cut.data(), int32_t(cut.size()), 0, false), nullptr);
    morph.endOffset = 5000;
    Bytes wrong = qvx::morphBody(morph, false);
    EXPECT_EQ(ShapeRecordsToPathSink::sendMorphShape(sink, nullptr, wrong.data(), int32_t(wrong.size()), 0, false),
        nullptr);
}

// A glyph outline body of 'r' through sendGlyph; 'nonZero' as a parser
// told of the nonzero rule.
std::unique_ptr<TessellatedShape> sendGlyphOf(const ShapeRecords& r, bool nonZero = false)
{
    // An outline body is written from records alone, with no style arrays, so the single fill
    // comes from sendGlyph.
    Bytes body = qvx::outlineBody(r);
    ShapeParser p(nullptr, body.data(), 0, int32_t(body.size()), {});
    // The rule is a setting of the parser and not part of the body, so the same records can be
    // read under either rule.
    p.fillRuleFlag = nonZero;
    TessPathSink sink;
    return ShapeRecordsToPathSink::sendGlyph(sink, p, false);
}

TEST(ShapeRecordsToPathSink, GlyphOutlinesHaveOneFill)
{
    ShapeRecords r;
    r.change(change(std::pair {0, 0}, 1));
    square(r, 1024);
    std::unique_ptr<TessellatedShape> glyph = sendGlyphOf(r);
    ASSERT_TRUE(glyph);
    EXPECT_EQ(glyph->fillGroups().size(), 1u);
    // Slot 0 is counted, so 1 means that the glyph has no line style.
    EXPECT_EQ(glyph->lineStyleCount(), 1);
    EXPECT_NEAR(filledArea(*glyph), 1024.0 * 1024.0, 1.0);
}

// Glyph outlines fill as the rasteriser fills them: even-odd, so where two
// contours of one turning overlap the glyph shows nothing; a parser told
// of the nonzero rule fills their union, 1.5 squares.
TEST(ShapeRecordsToPathSink, GlyphOutlinesFillEvenOdd)
{
    ShapeRecords r;
    r.change(change(std::pair {0, 0}, 1));
    square(r, 1024);
    // Moves the pen but names no fill, so the second square keeps fill 1 and belongs to the same
    // glyph.
    r.change(change(std::pair {512, 0}, {}));
    square(r, 1024);
    // The squares overlap in a strip of 512 by 1024. Even-odd leaves that strip empty and keeps
    // one such strip on each side, 1048576 in all; nonzero fills all three, 1572864.
    for (const auto& [nonZero, area] : {std::pair {false, 2 * 512.0 * 1024.0}, {true, 1.5 * 1024.0 * 1024.0}}) {
        SCOPED_TRACE(nonZero);
        std::unique_ptr<TessellatedShape> glyph = sendGlyphOf(r, nonZero);
        ASSERT_TRUE(glyph);
        EXPECT_NEAR(filledArea(*glyph), area, 1.0);
    }
}

} // namespace
} // namespace render::gpu
