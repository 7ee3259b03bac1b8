#pragma once
// The anchor figure of the paint benchmarks: cairo painting a scene, in
// milliseconds, the median of seven frames after one to warm up.

#include "tools/rasterscene/Scene.h"
#include "tools/rasterscene/cairo/CairoScene.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <vector>

namespace rasterscene {

inline double cairoMedianMillis(const Scene& scene)
{
    oracle::paintWithCairo(scene);
    std::vector<double> times;
    for (int i = 0; i < 7; ++i) {
        auto start = std::chrono::steady_clock::now();
        benchmark::DoNotOptimize(oracle::paintWithCairo(scene));
        times.push_back(std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count());
    }
    std::sort(times.begin(), times.end());
    return times[3];
}

} // namespace rasterscene
