// The pass machinery from its GL calls and its read-back: programs chosen
// per pass and cached, the clears of a pass, where the output lands, the
// bounds handed to the next filter, and the programs kept by the effects.

#include "render/bitmaps/filters/BlurEffect.h"
#include "render/bitmaps/filters/ColorMatrixEffect.h"
#include "render/bitmaps/filters/ConvolutionEffect.h"
#include "render/bitmaps/filters/DisplacementMapEffect.h"
#include "render/bitmaps/filters/FilterEffectList.h"
#include "render/bitmaps/filters/ShaderEffect.h"
#include "render/bitmaps/filters/ShadowEffects.h"
#include "render/3d/tshl/ShaderBackEnd.h"
#include "render/gpu/filters/ColorMatrixProgram.h"
#include "render/gpu/renderer/GpuDisplayRenderer.h"
#include "render/raster/primitives/ColorTransform.h"
#include "tests/render/gpu/filters/FilterStage.h"
#include "tests/render/gpu/support/RecordingGl.h"

#include <gtest/gtest.h>

#include <vector>

namespace render::gpu::filtertest {
namespace {

using render::testing::RecordingGl;

constexpr uint32_t kRed = 0xffff0000u;
constexpr uint32_t kBlue = 0xff0000ffu;

// A kind whose passes are what the test writes: copies of the source,
// or a text that does not compile.
class ProbeProgram final : public GpuFilterProgram {
public:
    explicit ProbeProgram(GpuDisplayRenderer* renderer)
        : GpuFilterProgram(renderer)
    {
    }
    int32_t passCount(const FilterRect&, const FilterRect&) override { return int32_t(passes.size()); }
    void setupPass(int32_t index, const FilterRect& rect, FilterRect&, FilterPass& pass) override
    {
        const FilterPass& wanted = passes[size_t(index)];
        pass = wanted;
        pass.srcRect = rect;
        pass.key = broken ? 0x7702 : 0x7701;
    }
    void emitPassShader(int32_t, const FilterPass&, ShaderBackEnd& builder) override
    {
        if (broken)
            builder.appendHeader(1, "cur_color = undeclared_value;\n");
    }
    void setPassUniforms(int32_t, float, float, float, float, const FilterPass&, GlslProgram&) override { }

