// The lab's scripted session (tests/lab/session.input) on the lab bundle,
// played as scripts/main --headless plays it: the shell's application
// controller on the manual clock at the phone's 640 × 1136 stage, the
// document's whole frame and the software paint. One run per iteration in
// a fresh sandbox, with render workers off, 1 and 4: the start before the
// first frame, and against the 16.7 ms budget of a 60 Hz frame the
// wall-clock ms per frame, the 99th percentile and the worst frame (every
// frame counted, the first, which completes the start, and the saving
// ones too), the frames over the budget, the first saving frame and the
// longest save step on its frame; and the whole run's wall and CPU time:
// the frames' sum, and the CPU time of every thread of the process (what
// the render workers cost against what they save) and the paints the
// workers took part in. The second case plays an idle machine with four
// workers: every paint large enough is split whatever the machine's load,
// so what a split costs and saves can be read on a busy machine too (the
// first cases split only while a processor is idle).

#include "platform/threads/ProcessorCount.h"
#include "render/raster/paint/BandSize.h"
#include "scriptblocks/lab/LabBlockIds.h"
#include "scriptblocks/vibration/VibrationBlockIds.h"
#include "tools/labsession/SessionRun.h"
#include "vm/core/compiledblocks/CompiledBlockRegistry.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <numeric>
#include <string>

namespace {

void playSessions(benchmark::State& state, int32_t workers)
{
    qorex::ScopedCompiledBlock vibration(&qorex::scriptblocks::vibration::descriptor);
    qorex::ScopedCompiledBlock lab(&qorex::scriptblocks::lab::descriptor);
    double start = 0, mean = 0, p99 = 0, worst = 0, saving = 0, saveStep = 0, first = 0, over = 0;
    int frames = 0, worstFrame = -1, saveFrame = -1, runs = 0;
    int64_t split = 0;
    for (auto _ : state) {
        std::string sandbox = (std::filesystem::temp_directory_path() / "lab-session-bench-XXXXXX").string();
        if (!mkdtemp(sandbox.data()))
            std::abort();
        FILE* trace = std::fopen("/dev/null", "w");
        const int64_t splitBefore = render::splitPaintCount();
        const lab::session::StartFigures figures = lab::session::runStart(
            lab::session::headlessStart(LAB_BENCH_BUNDLE, LAB_BENCH_SESSION, sandbox, 6000, workers), trace, stderr, nullptr);
        split += render::splitPaintCount() - splitBefore;
        std::fclose(trace);
        std::error_code ignored;
        std::filesystem::remove_all(sandbox, ignored);
        if (figures.status != 0 || figures.frameMs.empty()) {
            state.SkipWithError("the session did not run");
            return;
        }
        start += figures.startMs;
        mean += figures.meanMs();
        p99 += figures.percentileMs(0.99);
        first += figures.frameMs.front();
        worstFrame = figures.worstFrame();
        worst += figures.frameMs[size_t(worstFrame)];
        if (!figures.saveFrames.empty()) {
            saveFrame = figures.saveFrames.front();
            saving += figures.frameMs[size_t(saveFrame)];
        }
        saveStep = std::max(saveStep, figures.worstSaveStepMs());
        over += figures.framesOver(lab::session::kFrameBudgetMs);
        frames = int(figures.frameMs.size());
        ++runs;
        state.SetIterationTime(std::accumulate(figures.frameMs.begin(), figures.frameMs.end(), 0.0) / 1000);
    }
    state.counters["start_ms"] = start / runs;
    state.counters["ms_per_frame"] = mean / runs;
    state.counters["p99_ms"] = p99 / runs;
    state.counters["first_frame_ms"] = first / runs;
    state.counters["worst_ms"] = worst / runs;
    state.counters["worst_frame"] = worstFrame;
    state.counters["save_ms"] = saveFrame >= 0 ? saving / runs : -1;
    state.counters["save_frame"] = saveFrame;
    state.counters["save_step_worst_ms"] = saveStep;
    state.counters["frames_over_budget"] = over / runs;
    state.counters["frames"] = frames;
    state.counters["split_paints"] = double(split) / runs;
    state.counters["budget_ms"] = lab::session::kFrameBudgetMs;
}

void BM_LabSession(benchmark::State& state) { playSessions(state, int32_t(state.range(0))); }

void BM_LabSessionOnAnIdleMachine(benchmark::State& state)
{
    platform::PlatformSetIdleProcessorCount(platform::PlatformGetProcessorCount());
    playSessions(state, int32_t(state.range(0)));
    platform::PlatformSetIdleProcessorCount(-1);
}

BENCHMARK(BM_LabSession)->ArgName("workers")->Arg(0)->Arg(1)->Arg(4)->Iterations(2)->UseManualTime()->MeasureProcessCPUTime()
    ->Unit(benchmark::kMillisecond);
BENCHMARK(BM_LabSessionOnAnIdleMachine)->ArgName("workers")->Arg(4)->Iterations(2)->UseManualTime()->MeasureProcessCPUTime()
    ->Unit(benchmark::kMillisecond);

} // namespace
