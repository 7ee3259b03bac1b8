// Drawing single nodes through the player's drawer: the version rules of a
// collapsed matrix, solid colours near opaque, a morph half way, clip
// layers and hit-test builds, and invalid shape data.

#include "player/display/list/NodeKinds.h"
#include "player/display/nodedraw/ShapeEdges.h"
#include "player/display/nodedraw/SolidColors.h"
#include "render/raster/color/RColor.h"
#include "tests/player/display/nodedraw/StageScene.h"
#include "tools/qvx/RecordEncoding.h"

#include <gtest/gtest.h>

namespace coreplayer::test {
namespace {

// 1000 twips are 50 pixels, or 200 sub-samples at factor 4.
const std::vector<PathOp> kSquare { { 'M', 0, 0 }, { 'L', 1000, 0 }, { 'L', 1000, 1000 }, { 'L', 0, 1000 }, { 'L', 0, 0 } };

// A movie of 'version' with one shape (id 1) of 'styles' placed at depth 1
// under 'matrix'.
qvx::QvxWriter oneShape(int32_t version, const qvx::StyleArrays& styles, const qvx::ShapeRecords& records,
    qvx::Matrix matrix = {}, uint16_t code = 32)
{
    qvx::QvxWriter w(uint8_t(version), { 0, 8000, 0, 6000 }, 0x1800);
    defineShapeTag(w, code, 1, boundsOf(kSquare, 60), qvx::shapeBody(code == 83 ? 4 : 3, styles, records));
    qvx::Placement p = placed(1, 1);
    p.matrix = matrix;
    w.placeObject(p).showFrame().end();
    return w;
}

// Steps from the root to the movie and on to its first placed node, so the movie must already have
// been shown.
SObject* firstShape(DrawFixture& d) { return d.root()->firstChild()->firstChild(); }

// Draws one node without rendering the list, so a test can look at the edges it returns. The
// target is attached here because no render pass does it, and the transform is built from the
// outside in: root state, parent, node. It suits only nodes placed directly in the movie, since
// just one parent is included.
NodeShape drawNode(DrawFixture& d, SObject* node, bool hitTestOnly = false)
{
    d.raster.attachTarget(d.context.getScreenSurface(), nullptr, DrawFixture::kAntialias);
    TransformState state = d.f.tree.list->rootState();
    state = concatenated(concatenated(state, *node->parent()), *node);
    return d.drawer.draw(node, state, d.painter, hitTestOnly);
}

// A table of one fill, which shape records refer to as index 1.
qvx::StyleArrays solid(qvx::Rgba c)
{
    qvx::StyleArrays s;
    s.fills = { qvx::FillStyle::solid(c) };
    return s;
}

// An axis is collapsed when both of its matrix terms are 0. The first and third rows collapse x
// and the second collapses y; version 7 still draws its row, and the last row is the uncollapsed
// control.
TEST(NodeDrawing, ACollapsedAxisDrawsNothingFromVersion8)
{
    struct Case {
        int32_t version;
        qvx::Matrix matrix;
        bool draws;
    } cases[] = {
        { 8, { 0, 0, 0, 0x10000, 100, 0 }, false },
        { 8, { 0x10000, 0, 0, 0, 0, 0 }, false },
        { 7, { 0, 0, 0x8000, 0x10000, 100, 0 }, true },
        { 8, { 0x10000, 0, 0, 0x10000, 0, 0 }, true },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.version);
        DrawFixture d(c.version);
        ASSERT_TRUE(d.show(oneShape(c.version, solid({ 1, 2, 3, 255 }), recordsOf(kSquare, 1), c.matrix)));
        NodeShape s = drawNode(d, firstShape(d));
        EXPECT_EQ(s.edges != nullptr, c.draws);
    }
}

// Opaque red 200 stays 200 and is not see-through. At alpha 254 the factor is 255 over 256, which
// gives 199.2, stored as 199; at alpha 128 the result is 100.
TEST(NodeDrawing, SolidColoursBelowOpaqueArePremultipliedBy255Over256)
{
    struct Case {
        uint8_t alpha;
        uint16_t red;
        uint8_t seeThrough;
    } cases[] = { { 255, 200, 0 }, { 254, 199, 1 }, { 128, 100, 1 } };
    for (const Case& c : cases) {
        SCOPED_TRACE(int(c.alpha));
        DrawFixture d;
        ASSERT_TRUE(d.show(oneShape(10, solid({ 200, 0, 0, c.alpha }), recordsOf(kSquare, 1))));
        NodeShape s = drawNode(d, firstShape(d));
        ASSERT_TRUE(s.edges);
        const render::RColor* fill = s.edges->color1;
        EXPECT_EQ(fill->color.red, c.red);
        EXPECT_EQ(fill->color.alpha, c.alpha);
        EXPECT_EQ(fill->seeThrough, c.seeThrough);
        // The drawer's own solid sources follow the same rule.
        NodeEdges own;
        // The colour is packed with alpha in the top byte and red below it, so both ways of making
        // a colour are given the same alpha and red.
        render::RColor* made = newSolidColor(own, uint32_t(c.alpha) << 24 | 200u << 16, nullptr);
        EXPECT_EQ(made->color.red, c.red);
        EXPECT_EQ(made->seeThrough, c.seeThrough);
    }
}

TEST(NodeDrawing, AMorphAtHalfWayIsRoundedAtBit15)
{
    DrawFixture d;
    qvx::QvxWriter w(10, { 0, 8000, 0, 6000 }, 0x1800);
    qvx::MorphBody m;
    m.fills = { { qvx::FillStyle::solid({ 0, 0, 0, 255 }), qvx::FillStyle::solid({ 0, 0, 0, 255 }) } };
    // The right side moves from 100 to 115 twips: 20 to 23 sub-samples.
    m.startEdges.change({ std::pair { 0, 0 }, 1u, std::nullopt, std::nullopt, std::nullopt });
    m.startEdges.lineBy(100, 0).lineBy(0, 100).lineBy(-100, 0).lineBy(0, -100);
    // The end edges carry a start point but no style. They repeat the four sides in the same
    // order, so that each pairs with its start edge.
    m.endEdges.change({ std::pair { 0, 0 }, std::nullopt, std::nullopt, std::nullopt, std::nullopt });
    m.endEdges.lineBy(115, 0).lineBy(0, 100).lineBy(-115, 0).lineBy(0, -100);
    defineMorphTag(w, 1, { 0, 100, 0, 100 }, { 0, 115, 0, 100 }, qvx::morphBody(m, false));
    qvx::Placement p = placed(1, 1);
    p.ratio = 0x8000;
    w.placeObject(p).showFrame().end();
    ASSERT_TRUE(d.show(w));
    SObject* node = firstShape(d);
    // Checks that the ratio came through the placement, so a wrong edge below is the fault of the
    // interpolation.
    ASSERT_EQ(node->aux().ratio, 0x8000);
    NodeShape s = drawNode(d, node);
    ASSERT_TRUE(s.edges);
    // The path has straight sides only, so its rightmost anchor is its right side and control
    // points need no look.
    int32_t right = INT32_MIN;
    for (const render::REdge* e = s.edges; e; e = e->next)
        right = std::max({ right, e->anchor1.x, e->anchor2.x });
    // 20 + (3 x 0x8000 + 0x8000) >> 16 = 22: 1.5 rounds up.
    EXPECT_EQ(right, 22);
}

// Draws the same filled and stroked square as a plain shape, as a clip layer and as a hit test,
// and compares which edges and colour sources each build makes.
TEST(NodeDrawing, ClipLayersFillWithOneClipSourceAndNoStrokes)
{
    qvx::StyleArrays styles = solid({ 9, 9, 9, 255 });
    qvx::LineStyle line;
    line.width = 200;
    styles.lines = { line };
    const qvx::ShapeRecords records = recordsOf(kSquare, 1, 1);
    struct Case {
        const char* name;
        bool clip;
        bool hitTestOnly;
        bool strokes;
    } cases[] = {
        { "plain", false, false, true },
        { "clip layer", true, false, false },
        { "hit test", false, true, false },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        DrawFixture d;
        ASSERT_TRUE(d.show(oneShape(10, styles, records)));
        SObject* node = firstShape(d);
        // A clip depth on the node is all that makes it a clip layer here; the shape's records
        // stay the same.
        if (c.clip)
            node->setClipDepth(5);
        NodeShape s = drawNode(d, node, c.hitTestOnly);
        ASSERT_TRUE(s.edges);
        const render::RColor* fill = nullptr;
        bool stroked = false;
        for (const render::REdge* e = s.edges; e; e = e->next) {
            // The winding rule marks stroke edges in this shape, because its fill does not ask for
            // that rule and stays even-odd.
            if (e->rule == render::REdge::kRuleNonZero)
                stroked = true;
            else
                fill = e->color1;
        }
        EXPECT_EQ(stroked, c.strokes);
        ASSERT_TRUE(fill);
        EXPECT_EQ(fill->kind == render::ColorKind::ClipMask, c.clip);
        if (c.clip) {
            EXPECT_EQ(s.colors, fill) << "the clip source heads the list";
        }
        EXPECT_EQ(fill->isBuilt(), !c.hitTestOnly) << "hit tests build no span caches";
        // The mark on the node records that its cache serves hit tests only, which a later draw
        // for rendering relies on.
        EXPECT_EQ((node->flags() & SObject::kHitEdgesOnly) != 0, c.hitTestOnly);
    }
}

// Follows one node's cache through five draws. Equal edge pointers mean that the cache was reused.
// A hit-test build cannot serve rendering because its colours have no span caches, so the third
// draw replaces it; the full build then serves both uses.
TEST(NodeDrawing, AHitTestBuildIsRebuiltOnceForRendering)
{
    DrawFixture d;
    ASSERT_TRUE(d.show(oneShape(10, solid({ 1, 2, 3, 255 }), recordsOf(kSquare, 1))));
    SObject* node = firstShape(d);
    NodeShape hit = drawNode(d, node, true);
    ASSERT_TRUE(hit.edges);
    EXPECT_EQ(drawNode(d, node, true).edges, hit.edges) << "reused for hit testing";
    NodeShape full = drawNode(d, node, false);
    ASSERT_TRUE(full.edges);
    EXPECT_TRUE(full.edges->color1->isBuilt());
    // The full build must clear this mark, or each later rendering draw would build again.
    EXPECT_FALSE(node->flags() & SObject::kHitEdgesOnly);
    EXPECT_EQ(drawNode(d, node, false).edges, full.edges) << "then reused";
    EXPECT_EQ(drawNode(d, node, true).edges, full.edges) << "a full build serves hit tests";
}

// Both movies set the flags byte of tag 83 to 0x04, yet only version 10 takes the non-zero rule;
// version 9 stays even-odd. The flag does not act by itself.
TEST(NodeDrawing, SingleFillEdgesTakeTheWindingRuleOnlyWithTheFlag)
{
    struct Case {
        int32_t version;
        uint8_t rule;
    } cases[] = { { 10, render::REdge::kRuleNonZero }, { 9, render::REdge::kRuleEvenOdd } };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.version);
        DrawFixture d(c.version);
        qvx::QvxWriter w(uint8_t(c.version), { 0, 8000, 0, 6000 }, 0x1800);
        // Only fill 1 set: it is the edges' single fill.
        qvx::ShapeRecords r;
        // The second value of the change is fill 0 and the third fill 1, so fill 0 stays unset
        // here.
        r.change({ std::pair { 0, 0 }, std::nullopt, 1u, std::nullopt, std::nullopt });
        r.lineBy(1000, 0).lineBy(0, 1000).lineBy(-1000, 0).lineBy(0, -1000);
        defineShapeTag(w, 83, 1, boundsOf(kSquare), qvx::shapeBody(4, solid({ 5, 5, 5, 255 }), r), 0x04);
        w.placeObject(placed(1, 1)).showFrame().end();
        ASSERT_TRUE(d.show(w));
        NodeShape s = drawNode(d, firstShape(d));
        ASSERT_TRUE(s.edges);
        EXPECT_EQ(s.edges->rule, c.rule);
        EXPECT_NE(s.edges->color1, nullptr);
        // A single fill is held in color1 whichever side the records name, and color2 stays null.
        EXPECT_EQ(s.edges->color2, nullptr);
    }
}

