// Writing a block of the application's shape: building the description
// (pool interning included) and serialising it.

#include <benchmark/benchmark.h>

#include "tools/tvx/ApplicationShapedBlock.h"
#include "tools/tvx/TvxBlock.h"
#include "tools/tvx/TvxWriter.h"

using namespace qorex::tvx;

static void BuildApplicationShapedBlock(benchmark::State& state)
{
    for (auto _ : state) {
        // The block is also destroyed at the end of each pass, so the time includes freeing it.
        Block block = makeApplicationShapedBlock();
        benchmark::DoNotOptimize(block.methods.data());
    }
}
BENCHMARK(BuildApplicationShapedBlock)->Unit(benchmark::kMillisecond);

static void WriteApplicationShapedBlock(benchmark::State& state)
{
    // Built once before the loop, so building stays out of the serialising time.
    Block block = makeApplicationShapedBlock();
    size_t bytes = 0;
    for (auto _ : state) {
        std::vector<uint8_t> out = writeBlock(block);
        bytes = out.size();
        benchmark::DoNotOptimize(out.data());
    }
    state.counters["block_bytes"] = static_cast<double>(bytes);
    // The last pass's size stands for every pass: 1,000 passes ending with 2,000 bytes count as
    // 2,000,000 bytes processed.
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * bytes));
}
BENCHMARK(WriteApplicationShapedBlock)->Unit(benchmark::kMicrosecond);
