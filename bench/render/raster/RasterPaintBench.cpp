// Milliseconds per frame of a 200-shape scene (polygons and curves, solid,
// translucent and gradient fills, some blend modes) painted by the
// rasteriser at 1024x768 and 2048x1536, anti-alias sizes 4 and 16, with 0,
// 1, 2 and 4 band workers; the anchor is cairo painting the same scene
// (CAIRO_ANTIALIAS_BEST) on this thread. Counters: ms_per_frame, cairo_ms,
// x_cairo (cairo's time over ours: 1.0 or more is as fast as cairo or
// faster) and x_workers0 (the time without workers over this one: the
// scaling with 1, 2 and 4 workers).

#include "bench/render/raster/CairoTiming.h"
#include "platform/threads/BackgroundThreadManager.h"
#include "platform/threads/ProcessorCount.h"
#include "tools/rasterscene/RandomScene.h"
#include "tools/rasterscene/ScenePainter.h"
#include "tools/rasterscene/cairo/CairoScene.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <map>
#include <vector>

using namespace rasterscene;

namespace {

const bool kDevice = [] {
    platform::PlatformSetProcessorCount(std::max(platform::PlatformGetProcessorCount(), 5));
    return true;
}();

double cairoMillis(int32_t width, int32_t height)
{
    static std::map<int32_t, double> cache;
    auto it = cache.find(width);
    if (it != cache.end())
        return it->second;
    double ms = cairoMedianMillis(randomScene(width, height, 200, 38, 16, 2));
    cache[width] = ms;
    return ms;
}

void paintFrame(benchmark::State& state)
{
    int32_t width = int32_t(state.range(0));
    int32_t height = width * 3 / 4;
    int32_t antialias = int32_t(state.range(1));
    int32_t workers = int32_t(state.range(2));
    Scene scene = randomScene(width, height, 200, 38, antialias, 2);
    auto pool = makeWorkerPool(workers);
    auto start = std::chrono::steady_clock::now();
    for (auto _ : state)
        benchmark::DoNotOptimize(paintScene(scene, pool.get()));
    double ms = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count()
        / double(std::max<int64_t>(state.iterations(), 1));
    static std::map<std::pair<int32_t, int32_t>, double> withoutWorkers;
    if (workers == 0)
        withoutWorkers[{ width, antialias }] = ms;
    double cairo = cairoMillis(width, height);
    state.counters["ms_per_frame"] = ms;
    state.counters["cairo_ms"] = cairo;
    state.counters["x_cairo"] = cairo / ms;
    auto base = withoutWorkers.find({ width, antialias });
    if (base != withoutWorkers.end())
        state.counters["x_workers0"] = base->second / ms;
}

void cairoFrame(benchmark::State& state)
{
    int32_t width = int32_t(state.range(0));
    Scene scene = randomScene(width, width * 3 / 4, 200, 38, 16, 2);
    auto start = std::chrono::steady_clock::now();
    for (auto _ : state)
        benchmark::DoNotOptimize(oracle::paintWithCairo(scene));
    state.counters["ms_per_frame"] = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count()
        / double(std::max<int64_t>(state.iterations(), 1));
}

} // namespace

BENCHMARK(cairoFrame)->ArgNames({ "width" })->Arg(1024)->Arg(2048)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(paintFrame)
    ->ArgNames({ "width", "aa", "workers" })
    ->ArgsProduct({ { 1024, 2048 }, { 4, 16 }, { 0, 1, 2, 4 } })
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();
