// One frame of 100 cached sprites moving over a 1024 × 768 stage at
// anti-alias factor 4, headless: 10 of them filtered (blur or drop shadow,
// redrawn inside every frame so that their filters run again), the other 90
// only moved (their stored pixels are copied at the new place). A frame is
// the bounds pass, layout and dirty propagation of every sprite, their
// updates, then the copy of each sprite into the stage's dirty area.
// Figures in ms per frame, with the background workers off and on, against
// two anchors: the frame budget at 60 frames per second (16.7 ms) and the
// same frame painted and filtered without cached surfaces.
//
// Wall clock on the shared development machine (load about 19): cached
// 4.75 ms with the workers off, 5.97 ms with seven band workers; uncached
// 10.6 ms and 21.9 ms. On the loaded machine the workers cost more than
// they save at these sizes (each filter band is small).

#include "tests/player/display/cachedsurface/CachedSurfaceTestSupport.h"
#include "tests/render/bitmaps/PixelStoreTestSupport.h"

#include "render/bitmaps/filters/BlurEffect.h"
#include "render/bitmaps/filters/ShadowEffects.h"
#include "render/bitmaps/pixelops/PixelSource.h"
#include "render/bitmaps/pixelops/StoreBlit.h"
#include "render/bitmaps/pixelops/StoreFill.h"

#include <benchmark/benchmark.h>

#include <memory>
#include <random>
#include <vector>

using namespace coreplayer;
using namespace coreplayer::test;

namespace {

constexpr int32_t kWidth = 1024;
constexpr int32_t kHeight = 768;
constexpr int32_t kAA = 4;
constexpr int kSprites = 100;
constexpr int kFiltered = 10;
constexpr double kFrameBudgetMs = 1000.0 / 60.0;

class AnyHost final : public CachedSurfaceHost {
public:
    int32_t contentVersion() const override { return 32; }
    bool isBitmapSizeValid(int64_t w, int64_t h) override { return w >= 0 && h >= 0 && w < 8192 && h < 8192; }
    void consoleWarning(int, const std::vector<std::string>&) override { }
};

std::unique_ptr<render::FilterEffect> filterFor(int i)
{
    if (i % 2) {
        auto blur = std::make_unique<render::BlurEffect>();
        blur->params().blurX = blur->params().blurY = 8;
        blur->params().quality = 2;
        return blur;
    }
    return std::make_unique<render::DropShadowEffect>();
}

struct Scene {
    explicit Scene(int32_t processors)
    {
        if (processors > 1) {
            pool = std::make_unique<ManagerPool>(processors);
            filterHost = std::make_unique<TestFilterHost>(lock, &pool->workers);
            rasterHost = std::make_unique<SurfaceRasterHost>(&pool->manager);
        } else {
            filterHost = std::make_unique<TestFilterHost>(lock);
            rasterHost = std::make_unique<SurfaceRasterHost>();
        }
        stage.setAntialiasFactor(kAA);
        stage.setPixelStore(&stageStore);
        std::mt19937 random(7);
        for (int i = 0; i < kSprites; ++i) {
            const uint32_t colour = 0xff000000u | (random() & 0xffffff);
            std::vector<RectShape> shapes = {{{0, 1600, 0, 1200}, colour}, {{400, 2000, 600, 1800}, colour ^ 0x7f7f7f}};
            const bool filtered = i < kFiltered;
            auto s = std::make_unique<CachedSprite>(
                shapes, CachedSurfaceParams::kCacheAsBitmap | (filtered ? CachedSurfaceParams::kFilters : 0), view,
                *filterHost, *rasterHost);
            if (filtered)
                s->filters.append(filterFor(i));
            sprites.push_back(std::move(s));
            x.push_back(double(random() % (kWidth - 120)));
            y.push_back(double(random() % (kHeight - 100)));
        }
    }

