// Shape and morph definitions drawn by the GPU renderer from entries kept
// on their characters and in the renderer's resource cache: read once and
// drawn like the rasteriser paints them, forgotten by the character when
// the cache evicts them or empties itself (as it does before the renderer
// drops its GL objects) and read again on the next draw, and taken out of
// the cache when their character ends.

#include "player/display/character/SCharacter.h"
#include "player/display/renderpass/RenderRaster.h"
#include "player/display/renderpass/TransformState.h"
#include "render/gpu/display/DefinitionEntries.h"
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

} // namespace
} // namespace render::gpu
