// The liquid's frame at 640 × 1136 on labprobe's scene session: 100 g of
// water tilted to 30 degrees; each frame the liquid's redraw (the eased
// tilt and colour, the wedge geometry, the gradient body and three
// half-ellipses through the display list's Graphics) and the software
// rasterizer's paint of the stage, render workers off. The figure is the
// wall-clock ms of one frame (the scene's steps and the player's tick),
// against the anchor of the 16.7 ms budget of a 60 Hz frame.

#include "bench/lab/SceneBench.h"

#include <benchmark/benchmark.h>

#include <chrono>

namespace {

constexpr int kFrames = 240;

void BM_LiquidFrame(benchmark::State& state)
{
    lab::bench::SceneBench scene("0 pour H2O 100\n1 tilt 30\n");
    int frame = 0;
    for (auto _ : state) {
        const auto began = std::chrono::steady_clock::now();
        for (int i = 0; i < kFrames; ++i, ++frame)
            scene.play(frame);
        lab::bench::reportFrame(state, std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - began).count() / kFrames);
    }
}

BENCHMARK(BM_LiquidFrame)->Iterations(3)->UseManualTime()->Unit(benchmark::kMillisecond);

} // namespace
