// The liquid's frame at 640 × 1136 on labprobe's scene player: 100 g of
// water tilted to 30 degrees, each frame the liquid's redraw (the eased
// tilt and colour, the wedge geometry, the gradient body and three
// half-ellipses through the display list's Graphics) and the software
// rasterizer's paint of the stage. The figure is the wall-clock ms of one
// frame, the difference of a long and a one-frame run over the extra
// frames (start-up and the catalogue's installation cancel out), against
// the anchor of the 16.7 ms budget of a 60 Hz frame.

#include "tools/labprobe/SceneRun.h"

#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

namespace {

constexpr int kFrames = 240;
constexpr double kBudgetMs = 1000.0 / 60;

double runMs(const lab::probe::SceneRunOptions& options)
{
    FILE* sink = std::fopen("/dev/null", "w");
    const auto began = std::chrono::steady_clock::now();
    const int status = lab::probe::runScene(options, sink);
    const auto ended = std::chrono::steady_clock::now();
    std::fclose(sink);
    if (status != 0)
        std::abort();
    return std::chrono::duration<double, std::milli>(ended - began).count();
}

void BM_LiquidFrame(benchmark::State& state)
{
    const std::string scene = (std::filesystem::temp_directory_path() / "lab_liquid_frame.scene").string();
    std::ofstream(scene) << "0 pour H2O 100\n1 tilt 30\n";
    lab::probe::SceneRunOptions options;
    options.scenePath = scene;
    options.csvFolder = LAB_BENCH_CSV;
    options.moviePath = LAB_BENCH_MOVIE;
    for (auto _ : state) {
        options.frames = 1;
        const double one = runMs(options);
        options.frames = 1 + kFrames;
        const double many = runMs(options);
        const double perFrame = (many - one) / kFrames;
        state.SetIterationTime(perFrame / 1000);
        state.counters["ms_per_frame"] = perFrame;
        state.counters["budget_ms"] = kBudgetMs;
        state.counters["share_of_budget"] = perFrame / kBudgetMs;
    }
    std::filesystem::remove(scene);
}

BENCHMARK(BM_LiquidFrame)->Iterations(3)->UseManualTime()->Unit(benchmark::kMillisecond);

} // namespace
