// Validation plus the usage summary of a 1024-token vertex program (the
// most a standard profile allows), beside a memcpy of its bytes: the cost
// an upload adds before anything is compiled.

#include "render/3d/tshl/TshlProgramInfo.h"
#include "render/3d/tshl/TshlValidator.h"
#include "tools/tshl/TshlAssembler.h"

#include <benchmark/benchmark.h>

#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

namespace {

// Both benchmarks work on one assembled program, built on first use and then shared read-only, so
// assembly stays outside the timed loops. The first validates the bytes and then summarises them
// on each pass; the second copies the same bytes into a buffer allocated beforehand.
const std::vector<uint8_t>& program()
{
    static const std::vector<uint8_t> bytes = [] {
        std::string text = "vertex 0\nmov vt0, va0\n";
        // With a mov on either side, 1022 adds give 1 + 1022 + 1 = 1024 instructions. Destinations
        // cycle through vt1 to vt25, so vt0, which each add and the last mov read, keeps its first
        // value.
        for (int i = 0; i < 1022; ++i)
            text += "add vt" + std::to_string(1 + i % 25) + ", vt0, vc" + std::to_string(i % 250) + "\n";
        text += "mov vo, vt0\n";
        tshltool::AssembleResult result = tshltool::assembleTshl(text);
        if (!result.ok())
            std::abort();
        return result.bytes;
    }();
    return bytes;
}

void BM_ValidateAndSummary(benchmark::State& state)
{
    const std::vector<uint8_t>& bytes = program();
    render::TshlProgramInfo info;
    for (auto _ : state) {
        render::TshlErrorRecord record;
        record.init(nullptr, false);
        // Any result but 1 aborts, so a rejected program can't pass for a fast run.
        if (render::TshlValidator::validate(bytes, false, 3, record, render::kTshlVertexKind) != 1)
            std::abort();
        render::TshlProgramInfo::build(bytes, info);
        benchmark::DoNotOptimize(info.constantRangeCount);
    }
    state.counters["tokens"] = double(info.tokenCount);
    state.counters["bytes"] = double(bytes.size());
}
BENCHMARK(BM_ValidateAndSummary)->Unit(benchmark::kMicrosecond);

void BM_CopyOfTheBytes(benchmark::State& state)
{
    const std::vector<uint8_t>& bytes = program();
    std::vector<uint8_t> copy(bytes.size());
    for (auto _ : state) {
        std::memcpy(copy.data(), bytes.data(), bytes.size());
        benchmark::ClobberMemory();
    }
    state.counters["bytes"] = double(bytes.size());
}
BENCHMARK(BM_CopyOfTheBytes)->Unit(benchmark::kMicrosecond);

} // namespace
