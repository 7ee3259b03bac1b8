// Milliseconds per filter over a 512 x 512 surface, for the colour matrix,
// a 3 x 3 convolution without clamping, a displacement map in "wrap" and
// blurs of three radii at qualities 1 and 3:
// the GPU passes on Mesa's software rasteriser (applyFilterChain onto the
// screen, glFinish each iteration; the displacement's map is uploaded
// each time), against the anchor of the software filter with band
// workers off and with 3 workers. Run with the tests' Mesa variables
// (they are set here when missing).

#include "bench/render/gpu/renderer/BenchFrame.h"
#include "platform/eagl/GlFunctions.h"
#include "render/bitmaps/filters/BlurEffect.h"
#include "render/bitmaps/filters/BoxBlur.h"
#include "render/bitmaps/filters/ColorMatrixEffect.h"
#include "render/bitmaps/filters/ConvolutionEffect.h"
#include "render/bitmaps/filters/DisplacementMapEffect.h"
#include "render/gpu/filters/GpuFilterFactory.h"
#include "tests/render/bitmaps/PixelStoreTestSupport.h"
#include "tests/render/gpu/filters/FilterStage.h"

#include <benchmark/benchmark.h>

#include <memory>
#include <string>

namespace {

using namespace render;
using namespace render::gpu;
using eagl::gl;

constexpr int32_t kSide = 512;
constexpr const char* kKinds[] = {"colour matrix", "3 x 3 convolution", "displacement map"};
constexpr const char* kWays[] = {"GPU passes", "software, workers off (anchor)", "software, 3 workers"};

filtertest::Picture picture(int32_t side)
{
    return filtertest::Picture::of(side, side, [](int32_t x, int32_t y) {
        return filtertest::premultiplied(uint32_t(0xc0 + (x + y) % 64) << 24 | uint32_t(x & 0xff) << 16
            | uint32_t(y & 0xff) << 8 | uint32_t((x ^ y) & 0xff));
    });
}

// The effect of a kind; a displacement reads 'map'.
std::unique_ptr<FilterEffect> effectOf(int64_t kind, DisplacementMapSource* map)
{
    if (kind == 0) {
        auto e = std::make_unique<ColorMatrixEffect>();
        const float m[20] = {0.5f, 0.3f, 0.2f, 0, 10, 0.2f, 0.6f, 0.2f, 0, 0, 0.1f, 0.2f, 0.7f, 0, -10, 0, 0, 0, 1, 0};
        std::copy(std::begin(m), std::end(m), e->matrix);
        e->analyse();
        return e;
    }
    if (kind == 1) {
        auto e = std::make_unique<ConvolutionEffect>();
        const float sharpen[9] = {0, -1, 0, -1, 5, -1, 0, -1, 0};
        e->setMatrix(3, 3, sharpen, 9);
        e->clamp = 0;
        e->color = 0x80ff0000u;
        return e;
    }
    auto e = std::make_unique<DisplacementMapEffect>();
    e->setMapBitmap(map);
    e->componentX = 1;
    e->componentY = 2;
    e->scaleX = e->scaleY = 12;
    e->mode = int32_t(DisplacementMode::Wrap);
    return e;
}

// The GPU chain onto the screen, finished each iteration; the driver's
// line, or empty when it could not run.
std::string timeOnGpu(benchmark::State& state, FilterEffect& effect, const filtertest::Picture& image)
{
    bench::BenchFrame frame(kSide, true);
    if (frame.error) {
        state.SkipWithError(frame.error);
        return {};
    }
    gpu::GpuDisplayRenderer& renderer = *frame.renderer;
    installGpuFilters(renderer);
    std::unique_ptr<GpuLayer> layer = filtertest::layerWith(renderer, image);
    if (!layer) {
        state.SkipWithError("no source layer");
        return {};
    }
    bool ran = true;
    for (auto _ : state) {
        if (!renderer.applyFilterChain(layer.get(), {0, kSide, 0, kSide}, {0, kSide, 0, kSide}, &effect, nullptr, 1,
                1)) {
            state.SkipWithError("the chain failed");
            ran = false;
            break;
        }
        gl().glFinish();
    }
    renderer.endFrame();
    return ran ? render::testing::glDriverLine() : std::string();
}

// The software filter into a store of its bounds, with band workers off
// (way 1) or 3 workers (way 2).
void timeInSoftware(benchmark::State& state, FilterEffect& effect, const filtertest::Picture& image, int64_t way,
    base::SpinLock& lock)
{
    std::unique_ptr<coreplayer::test::ManagerPool> pool;
    if (way == 2)
        pool = std::make_unique<coreplayer::test::ManagerPool>(4);
    coreplayer::test::TestFilterHost host(lock, pool ? &pool->workers : nullptr);
    std::unique_ptr<CpuPixelStore> source = filtertest::storeWith(lock, image, kStoreArgb);
    const SRECT whole {0, kSide, 0, kSide};
    SRECT out;
    effect.computeBounds(whole, whole, out, 1, FilterScale {});
    auto destination = std::make_unique<CpuPixelStore>(lock, out.xmax - out.xmin, out.ymax - out.ymin, kStoreArgb);
    for (auto _ : state)
        if (!effect.applyToStores(host, source.get(), whole, destination.get(), out, whole, FilterScale {})) {
            state.SkipWithError("the software filter failed");
            break;
        }
}

void filters(benchmark::State& state)
{
    const int64_t kind = state.range(0), way = state.range(1);
    const filtertest::Picture image = picture(kSide);
    base::SpinLock lock;
    filtertest::TestMap map(lock, picture(kSide), kStoreArgbOpaque);
    std::unique_ptr<FilterEffect> effect = effectOf(kind, &map);
    if (way == 0) {
        const std::string driver = timeOnGpu(state, *effect, image);
        if (!driver.empty())
            state.SetLabel(std::string(kKinds[kind]) + ", " + kWays[way] + ", " + driver);
    } else {
        timeInSoftware(state, *effect, image, way, lock);
        state.SetLabel(std::string(kKinds[kind]) + ", " + kWays[way]);
    }
    if (kind == 2)
        static_cast<DisplacementMapEffect&>(*effect).setMapBitmap(nullptr);
    state.SetItemsProcessed(int64_t(state.iterations()));
}

// Milliseconds per blur of radius 4, 16 and 64 pixels (the blur's size is
// 2 x radius / the quality's factor) at quality 1 and 3.
void blurs(benchmark::State& state)
{
    const int64_t radius = state.range(0), quality = state.range(1), way = state.range(2);
    const filtertest::Picture image = picture(kSide);
    base::SpinLock lock;
    BlurEffect effect;
    const double size = 2.0 * double(radius) / double(blurQualityFactor(int32_t(quality)));
    effect.params() = {size, size, int32_t(quality)};
    const std::string label = "blur radius " + std::to_string(radius) + ", quality " + std::to_string(quality) + ", "
        + kWays[way];
    if (way == 0) {
        const std::string driver = timeOnGpu(state, effect, image);
        if (!driver.empty())
            state.SetLabel(label + ", " + driver);
    } else {
        timeInSoftware(state, effect, image, way, lock);
        state.SetLabel(label);
    }
    state.SetItemsProcessed(int64_t(state.iterations()));
}

} // namespace

BENCHMARK(filters)->ArgsProduct({{0, 1, 2}, {0, 1, 2}})->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(blurs)->ArgsProduct({{4, 16, 64}, {1, 3}, {0, 1, 2}})->Unit(benchmark::kMillisecond)->UseRealTime();