// A kind of a layer above the drawer, whose draw refuses its content.
constexpr int32_t kRefusingKind = 61;
// Returning false tells the drawer that the content is refused, which must abort the movie.
bool refuseContent(const NodeDrawRequest&, NodeEdges&, NodeContentSeam*) { return false; }

// Gives a placed shape a character of another kind with the same data, so that the kind alone
// decides the outcome. A kind without a record draws nothing quietly; a record whose draw refuses
// aborts. Neither leaves a cache on the node.
TEST(NodeDrawing, TheKindsRecordPicksTheDraw)
{
    // Static, because the table of kinds outlives the test: a repeated run in the same process
    // must not install the kind a second time.
    static const bool installed = nodeKinds().install(kRefusingKind, { .draw = refuseContent });
    ASSERT_TRUE(installed);
    struct Case {
        int32_t kind;
        bool aborts;
    } cases[] = {
        { kCharShape, false },      // the shape's own records: edges
        { kCharFont, false },       // no record: nothing drawn
        { kRefusingKind, true },    // a refused content aborts it
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.kind);
        DrawFixture d;
        ASSERT_TRUE(d.show(oneShape(10, solid({ 10, 20, 30, 255 }), recordsOf(kSquare, 1))));
        SObject* node = firstShape(d);
        SCharacter* shape = node->character();
        SCharacter other(shape->owner, 200, c.kind, shape->tagCode);
        // The data is shared with the real shape and not copied, so this character must not
        // outlive the movie.
        other.data = shape->data;
        other.dataLength = shape->dataLength;
        node->setCharacter(&other, false);
        NodeShape s = drawNode(d, node);
        EXPECT_EQ(s.edges != nullptr, c.kind == kCharShape);
        EXPECT_EQ(d.f.tree.player->contentAborted(), c.aborts);
        EXPECT_EQ(d.drawer.cacheOf(node) != nullptr, c.kind == kCharShape);
        // The node has to let go of 'other' before that goes out of scope, since the fixture is
        // destroyed after it.
        node->setCharacter(shape, false);
    }
}

