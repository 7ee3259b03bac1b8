// Sorting 10^5 values with the legacy Array natives against the anchor,
// node's Array.prototype.sort on the same values:
//   - numbers: sort(16) (numeric) here, sort((a, b) => a - b) in node;
//   - strings: sort() (by UTF-16 code units) in both.
// The values come from one linear congruential sequence in both (numbers
// x / 1000, strings "k" + x in radix 36). node is run once per iteration
// and times its sort itself (manual time); a machine without node skips
// the anchor.

#include "legacy/natives/ArrayNatives.h"
#include "legacy/natives/NativeCallPath.h"
#include "legacy/natives/NativeClassTable.h"
#include "legacy/objects/NativeCalls.h"
#include "legacy/objects/ScriptHeap.h"
#include "legacy/objects/ScriptObject.h"

#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdio>
#include <memory>
#include <string>
#include <vector>

namespace {

constexpr int kCount = 100000;

std::vector<uint32_t> sequence()
{
    std::vector<uint32_t> out;
    uint32_t x = 239;
    for (int i = 0; i < kCount; ++i) {
        x = (x * 1103515245u + 12345u) & 0x7fffffffu;
        out.push_back(x);
    }
    return out;
}

std::string radix36(uint32_t x)
{
    std::string out;
    do {
        out.insert(out.begin(), "0123456789abcdefghijklmnopqrstuvwxyz"[x % 36]);
        x /= 36;
    } while (x);
    return out;
}

void sortHere(benchmark::State& state, bool strings)
{
    legacy::ScriptHeap heap;
    legacy::NativeClassTable table;
    legacy::DirectCallPath path;
    legacy::ArrayNatives arrays(path);
    table.bind(legacy::ArrayNatives::kClassId, arrays);
    legacy::ScriptObject* sort = heap.makeNativeFunction(&arrays, legacy::ArrayNatives::kSort);
    const std::vector<uint32_t> values = sequence();
    const legacy::ScriptAtom numeric = heap.number(16);
    for (auto _ : state) {
        state.PauseTiming();
        legacy::ScriptObject* array = heap.makeArray();
        for (uint32_t x : values)
            array->pushElement(strings ? heap.string("k" + radix36(x)) : heap.number(x / 1000.0));
        state.ResumeTiming();
        legacy::ScriptAtom result;
        legacy::callFunction(sort, array, strings ? std::span<const legacy::ScriptAtom>() : std::span(&numeric, 1), result);
        benchmark::DoNotOptimize(result);
    }
}

void BM_LegacySortNumbers100k(benchmark::State& state) { sortHere(state, false); }
void BM_LegacySortStrings100k(benchmark::State& state) { sortHere(state, true); }

// node's time for its sort alone, in seconds; negative without node.
double nodeSeconds(bool strings)
{
    const std::string script = std::string("let x=239,v=[];for(let i=0;i<") + std::to_string(kCount)
        + ";i++){x=(Math.imul(x,1103515245)+12345)&0x7fffffff;v.push(" + (strings ? "'k'+x.toString(36)" : "x/1000")
        + ")}const t=process.hrtime.bigint();v.sort(" + (strings ? "" : "(a,b)=>a-b")
        + ");console.log(Number(process.hrtime.bigint()-t)/1e9)";
    const std::string command = "timeout 60 node -e \"" + script + "\" 2>/dev/null";
    std::unique_ptr<FILE, int (*)(FILE*)> pipe(popen(command.c_str(), "r"), pclose);
    double seconds = -1;
    if (!pipe || std::fscanf(pipe.get(), "%lf", &seconds) != 1)
        return -1;
    return seconds;
}

void sortInNode(benchmark::State& state, bool strings)
{
    for (auto _ : state) {
        const double seconds = nodeSeconds(strings);
        if (seconds < 0) {
            state.SkipWithError("node is not available");
            return;
        }
        state.SetIterationTime(seconds);
    }
}

void BM_NodeSortNumbers100k(benchmark::State& state) { sortInNode(state, false); }
void BM_NodeSortStrings100k(benchmark::State& state) { sortInNode(state, true); }

} // namespace

BENCHMARK(BM_LegacySortNumbers100k)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_NodeSortNumbers100k)->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(5);
BENCHMARK(BM_LegacySortStrings100k)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_NodeSortStrings100k)->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(5);