    void frame(int n)
    {
        for (int i = 0; i < kSprites; ++i) {
            // Whole pixels for most, a half pixel every other frame for some.
            x[i] = double((int(x[i]) + 3 + i % 5) % (kWidth - 120)) + ((i % 7 == 0 && n % 2) ? 0.5 : 0);
            LayoutNode node;
            if (i < kFiltered) {
                sprites[i]->layout.addDirty({0, 20 * kAA, 0, 20 * kAA});
                node.childChanged = true;
            }
            sprites[i]->frame(nodeMatrix(x[i], y[i], kAA), stage, host, node);
        }
        render::SRECT dirty = render::SRECT::empty();
        for (int k = 0; k < stage.dirty().count; ++k)
            render::SRECT::unionRect(dirty, dirty, stage.dirty().rects[k]);
        stage.clearDirty();
        if (dirty.isEmpty())
            return;
        render::SRECT pixels = {dirty.xmin / kAA, (dirty.xmax + kAA - 1) / kAA, dirty.ymin / kAA, (dirty.ymax + kAA - 1) / kAA};
        render::SRECT::intersect(pixels, pixels, render::SRECT {0, kWidth, 0, kHeight});
        render::fillRect(stageStore, pixels, 0xffffffff);
        for (auto& s : sprites)
            s->draw(stageStore, pixels);
    }

    // The anchor: every sprite painted into a scratch store and filtered there, every frame.
    void uncachedFrame(int n)
    {
        render::fillRect(stageStore, {0, kWidth, 0, kHeight}, 0xffffffff);
        for (int i = 0; i < kSprites; ++i) {
            x[i] = double((int(x[i]) + 3 + i % 5) % (kWidth - 120)) + ((i % 7 == 0 && n % 2) ? 0.5 : 0);
            render::MATRIX m = nodeMatrix(x[i], y[i], kAA);
            const int32_t ox = m.tx / kAA, oy = m.ty / kAA;
            m.tx -= ox * kAA;
            m.ty -= oy * kAA;
            render::SRECT b = sprites[i]->content.boundsUnder(m);
            render::SRECT source = {0, (b.xmax + kAA - 1) / kAA, 0, (b.ymax + kAA - 1) / kAA};
            render::CpuPixelStore painted(lock, source.xmax, source.ymax, render::kStoreArgb);
            render::fillRect(painted, source, 0);
            paintDirect(sprites[i]->content, painted, m, kAA, *rasterHost, source);
            render::LockablePixelStore* out = &painted;
            render::SRECT outRect = source;
            std::unique_ptr<render::CpuPixelStore> filtered;
            if (render::FilterEffect* e = sprites[i]->filters.head()) {
                e->computeBounds(source, source, outRect, 1, {});
                filtered = std::make_unique<render::CpuPixelStore>(lock, outRect.xmax - outRect.xmin,
                                                           outRect.ymax - outRect.ymin, render::kStoreArgb);
                e->applyToStores(*filterHost, &painted, source, filtered.get(), outRect, source, {});
                out = filtered.get();
            }
            render::PixelSource from = render::PixelSource::fromStore(*out);
            render::blitPixelStores(from, stageStore, {0, out->width(), 0, out->height()}, {ox + outRect.xmin, oy + outRect.ymin},
                            nullptr, nullptr, false, nullptr);
        }
    }

    base::SpinLock lock;
    std::unique_ptr<ManagerPool> pool;
    CpuSurfaceView view {lock};
    std::unique_ptr<TestFilterHost> filterHost;
    std::unique_ptr<SurfaceRasterHost> rasterHost;
    AnyHost host;
    render::CpuPixelStore stageStore {lock, kWidth, kHeight, render::kStoreArgb};
    RenderSurface stage {nullptr, nullptr};
    std::vector<std::unique_ptr<CachedSprite>> sprites;
    std::vector<double> x, y;
};

// The benchmark's time per iteration is the wall time of one frame.
void report(benchmark::State& state) { state.counters["budget_ms"] = kFrameBudgetMs; }

void BM_CachedSprites(benchmark::State& state)
{
    Scene scene(int32_t(state.range(0)));
    scene.frame(0);
    int n = 1;
    for (auto _ : state)
        scene.frame(n++);
    report(state);
}

void BM_UncachedSprites(benchmark::State& state)
{
    Scene scene(int32_t(state.range(0)));
    int n = 0;
    for (auto _ : state)
        scene.uncachedFrame(n++);
    report(state);
}

// Argument: processors for the worker pool (1: workers off; 8: seven band workers).
BENCHMARK(BM_CachedSprites)->Arg(1)->Arg(8)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_UncachedSprites)->Arg(1)->Arg(8)->Unit(benchmark::kMillisecond)->UseRealTime();

} // namespace