// Both movies load without trouble and the fault comes out only at the draw, which must return no
// edges, abort the content and keep no half-built cache.
TEST(NodeDrawing, InvalidRecordsAbortTheContentAndLeaveNoCaches)
{
    // Fill index 3 of a one-fill table.
    qvx::ShapeRecords badIndex;
    badIndex.change({ std::pair { 0, 0 }, 3u, std::nullopt, std::nullopt, std::nullopt });
    badIndex.lineBy(1000, 0).lineBy(0, 1000);
    // An index of 3 needs two bits; a table of one fill needs only one.
    badIndex.fillBits = 2;
    // A body cut two bytes into its records.
    Bytes cut = qvx::shapeBody(3, solid({ 5, 5, 5, 255 }), recordsOf(kSquare, 1));
    // The length is measured on a body with the same styles and no records, so the cut falls among
    // the records however long the style table is.
    cut.resize(qvx::shapeBody(3, solid({ 5, 5, 5, 255 }), qvx::ShapeRecords()).size() + 1);
    const Bytes bodies[] = { qvx::shapeBody(3, solid({ 5, 5, 5, 255 }), badIndex), cut };
    for (const Bytes& body : bodies) {
        SCOPED_TRACE(body.size());
        DrawFixture d;
        qvx::QvxWriter w(10, { 0, 8000, 0, 6000 }, 0x1800);
        defineShapeTag(w, 32, 1, boundsOf(kSquare), body);
        w.placeObject(placed(1, 1)).showFrame().end();
        ASSERT_TRUE(d.show(w));
        SObject* node = firstShape(d);
        NodeShape s = drawNode(d, node);
        EXPECT_EQ(s.edges, nullptr);
        EXPECT_TRUE(d.f.tree.player->contentAborted());
        EXPECT_EQ(d.drawer.cacheOf(node), nullptr);
    }
}

