// The interpreter on two programs, each also run by node --jitless (an
// interpreter without compilation) and Lua 5.4: the recursive Fibonacci of
// 30 and a loop of a million property reads and writes. Each benchmark
// reports the interpreter's time per run and, as counters, its ratio to
// each reference runtime (above 1: the interpreter is slower).

#include "bench/vm/core/ReferenceRun.h"
#include "tools/tvxrun/TvxRunner.h"

#include <benchmark/benchmark.h>

#include <chrono>
#include <optional>
#include <string>

namespace qorex {
namespace {

void addRatio(benchmark::State& state, const char* counter, const char* program, const std::string& command,
              double ourNanos)
{
    if (!bench::isInstalled(program))
        return;
    if (double nanos = bench::referenceNanos(command))
        state.counters[counter] = ourNanos / nanos;
}

// Runs 'program'; the interpreter's time (VM set-up excluded) is the
// benchmark's, the references' (the scripts 'name'.js and 'name'.lua of this
// folder) become ratios.
void runProgram(benchmark::State& state, const std::string& program, const char* name, const char* expected)
{
    std::string dir = QX_BENCH_DIR "/";
    std::string error;
    std::vector<uint8_t> block = tvxrun::readProgram(program, &error);
    if (!error.empty()) {
        state.SkipWithError(error.c_str());
        return;
    }
    double totalNanos = 0;
    for (auto _ : state) {
        std::optional<tvxrun::Runner> runner;
        runner.emplace();
        auto start = std::chrono::steady_clock::now();
        tvxrun::Outcome outcome = runner->run(block);
        auto elapsed = std::chrono::duration<double, std::nano>(std::chrono::steady_clock::now() - start).count();
        if (outcome.text != expected) {
            state.SkipWithError(("the program gave " + outcome.text).c_str());
            return;
        }
        state.SetIterationTime(elapsed * 1e-9);
        totalNanos += elapsed;
        runner.reset();
    }
    double ours = totalNanos / double(state.iterations());
    addRatio(state, "x_node_jitless", "node", "node --jitless " + dir + name + ".js", ours);
    addRatio(state, "x_lua54", "lua5.4", "lua5.4 " + dir + name + ".lua", ours);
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
