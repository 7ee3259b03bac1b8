// A cached surface's filters on the GPU: in gpu mode with the renderer
// attached, the update leaves the filter store alone and the node's
// filters run over the texture of its stored pixels when it is drawn,
// landing where the software path puts the filtered pixels; a chain the
// GPU cannot run (a shader filter) is filtered on the CPU instead.

#include "player/display/surface/RenderSurface.h"
#include "render/bitmaps/filters/ColorMatrixEffect.h"
#include "render/bitmaps/filters/ConvolutionEffect.h"
#include "render/bitmaps/filters/ShaderEffect.h"
#include "render/bitmaps/pixelops/StoreFill.h"
#include "render/gpu/context/FrameCompare.h"
#include "tests/player/display/cachedsurface/CachedSurfaceTestSupport.h"
#include "tests/render/bitmaps/PixelStoreTestSupport.h"
#include "tests/render/gpu/filters/FilterStage.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <memory>
#include <vector>

namespace render::gpu::filtertest {
namespace {

using coreplayer::CachedSurfaceParams;
using coreplayer::test::CachedSprite;
using coreplayer::test::RectShape;

constexpr int32_t kSide = 64;
constexpr int32_t kAA = 4;

class QuietHost final : public coreplayer::CachedSurfaceHost {
public:
    int32_t contentVersion() const override { return 32; }
    bool isBitmapSizeValid(int64_t width, int64_t height) override { return width <= 2880 && height <= 2880; }
    void consoleWarning(int, const std::vector<std::string>&) override { }
};

const std::vector<RectShape> kShapes = {{{0, 400, 0, 300}, 0xffcc2020}, {{200, 600, 120, 460}, 0x802040e0}};

struct Scene {
    base::SpinLock lock;
    coreplayer::CpuSurfaceView view {lock};
    coreplayer::test::TestFilterHost filterHost {lock};
    coreplayer::test::SurfaceRasterHost rasterHost;
    QuietHost host;
    CpuPixelStore stageStore {lock, kSide, kSide, kStoreArgb};
    coreplayer::RenderSurface stage {nullptr, nullptr};