// A DefineText body (tag 11) of one run in font 1: a style record with
// the font, colour, x, y and height, then glyph entries (index, advance).
Bytes textBody(const qvx::Rgba& colour, int32_t x, int32_t y, uint16_t height, const std::vector<std::pair<uint32_t, int32_t>>& glyphs)
{
    qvx::BitWriter b;
    // The text's own character id, which the placement in the test refers to.
    b.u16(2);
    qvx::writeRect(b, { 0, 4000, 0, 4000 });
    qvx::writeMatrix(b, qvx::Matrix {});
    // Two bits hold indices 0 to 3, so index 3 can be written although the font has only glyphs 0
    // and 1.
    b.u8(2);    // glyph index bits
    // Twelve signed bits hold -2048 to 2047, enough for the advance of 600.
    b.u8(12);   // advance bits
    b.u8(0x8f);
    b.u16(1);
    b.u8(colour.r);
    b.u8(colour.g);
    b.u8(colour.b);
    // The cast keeps the low 16 bits, so a negative position is written in two's complement.
    b.u16(uint32_t(uint16_t(x)));
    b.u16(uint32_t(uint16_t(y)));
    b.u16(height);
    b.u8(uint32_t(glyphs.size()));
    for (const auto& [index, advance] : glyphs) {
        b.ubits(index, 2);
        b.sbits(advance, 12);
    }
    // The glyph entries end in the middle of a byte; the flush fills it up so that the closing
    // zero, which ends the text records, starts on a byte of its own.
    b.flush();
    b.u8(0);
    return b.take();
}

