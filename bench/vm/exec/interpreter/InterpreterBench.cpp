// The interpreter on two programs, each also run by node --jitless (an
// interpreter without compilation) and Lua 5.4: the recursive Fibonacci of
// 30 and a loop of a million property reads and writes. Each benchmark
// reports the interpreter's processor time per run and, from alternated pairs of runs
// (ours, then the reference, and so on), the median and range of the ratio
// to each reference runtime (above 1: the interpreter is slower). The
// references time their own loop, so their start-up is left out, as ours
// (the VM set-up) is.

#include "bench/vm/core/PairedRatio.h"
#include "tools/tvxrun/TvxRunner.h"

#include <benchmark/benchmark.h>

#include <optional>
#include <string>

namespace qorex {
namespace {

constexpr int kPairs = 7;

// One run of the program on a fresh runner: the processor nanoseconds of
// the run alone, 0 when it did not give 'expected'.
double runOnce(const std::vector<uint8_t>& block, const char* expected)
{
    std::optional<tvxrun::Runner> runner;
    runner.emplace();
    tvxrun::Outcome outcome;
    double elapsed = bench::timeNanos([&] { outcome = runner->run(block); });
    runner.reset();
    return outcome.text == expected ? elapsed : 0;
}

// Runs 'program' (the references: the scripts 'name'.js and 'name'.lua of
// this folder).
void runProgram(benchmark::State& state, const std::string& program, const char* name, const char* expected)
{
    std::string dir = QX_BENCH_DIR "/";
    std::string error;
    std::vector<uint8_t> block = tvxrun::readProgram(program, &error);
    if (!error.empty()) {
        state.SkipWithError(error.c_str());
        return;
    }
    for (auto _ : state) {
        double elapsed = runOnce(block, expected);
        if (elapsed <= 0) {
            state.SkipWithError("the program gave another result");
            return;
        }
        state.SetIterationTime(elapsed * 1e-9);
    }
    auto ours = [&] { return runOnce(block, expected); };
    std::string node = "node --jitless " + dir + name + ".js", lua = "lua5.4 " + dir + name + ".lua";
    if (bench::isInstalled("node"))
        bench::reportPairs(state, name, "node_jitless",
                           bench::alternatePairs(kPairs, ours, [&] { return bench::referenceNanos(node); }));
    if (bench::isInstalled("lua5.4"))
        bench::reportPairs(state, name, "lua54", bench::alternatePairs(kPairs, ours, [&] { return bench::referenceNanos(lua); }));
}

void fib30(benchmark::State& state) { runProgram(state, QX_SOURCE_DIR "/examples/fib.tvxs", "fib", "832040"); }
void propertyLoop(benchmark::State& state)
{
    runProgram(state, QX_BENCH_DIR "/property_loop.tvxs", "property_loop", "499999500000");
}

BENCHMARK(fib30)->Iterations(3)->UseManualTime()->Unit(benchmark::kMillisecond);
BENCHMARK(propertyLoop)->Iterations(3)->UseManualTime()->Unit(benchmark::kMillisecond);

} // namespace
} // namespace qorex
