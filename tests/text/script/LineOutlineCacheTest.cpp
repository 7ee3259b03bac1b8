// The outlines a text line's node keeps between draws: the words handed
// out are the scaler's own for every glyph and matrix, in any order, while
// the bound holds and after it evicts; a line drawn again decodes nothing
// and draws the same pixels; a line set up again forgets its outlines.

#include "tests/player/display/script/objects/WorldScreen.h"
#include "tests/text/script/LineWorld.h"

#include "player/display/nodedraw/SoftwareNodeDrawer.h"
#include "text/engine/fonts/core/FontEngineContext.h"
#include "text/engine/fonts/face/FontFace.h"
#include "text/engine/fonts/glyphs/FontScaler.h"
#include "text/engine/fonts/tables/FontTableSource.h"
#include "text/script/LineOutlineCache.h"
#include "text/script/TextLineRenderNode.h"

#include <gtest/gtest.h>

#include <fstream>
#include <iterator>
#include <string>
#include <vector>

namespace coreplayer::test {
namespace {

using qorex::Atom;

// A face of a Debian font file over its bytes, closed with its source.
struct FileFace {
    explicit FileFace(const char* path)
    {
        std::ifstream in(path, std::ios::binary);
        bytes.assign(std::istreambuf_iterator<char>(in), {});
        fontengine::FontEngineContext* heap = fontengine::systemHeapContext();
        source = fontengine::FontTableSource::createFromMemory(heap, &error, bytes.data(), uint32_t(bytes.size()), 0, nullptr);
        if (!error)
            face = fontengine::FontFace::open(heap, &error, source, 0);
    }
    ~FileFace()
    {
        fontengine::FontFace::close(face);
        if (source)
            source->destroy(source);
    }
    std::vector<uint8_t> bytes;
    uint32_t error = 0;
    fontengine::FontTableSource* source = nullptr;
    fontengine::FontFace* face = nullptr;
};

// What a scaler of its own gives for the glyph, as the cache's scalers are
// made (gray, quadratic outlines); empty with 'ok' false on failure.
struct Reference {
    explicit Reference(fontengine::FontFace* face)
    {
        uint32_t error = 0;
        scaler = fontengine::FontScaler::create(heap, &error, face, heap, uint32_t(fontengine::RenderMode::Gray), 0);
        if (scaler)
            scaler->setOutlineMode(&error, uint32_t(fontengine::OutlineMode::Quadratics));
    }
    ~Reference()
    {
        fontengine::FontScaler::destroy(scaler);
        heap->free(heap, outline.words);
    }
    std::vector<uint32_t> words(uint32_t glyph, const fontengine::ScalerMatrix& m, bool& ok)
    {
        uint32_t error = 0;
        ok = scaler->getGlyphOutline(&error, glyph, m, outline) && !error;
        return ok ? std::vector<uint32_t>(outline.words, outline.words + outline.wordCount) : std::vector<uint32_t>{};
    }
    fontengine::FontEngineContext* heap = fontengine::systemHeapContext();
    fontengine::FontScaler* scaler = nullptr;
    fontengine::GlyphOutline outline;
};

TEST(LineOutlineCache, HandsOutTheScalersWordsWithinItsBound)
{
    // A TrueType and a CFF face; the em the outline runs ask for, an
    // embedded run's y-down size and its synthetic italic's slant.
    for (const char* path : {"/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf",
                             "/usr/share/fonts/opentype/noto/NotoSansCJK-Regular.ttc"}) {
        SCOPED_TRACE(path);
        FileFace file(path);
        ASSERT_TRUE(file.face) << file.error;
        Reference reference(file.face);
        ASSERT_TRUE(reference.scaler);
        const std::vector<fontengine::ScalerMatrix> matrices {
            {1024 << 16, 0, 0, 1024 << 16, 0, 0}, {12 << 16, 0, 0, -(12 << 16), 0, 0},
            {30 << 16, 0, 0, -(30 << 16), 0, 0}, {30 << 16, 0, 6 << 16, -(30 << 16), 0, 0}};
        for (size_t bound : {size_t(3000), LineOutlineCache::kDefaultWordBound}) {
            SCOPED_TRACE(bound);
            LineOutlineCache cache(bound);
            // Glyphs 0-119 under each matrix, then again backwards: the
            // small bound has evicted most by then and decodes them again.
            std::vector<std::pair<uint32_t, size_t>> asks;
            for (size_t m = 0; m < matrices.size(); ++m)
                for (uint32_t g = 0; g < 120; ++g)
                    asks.push_back({g, m});
            for (size_t i = asks.size(); i-- > 0;)
                asks.push_back(asks[i]);
            size_t empty = 0;
            for (const auto& [glyph, m] : asks) {
                bool ok = false;
                const std::vector<uint32_t> expected = reference.words(glyph, matrices[m], ok);
                LineOutlineCache::Words got;
                ASSERT_EQ(cache.outline(file.face, glyph, matrices[m], got), ok) << glyph;
                ASSERT_EQ(std::vector<uint32_t>(got.words, got.words + got.count), expected) << "glyph " << glyph;
                empty += ok && expected.empty();
                ASSERT_LE(cache.wordsKept(), bound);
            }
            const uint64_t firstPass = uint64_t(matrices.size()) * 120;
            if (bound == LineOutlineCache::kDefaultWordBound)
                EXPECT_EQ(cache.decodes(), firstPass) << "each outline decoded once";
            else
                EXPECT_GT(cache.decodes(), firstPass + firstPass / 2) << "the small bound evicts";
            EXPECT_GT(cache.outlinesKept(), size_t(0));
            cache.forget();
            EXPECT_EQ(cache.wordsKept(), 0u);
            EXPECT_EQ(cache.outlinesKept(), 0u);
        }
    }
}

constexpr int32_t kWidth = 240, kHeight = 80;

// A line that masks a red band, so it covers with the scaler's outlines;
// 'band' is the band.
Atom maskingLine(DisplayWorld& w, Lines& lines, Atom element, Atom& band)
{
    band = w.make("zolvo.display.Shape", {});
    Atom g = w.get(band, "graphics");
    w.call(g, "beginFill", {w.num(0xff0000), w.num(1)});
    w.call(g, "drawRect", {w.num(0), w.num(0), w.num(kWidth), w.num(kHeight)});
    w.call(g, "endFill");
    w.call(w.stage, "addChild", {band});
    Atom line = lines.show(element, 10, 50);
    w.set(band, "mask", line);
    return line;
}

TEST(LineOutlineCache, ALineDrawnAgainDecodesNothingAndASetUpLineForgets)
{
    DisplayWorld::run([](DisplayWorld& w) {
        WorldScreen screen(w, kWidth, kHeight);
        Lines lines(w);
        Atom format = lines.format("LiberationSans", 30);
        Atom element = w.make("zolvo.text.engine.TextElement", {w.str("Hello Hello"), format});
        Atom band = qorex::kNullObjectAtom;
        Atom line = maskingLine(w, lines, element, band);
        TextLineRenderNode& node = lines.native(line)->renderNode();
        const std::vector<uint32_t> first = screen.render();
        ASSERT_GT(node.outlineCache().decodes(), 0u) << "the mask's glyphs come from the scaler";
        // H, e, l, o and the space (kept empty): one decode a glyph.
        EXPECT_EQ(node.outlineCache().decodes(), 5u) << "repeated letters decoded once";
        EXPECT_EQ(node.outlineCache().outlinesKept(), 5u);
        EXPECT_EQ(node.memorySize(), TextLineRenderNode::kNodeBytes + node.outlineCache().wordsKept() * 4);
        // Edges dropped, the line moved and scaled: drawn again from the kept outlines.
        screen.drawer().freeCache(w.node(line));
        const std::vector<uint32_t> again = screen.render();
        EXPECT_EQ(again, first);
        w.set(line, "scaleX", w.num(0.5));
        const std::vector<uint32_t> scaled = screen.render();
        EXPECT_EQ(node.outlineCache().decodes(), 5u);
        EXPECT_NE(scaled, first);
        w.set(line, "scaleX", w.num(1));
        EXPECT_EQ(screen.render(), first);
        // Set up again with other text: the earlier outlines are forgotten.
        w.call(element, "replaceText", {w.num(0), w.num(11), w.str("Wow")});
        w.call(w.get(line, "textBlock"), "recreateTextLine", {line, qorex::kNullObjectAtom, w.num(1000)});
        w.set(line, "x", w.num(10));
        w.set(line, "y", w.num(50));
        w.set(band, "mask", line);
        const std::vector<uint32_t> renewed = screen.render();
        EXPECT_EQ(node.outlineCache().outlinesKept(), 3u) << "only W, o and w";
        EXPECT_EQ(node.outlineCache().decodes(), 8u) << "o decoded again";
        EXPECT_NE(renewed, first);
    });
}

} // namespace
} // namespace coreplayer::test
