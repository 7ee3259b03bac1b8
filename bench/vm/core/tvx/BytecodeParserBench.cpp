// Parse time of a block of the application's shape (every body of code
// length 0), as the runtime parses its compiled blocks.

#include "bench/vm/core/BenchCore.h"
#include "tests/vm/support/BlockParsing.h"
#include "tools/tvx/ApplicationShapedBlock.h"
#include "tools/tvx/TvxWriter.h"
#include "vm/core/methodinfo/NativeInitializer.h"
#include "vm/core/tvx/BytecodeParser.h"

#include <benchmark/benchmark.h>

#include <vector>

namespace {

using namespace qorex;

// The initializer is built anew in each call, so its small cost is part of the timed parse.
PoolObject* parsePlain(OxmCore* core, DefinitionDomain* domain, const std::vector<uint8_t>& bytes)
{
    NativeInitializer plain(core, nullptr, nullptr, 0, 0);
    return BytecodeParser::parse(core, bytes.data(), bytes.size(), nullptr, domain, &plain, 0);
}

void ParseApplicationShapedBlock(benchmark::State& state)
{
    bench::BenchCore env;
    test::RootedDomain domain(env.core());
    // Supplies Object to the domain once, before timing starts, for the application block to build
    // on.
    parsePlain(env.core(), domain.domain(), tvx::writeBlock(test::makeObjectLibraryBlock()));
    // Serialized once and reused: the loop hands the same bytes to the same domain in each
    // iteration, and the time to write the block is not counted. The size also serves for the
    // bytes per second.
    std::vector<uint8_t> bytes = tvx::writeBlock(tvx::makeApplicationShapedBlock());
    for (auto _ : state)
        benchmark::DoNotOptimize(parsePlain(env.core(), domain.domain(), bytes));
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(bytes.size()));
    state.counters["block_bytes"] = double(bytes.size());
}
BENCHMARK(ParseApplicationShapedBlock)->Unit(benchmark::kMillisecond);

} // namespace
