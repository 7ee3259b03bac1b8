// The optimiser under the GLSL translation's vertex words on 1024-token
// programs: one whose every fourth token is a matrix (two passes, the
// first expanding each into five tokens, both validated), and one that no
// rule changes (one pass and the comparison). Read beside
// BM_ValidateAndSummary, the validation an upload has already paid for.

#include "render/3d/tshl/TshlOptimizer.h"
#include "render/3d/tshl/TshlProgramInfo.h"
#include "tools/tshl/TshlAssembler.h"

#include <benchmark/benchmark.h>

#include <cstdlib>
#include <string>
#include <vector>

namespace {

std::vector<uint8_t> assembledOrAbort(const std::string& text)
{
    tshltool::AssembleResult result = tshltool::assembleTshl(text);
    if (!result.ok())
        std::abort();
    return result.bytes;
}

const std::vector<uint8_t>& withMatrices()
{
    static const std::vector<uint8_t> bytes = [] {
        std::string text = "vertex 0\nmov vt0, va0\n";
        for (int i = 0; i < 1022; ++i)
            text += i % 4 == 0 ? "m44 vt1, vt0, vc" + std::to_string(4 * (i % 60)) + "\n"
                               : "add vt0, vt1, vc" + std::to_string(i % 250) + "\n";
        return assembledOrAbort(text + "mov vo, vt0\n");
    }();
    return bytes;
}

const std::vector<uint8_t>& withoutRewrites()
{
    static const std::vector<uint8_t> bytes = [] {
        std::string text = "vertex 0\nmov vt0, va0\n";
        for (int i = 0; i < 1022; ++i)
            text += "add vt" + std::to_string(1 + i % 25) + ", vt0, vc" + std::to_string(i % 250) + "\n";
        return assembledOrAbort(text + "mov vo, vt0\n");
    }();
    return bytes;
}

void optimiseInLoop(benchmark::State& state, const std::vector<uint8_t>& bytes, bool changes)
{
    render::TshlProgramInfo summary;
    std::vector<uint8_t> out;
    for (auto _ : state) {
        render::TshlProgramInfo::build(bytes, summary);
        if (render::TshlOptimizer::optimise(bytes, render::TshlOptimizerOptions::kGlslVertex, 0, summary, out) != 1
            || out.empty() != !changes)
            std::abort();
        benchmark::DoNotOptimize(out.data());
    }
    state.counters["tokens in"] = double(render::tshlTokenCount(bytes));
    state.counters["tokens out"] = double(changes ? render::tshlTokenCount(out) : render::tshlTokenCount(bytes));
}

void BM_OptimiseExpandingMatrices(benchmark::State& state) { optimiseInLoop(state, withMatrices(), true); }
BENCHMARK(BM_OptimiseExpandingMatrices)->Unit(benchmark::kMicrosecond);

void BM_OptimiseChangingNothing(benchmark::State& state) { optimiseInLoop(state, withoutRewrites(), false); }
BENCHMARK(BM_OptimiseChangingNothing)->Unit(benchmark::kMicrosecond);

} // namespace
