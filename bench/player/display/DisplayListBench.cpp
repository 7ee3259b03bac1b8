// One frame's bookkeeping of the display list: 10,000 random invalidations
// merged into at most three dirty rectangles, the update pass (calcRender)
// and the optimisation that the render pass runs, against the anchor of
// folding the same rectangles into one bounding box.

#include "player/display/list/DisplayList.h"
#include "player/display/surface/RenderSurface.h"

#include <benchmark/benchmark.h>

#include <random>
#include <vector>

using namespace coreplayer;

namespace {

constexpr int kInvalidations = 10000;

std::vector<render::SRECT> randomRects()
{
    std::mt19937 random(40);
    std::uniform_int_distribution<int> at(-200, 4000);
    std::uniform_int_distribution<int> size(1, 400);
    std::vector<render::SRECT> rects;
    for (int i = 0; i < kInvalidations; ++i) {
        int x = at(random), y = at(random);
        rects.push_back({ x, x + size(random), y, y + size(random) });
    }
    return rects;
}

void InvalidateAndCalcRender(benchmark::State& state)
{
    const std::vector<render::SRECT> rects = randomRects();
    DisplayList list(nullptr);
    RenderSurface& surface = list.surface();
    surface.setPixelStore(nullptr);
    int64_t kept = 0;
    for (auto _ : state) {
        surface.clearDirty();
        for (const render::SRECT& r : rects)
            list.invalidateRect(r);
        list.requestFullUpdate();
        list.calcRender();
        DirtyRects& d = surface.dirty();
        optimizeDirtyRects(d.count, d.rects, d.areas);
        kept += d.count;
        benchmark::DoNotOptimize(d.rects[0]);
    }
    state.SetItemsProcessed(state.iterations() * kInvalidations);
    state.counters["rects"] = benchmark::Counter(double(kept), benchmark::Counter::kAvgIterations);
}
BENCHMARK(InvalidateAndCalcRender);

// Anchor: one bounding box over the same rectangles.
void BoundingBoxAnchor(benchmark::State& state)
{
    const std::vector<render::SRECT> rects = randomRects();
    for (auto _ : state) {
        render::SRECT box;
        for (const render::SRECT& r : rects)
            render::SRECT::unionRect(box, box, r);
        benchmark::DoNotOptimize(box);
    }
    state.SetItemsProcessed(state.iterations() * kInvalidations);
}
BENCHMARK(BoundingBoxAnchor);

} // namespace
