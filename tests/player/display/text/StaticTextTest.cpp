// Static text of writer movies: the glyph walk and its glyph boxes, the
// text recovered from the fonts' code tables with its line breaks, the
// reverse map of a DefineFont4 font, the point test, the selection table,
// the malformed records that end a walk or abort the content, and the
// glyphs the node drawer hands a raster that draws them itself.

#include "tests/player/display/runner/RunnerTestSupport.h"
#include "tests/player/display/text/StaticTextMovies.h"

#include "player/core/player/CorePlayer.h"
#include "player/display/list/GlyphSelection.h"
#include "player/display/nodedraw/SoftwareNodeDrawer.h"
#include "player/display/renderpass/RenderRaster.h"
#include "player/display/renderpass/TransformState.h"
#include "player/display/text/FontCodeLookup.h"

#include <gtest/gtest.h>

#include <map>

namespace coreplayer::test {
namespace {

qvx::QvxWriter movieOf(uint8_t version = 10) { return qvx::QvxWriter(version, { 0, 8000, 0, 6000 }, 12 << 8); }

// The movie's static text at depth 1 after its first frame.
SObject* showText(RunnerFixture& f, qvx::QvxWriter& w)
{
    w.placeObject(placedAt(1, 2)).showFrame().end();
    ScriptPlayer* movie = f.load(w);
    if (!movie)
        return nullptr;
    movie->advanceFrame();
    return childAtDepth(movie->displayNode(), 1);
}

SObject* showText(RunnerFixture& f, const qvx::Text& t, int textVersion = 1)
{
    qvx::QvxWriter w = movieOf();
    w.defineFont(2, 1, boxFont());
    w.defineText(textVersion, 2, t);
    return showText(f, w);
}

class Recorder final : public GlyphVisitor {
public:
    int visit(const GlyphInfo& g) override
    {
        glyphs.push_back(g);
        return glyphs.size() == stopAfter ? 0 : 1;
    }
    std::vector<GlyphInfo> glyphs;
    size_t stopAfter = 0;
};

TEST(StaticText, GlyphBoxesFollowTheFontsAdvancesAndBoundsUnderTheGlyphMatrix)
{
    RunnerFixture f;
    // Pen advances 700 and 600 twips; the glyphs' own advances are 600 and 500 units.
    qvx::Text t = text({ run({ { 0, 700 }, { 1, 600 } }, 400, 512) });
    t.runs[0].x = 100;
    SObject* node = showText(f, t);
    ASSERT_NE(node, nullptr);
    ASSERT_TRUE(node->showsStaticText());
    std::vector<GlyphRunInfo> info;
    ASSERT_EQ(node->getTextRunInfo(0, 1, info), 1);
    ASSERT_EQ(info.size(), 2u);
    // Height 512 twips is half the 1024-unit em: advance 600 -> 300 twips.
    struct Box { double left, right, top, bottom; };
    const Box expected[2] = { { 100, 100 + 300, 400 - 400, 400 + 100 }, { 800, 800 + 250, 0, 500 } };
    for (int g = 0; g < 2; ++g) {
        const GlyphRunInfo& r = info[size_t(g)];
        ASSERT_TRUE(r.hasCorners) << g;
        // Corners (xmin, ymax), (xmax, ymax), (xmax, ymin), (xmin, ymin) in pixels.
        EXPECT_DOUBLE_EQ(r.corners[0], expected[g].left / 20) << g;
        EXPECT_DOUBLE_EQ(r.corners[1], expected[g].bottom / 20) << g;
        EXPECT_DOUBLE_EQ(r.corners[2], expected[g].right / 20) << g;
        EXPECT_DOUBLE_EQ(r.corners[5], expected[g].top / 20) << g;
        EXPECT_EQ(r.indexInRun, g);
        EXPECT_EQ(r.font, "Boxes");
        EXPECT_EQ(r.color, 0x0000c8u);
        EXPECT_DOUBLE_EQ(r.height, 512 / 20.0);
        EXPECT_DOUBLE_EQ(r.a, 1.0) << "a times 1024 / height";
        EXPECT_DOUBLE_EQ(r.tx, expected[g].left / 20);
    }
    render::SRECT box;
    ASSERT_EQ(SObject::glyphBox(*dynamic_cast<MovieCharacter*>(f.movies[0]->findCharacter(1)), 2, box), 1);
    EXPECT_EQ(box, (render::SRECT { 0, 400, -800, 200 }));
}

// The text of three records: a line break comes where the record before
// ends above this one's top (previous y + this height < this y).
TEST(StaticText, LineBreaksComeFromTheRecordsPositions)
{
    struct Case {
        int16_t secondY;
        const char16_t* separator;
        int32_t begin, end;
        const char* text;
        bool breaks;
    } cases[] = {
        { 400, u"\n", 0, 100, "Ab\nC", true },
        { 400, nullptr, 0, 100, "AbC", false },
        { 200, u"\n", 0, 100, "AbC", false },     // 0 + 240 is not above 200
        { 400, u"\r\n", 0, 100, "Ab\r\nC", true },
        { 400, u"\n", 0, 1, "Ab\n", true },      // the range ends right before a record on a new line
        { 400, u"\n", 1, 2, "b\n", true },        // the separator inside the range
        { 400, u"\n", 3, 1, "C", true },          // end below begin is raised to it
        { 400, u"\n", 50, 60, "C", true },        // both clamped to the last character
    };
    for (const Case& c : cases) {
        RunnerFixture f;
        SObject* node = showText(f, text({ run({ { 0, 600 }, { 1, 600 } }, 0), run({ { 2, 600 } }, c.secondY) }));
        ASSERT_NE(node, nullptr);
        std::u16string out;
        bool breaks = false;
        EXPECT_TRUE(node->getStaticText(c.begin, c.end, c.separator, out, breaks)) << c.text;
        EXPECT_EQ(narrow(out), c.text);
        EXPECT_EQ(breaks, c.breaks) << c.text;
    }
}

// A DefineFont4 font's characters come from the text engine's map read
// backwards; the lowest code of a glyph wins.
class TableLookup final : public FontCodeLookup {
public:
    uint32_t glyphCount() const override { return 3; }
    bool glyphForCode(uint32_t code, uint32_t& glyph) override
    {
        ++calls;
        auto it = map.find(code);
        glyph = it == map.end() ? 0 : it->second;
        return code != failAt;
    }
    std::map<uint32_t, uint32_t> map { { 0x61, 1 }, { 0x41, 1 }, { 0x42, 2 } };
    uint32_t failAt = 0x10000;
    int calls = 0;
};

qvx::QvxWriter font4Movie()
{
    qvx::QvxWriter w = movieOf();
    // DefineFont4: id, flags, name, no font data.
    w.raw(91, std::vector<uint8_t> { 1, 0, 0, 'E', 'n', 'g', 0 });
    w.defineText(1, 2, text({ run({ { 1, 600 }, { 2, 600 }, { 0, 600 } }) }));
    return w;
}

TEST(StaticText, DefineFont4GlyphsMapBackToTheirLowestCode)
{
    RunnerFixture f;
    qvx::QvxWriter w = font4Movie();
    SObject* node = showText(f, w);
    ASSERT_NE(node, nullptr);
    auto* font = dynamic_cast<MovieCharacter*>(f.movies[0]->findCharacter(1));
    ASSERT_NE(font, nullptr);
    TableLookup lookup;
    font->fontDefinition().codeLookup = &lookup;
    std::u16string out;
    bool breaks = false;
    ASSERT_TRUE(node->getStaticText(0, 1, nullptr, out, breaks));
    EXPECT_EQ(narrow(out), "AB") << "0x41 and 0x61 reach glyph 1";
    EXPECT_EQ(font->fontDefinition().glyphToCode(0), 0xFFFF) << "glyph 0 is never stored";
    EXPECT_EQ(font->fontDefinition().glyphToCode(7), 0xFFFF) << "beyond the glyphs";
    EXPECT_EQ(lookup.calls, 0x10000) << "the table is built once";
    // A walk stops at the DefineFont4 font: its glyphs have no outlines here.
    Recorder none;
    EXPECT_EQ(node->walkGlyphs(nullptr, none), 0);
    EXPECT_TRUE(none.glyphs.empty());
}

TEST(StaticText, ALookupErrorLeavesTheReverseTableAsFarAsItWasFilled)
{
    RunnerFixture f;
    qvx::QvxWriter w = font4Movie();
    ASSERT_NE(showText(f, w), nullptr);
    auto* font = dynamic_cast<MovieCharacter*>(f.movies[0]->findCharacter(1));
    TableLookup lookup;
    lookup.failAt = 0x50;   // filled from 0xFFFF down to 0x51: 0x61 only
    font->fontDefinition().codeLookup = &lookup;
    EXPECT_EQ(font->fontDefinition().glyphToCode(1), 0xFFFF) << "the failing call answers none";
    EXPECT_EQ(font->fontDefinition().glyphToCode(1), 0x61);
    EXPECT_EQ(font->fontDefinition().glyphToCode(2), 0xFFFF) << "0x42 was never reached";
}

TEST(StaticText, ThePointTestFindsTheGlyphUnderAPointAndNothingBetweenGlyphs)
{
    RunnerFixture f;
    // Height 1024: one twip per unit. Glyph 0 covers x 0..600, glyph 1
    // 1000..1500, y -800..200 around the baseline at 1000; placed at (2000, 0).
    qvx::QvxWriter w = movieOf();
    w.defineFont(2, 1, boxFont());
    w.defineText(1, 2, text({ run({ { 0, 1000 }, { 1, 1000 } }, 1000, 1024) }));
    w.placeObject(placedAt(1, 2, 2000, 0)).showFrame().end();
    ScriptPlayer* movie = f.load(w);
    ASSERT_NE(movie, nullptr);
    movie->advanceFrame();
    SObject* node = childAtDepth(movie->displayNode(), 1);
    ASSERT_NE(node, nullptr);
    struct Case {
        int32_t x, y, hit;
    } cases[] = {
        { 2300, 900, 0 },  { 3250, 900, 1 },   // inside
        { 2000, 200, 0 },  { 2600, 1200, 0 },  // corners of glyph 0's box count as inside
        { 2800, 900, -1 },                     // between the glyphs
        { 2300, 1300, -1 },                    // below
    };
    for (const Case& c : cases)
        EXPECT_EQ(node->glyphIndexAtPoint(c.x, c.y, 10, nullptr, nullptr), c.hit < 0 ? -1 : 10 + c.hit) << c.x << "," << c.y;
    // The nearest centre: glyph 1's (3250, 700) for a point right of it.
    int32_t nearest = -1;
    int64_t best = INT64_MAX;
    EXPECT_EQ(node->glyphIndexAtPoint(3700, 700, 0, &nearest, &best), -1);
    EXPECT_EQ(nearest, 1);
    EXPECT_EQ(best, 450 * 450);
}

TEST(StaticText, SelectionRangesAreCheckedAndCounted)
{
    RunnerFixture f;
    SObject* node = showText(f, text({ run({ { 0, 600 }, { 1, 600 }, { 2, 600 }, { 0, 600 } }) }));
    ASSERT_NE(node, nullptr);
    EXPECT_EQ(node->glyphSelection(), nullptr);
    node->setGlyphsSelected(4, 3, 2, true);
    ASSERT_NE(node->glyphSelection(), nullptr) << "the call made the table";
    EXPECT_EQ(node->glyphSelection()->selected, 0) << "3..2 selects nothing";
    node->setGlyphsSelected(4, 0, 4, true);
    EXPECT_EQ(node->glyphSelection()->selected, 0) << "past the count";
    node->setGlyphsSelected(4, 0, 3, true);
    EXPECT_EQ(node->glyphSelection()->selected, 4);
    EXPECT_TRUE(node->anyGlyphSelected(3, 3));
    node->setGlyphsSelected(4, 1, 2, false);
    EXPECT_EQ(node->glyphSelection()->selected, 2);
    EXPECT_FALSE(node->anyGlyphSelected(1, 2));
    EXPECT_FALSE(node->anyGlyphSelected(2, 1));
    // The walk hands the selected bytes to its visitors.
    Recorder r;
    ASSERT_EQ(node->walkGlyphs(nullptr, r), 1);
    ASSERT_EQ(r.glyphs.size(), 4u);
    EXPECT_TRUE(r.glyphs[0].selected && !r.glyphs[1].selected && !r.glyphs[2].selected && r.glyphs[3].selected);
    // Another count remakes the table and keeps its colour.
    node->setGlyphSelectionColor(4, 0xff00ff00u);
    ASSERT_TRUE(node->ensureGlyphSelection(6));
    EXPECT_EQ(node->glyphSelection()->count, 6);
    EXPECT_EQ(node->glyphSelection()->selected, 0);
    EXPECT_EQ(node->glyphSelection()->colour, 0xff00ff00u);
    node->clearGlyphSelection();
    EXPECT_EQ(node->glyphSelection(), nullptr);
}

// Field widths from the movie: up to 32 bits are read; wider ones are
// malformed and abort the content (the walk, the text and the drawing).
TEST(StaticText, GlyphAndAdvanceFieldsWiderThan32BitsAbortTheContent)
{
    struct Case {
        uint8_t glyphBits, advanceBits;
        bool valid;
    } cases[] = { { 0, 12, true }, { 32, 32, true }, { 2, 0, true }, { 33, 12, false }, { 2, 33, false }, { 255, 255, false } };
    for (const Case& c : cases) {
        RunnerFixture f;
        qvx::Text t = text({ run({ { 0, 600 }, { 0, 600 } }) });
        t.glyphBits = c.glyphBits;
        t.advanceBits = c.advanceBits;
        SObject* node = showText(f, t);
        ASSERT_NE(node, nullptr);
        Recorder r;
        EXPECT_EQ(node->walkGlyphs(nullptr, r), c.valid ? 1 : 0) << int(c.glyphBits) << "/" << int(c.advanceBits);
        EXPECT_EQ(r.glyphs.size(), c.valid ? 2u : 0u);
        EXPECT_EQ(f.tree.player->contentAborted(), !c.valid);
        if (c.valid && c.advanceBits) {
            EXPECT_EQ(r.glyphs[1].matrix.tx, 600) << "the second glyph is advanced";
        }
    }
}

TEST(StaticText, AFontIdOfAnotherKindOrCutDataEndTheWalkQuietly)
{
    {
        RunnerFixture f;
        qvx::QvxWriter w = movieOf();
        w.defineFont(2, 1, boxFont());
        w.defineShape(1, 3, square());
        w.defineText(1, 2, text({ run({ { 0, 600 }, { 1, 600 } }), run({ { 2, 600 } }, 400, 240, 3) }));
        SObject* node = showText(f, w);
        ASSERT_NE(node, nullptr);
        Recorder r;
        EXPECT_EQ(node->walkGlyphs(nullptr, r), 0);
        EXPECT_EQ(r.glyphs.size(), 2u) << "the glyphs before the shape's id were visited";
        EXPECT_FALSE(f.tree.player->contentAborted());
    }
    {
        // The records' end byte and the last entry's byte cut off.
        RunnerFixture f;
        qvx::TagList body;
        body.defineText(1, 2, text({ run({ { 0, 600 }, { 1, 600 }, { 2, 600 } }) }));
        std::vector<uint8_t> tag = body.bytes();
        std::vector<uint8_t> cut(tag.begin() + 2, tag.end() - 2);   // without the short header and the last 2 bytes
        qvx::QvxWriter w = movieOf();
        w.defineFont(2, 1, boxFont());
        w.raw(11, cut);
        SObject* node = showText(f, w);
        ASSERT_NE(node, nullptr);
        Recorder r;
        EXPECT_EQ(node->walkGlyphs(nullptr, r), 0);
        EXPECT_LT(r.glyphs.size(), 3u);
        std::u16string out;
        bool breaks = false;
        EXPECT_FALSE(node->getStaticText(0, 10, nullptr, out, breaks));
        EXPECT_TRUE(out.empty());
        EXPECT_FALSE(f.tree.player->contentAborted());
    }
}

// A visitor that stops the walk ends it with 0 at that glyph.
TEST(StaticText, AVisitorStopsTheWalk)
{
    RunnerFixture f;
    SObject* node = showText(f, text({ run({ { 0, 600 }, { 1, 600 } }), run({ { 2, 600 } }, 400) }), 2);
    ASSERT_NE(node, nullptr);
    Recorder all;
    EXPECT_EQ(node->walkGlyphs(nullptr, all), 1);
    ASSERT_EQ(all.glyphs.size(), 3u);
    EXPECT_EQ(all.glyphs[2].position, 2);
    EXPECT_EQ(all.glyphs[2].indexInRun, 0);
    EXPECT_EQ(all.glyphs[2].colour, 0xff0000c8u) << "DefineText2 colours carry their alpha";
    Recorder some;
    some.stopAfter = 2;
    EXPECT_EQ(node->walkGlyphs(nullptr, some), 0);
    EXPECT_EQ(some.glyphs.size(), 2u);
}

// A raster that draws definitions itself, keeping the glyphs of each.
class DefinitionRecorder final : public RenderRaster {
public:
    int32_t antialias() const override { return 4; }
    bool intersectsDirtyRects(const SubsampleRect&) const override { return true; }
    bool addShape(render::REdge*, render::RColor*, uintptr_t, const BlendStack*) override { return true; }
    void addClipEdges(render::REdge*) override { }
    void nextLayer(const BlendStack&) override { }
    bool drawsThroughDisplay() const override { return false; }
    void paint() override { }
    bool takesDefinitions() const override { return true; }
    bool drawDefinition(const DefinitionDraw& d) override
    {
        ++draws;
        glyphs = d.glyphs ? *d.glyphs : std::vector<DefinitionGlyph> {};
        host = d.host;
        character = d.character;
        return true;
    }
    int draws = 0;
    std::vector<DefinitionGlyph> glyphs;
    const render::RasterHost* host = nullptr;
    const SCharacter* character = nullptr;
};

// The outline glyphs go to such a raster in the text's order, each with
// its font, glyph index and records, the em square to device matrix of its
// run and pen (the node's matrix after it) and its run's colour; a glyph
// index past the font's table draws nothing but still advances the pen.
TEST(StaticText, OutlineGlyphsGoInOrderToARasterThatDrawsThem)
{
    RunnerFixture f;
    qvx::Text t = text({ run({ { 0, 700 }, { 1, 600 }, { 0, 700 } }, 400, 512), run({ { 5, 300 }, { 2, 400 } }, 1000, 2048) });
    t.runs[0].x = 100;
    t.runs[1].colour = qvx::Rgba { 200, 10, 10, 255 };
    SObject* node = showText(f, t);
    ASSERT_NE(node, nullptr);
    TransformState state;
    render::MATRIX::setTranslation(40, -20, state.matrix, false);
    SoftwareNodeDrawer drawer;
    DefinitionRecorder raster;
    ASSERT_TRUE(drawer.drawnByRaster(node, state, raster));
    EXPECT_EQ(raster.draws, 1);
    // The player's host, whose content version the GPU reads outlines under.
    EXPECT_EQ(raster.host, &node->player()->rasterHost());
    EXPECT_EQ(raster.character, node->character()) << "the text, whose GPU form it keeps";
    struct Expected {
        uint32_t index;
        double scale;
        int32_t tx, ty;
        uint32_t argb;
        int32_t run;   // the colour record it follows
    } expected[] = { { 0, 0.5, 140, 380, 0xff0000c8u, 1 }, { 1, 0.5, 840, 380, 0xff0000c8u, 1 },
        { 0, 0.5, 1440, 380, 0xff0000c8u, 1 }, { 2, 2.0, 340, 980, 0xffc80a0au, 2 } };
    ASSERT_EQ(raster.glyphs.size(), std::size(expected));
    MovieCharacter* font = dynamic_cast<MovieCharacter*>(f.movies[0]->findCharacter(1));
    ASSERT_NE(font, nullptr);
    for (size_t i = 0; i < raster.glyphs.size(); ++i) {
        SCOPED_TRACE(i);
        const DefinitionGlyph& g = raster.glyphs[i];
        EXPECT_EQ(g.font, font);
        EXPECT_EQ(g.index, expected[i].index);
        EXPECT_EQ(g.argb, expected[i].argb);
        EXPECT_EQ(g.run, expected[i].run);
        EXPECT_NEAR(render::MATRIX::getA(g.matrix), expected[i].scale, 1e-4);
        EXPECT_NEAR(render::MATRIX::getD(g.matrix), expected[i].scale, 1e-4);
        EXPECT_EQ(g.matrix.tx, expected[i].tx);
        EXPECT_EQ(g.matrix.ty, expected[i].ty);
        EXPECT_GT(g.start, 0);
        EXPECT_EQ(g.end, font->dataLength);
    }
    EXPECT_EQ(raster.glyphs[0].start, raster.glyphs[2].start) << "one glyph, one record span";
    EXPECT_LT(raster.glyphs[0].start, raster.glyphs[1].start);
    EXPECT_FALSE(f.tree.player->contentAborted());
}

// What stays with the edges: a text with selected glyphs (the highlight
// lies under them), a clip layer, records the walk cannot read (whose
// abort the edges report) and a text whose glyphs all lie past its font.
TEST(StaticText, SelectedClippingOrUnreadableTextsStayWithTheEdges)
{
    enum class Kind { Plain, Selected, Clip, WideFields, NoGlyphs };
    const struct Case {
        Kind kind;
        bool handed;
    } cases[] = { { Kind::Plain, true }, { Kind::Selected, false }, { Kind::Clip, false }, { Kind::WideFields, false },
        { Kind::NoGlyphs, false } };
    for (const Case& c : cases) {
        SCOPED_TRACE(int(c.kind));
        RunnerFixture f;
        const uint32_t first = c.kind == Kind::NoGlyphs ? 7 : 0;
        qvx::Text t = text({ run({ { first, 600 }, { first + 1, 600 } }) });
        if (c.kind == Kind::WideFields)
            t.glyphBits = 33;
        qvx::QvxWriter w = movieOf();
        w.defineFont(2, 1, boxFont());
        w.defineText(1, 2, t);
        qvx::Placement p = placedAt(1, 2);
        if (c.kind == Kind::Clip)
            p.clipDepth = 5;
        w.placeObject(p).showFrame().end();
        ScriptPlayer* movie = f.load(w);
        ASSERT_NE(movie, nullptr);
        movie->advanceFrame();
        SObject* node = childAtDepth(movie->displayNode(), 1);
        ASSERT_NE(node, nullptr);
        if (c.kind == Kind::Selected)
            node->setGlyphsSelected(2, 0, 0, true);
        SoftwareNodeDrawer drawer;
        DefinitionRecorder raster;
        EXPECT_EQ(drawer.drawnByRaster(node, TransformState {}, raster), c.handed);
        EXPECT_EQ(raster.draws, c.handed ? 1 : 0);
        EXPECT_EQ(raster.glyphs.size(), c.handed ? 2u : 0u);
    }
}

} // namespace
} // namespace coreplayer::test