    Scene()
    {
        stage.setAntialiasFactor(kAA);
        stage.setPixelStore(&stageStore);
    }
    std::unique_ptr<CachedSprite> sprite(bool gpuMode, const std::function<std::unique_ptr<FilterEffect>()>& make)
    {
        auto s = std::make_unique<CachedSprite>(kShapes, CachedSurfaceParams::kCacheAsBitmap | CachedSurfaceParams::kFilters,
            view, filterHost, rasterHost, gpuMode);
        s->filters.append(make());
        return s;
    }
};

std::unique_ptr<FilterEffect> sharpen()
{
    auto e = std::make_unique<ConvolutionEffect>();
    const float values[9] = {0, -1, 0, -1, 5, -1, 0, -1, 0};
    e->setMatrix(3, 3, values, 9);
    e->clamp = 0;
    e->color = 0x6000ff00u;
    return e;
}

std::unique_ptr<FilterEffect> swapRedAndBlue()
{
    auto e = std::make_unique<ColorMatrixEffect>();
    const float swap[20] = {0, 0, 1, 0, 0, 0, 1, 0, 0, 0, 1, 0, 0, 0, 0, 0, 0, 0, 0.75f, 0};
    std::copy(std::begin(swap), std::end(swap), e->matrix);
    e->analyse();
    return e;
}

// A shader filter without a program: no GPU class, and the CPU filter
// leaves the pixels in a frame of its extensions.
std::unique_ptr<FilterEffect> shaderFilter()
{
    auto e = std::make_unique<ShaderEffect>(nullptr);
    e->leftExtension = e->topExtension = 2;
    e->rightExtension = e->bottomExtension = 3;
    return e;
}

// Every filter kind under no colour transform and under a tint (which the
// software path applies to the filtered pixels, and the GPU as the chain
// lands).
TEST(CachedSurfaceGpuTest, FiltersRunOnTheGpuWhereTheSoftwarePathPutsThem)
{
    const std::function<std::unique_ptr<FilterEffect>()> kinds[] = {sharpen, swapRedAndBlue};
    const ColorTransform tint = ColorTransform::fromDoubles(0.5, 0.75, 1, 1, 40, 0, -30, 0);
    for (const ColorTransform& ct : {ColorTransform(), tint})
    for (const auto& make : kinds) {
        SCOPED_TRACE(ct.kind);
        Scene scene;
        const MATRIX m = coreplayer::test::nodeMatrix(10, 12, kAA);
        // The software path: filtered in the update, copied onto the stage.
        std::unique_ptr<CachedSprite> cpu = scene.sprite(false, make);
        cpu->frame(m, scene.stage, scene.host, {}, ct);
        fillRect(scene.stageStore, {0, kSide, 0, kSide}, 0);
        ASSERT_TRUE(cpu->draw(scene.stageStore, {0, kSide, 0, kSide}));
        const std::vector<uint32_t> software = composited(kSide, pictureOf(scene.stageStore), 0, 0);

        FilterStage stage(kSide);
        ASSERT_TRUE(stage.ready());
        std::unique_ptr<CachedSprite> gpu = scene.sprite(true, make);
        gpu->update.setGpuFilters(&stage.renderer());
        gpu->frame(m, scene.stage, scene.host, {}, ct);
        EXPECT_EQ(gpu->update.filterRuns(), 0) << "nothing filtered in the update";
        ASSERT_NE(gpu->stores.mainStore(), nullptr);
        std::unique_ptr<GpuLayer> surface = layerWith(stage.renderer(), pictureOf(*gpu->stores.mainStore()));
        ASSERT_TRUE(surface);
        EXPECT_TRUE(gpu->update.drawFilteredOnGpu(*surface, 1));
        const std::vector<uint32_t> drawn = stage.finish();
        FrameComparison result;
        std::string error;
        ASSERT_TRUE(compareFrames({kSide, kSide, software}, {kSide, kSide, drawn}, 2, 8, result, error)) << error;
        EXPECT_TRUE(result.withinBounds()) << "interior " << result.maxInteriorDelta << ", edge " << result.maxEdgeDelta;
        EXPECT_GT(std::count_if(software.begin(), software.end(), [](uint32_t p) { return p != kBackground; }), 500)
            << "the sprite covers the stage";
    }
}

TEST(CachedSurfaceGpuTest, AChainTheGpuCannotRunIsFilteredOnTheCpu)
{
    Scene scene;
    const MATRIX m = coreplayer::test::nodeMatrix(10, 12, kAA);
    std::unique_ptr<CachedSprite> cpu = scene.sprite(false, shaderFilter);
    cpu->frame(m, scene.stage, scene.host);
    FilterStage stage(kSide);
    ASSERT_TRUE(stage.ready());
    std::unique_ptr<CachedSprite> gpu = scene.sprite(true, shaderFilter);
    gpu->update.setGpuFilters(&stage.renderer());
    gpu->frame(m, scene.stage, scene.host);
    std::unique_ptr<GpuLayer> surface = layerWith(stage.renderer(), pictureOf(*gpu->stores.mainStore()));
    ASSERT_TRUE(surface);
    EXPECT_FALSE(gpu->update.drawFilteredOnGpu(*surface, 1));
    EXPECT_EQ(gpu->update.filterRuns(), 1);
    ASSERT_NE(gpu->stores.filterStore(), nullptr);
    EXPECT_EQ(pictureOf(*gpu->stores.filterStore()).pixels, pictureOf(*cpu->stores.filterStore()).pixels);

    // The refusal is kept: later draws run no chain, and an unchanged
    // frame filters nothing.
    EXPECT_FALSE(gpu->update.filtersOnGpu());
    for (int i = 0; i < 3; ++i)
        EXPECT_FALSE(gpu->update.drawFilteredOnGpu(*surface, 1));
    gpu->frame(m, scene.stage, scene.host);
    EXPECT_EQ(gpu->update.filterRuns(), 1) << "nothing changed, nothing filtered";
    // Changed pixels are filtered by the update, as without a GPU.
    gpu->layout.markAllDirty();
    gpu->frame(m, scene.stage, scene.host);
    EXPECT_EQ(gpu->update.filterRuns(), 2);
    EXPECT_EQ(pictureOf(*gpu->stores.filterStore()).pixels, pictureOf(*cpu->stores.filterStore()).pixels);
    // A changed filter list is offered to the GPU again.
    gpu->filters.clear();
    gpu->filters.append(swapRedAndBlue());
    EXPECT_TRUE(gpu->update.filtersOnGpu());
    stage.finish();
}

} // namespace
} // namespace render::gpu::filtertest
