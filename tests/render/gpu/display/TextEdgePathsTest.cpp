// Static text drawn by the GPU renderer from the rasteriser's own edges of
// its glyphs: the glyphs after one colour record are one even-odd fill (two
// glyphs of a run that overlap leave their overlap empty, as the
// rasteriser's one rule for the run's colour does, while two runs of one
// colour each fill it), and the text's paths are kept on it while the
// node's matrix stays but for its translation.

#include "player/display/character/SCharacter.h"
#include "player/display/renderpass/RenderRaster.h"
#include "player/display/renderpass/TransformState.h"
#include "render/gpu/display/DefinitionEntries.h"
#include "render/gpu/display/TextEdgePaths.h"
#include "render/gpu/renderer/GpuDisplayRenderer.h"
#include "render/gpu/renderer/GpuResourceCache.h"
#include "tests/render/gpu/renderer/SoftwareFrame.h"
#include "tools/qvx/ShapeBodies.h"

#include <gtest/gtest.h>

#include <memory>

namespace render::gpu {
namespace {

using namespace softdiff;

constexpr int32_t kSamples = 4;
constexpr int32_t kDefineText = 11;
constexpr uint32_t kTranslucent = 0x80ff4020u;

// A font of one glyph, the em square above the baseline (1024 units), as
// a font character holds it: its offset, then its records.
struct SquareFont {
    SquareFont()
        : character(std::make_unique<coreplayer::SCharacter>(nullptr, 1, coreplayer::kCharFont, 48))
    {
        qvx::ShapeRecords r;
        qvx::ShapeRecords::Change c;
        c.fill0 = 1;
        c.move = std::pair {0, -1024};
        r.change(c);
        r.lineBy(1024, 0).lineBy(0, 1024).lineBy(-1024, 0).lineBy(0, -1024);
        data = {2, 0};
        const std::vector<uint8_t> body = qvx::outlineBody(r);
        data.insert(data.end(), body.begin(), body.end());
        character->data = data.data();
        character->dataLength = int32_t(data.size());
    }
    // The square 'pixels' wide with its top left corner at (x, y) pixels,
    // placed by a node moved by (dx, dy) pixels, in run 'run'.
    coreplayer::DefinitionGlyph glyph(int32_t x, int32_t y, int32_t pixels, int32_t run, uint32_t argb, int32_t dx = 0,
        int32_t dy = 0) const
    {
        coreplayer::DefinitionGlyph g;
        g.font = character.get();
        g.start = 2;
        g.end = int32_t(data.size());
        const float scale = float(pixels * kSamples) / 1024.0f;
        MATRIX::setIdentity(g.matrix, true);
        MATRIX::setScaleFloat(scale, scale, g.matrix);
        g.matrix.tx = (x + dx) * kSamples;
        g.matrix.ty = (y + pixels + dy) * kSamples;
        g.argb = argb;
        g.run = run;
        return g;
    }
    std::vector<uint8_t> data;
    std::unique_ptr<coreplayer::SCharacter> character;
};

std::unique_ptr<coreplayer::SCharacter> staticText()
{
    return std::make_unique<coreplayer::SCharacter>(nullptr, 2, coreplayer::kCharStaticText, kDefineText);
}

// Two 8-pixel squares 4 pixels apart in one translucent colour: in one run
// their overlap is empty; in two runs it takes the colour twice.
TEST(TextEdgePathsTest, TheGlyphsOfARunFillEvenOddAcrossGlyphs)
{
    const struct Case {
        const char* name;
        int32_t secondRun;
    } cases[] = {{"one run", 1}, {"two runs of one colour", 2}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        SquareFont font;
        const std::unique_ptr<coreplayer::SCharacter> text = staticText();
        const std::vector<coreplayer::DefinitionGlyph> glyphs = {font.glyph(4, 4, 8, 1, kTranslucent),
            font.glyph(8, 4, 8, c.secondRun, kTranslucent)};
        const coreplayer::TransformState state = coreplayer::TransformState::identity(true);
        const std::vector<uint32_t> gpu = drawnAtSamples(kSamples, [&](GpuDisplayRenderer& renderer) {
            DefinitionEntry* entry = textEdgeEntry(*text, glyphs, state.matrix, kSamples, nullptr, renderer);
            return entry && drawTextEdges(*entry, renderer, state);
        });
        std::vector<rasterscene::Item> items;
        if (c.secondRun == 1)
            items = {rectangle({4, 4, 8, 12}, kTranslucent), rectangle({12, 4, 16, 12}, kTranslucent)};
        else
            items = {rectangle({4, 4, 12, 12}, kTranslucent), rectangle({8, 4, 16, 12}, kTranslucent)};
        const std::vector<uint32_t> software = softwareFrame(items);
        // The oracle's overlap: empty, or the colour over itself.
        const uint32_t overlap = software[size_t(8 * kSize + 10)], once = software[size_t(8 * kSize + 6)];
        if (c.secondRun == 1)
            EXPECT_EQ(overlap, kBackground);
        else
            EXPECT_TRUE(overlap != once && overlap != kBackground);
        // Over four pixels of interior either way: the GPU's must agree.
        EXPECT_EQ(difference(software, gpu), "");
    }
}

// A node moved by whole sub-samples keeps the text's paths and draws them
// moved; a node scaled makes them again at the new size.
TEST(TextEdgePathsTest, PathsAreKeptWhileTheNodeOnlyMoves)
{
    SquareFont font;
    const std::unique_ptr<coreplayer::SCharacter> text = staticText();
    coreplayer::TransformState moved = coreplayer::TransformState::identity(true);
    moved.matrix.tx = 6 * kSamples;
    moved.matrix.ty = 2 * kSamples;
    coreplayer::TransformState scaled = coreplayer::TransformState::identity(true);
    MATRIX::setScaleFloat(2, 2, scaled.matrix);
    const std::vector<coreplayer::DefinitionGlyph> atStart = {font.glyph(4, 4, 6, 1, kTranslucent)};
    const std::vector<coreplayer::DefinitionGlyph> atMove = {font.glyph(4, 4, 6, 1, kTranslucent, 6, 2)};
    const std::vector<coreplayer::DefinitionGlyph> atScale = {font.glyph(8, 8, 12, 1, kTranslucent)};
    DefinitionEntry* first = nullptr;
    uint32_t size = 0;
    std::vector<uint32_t> gpuMoved, gpuScaled;
    gpuMoved = drawnAtSamples(kSamples, [&](GpuDisplayRenderer& renderer) {
        first = textEdgeEntry(*text, atStart, coreplayer::TransformState::identity(true).matrix, kSamples, nullptr, renderer);
        EXPECT_NE(first, nullptr);
        size = renderer.resourceCache().totalSize();
        EXPECT_GT(size, 0u);
        DefinitionEntry* again = textEdgeEntry(*text, atMove, moved.matrix, kSamples, nullptr, renderer);
        EXPECT_EQ(again, first);
        EXPECT_EQ(renderer.resourceCache().totalSize(), size) << "nothing made again";
        return again && drawTextEdges(*again, renderer, moved);
    });
    EXPECT_EQ(difference(softwareFrame({rectangle({10, 6, 16, 12}, kTranslucent)}), gpuMoved), "");
    gpuScaled = drawnAtSamples(kSamples, [&](GpuDisplayRenderer& renderer) {
        DefinitionEntry* at = textEdgeEntry(*text, atStart, coreplayer::TransformState::identity(true).matrix, kSamples, nullptr,
            renderer);
        DefinitionEntry* big = textEdgeEntry(*text, atScale, scaled.matrix, kSamples, nullptr, renderer);
        EXPECT_EQ(big, at) << "the text's one holder for this renderer";
        return big && drawTextEdges(*big, renderer, scaled);
    });
    EXPECT_EQ(difference(softwareFrame({rectangle({8, 8, 20, 20}, kTranslucent)}), gpuScaled), "");
}

// Records cut inside the glyph give no entry (the text then takes its
// glyph shapes, or the rasteriser).
TEST(TextEdgePathsTest, GlyphRecordsThatCannotBeReadGiveNoEntry)
{
    SquareFont font;
    font.data.resize(font.data.size() - 3);
    font.character->dataLength = int32_t(font.data.size());
    const std::unique_ptr<coreplayer::SCharacter> text = staticText();
    const std::vector<coreplayer::DefinitionGlyph> glyphs = {font.glyph(4, 4, 8, 1, kTranslucent)};
    drawnAtSamples(kSamples, [&](GpuDisplayRenderer& renderer) {
        EXPECT_EQ(textEdgeEntry(*text, glyphs, MATRIX(), kSamples, nullptr, renderer), nullptr);
        return true;
    });
}

} // namespace
} // namespace render::gpu