// Glyph 0 a square and glyph 1 a right triangle of the em square, in a
// DefineFont2 of two glyphs; a run of them 400 twips high at (400, 400),
// each advanced by 600 twips, with an index past the font's glyphs between.
TEST(NodeDrawing, StaticTextFillsItsGlyphOutlinesInTheRunsColour)
{
    qvx::Font font;
    font.name = "Boxes";
    for (int g = 0; g < 2; ++g) {
        qvx::Font::Glyph glyph;
        glyph.code = uint16_t('a' + g);
        glyph.advance = 1024;
        glyph.outline.fills = { { 0, 0, 0, 255 } };
        // The em square is 1024 units and the run is 400 twips high, so a full side comes out as
        // 400 twips, or 20 pixels.
        glyph.outline.moveTo(0, 0).fill0(1).lineBy(1024, 0).lineBy(0, 1024);
        if (g == 0)
            glyph.outline.lineBy(-1024, 0).lineBy(0, -1024);
        else
            glyph.outline.lineBy(-1024, -1024);
        font.glyphs.push_back(glyph);
    }
    DrawFixture d;
    qvx::QvxWriter w(10, { 0, 6400, 0, 4800 }, 0x1800);
    w.defineFont(2, 1, font);
    // The glyph past the font still advances the run: the triangle starts at 400 + 2 x 600 = 1600
    // twips, pixel 80, where dropping the entry altogether would put it at pixel 50.
    const Bytes body = textBody({ 0, 0, 200, 255 }, 400, 400, 400, { { 0, 600 }, { 3, 600 }, { 1, 600 } });
    w.raw(11, body);
    w.placeObject(placed(1, 2)).showFrame().end();
    ASSERT_TRUE(d.show(w));
    ASSERT_FALSE(d.f.tree.player->contentAborted()) << "the movie loads";
    const Bytes ppm = d.render();
    // Asked again after drawing, because an unknown glyph index is to be skipped and not treated
    // as invalid content.
    EXPECT_FALSE(d.f.tree.player->contentAborted());
    auto at = [&](int x, int y) { return DrawFixture::pixel(ppm, 320, 240, x, y); };
    // Pixels: the square 20..40, the skipped index 50..70, the triangle
    // 80..100 (its upper right half).
    EXPECT_EQ(at(30, 30), 0x0000c8u) << "square";
    EXPECT_EQ(at(60, 30), 0xffffffu) << "an index past the font's glyphs draws nothing";
    EXPECT_EQ(at(95, 25), 0x0000c8u) << "triangle, upper right";
    EXPECT_EQ(at(85, 35), 0xffffffu) << "triangle, lower left";
    EXPECT_EQ(at(30, 50), 0xffffffu) << "below the run";
}

} // namespace
} // namespace coreplayer::test