    std::vector<FilterPass> passes;
    bool broken = false;
};

FilterPass copyPass(const FilterRect& dst, const SRECT& out)
{
    FilterPass pass;
    pass.dstRect = dst;
    pass.outRect = out;
    return pass;
}

Picture solid(int32_t side, uint32_t color)
{
    return Picture::of(side, side, [=](int32_t, int32_t) { return color; });
}

// A scratch layer's pixels as 0xAARRGGBB, GL rows (row 0 at the bottom).
Picture scratchPixels(FilterStage& stage, int32_t index, int32_t w, int32_t h)
{
    GpuLayer* layer = stage.renderer().scratchLayer(index);
    std::unique_ptr<CpuPixelStore> store =
        render::testing::readTexture(stage.s.stage.globalsLock, layer->chain().finalTexture(), w, h);
    stage.s.stage.context->markStateDirty();
    if (RenderTargetState* target = stage.renderer().currentTarget())
        target->activate(stage.renderer());
    return store ? pictureOf(*store) : Picture {};
}

// The third scratch layer (the next pass's target) painted all red.
void paintNextTarget(GpuDisplayRenderer& r, int32_t side)
{
    GpuLayer& next = *r.scratchLayer(2);
    next.chain().setSize(side, side);
    next.reset(true);
    ASSERT_TRUE(r.pushTarget(next));
    next.enabledBuffers |= kClearColor;
    r.scheduleClear(nullptr, kRed);
    r.popTarget();
    next.end();
}

// A colour transform makes its own program for the final pass of the
// last filter only; earlier passes reuse the programs without it.
TEST(FilterPassTest, ColorTransformChangesOnlyTheFinalProgram)
{
    FilterStage stage(32);
    ASSERT_TRUE(stage.ready());
    GpuDisplayRenderer& r = stage.renderer();
    std::unique_ptr<GpuLayer> source = layerWith(r, solid(8, 0xff80c040u));
    FilterEffectList filters;
    filters.append(std::make_unique<ColorMatrixEffect>());
    filters.append(std::make_unique<ColorMatrixEffect>());
    ColorTransform halfRed;
    halfRed.terms.rMul = 128;
    halfRed.kind = ColorTransform::kMultiply;
    const FilterDrawParams draw {&halfRed, 1};
    RecordingGl recording;
    ASSERT_TRUE(r.applyFilterChain(source.get(), {0, 8, 0, 8}, {4, 12, 4, 12}, filters.head(), &draw, 1, 1));
    EXPECT_EQ(recording.count("glLinkProgram"), 2u) << "without and with the transform";
    recording.clear();
    ASSERT_TRUE(r.applyFilterChain(source.get(), {0, 8, 0, 8}, {16, 24, 4, 12}, filters.head(), nullptr, 1, 1));
    EXPECT_EQ(recording.count("glLinkProgram"), 0u) << "a final pass without a transform is an earlier pass's program";

    // The same pass's programs, asked for directly.
    auto& program = static_cast<ColorMatrixProgram&>(*filters.head()->gpuProgram());
    FilterPass pass;
    FilterRect rect {0, 0, 8, 8}, copy = rect;
    program.setupPass(0, rect, copy, pass);
    ColorTransform alphaOnly;
    alphaOnly.terms.aMul = 128;
    alphaOnly.kind = ColorTransform::kMultiply;
    const FilterDrawParams alphaDraw {&alphaOnly, 1};
    GpuLinkedProgram* plain = program.getPassProgram(0, false, pass, &draw);
    EXPECT_EQ(program.getPassProgram(0, true, pass, nullptr), plain);
    GpuLinkedProgram* transformed = program.getPassProgram(0, true, pass, &draw);
    EXPECT_NE(transformed, plain);
    EXPECT_NE(program.getPassProgram(0, true, pass, &alphaDraw), transformed) << "alpha-only transforms have their own text";

    const std::vector<uint32_t> pixels = stage.finish();
    ASSERT_EQ(pixels.size(), 32u * 32u);
    EXPECT_EQ(pixels[6 * 32 + 6], 0xff40c040u) << "red halved";
    EXPECT_EQ(pixels[6 * 32 + 18], 0xff80c040u) << "untransformed";
}

// Effects of one kind with equal parameters have programs of their own
// but equal keys, and so share the cached GL programs.
TEST(FilterPassTest, EqualParametersShareCachedPrograms)
{
    FilterStage stage(32);
    ASSERT_TRUE(stage.ready());
    GpuDisplayRenderer& r = stage.renderer();
    std::unique_ptr<GpuLayer> source = layerWith(r, solid(8, 0xff80c040u));
    const float sharpen[9] = {0, -1, 0, -1, 5, -1, 0, -1, 0};
    ConvolutionEffect first, second;
    for (ConvolutionEffect* e : {&first, &second}) {
        e->setMatrix(3, 3, sharpen, 9);
        e->clamp = 0;
    }
    ASSERT_TRUE(r.applyFilterChain(source.get(), {0, 8, 0, 8}, {4, 12, 4, 12}, &first, nullptr, 1, 1));
    const size_t cached = r.programCache().size();
    RecordingGl recording;
    ASSERT_TRUE(r.applyFilterChain(source.get(), {0, 8, 0, 8}, {16, 24, 4, 12}, &second, nullptr, 1, 1));
    EXPECT_NE(first.gpuProgram(), second.gpuProgram());
    EXPECT_EQ(r.programCache().size(), cached);
    EXPECT_EQ(recording.count("glLinkProgram"), 0u);
    stage.finish();
}

// The clear of a pass with flag bits 0 and 1: an earlier pass (blend 0)
// clears only the frame between the rectangles, so the pixels inside the
// inner one keep what the target held; a final pass that blends clears
// the whole outer rectangle, placed with its quad.
TEST(FilterPassTest, FrameClears)
{
    FilterStage stage(32);
    ASSERT_TRUE(stage.ready());
    GpuDisplayRenderer& r = stage.renderer();
    std::unique_ptr<GpuLayer> source = layerWith(r, solid(16, kBlue));
    ProbeProgram probe(&r);
    FilterPass pass = copyPass({4, 4, 8, 8}, {0, 16, 0, 16});
    pass.flags = FilterPassFlags::kClear | FilterPassFlags::kClearFrame;
    pass.innerRect = {2, 12, 2, 12};
    pass.outerRect = {0, 16, 0, 16};
    pass.clearColor = {0, 1, 0, 1};
    probe.passes = {pass};

    paintNextTarget(r, 16);
    RecordingGl recording;
    FilterRect rect {0, 0, 16, 16}, bounds {10, 10, 26, 26};
    ASSERT_TRUE(probe.applyFilter(*source, true, false, rect, bounds, nullptr, 1, 1));
    EXPECT_EQ(recording.count("glClear"), 4u) << "the four strips";
    const Picture inLayer = scratchPixels(stage, 1, 16, 16);
    ASSERT_EQ(inLayer.pixels.size(), 256u);
    struct Probe {
        const char* name;
        int32_t x, y;
        uint32_t color;
    } earlier[] = {{"the quad", 5, 5, kBlue}, {"inside the inner rectangle", 3, 10, kRed},
        {"the frame, left", 1, 8, 0xff00ff00u}, {"the frame, top", 8, 14, 0xff00ff00u}};
    for (const Probe& p : earlier)
        EXPECT_EQ(inLayer.at(p.x, p.y), p.color) << p.name;

    recording.clear();
    rect = {0, 0, 16, 16};
    bounds = {10, 10, 26, 26};
    ASSERT_TRUE(probe.applyFilter(*source, true, true, rect, bounds, nullptr, 1, 1));
    EXPECT_EQ(recording.count("glClear"), 1u) << "the whole outer rectangle";
    const std::vector<uint32_t> screen = stage.finish();
    ASSERT_EQ(screen.size(), 32u * 32u);
    // Screen rows run down: GL row y is screen row 31 - y.
    auto at = [&](int32_t x, int32_t glY) { return screen[size_t(31 - glY) * 32 + size_t(x)]; };
    EXPECT_EQ(at(15, 15), kBlue) << "the quad at the bounds";
    EXPECT_EQ(at(13, 20), 0xff00ff00u) << "inside the inner rectangle, cleared";
    EXPECT_EQ(at(10, 10), 0xff00ff00u) << "the outer corner";
    EXPECT_EQ(at(9, 9), kBackground) << "outside the outer rectangle";
    EXPECT_EQ(at(26, 26), kBackground);
}

// A filter that is not the last moves the bounds by its last pass's
// offset and gives them that pass's quad size; the last filter's final
// pass lands at the bounds' origin plus the offset. No passes: the bounds
// keep their origin with no size.
TEST(FilterPassTest, BoundsFollowTheLastPass)
{
    FilterStage stage(32);
    ASSERT_TRUE(stage.ready());
    GpuDisplayRenderer& r = stage.renderer();
    std::unique_ptr<GpuLayer> source = layerWith(r, solid(8, kBlue));
    ProbeProgram probe(&r);
    FilterPass first = copyPass({0, 0, 8, 8}, {0, 8, 0, 8});
    first.offsetX = 5;
    FilterPass last = copyPass({0, 0, 6, 4}, {0, 6, 0, 4});
    last.offsetX = -3;
    last.offsetY = -2;
    probe.passes = {first, last};
    FilterRect rect {0, 0, 8, 8}, bounds {10, 10, 18, 18};
    ASSERT_TRUE(probe.applyFilter(*source, true, false, rect, bounds, nullptr, 1, 1));
    EXPECT_EQ(bounds, (FilterRect {7, 8, 13, 12}));
    EXPECT_EQ(rect, (FilterRect {0, 0, 6, 4}));

    rect = {0, 0, 8, 8};
    bounds = {10, 10, 18, 18};
    ASSERT_TRUE(probe.applyFilter(*source, true, true, rect, bounds, nullptr, 1, 1));
    EXPECT_EQ(probe.lastPass().dstRect, (FilterRect {7, 8, 13, 12}));

    probe.passes.clear();
    bounds = {10, 10, 18, 18};
    RecordingGl recording;
    ASSERT_TRUE(probe.applyFilter(*source, true, false, rect, bounds, nullptr, 1, 1));
    EXPECT_EQ(bounds, (FilterRect {10, 10, 10, 10}));
    EXPECT_EQ(recording.count("glDrawArrays"), 0u);

    const std::vector<uint32_t> screen = stage.finish();
    ASSERT_EQ(screen.size(), 32u * 32u);
    auto at = [&](int32_t x, int32_t glY) { return screen[size_t(31 - glY) * 32 + size_t(x)]; };
    EXPECT_EQ(at(7, 8), kBlue);
    EXPECT_EQ(at(12, 11), kBlue);
    EXPECT_EQ(at(13, 11), kBackground);
    EXPECT_EQ(at(6, 8), kBackground);
}

// Passes into the primary filter texture leave the ping-pong pair as it
// is and feed the next pass from the primary texture; other passes draw
// into the third layer, which becomes the second.
TEST(FilterPassTest, PrimaryTextureAndPingPong)
{
    FilterStage stage(32);
    ASSERT_TRUE(stage.ready());
    GpuDisplayRenderer& r = stage.renderer();
    std::unique_ptr<GpuLayer> source = layerWith(r, solid(8, kBlue));
    ProbeProgram probe(&r);
    FilterPass primary = copyPass({0, 0, 8, 8}, {0, 8, 0, 8});
    primary.flags = FilterPassFlags::kIntoPrimary;
    probe.passes = {primary};
    GpuLayer* second = r.scratchLayer(1);
    GpuLayer* third = r.scratchLayer(2);
    FilterRect rect {0, 0, 8, 8}, bounds {0, 0, 8, 8};
    ASSERT_TRUE(probe.applyFilter(*source, true, false, rect, bounds, nullptr, 1, 1));
    EXPECT_EQ(r.scratchLayer(1), second);
    EXPECT_EQ(r.scratchLayer(2), third);
    EXPECT_EQ(scratchPixels(stage, 0, 8, 8).at(3, 3), kBlue);

    probe.passes = {copyPass({0, 0, 8, 8}, {0, 8, 0, 8})};
    rect = {0, 0, 8, 8};
    ASSERT_TRUE(probe.applyFilter(*source, true, false, rect, bounds, nullptr, 1, 1));
    EXPECT_EQ(r.scratchLayer(1), third) << "the pass's target holds the output";
    EXPECT_EQ(r.scratchLayer(2), second);
    EXPECT_EQ(scratchPixels(stage, 1, 8, 8).at(3, 3), kBlue);
    stage.finish();
}

// A pass whose program does not link draws nothing, caches nothing and
// fails the filter.
TEST(FilterPassTest, AProgramThatDoesNotLinkDrawsNothing)
{
    FilterStage stage(32);
    ASSERT_TRUE(stage.ready());
    GpuDisplayRenderer& r = stage.renderer();
    std::unique_ptr<GpuLayer> source = layerWith(r, solid(8, kBlue));
    ProbeProgram probe(&r);
    probe.broken = true;
    probe.passes = {copyPass({0, 0, 8, 8}, {0, 8, 0, 8}), copyPass({0, 0, 8, 8}, {0, 8, 0, 8})};
    const size_t cached = r.programCache().size();
    for (bool last : {false, true}) {
        RecordingGl recording;
        FilterRect rect {0, 0, 8, 8}, bounds {4, 4, 12, 12};
        EXPECT_FALSE(probe.applyFilter(*source, true, last, rect, bounds, nullptr, 1, 1));
        EXPECT_EQ(recording.count("glDrawArrays"), 0u);
    }
    EXPECT_EQ(r.programCache().size(), cached);
    const std::vector<uint32_t> screen = stage.finish();
    ASSERT_FALSE(screen.empty());
    EXPECT_EQ(screen[8 * 32 + 8], kBackground);
}

// The factory answers every kind but the shader filter; an effect keeps
// its program, made again for a new renderer once the old one is gone.
TEST(FilterPassTest, EffectsKeepTheirPrograms)
{
    std::vector<std::unique_ptr<FilterEffect>> effects;
    effects.push_back(std::make_unique<ConvolutionEffect>());
    effects.push_back(std::make_unique<ColorMatrixEffect>());
    effects.push_back(std::make_unique<DisplacementMapEffect>());
    effects.push_back(std::make_unique<BlurEffect>());
    effects.push_back(std::make_unique<DropShadowEffect>());
    effects.push_back(std::make_unique<GlowEffect>());
    effects.push_back(std::make_unique<BevelEffect>());
    effects.push_back(std::make_unique<GradientEffect>(false));
    effects.push_back(std::make_unique<GradientEffect>(true));
    effects.push_back(std::make_unique<ShaderEffect>(nullptr));
    const GpuFilterStep* kept = nullptr;
    {
        FilterStage stage(16);
        ASSERT_TRUE(stage.ready());
        GpuDisplayRenderer& r = stage.renderer();
        for (const std::unique_ptr<FilterEffect>& e : effects) {
            const bool written = e->filterId() != FilterId::Shader;
            GpuFilterStep* step = r.filterProgram(*e);
            EXPECT_EQ(step != nullptr, written) << int(e->filterId());
            EXPECT_EQ(r.filterProgram(*e), step) << "made once";
        }
        EXPECT_EQ(r.filterStepCount(), 9u);
        kept = dynamic_cast<GpuFilterStep*>(effects[1]->gpuProgram());
        effects[0]->releaseGpuResources();
        EXPECT_EQ(r.filterStepCount(), 8u) << "a deleted program leaves the renderer";
        stage.finish();
    }
    ASSERT_NE(kept, nullptr);
    EXPECT_EQ(kept->renderer(), nullptr) << "detached when the renderer went";
    FilterStage again(16);
    ASSERT_TRUE(again.ready());
    GpuFilterStep* remade = again.renderer().filterProgram(*effects[1]);
    ASSERT_NE(remade, nullptr);
    EXPECT_EQ(remade->renderer(), &again.renderer());
    again.finish();
}

} // namespace
} // namespace render::gpu::filtertest
