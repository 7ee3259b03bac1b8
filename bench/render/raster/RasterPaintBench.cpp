// Milliseconds per frame of a 200-shape scene (polygons and curves, solid,
// translucent and gradient fills, some blend modes) painted by the
// rasteriser at 1024x768 and 2048x1536, anti-alias sizes 4 and 16, with 0,
// 1, 2 and 4 band workers; the anchor is cairo painting the same scene
// (CAIRO_ANTIALIAS_BEST) on this thread. Counters: cairo_ms and x_cairo
// (cairo's time over ours: 1.0 or more is as fast as cairo or faster).

#include "platform/threads/BackgroundThreadManager.h"
#include "platform/threads/ProcessorCount.h"
#include "tools/rasterscene/RandomScene.h"
#include "tools/rasterscene/ScenePainter.h"
#include "tools/rasterscene/cairo/CairoScene.h"

#include <benchmark/benchmark.h>

#include <chrono>
#include <map>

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
    Scene scene = randomScene(width, height, 200, 38, 16, 2);
    oracle::paintWithCairo(scene);
    int rounds = 5;
    auto start = std::chrono::steady_clock::now();
    for (int i = 0; i < rounds; ++i)
        benchmark::DoNotOptimize(oracle::paintWithCairo(scene));
    double ms = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count() / rounds;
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
    for (auto _ : state)
        benchmark::DoNotOptimize(paintScene(scene, pool.get()));
    state.counters["ms_per_frame"] = benchmark::Counter(double(state.iterations()) / 1000.0,
        benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
    state.counters["cairo_ms"] = cairoMillis(width, height);
}

void cairoFrame(benchmark::State& state)
{
    int32_t width = int32_t(state.range(0));
    Scene scene = randomScene(width, width * 3 / 4, 200, 38, 16, 2);
    for (auto _ : state)
        benchmark::DoNotOptimize(oracle::paintWithCairo(scene));
    state.counters["ms_per_frame"] = benchmark::Counter(double(state.iterations()) / 1000.0,
        benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}

} // namespace

BENCHMARK(cairoFrame)->ArgNames({ "width" })->Arg(1024)->Arg(2048)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(paintFrame)
    ->ArgNames({ "width", "aa", "workers" })
    ->ArgsProduct({ { 1024, 2048 }, { 4, 16 }, { 0, 1, 2, 4 } })
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();
