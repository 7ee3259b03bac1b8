// Shape and morph definitions, and fonts' outline glyphs, drawn by the GPU
// renderer from entries kept on their characters and in the renderer's
// resource cache: read once and drawn like the rasteriser paints them,
// forgotten by the character when the cache evicts them or empties itself
// (as it does before the renderer drops its GL objects) and read again on
// the next draw, and taken out of the cache when their character ends.

#include "player/display/character/SCharacter.h"
#include "player/display/renderpass/RenderRaster.h"
#include "player/display/renderpass/TransformState.h"
#include "render/gpu/display/DefinitionEntries.h"
#include "render/gpu/display/TextGlyphDraws.h"
#include "render/gpu/renderer/GpuDisplayRenderer.h"
#include "render/gpu/renderer/GpuResourceCache.h"
#include "tests/render/gpu/renderer/SoftwareFrame.h"
#include "tools/qvx/ShapeBodies.h"

#include <gtest/gtest.h>

#include <memory>

namespace render::gpu {
namespace {

using namespace softdiff;
using Kind = rasterscene::Segment::Kind;

constexpr int32_t kTwips = 20;
constexpr int32_t kSamples = 4;
constexpr uint16_t kDefineShape3 = 32;
constexpr uint16_t kDefineMorphShape = 46;
constexpr qvx::Rgba kPaint {0x60, 0x80, 0xa0, 0xff};
constexpr uint32_t kPaintArgb = 0xff6080a0u;

coreplayer::TransformState twipsToSubSamples() { return twipsToSamples(kSamples); }

// Both within 64 of the background in every channel: the test screen has
// no multisampling, so an edge pixel the software covers in part is all in
// or all out on the GPU.
// A filled triangle with a slanted side (pixels), as a shape body.
std::vector<uint8_t> triangleBody(int32_t x, int32_t y, int32_t size)
{
    qvx::StyleArrays styles;
    styles.fills = {qvx::FillStyle::solid(kPaint)};
    qvx::ShapeRecords r;
    qvx::ShapeRecords::Change fill;
    fill.fill0 = 1;
    fill.move = std::pair {x * kTwips, y * kTwips};
    r.change(fill);
    r.lineBy(size * kTwips, 0).lineBy(0, size * kTwips).lineBy(-size * kTwips, -size * kTwips);
    return qvx::shapeBody(3, styles, r);
}

struct Definition {
    explicit Definition(std::vector<uint8_t> bytes)
        : body(std::move(bytes))
        , character(std::make_unique<coreplayer::SCharacter>(nullptr, 1, coreplayer::kCharShape, kDefineShape3))
    {
        character->data = body.data();
        character->dataLength = int32_t(body.size());
    }
    coreplayer::DefinitionDraw draw(const coreplayer::TransformState& state) const
    {
        coreplayer::DefinitionDraw d;
        d.character = character.get();
        d.state = &state;
        d.colorsHaveAlpha = true;
        return d;
    }
    std::vector<uint8_t> body;
    std::unique_ptr<coreplayer::SCharacter> character;
};

TEST(DefinitionEntryTest, IsReadOnceAndDrawsAsTheRasteriserPaints)
{
    Definition triangle(triangleBody(4, 4, 24));
    const coreplayer::TransformState state = twipsToSubSamples();
    const std::vector<uint32_t> gpu = drawnAtSamples(kSamples, [&](GpuDisplayRenderer& renderer) {
        DefinitionEntry* entry = DefinitionEntry::of(triangle.draw(state), renderer);
        EXPECT_TRUE(entry);
        EXPECT_EQ(triangle.character->findMesh(DefinitionEntry::kKey), entry);
        EXPECT_EQ(DefinitionEntry::of(triangle.draw(state), renderer), entry);
        EXPECT_GT(renderer.resourceCache().totalSize(), 0u);
        return entry && entry->draw(renderer, state, 0);
    });
    rasterscene::Item item;
    item.path = {{Kind::Move, 4, 4}, {Kind::Line, 28, 4}, {Kind::Line, 28, 28}, {Kind::Line, 4, 4}};
    item.paint.color = kPaintArgb;
    const std::vector<uint32_t> software = softwareFrame({item});
    EXPECT_EQ(software[size_t(10 * kSize + 24)], kPaintArgb);
    EXPECT_EQ(software[size_t(24 * kSize + 10)], kBackground);
    EXPECT_EQ(difference(software, gpu), "");
}

// Two renderers (two gpu contexts) drawing one character keep an entry
// each: neither reads the definition again because the other drew it, and
// one renderer's release leaves the other's entry.
TEST(DefinitionEntryTest, TwoRenderersKeepTheirOwnEntriesOfOneCharacter)
{
    Definition triangle(triangleBody(4, 4, 24));
    const coreplayer::TransformState state = twipsToSubSamples();
    testing::RendererStage other(kSize, kSize);
    ASSERT_TRUE(other.renderer);
    GpuResourceCache& theirCache = other.renderer->resourceCache();
    DefinitionEntry* theirs = DefinitionEntry::of(triangle.draw(state), *other.renderer);
    ASSERT_TRUE(theirs);
    const uint32_t size = theirCache.totalSize();
    GpuCacheEntry* const theirNewest = theirCache.newest();
    const std::vector<uint32_t> gpu = drawnAtSamples(kSamples, [&](GpuDisplayRenderer& renderer) {
        DefinitionEntry* ours = DefinitionEntry::of(triangle.draw(state), renderer);
        EXPECT_TRUE(ours && ours != theirs);
        EXPECT_EQ(renderer.resourceCache().totalSize(), size);
        // Each finds its own again: nothing is read twice or evicted.
        for (int round = 0; round < 2; ++round) {
            EXPECT_EQ(DefinitionEntry::of(triangle.draw(state), *other.renderer), theirs);
            EXPECT_EQ(DefinitionEntry::of(triangle.draw(state), renderer), ours);
        }
        EXPECT_EQ(theirCache.totalSize(), size);
        EXPECT_EQ(theirCache.newest(), theirNewest);
        EXPECT_EQ(renderer.resourceCache().totalSize(), size);
        // The other renderer lets its GPU objects go: this one's entry stays.
        theirCache.clear();
        EXPECT_EQ(theirCache.totalSize(), 0u);
        EXPECT_EQ(DefinitionEntry::of(triangle.draw(state), renderer), ours);
        EXPECT_EQ(renderer.resourceCache().totalSize(), size);
        return ours && ours->draw(renderer, state, 0);
    });
    rasterscene::Item item;
    item.path = {{Kind::Move, 4, 4}, {Kind::Line, 28, 4}, {Kind::Line, 28, 28}, {Kind::Line, 4, 4}};
    item.paint.color = kPaintArgb;
    EXPECT_EQ(difference(softwareFrame({item}), gpu), "");
    // The drawing renderer has ended, emptying its cache; the other, whose
    // entry went with its release, reads the definition again, and the
    // character's end takes that entry out of its cache.
    ASSERT_TRUE(DefinitionEntry::of(triangle.draw(state), *other.renderer));
    EXPECT_EQ(theirCache.totalSize(), size);
    triangle.character.reset();
    EXPECT_EQ(theirCache.totalSize(), 0u);
    EXPECT_EQ(theirCache.newest(), nullptr);
}

// A morph's one entry drawn at the node's ratio word (0x10000 the end):
// an 8-pixel square growing into an 18-pixel one, at ratios that give whole
// pixels.
TEST(DefinitionEntryTest, AMorphDrawsAtTheNodesRatio)
{
    qvx::MorphBody morph;
    morph.fills = {{qvx::FillStyle::solid(kPaint), qvx::FillStyle::solid(kPaint)}};
    qvx::ShapeRecords::Change fill;
    fill.fill0 = 1;
    fill.move = std::pair {4 * kTwips, 4 * kTwips};
    morph.startEdges.change(fill);
    const int32_t a = 8 * kTwips, b = 18 * kTwips;
    morph.startEdges.lineBy(a, 0).lineBy(0, a).lineBy(-a, 0).lineBy(0, -a);
    qvx::ShapeRecords::Change move;
    move.move = fill.move;
    morph.endEdges.change(move);
    morph.endEdges.lineBy(b, 0).lineBy(0, b).lineBy(-b, 0).lineBy(0, -b);
    Definition definition(qvx::morphBody(morph, false));
    definition.character->kind = coreplayer::kCharMorphShape;
    definition.character->tagCode = kDefineMorphShape;
    const coreplayer::TransformState state = twipsToSubSamples();
    // Ratio words and the side they give: 0, 0.3 and 0.5 of the way.
    const struct {
        uint16_t ratio;
        int32_t side;
    } cases[] = {{0, 8}, {19661, 11}, {32768, 13}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.ratio);
        const std::vector<uint32_t> gpu = drawnAtSamples(kSamples, [&](GpuDisplayRenderer& renderer) {
            coreplayer::DefinitionDraw d = definition.draw(state);
            d.morph = true;
            DefinitionEntry* entry = DefinitionEntry::of(d, renderer);
            EXPECT_TRUE(entry);
            return entry && entry->draw(renderer, state, c.ratio);
        });
        const std::vector<uint32_t> software = softwareFrame({rectangle({4, 4, 4 + c.side, 4 + c.side}, kPaintArgb)});
        EXPECT_EQ(difference(software, gpu), "");
        EXPECT_EQ(gpu.empty() ? 0 : gpu[size_t((3 + c.side) * kSize + 3 + c.side)], kPaintArgb);
        EXPECT_EQ(gpu.empty() ? 0 : gpu[size_t((4 + c.side) * kSize + 4 + c.side)], kBackground);
    }
}

TEST(DefinitionEntryTest, EvictedOrReleasedEntriesAreForgottenAndReadAgain)
{
    Definition first(triangleBody(4, 4, 24));
    Definition second(triangleBody(2, 2, 12));
    const coreplayer::TransformState state = twipsToSubSamples();
    drawnAtSamples(kSamples, [&](GpuDisplayRenderer& renderer) {
        GpuResourceCache& cache = renderer.resourceCache();
        DefinitionEntry* entry = DefinitionEntry::of(first.draw(state), renderer);
        EXPECT_TRUE(entry);
        // What a release of the GPU does first: the character lets go.
        cache.clear();
        EXPECT_EQ(first.character->findMesh(DefinitionEntry::kKey), nullptr);
        EXPECT_EQ(cache.totalSize(), 0u);
        entry = DefinitionEntry::of(first.draw(state), renderer);
        EXPECT_TRUE(entry && first.character->findMesh(DefinitionEntry::kKey) == entry);
        // A limit below two entries evicts the older one when the second
        // comes.
        cache.setLimit(cache.totalSize() + 1);
        EXPECT_TRUE(DefinitionEntry::of(second.draw(state), renderer));
        EXPECT_EQ(first.character->findMesh(DefinitionEntry::kKey), nullptr);
        EXPECT_NE(second.character->findMesh(DefinitionEntry::kKey), nullptr);
        // The character's end takes its entry out of the cache.
        second.character.reset();
        EXPECT_EQ(cache.totalSize(), 0u);
        EXPECT_EQ(cache.newest(), nullptr);
        entry = DefinitionEntry::of(first.draw(state), renderer);
        return entry && entry->draw(renderer, state, 0);
    });
}

TEST(DefinitionEntryTest, RecordsThatCannotBeReadGiveNoEntry)
{
    // The style array claims a fill the bytes do not hold.
    Definition broken(std::vector<uint8_t> {0x05, 0x00});
    const coreplayer::TransformState state = twipsToSubSamples();
    drawnAtSamples(kSamples, [&](GpuDisplayRenderer& renderer) {
        EXPECT_EQ(DefinitionEntry::of(broken.draw(state), renderer), nullptr);
        EXPECT_EQ(DefinitionEntry::of(broken.draw(state), renderer), nullptr);
        EXPECT_EQ(renderer.resourceCache().totalSize(), 0u);
        return true;
    });
}

// A font of glyph outlines in the em square (1024 units): its offset table
// then each glyph's records, as a font character holds them.
struct GlyphFont {
    explicit GlyphFont(const std::vector<qvx::ShapeRecords>& outlines)
        : character(std::make_unique<coreplayer::SCharacter>(nullptr, 1, coreplayer::kCharFont, 48))
    {
        std::vector<std::vector<uint8_t>> bodies;
        for (const qvx::ShapeRecords& r : outlines)
            bodies.push_back(qvx::outlineBody(r));
        size_t at = 2 * bodies.size();
        for (const std::vector<uint8_t>& b : bodies) {
            data.push_back(uint8_t(at));
            data.push_back(uint8_t(at >> 8));
            at += b.size();
        }
        for (const std::vector<uint8_t>& b : bodies)
            data.insert(data.end(), b.begin(), b.end());
        character->data = data.data();
        character->dataLength = int32_t(data.size());
    }
    // Glyph 'index' as a static text places it: its em square 'pixels'
    // wide with its top left corner at (x, y) pixels, at four sub-samples
    // a pixel.
    coreplayer::DefinitionGlyph glyph(uint32_t index, int32_t x, int32_t y, int32_t pixels, uint32_t argb) const
    {
        coreplayer::DefinitionGlyph g;
        g.font = character.get();
        g.index = index;
        g.start = data[2 * index] | data[2 * index + 1] << 8;
        g.end = int32_t(data.size());
        const float scale = float(pixels * kSamples) / 1024.0f;
        MATRIX::setIdentity(g.matrix, true);
        MATRIX::setScaleFloat(scale, scale, g.matrix);
        g.matrix.tx = x * kSamples;
        g.matrix.ty = (y + pixels) * kSamples;
        g.argb = argb;
        return g;
    }
    std::vector<uint8_t> data;
    std::unique_ptr<coreplayer::SCharacter> character;
};

// The em square above the baseline, and two of them overlapping by half,
// one turning: even-odd leaves their overlap empty, as the rasteriser does.
std::vector<qvx::ShapeRecords> squareGlyphs()
{
    auto square = [](qvx::ShapeRecords& r, int32_t x) {
        qvx::ShapeRecords::Change c;
        c.fill0 = 1;
        c.move = std::pair {x, -1024};
        r.change(c);
        r.lineBy(1024, 0).lineBy(0, 1024).lineBy(-1024, 0).lineBy(0, -1024);
    };
    std::vector<qvx::ShapeRecords> glyphs(2);
    square(glyphs[0], 0);
    square(glyphs[1], 0);
    square(glyphs[1], 512);
    return glyphs;
}

// A text's glyphs: glyph 0 twice in two colours, glyph 1 once, under a
// colour transform that takes the red out. One entry a glyph shape, kept on
// the font by glyph index: the second use of glyph 0 finds the first's.
TEST(DefinitionEntryTest, TextGlyphsShareOneEntryPerGlyphAndDrawInTheirRunsColours)
{
    GlyphFont font(squareGlyphs());
    constexpr uint32_t kOther = 0x80ff4020u;
    const std::vector<coreplayer::DefinitionGlyph> glyphs = {font.glyph(0, 4, 4, 8, kPaintArgb),
        font.glyph(0, 20, 4, 8, kOther), font.glyph(1, 4, 18, 8, kPaintArgb)};
    coreplayer::TransformState state = coreplayer::TransformState::identity(true);
    state.colorTransform.terms.rMul = 0;
    render::ColorTransform::updateKind(state.colorTransform);
    uint32_t oneGlyph = 0;
    const std::vector<uint32_t> gpu = drawnAtSamples(kSamples, [&](GpuDisplayRenderer& renderer) {
        GpuResourceCache& cache = renderer.resourceCache();
        EXPECT_TRUE(DefinitionEntry::ofGlyph(glyphs[0], renderer));
        oneGlyph = cache.totalSize();
        EXPECT_TRUE(readTextGlyphs(glyphs, renderer));
        DefinitionEntry* first = static_cast<DefinitionEntry*>(font.character->findMesh(0));
        DefinitionEntry* second = static_cast<DefinitionEntry*>(font.character->findMesh(1));
        EXPECT_TRUE(first && second && first != second);
        EXPECT_EQ(DefinitionEntry::ofGlyph(glyphs[1], renderer), first);
        EXPECT_EQ(font.character->findMesh(DefinitionEntry::kKey), nullptr);
        const uint32_t both = cache.totalSize();
        EXPECT_GT(both, oneGlyph);
        const bool drawn = drawTextGlyphs(glyphs, renderer, state);
        EXPECT_EQ(cache.totalSize(), both) << "drawing reads nothing again";
        return drawn;
    });
    // The translucent colour without its red over the background, as the
    // rasteriser blends it.
    const std::vector<uint32_t> software = softwareFrame({rectangle({4, 4, 12, 12}, kPaintArgb & 0xff00ffffu),
        rectangle({20, 4, 28, 12}, kOther & 0xff00ffffu), rectangle({4, 18, 8, 26}, kPaintArgb & 0xff00ffffu),
        rectangle({12, 18, 16, 26}, kPaintArgb & 0xff00ffffu)});
    EXPECT_EQ(software[size_t(22 * kSize + 10)], kBackground) << "the overlap is empty";
    EXPECT_EQ(difference(software, gpu), "");
    ASSERT_FALSE(gpu.empty());
    EXPECT_EQ(gpu[size_t(8 * kSize + 8)], kPaintArgb & 0xff00ffffu);
    EXPECT_EQ(gpu[size_t(22 * kSize + 10)], kBackground) << "the overlap is empty";
    EXPECT_NE(gpu[size_t(8 * kSize + 24)], kBackground);
}

// The cache's rules hold for glyphs: an eviction or a release makes the
// font forget that glyph's entry (read again at its next use), the font's
// end takes its entries out of the cache, and a glyph whose records cannot
// be read leaves the text unread.
TEST(DefinitionEntryTest, TextGlyphEntriesFollowTheCachesRules)
{
    GlyphFont font(squareGlyphs());
    const std::vector<coreplayer::DefinitionGlyph> glyphs = {font.glyph(0, 4, 4, 8, kPaintArgb),
        font.glyph(1, 4, 18, 8, kPaintArgb)};
    drawnAtSamples(kSamples, [&](GpuDisplayRenderer& renderer) {
        GpuResourceCache& cache = renderer.resourceCache();
        EXPECT_TRUE(readTextGlyphs(glyphs, renderer));
        cache.clear();
        EXPECT_EQ(font.character->findMesh(0), nullptr);
        EXPECT_EQ(font.character->findMesh(1), nullptr);
        EXPECT_TRUE(DefinitionEntry::ofGlyph(glyphs[0], renderer));
        const uint32_t one = cache.totalSize();
        // A limit below two entries evicts glyph 0's when glyph 1's comes.
        cache.setLimit(one + 1);
        EXPECT_TRUE(DefinitionEntry::ofGlyph(glyphs[1], renderer));
        EXPECT_EQ(font.character->findMesh(0), nullptr);
        EXPECT_NE(font.character->findMesh(1), nullptr);
        // Drawn all the same: each glyph is found or read as it is drawn.
        cache.setLimit(20u << 20);
        const bool drawn = drawTextGlyphs(glyphs, renderer, twipsToSubSamples());
        EXPECT_NE(font.character->findMesh(0), nullptr);
        font.character.reset();
        EXPECT_EQ(cache.totalSize(), 0u);
        EXPECT_EQ(cache.newest(), nullptr);
        // Records cut inside glyph 1: glyph 0 is read, the text is not.
        GlyphFont cut(squareGlyphs());
        cut.data.resize(cut.data.size() - 3);
        cut.character->dataLength = int32_t(cut.data.size());
        std::vector<coreplayer::DefinitionGlyph> broken = {cut.glyph(0, 4, 4, 8, kPaintArgb),
            cut.glyph(1, 4, 18, 8, kPaintArgb)};
        EXPECT_FALSE(readTextGlyphs(broken, renderer));
        EXPECT_EQ(DefinitionEntry::ofGlyph(broken[1], renderer), nullptr);
        return drawn;
    });
}

} // namespace
} // namespace render::gpu
