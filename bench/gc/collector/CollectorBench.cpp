// The collector on the heap shapes scripts make (BenchShapes.h), against
// libgc on the same allocation pattern: the processor time of each shape's
// build and churn, and the longest pause.
//
// Every run is a child process of its own, so that both collectors start
// from an empty heap. Per shape: one run of each side that times every
// allocation (the same clock reads on both sides, which cost each side far
// more than an allocation) for the pauses, then five alternated pairs of
// untimed runs for the processor times. BM_Untimed runs one side once in
// this process, for instruction counts.

#include "bench/gc/collector/BenchShapes.h"

#include <benchmark/benchmark.h>

#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <string>
#include <vector>

namespace collector_bench {

namespace {

void BM_SmallAllocation(benchmark::State& state)
{
    Collector c;
    CollectorHeap<false> heap(&c.gc);
    for (auto _ : state)
        benchmark::DoNotOptimize(heap.newNode());
    state.SetItemsProcessed(state.iterations());
    state.SetBytesProcessed(state.iterations() * sizeof(Node));
}
BENCHMARK(BM_SmallAllocation);

void BM_SmallAllocationLibgc(benchmark::State& state)
{
    initLibgc();
    for (auto _ : state)
        benchmark::DoNotOptimize(GC_MALLOC(sizeof(PlainNode)));
    state.SetItemsProcessed(state.iterations());
    state.SetBytesProcessed(state.iterations() * sizeof(PlainNode));
}
BENCHMARK(BM_SmallAllocationLibgc);

template<bool Timed> RunFigures collectorRun(Shape shape)
{
    Collector c;
    CollectorHeap<Timed> heap(&c.gc);
    runShape<Node>(shape, heap);
    heap.figures.heapMB = heap.heapMB();
    return heap.figures;
}

template<bool Timed> RunFigures libgcRun(Shape shape)
{
    initLibgc();
    LibgcHeap<Timed> heap;
    runShape<PlainNode>(shape, heap);
    heap.figures.heapMB = heap.heapMB();
    return heap.figures;
}

// Runs run(shape) in a child process; its figures come back through a pipe
// (all zero when the child failed).
RunFigures inChild(RunFigures (*run)(Shape), Shape shape)
{
    int fds[2];
    if (pipe(fds) != 0)
        return {};
    pid_t child = fork();
    if (child == 0) {
        close(fds[0]);
        RunFigures figures = run(shape);
        ssize_t written = write(fds[1], &figures, sizeof(figures));
        _exit(written == ssize_t(sizeof(figures)) ? 0 : 1);
    }
    close(fds[1]);
    RunFigures figures;
    if (child < 0 || read(fds[0], &figures, sizeof(figures)) != ssize_t(sizeof(figures)))
        figures = {};
    close(fds[0]);
    int status = 0;
    if (child > 0)
        waitpid(child, &status, 0);
    return figures;
}

double median(std::vector<double> values)
{
    std::sort(values.begin(), values.end());
    size_t n = values.size();
    return n % 2 ? values[n / 2] : (values[n / 2 - 1] + values[n / 2]) / 2;
}

void reportPauses(benchmark::State& state, const std::string& prefix, const RunFigures& f)
{
    state.counters[prefix + "pause_max_ms"] = f.longestPauseMs;
    state.counters[prefix + "pause_max_wall_ms"] = f.longestPauseWallMs;
    state.counters[prefix + "pauses_over5ms"] = f.pausesOver5Ms;
    state.counters[prefix + "pause_count"] = f.pauseCount;
    state.counters[prefix + "pause_sum_ms"] = f.pauseSumMs;
    state.counters[prefix + "heap_mb"] = f.heapMB;
}

void BM_Shape(benchmark::State& state, Shape shape)
{
    constexpr int kPairs = 5;
    for (auto _ : state) {
        RunFigures ours = inChild(collectorRun<true>, shape);
        RunFigures theirs = inChild(libgcRun<true>, shape);
        if (ours.buildSeconds <= 0 || theirs.buildSeconds <= 0) {
            state.SkipWithError("a child run failed");
            return;
        }
        reportPauses(state, "", ours);
        reportPauses(state, "libgc_", theirs);
        state.counters["mark_start_max_ms"] = ours.startMs;
        state.counters["increment_max_ms"] = ours.incrementMs;
        state.counters["final_max_ms"] = ours.finalMs;
        state.counters["other_max_ms"] = ours.otherMs;

        std::vector<double> mine[2], other[2], ratios[2];
        for (int i = 0; i < kPairs; ++i) {
            RunFigures a, b;
            if (i % 2 == 0) {
                a = inChild(collectorRun<false>, shape);
                b = inChild(libgcRun<false>, shape);
            } else {
                b = inChild(libgcRun<false>, shape);
                a = inChild(collectorRun<false>, shape);
            }
            if (a.buildSeconds <= 0 || b.buildSeconds <= 0) {
                state.SkipWithError("a child run failed");
                return;
            }
            const double ourSeconds[2] = { a.buildSeconds, a.churnSeconds }, theirSeconds[2] = { b.buildSeconds, b.churnSeconds };
            for (int k = 0; k < 2; ++k) {
                mine[k].push_back(ourSeconds[k]);
                other[k].push_back(theirSeconds[k]);
                ratios[k].push_back(ourSeconds[k] / theirSeconds[k]);
            }
        }
        static const char* const kNames[2] = { "build", "churn" };
        for (int k = 0; k < 2; ++k) {
            std::string name = kNames[k];
            state.counters[name + "_cpu_s"] = median(mine[k]);
            state.counters[name + "_libgc_cpu_s"] = median(other[k]);
            state.counters[name + "_x_libgc"] = median(ratios[k]);
            state.counters[name + "_x_libgc_max"] = *std::max_element(ratios[k].begin(), ratios[k].end());
        }
    }
}
BENCHMARK_CAPTURE(BM_Shape, DepthFirst, Shape::DepthFirst)->Iterations(1)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_Shape, LevelByLevel, Shape::LevelByLevel)->Iterations(1)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_Shape, ManySmallRoots, Shape::ManySmallRoots)->Iterations(1)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_Shape, HugeArray, Shape::HugeArray)->Iterations(1)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_Shape, BigStack, Shape::BigStack)->Iterations(1)->Unit(benchmark::kMillisecond);

// One untimed run of one side in this process: run each alone (a filter)
// under cachegrind for instruction counts of build and churn.
void BM_Untimed(benchmark::State& state, RunFigures (*run)(Shape), Shape shape)
{
    for (auto _ : state) {
        RunFigures figures = run(shape);
        state.counters["build_cpu_s"] = figures.buildSeconds;
        state.counters["churn_cpu_s"] = figures.churnSeconds;
    }
}
BENCHMARK_CAPTURE(BM_Untimed, DepthFirst, collectorRun<false>, Shape::DepthFirst)->Iterations(1)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_Untimed, DepthFirstLibgc, libgcRun<false>, Shape::DepthFirst)->Iterations(1)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_Untimed, LevelByLevel, collectorRun<false>, Shape::LevelByLevel)->Iterations(1)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_Untimed, LevelByLevelLibgc, libgcRun<false>, Shape::LevelByLevel)->Iterations(1)->Unit(benchmark::kMillisecond);

} // namespace

} // namespace collector_bench
