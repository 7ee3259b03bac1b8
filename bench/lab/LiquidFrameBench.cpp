// The liquid's frame at 640 × 1136 on labprobe's scene session: 100 g of
// water tilted to 30 degrees; each frame the liquid's redraw (the eased
// tilt and colour, the wedge geometry, the gradient body and three
// half-ellipses through the display list's Graphics) and the software
// rasterizer's paint of the stage, render workers off. The figure is the
// wall-clock ms of one frame (the scene's steps and the player's tick),
// against the anchor of the 16.7 ms budget of a 60 Hz frame.

#include "lab/shell/scene/SceneDriver.h"
#include "tools/labprobe/SceneRun.h"

#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdlib>
#include <string>

namespace {

constexpr int kFrames = 240;
constexpr double kBudgetMs = 1000.0 / 60;

void BM_LiquidFrame(benchmark::State& state)
{
    lab::scene::SceneScript script;
    std::string error;
    if (!lab::scene::parseScene("0 pour H2O 100\n1 tilt 30\n", script, error))
        std::abort();
    // Kept for the process (see SceneSession).
    auto* session = new lab::probe::SceneSession(LAB_BENCH_MOVIE, LAB_BENCH_CSV, 0);
    lab::scene::SceneDriver driver(script);
    if (!session->error().empty() || !session->run([&](qorex::script::Env env) { driver.setUp(env, session->stage()); }).empty())
        std::abort();
    int frame = 0;
    for (auto _ : state) {
        const auto began = std::chrono::steady_clock::now();
        for (int i = 0; i < kFrames; ++i, ++frame) {
            std::string stepError;
            if (!session->run([&](qorex::script::Env env) { (void)driver.beforeFrame(env, frame, stepError); }).empty() || !session->tick(frame))
                std::abort();
        }
        const double perFrame = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - began).count() / kFrames;
        state.SetIterationTime(perFrame / 1000);
        state.counters["ms_per_frame"] = perFrame;
        state.counters["budget_ms"] = kBudgetMs;
        state.counters["share_of_budget"] = perFrame / kBudgetMs;
    }
}

BENCHMARK(BM_LiquidFrame)->Iterations(3)->UseManualTime()->Unit(benchmark::kMillisecond);

} // namespace
