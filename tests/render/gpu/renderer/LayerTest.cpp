// Offscreen layers on Mesa's software rasteriser: which pooled layer a
// request takes, layers left empty, clearing and drawing into textures,
// the filter chain's refusal, and blend layers composited in every mode
// that needs one against the software rasteriser's blend groups.

#include "player/display/renderpass/TransformState.h"
#include "render/bitmaps/filters/BlurEffect.h"
#include "render/bitmaps/filters/ColorMatrixEffect.h"
#include "render/bitmaps/filters/FilterEffectList.h"
#include "render/gpu/context/GLDisplayContext.h"
#include "render/gpu/renderer/GpuFillStyles.h"
#include "render/gpu/renderer/GpuFilterStep.h"
#include "render/gpu/renderer/GpuLayer.h"
#include "render/gpu/renderer/GpuTexture.h"
#include "tests/render/gpu/renderer/SoftwareFrame.h"
#include "tests/render/gpu/support/RecordingGl.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

namespace render::gpu {
namespace {

using namespace softdiff;
using render::testing::RecordingGl;

coreplayer::TransformState identity() { return coreplayer::TransformState::identity(false); }

void fillQuad(GpuDisplayRenderer& r, uint32_t color, const Rect& rect, int32_t blend = 0)
{
    SolidColorFill fill(color);
    if (r.prepareFill(identity(), nullptr, 0, fill, nullptr, blend, nullptr))
        r.drawQuad(float(rect.x0), float(rect.y0), float(rect.x1), float(rect.y1));
}

std::unique_ptr<GpuLayer> layerOfSize(GpuDisplayRenderer& r, bool single, int32_t side)
{
    std::unique_ptr<GpuLayer> layer = r.takeLayer(single, side, side);
    if (layer)
        layer->chain().setSize(side, side);
    return layer;
}

// A request takes the pooled layer of the lowest cost, from the pool of
// its sample wish only, and never one whose cost is out of range.
TEST(LayerTest, RequestsTakeTheCheapestPooledLayer)
{
    testing::RendererStage s(kSize, kSize);
    ASSERT_TRUE(s.renderer);
    GpuDisplayRenderer& r = *s.renderer;
    struct Case {
        const char* name;
        bool single;
        int32_t request;
        int32_t picked; // 0: a new layer
    } cases[] = {
        {"200 takes 256 over 1024", false, 200, 256},
        {"256 takes its own size", false, 256, 256},
        {"1100 takes 1024 over 256", false, 1100, 1024},
        {"16384 is too costly for either", false, 16384, 0},
        {"the single-sample pool is empty", true, 200, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::unique_ptr<GpuLayer> large = layerOfSize(r, false, 1024);
        std::unique_ptr<GpuLayer> small = layerOfSize(r, false, 256);
        r.returnLayer(std::move(large));
        r.returnLayer(std::move(small));
        ASSERT_EQ(r.layerPool(false).size(), 2u);
        std::unique_ptr<GpuLayer> taken = r.takeLayer(c.single, c.request, c.request);
        ASSERT_TRUE(taken);
        EXPECT_EQ(taken->width(), c.picked);
        EXPECT_EQ(taken->singleSample(), c.single);
        EXPECT_EQ(r.layerPool(false).size(), c.picked ? 1u : 2u);
        r.returnLayer(std::move(taken));
        EXPECT_EQ(r.layerPool(c.single).size(), c.single ? 1u : (c.picked ? 2u : 3u)) << "back to its own pool";
        r.releaseAll();
        EXPECT_TRUE(r.layerPool(false).empty());
        EXPECT_TRUE(r.layerPool(true).empty());
    }
}

TEST(LayerTest, SameSizeLayersReuseOneAndEmptyOnesCompositeNothing)
{
    GpuFrame frame;
    ASSERT_TRUE(frame.started);
    GpuDisplayRenderer& r = *frame.s.renderer;
    ASSERT_TRUE(r.beginLayer(nullptr));
    const RenderTargetState* first = r.currentTarget();
    fillQuad(r, 0xff00ff00u, {2, 2, 6, 6});
    r.endLayer(1);
    ASSERT_EQ(r.layerPool(false).size(), 1u);
    ASSERT_TRUE(r.beginLayer(nullptr));
    EXPECT_EQ(r.currentTarget(), first) << "the pooled layer again";
    EXPECT_TRUE(r.layerPool(false).empty());
    fillQuad(r, 0xffff0000u, {8, 2, 12, 6});
    r.endLayer(1);

    // Under an empty scissor the layer's clear is never requested and
    // nothing is drawn in it: it composites nothing.
    ASSERT_TRUE(r.pushClipRect({40, 50, 40, 50}));
    RecordingGl recording;
    ASSERT_TRUE(r.beginLayer(nullptr));
    fillQuad(r, 0xff0000ffu, {0, 0, kSize, kSize});
    r.endLayer(1);
    EXPECT_EQ(recording.count("glDrawArrays"), 0u);
    EXPECT_EQ(r.layerPool(false).size(), 1u) << "still back in its pool";
    EXPECT_EQ(r.openLayerCount(), 0u);
    r.popClipRect();

    const std::vector<uint32_t> pixels = frame.finish();
    ASSERT_EQ(pixels.size(), size_t(kSize * kSize));
    EXPECT_EQ(pixels[size_t(4 * kSize + 4)], 0xff00ff00u);
    EXPECT_EQ(pixels[size_t(4 * kSize + 10)], 0xffff0000u);
    EXPECT_EQ(pixels[size_t(20 * kSize + 20)], kBackground);
}

// A texture whose owner reports its texels in blue-green-red order.
struct BgraSource final : TextureSource {
    explicit BgraSource(uint32_t f)
        : flags(f)
    {
    }
    bool bindTexture(render::GpuDisplayRenderer*, int, int, int) override { return false; }
    void unbindTexture(render::GpuDisplayRenderer*, int) override { }
    void releaseTexture(render::GpuDisplayRenderer*, bool) override { }
    int32_t width() const override { return 8; }
    int32_t height() const override { return 8; }
    uint32_t textureFormatFlags(render::GpuDisplayRenderer*) override { return flags; }
    uint32_t flags;
};

TEST(LayerTest, ClearRegionOfATexture)
{
    struct Case {
        const char* name;
        bool maskBgra;
        uint32_t sourceFlags;
        uint32_t stored;
    } cases[] = {
        {"RGBA texels", true, 0, 0xff2040c0u},
        {"BGRA texels, BGRA offered", false, kTextureRedBlueExchanged, 0xff2040c0u},
        {"BGRA texels, BGRA masked: red and blue exchanged", true, kTextureRedBlueExchanged, 0xffc04020u},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        CapabilityOverride limits;
        if (c.maskBgra)
            limits.extensionMask = "BGRA";
        testing::RendererStage s(kSize, kSize, &limits);
        ASSERT_TRUE(s.renderer);
        BgraSource owner(c.sourceFlags);
        GpuTexture texture(&owner);
        ASSERT_TRUE(texture.allocate(s.renderer.get(), 8, 8, 15));
        ASSERT_TRUE(texture.clearRegion(s.renderer.get(), {0, 8, 0, 8}, 0xff000000u));
        // Rows 2-4 and columns 1-5 from the first row.
        ASSERT_TRUE(texture.clearRegion(s.renderer.get(), {1, 6, 2, 5}, 0xff2040c0u));
        EXPECT_EQ(s.renderer->layerPool(true).size(), 1u) << "one single-sample layer, reused";
        auto store = render::testing::readTexture(s.stage.globalsLock, texture.name(), 8, 8);
        ASSERT_TRUE(store);
        ASSERT_TRUE(store->lock(nullptr, 0));
        int32_t wrong = 0;
        for (int32_t y = 0; y < 8; ++y) {
            const auto* row = reinterpret_cast<const uint32_t*>(store->getPixels() + size_t(y) * store->getRowBytes());
            for (int32_t x = 0; x < 8; ++x)
                wrong += row[x] != (x >= 1 && x < 6 && y >= 2 && y < 5 ? c.stored : 0xff000000u);
        }
        const uint32_t corner = *reinterpret_cast<const uint32_t*>(store->getPixels());
        const uint32_t inside = reinterpret_cast<const uint32_t*>(store->getPixels() + 3 * size_t(store->getRowBytes()))[2];
        store->unlock(false);
        EXPECT_EQ(wrong, 0) << std::hex << "corner " << corner << ", inside " << inside;
        s.stage.context->markStateDirty();
    }
}

// A layer drawn into part of a texture: the layer's picture (green and
// red over white) lands on the destination rectangle the right way up,
// the rest of the texture keeps its clear.
TEST(LayerTest, DrawSurfaceIntoATexture)
{
    GpuFrame frame;
    ASSERT_TRUE(frame.started);
    GpuDisplayRenderer& r = *frame.s.renderer;
    ASSERT_TRUE(r.beginLayer(nullptr));
    fillQuad(r, 0xff00ff00u, {0, 0, kSize / 2, kSize / 2});
    fillQuad(r, 0xffff0000u, {kSize / 2, 0, kSize, kSize / 2});
    fillQuad(r, 0xffffffffu, {0, kSize / 2, kSize, kSize});
    GpuLayer* surface = static_cast<GpuLayer*>(r.currentTarget());
    r.endLayer(1);
    r.endFrame();

    BgraSource owner(0);
    GpuTexture texture(&owner);
    ASSERT_TRUE(texture.allocate(&r, 8, 8, 15));
    ASSERT_TRUE(texture.clearRegion(&r, {0, 8, 0, 8}, 0xff0000ffu));
    // The layer's middle 16 x 16 onto columns 2-5 and rows 0-5 of the
    // texture as drawn (rows down from the top under flip-Y). Read back in
    // GL's row order the picture's top is at the last rows, as in every
    // texture the renderer draws into: rows 7-5 green and red, 4-2 white,
    // 1-0 the clear.
    ASSERT_TRUE(texture.drawSurface(&r, *surface, {8, 24, 8, 24}, {2, 6, 0, 6}, 0));
    auto store = render::testing::readTexture(frame.s.stage.globalsLock, texture.name(), 8, 8);
    ASSERT_TRUE(store);
    ASSERT_TRUE(store->lock(nullptr, 0));
    std::string wrong;
    for (int32_t y = 0; y < 8; ++y) {
        const auto* row = reinterpret_cast<const uint32_t*>(store->getPixels() + size_t(y) * store->getRowBytes());
        for (int32_t x = 0; x < 8; ++x) {
            const bool in = x >= 2 && x < 6 && y >= 2;
            const uint32_t want = !in ? 0xff0000ffu : (y < 5 ? 0xffffffffu : (x < 4 ? 0xff00ff00u : 0xffff0000u));
            if (row[x] != want && wrong.size() < 200)
                wrong += "(" + std::to_string(x) + "," + std::to_string(y) + ") ";
        }
    }
    store->unlock(false);
    EXPECT_EQ(wrong, "");
}

// A renderer given no filter factory has no filter programs: the chain
// refuses every filter (before looking at the rectangles) and draws
// nothing.
TEST(LayerTest, FilterChainRefusesFiltersWithoutPasses)
{
    GpuFrame frame;
    ASSERT_TRUE(frame.started);
    GpuDisplayRenderer& r = *frame.s.renderer;
    FilterEffectList filters;
    filters.append(std::make_unique<ColorMatrixEffect>());
    filters.append(std::make_unique<BlurEffect>());
    for (FilterEffect* f = filters.head(); f; f = f->nextInList())
        EXPECT_EQ(r.createFilter(*f), nullptr) << int(f->filterId());
    for (int32_t i = 0; i < 3; ++i)
        EXPECT_NE(r.scratchLayer(i), nullptr) << "the passes' scratch layer " << i;
    ASSERT_TRUE(r.beginLayer(nullptr));
    fillQuad(r, 0xff00ff00u, {0, 0, kSize, kSize});
    GpuLayer* source = static_cast<GpuLayer*>(r.currentTarget());
    r.endLayer(1);
    RecordingGl recording;
    EXPECT_FALSE(r.applyFilterChain(source, {0, 8, 0, 8}, {0, 8, 0, 8}, filters.head(), nullptr, 1, 1));
    EXPECT_FALSE(r.applyFilterChain(source, {0, 0, 0, 0}, {0, 8, 0, 8}, filters.head(), nullptr, 1, 1));
    EXPECT_FALSE(r.applyFilterChain(source, {0, 8, 0, 8}, {0, 8, 0, 8}, nullptr, nullptr, 1, 1));
    EXPECT_EQ(recording.count("glDrawArrays") + recording.count("glDrawElements"), 0u);
    const std::vector<uint32_t> pixels = frame.finish();
    ASSERT_FALSE(pixels.empty());
    EXPECT_EQ(pixels[0], 0xff00ff00u) << "the destination keeps what was drawn";
}

// A group in each mode that needs a layer, drawn into a layer and
// composited over a two-tone background, against the software blend
// groups: through the blend unit the modes its table gives exactly, and
// every mode with the shader reading the destination. "Alpha" and
// "erase" act inside the layer: the layer holds a picture and the shape
// in that mode, and composites normally.
TEST(LayerTest, BlendLayersAgainstTheSoftwareBlendModes)
{
    const Rect left {0, 0, 16, kSize};
    const Rect inner {3, 2, 24, 26};
    const Rect middle {6, 4, 26, 28};
    const uint32_t under = 0xffd0a030u;
    const uint32_t picture = 0xff30a0d0u;
    const std::vector<int32_t> exactInTheTable {3, 8, 9, 10, 11, 12};
    const std::vector<int32_t> everyMode {3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14};
    forEachBlendCase(exactInTheTable, everyMode, [&](bool fetch, uint32_t over, int32_t mode) {
        const bool inside = mode == 11 || mode == 12;
        GpuFrame frame(fetch);
        ASSERT_TRUE(frame.started);
        GpuDisplayRenderer& r = *frame.s.renderer;
        fillQuad(r, under, left);
        ASSERT_TRUE(r.beginLayer(nullptr));
        if (inside)
            fillQuad(r, picture, inner);
        fillQuad(r, over, middle, inside ? mode : 0);
        r.endLayer(inside ? 2 : mode);
        EXPECT_EQ(r.openLayerCount(), 0u);
        const std::vector<uint32_t> gpu = frame.finish();

        rasterscene::Item group;
        group.isGroup = true;
        group.blend = uint8_t(inside ? 2 : mode);
        if (inside)
            group.children.push_back(rectangle(inner, picture));
        group.children.push_back(inside ? blended(rectangle(middle, over), mode) : rectangle(middle, over));
        EXPECT_EQ(difference(softwareFrame({rectangle(left, under), group}), gpu), "");
    });
}

} // namespace
} // namespace render::gpu
