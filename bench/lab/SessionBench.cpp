// The lab's scripted session (tests/lab/session.input) on the lab bundle,
// played as scripts/main --headless plays it: the shell's application
// controller on the manual clock at the phone's 640 × 1136 stage, the
// document's whole frame and the software paint. One run per iteration in
// a fresh sandbox, with render workers off, 1 and 4: wall-clock ms per
// frame (the first frame, which loads the movie, left out of the mean),
// the 99th percentile, the worst frame and the first saving frame against
// the 16.7 ms budget of a 60 Hz frame, and the whole run's wall and CPU
// time: the frames' sum, and the CPU time of every thread of the process
// (what the render workers cost against what they save).

#include "scriptblocks/lab/LabBlockIds.h"
#include "scriptblocks/vibration/VibrationBlockIds.h"
#include "tools/labsession/SessionRun.h"
#include "vm/core/compiledblocks/CompiledBlockRegistry.h"

#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <numeric>
#include <string>

namespace {

void BM_LabSession(benchmark::State& state)
{
    qorex::ScopedCompiledBlock vibration(&qorex::scriptblocks::vibration::descriptor);
    qorex::ScopedCompiledBlock lab(&qorex::scriptblocks::lab::descriptor);
    double mean = 0, p99 = 0, worst = 0, saving = 0, first = 0;
    int frames = 0, worstFrame = -1, saveFrame = -1, runs = 0;
    for (auto _ : state) {
        std::string sandbox = (std::filesystem::temp_directory_path() / "lab-session-bench-XXXXXX").string();
        if (!mkdtemp(sandbox.data()))
            std::abort();
        shell::ShellOptions options;
        options.bundle = LAB_BENCH_BUNDLE;
        options.inputPath = LAB_BENCH_SESSION;
        options.headless = true;
        options.framesGiven = true;
        options.frames = 6000;
        options.seed = 5;
        options.sandbox = sandbox;
        options.renderWorkers = int32_t(state.range(0));
        FILE* trace = std::fopen("/dev/null", "w");
        const lab::session::StartFigures figures = lab::session::runStart(options, trace, stderr, nullptr);
        std::fclose(trace);
        std::error_code ignored;
        std::filesystem::remove_all(sandbox, ignored);
        if (figures.status != 0 || figures.frameMs.size() < 2) {
            state.SkipWithError("the session did not run");
            return;
        }
        mean += figures.meanMs();
        p99 += figures.percentileMs(0.99);
        first += figures.frameMs.front();
        worstFrame = figures.worstFrame();
        worst += figures.frameMs[size_t(worstFrame)];
        if (!figures.saveFrames.empty()) {
            saveFrame = figures.saveFrames.front();
            saving += figures.frameMs[size_t(saveFrame)];
        }
        frames = int(figures.frameMs.size());
        ++runs;
        state.SetIterationTime(std::accumulate(figures.frameMs.begin(), figures.frameMs.end(), 0.0) / 1000);
    }
    state.counters["ms_per_frame"] = mean / runs;
    state.counters["p99_ms"] = p99 / runs;
    state.counters["first_frame_ms"] = first / runs;
    state.counters["worst_ms"] = worst / runs;
    state.counters["worst_frame"] = worstFrame;
    state.counters["save_ms"] = saveFrame >= 0 ? saving / runs : -1;
    state.counters["save_frame"] = saveFrame;
    state.counters["frames"] = frames;
    state.counters["budget_ms"] = lab::session::kFrameBudgetMs;
}

BENCHMARK(BM_LabSession)->ArgName("workers")->Arg(0)->Arg(1)->Arg(4)->Iterations(2)->UseManualTime()->MeasureProcessCPUTime()
    ->Unit(benchmark::kMillisecond);

} // namespace
