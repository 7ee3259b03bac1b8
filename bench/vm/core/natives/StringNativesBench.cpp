// 10^6 calls of indexOf and of split through the string natives, and the
// same loops in node --jitless (an interpreter without compilation) for
// reference: its figure is the whole loop's time over 10^6.

#include "bench/vm/core/BenchCore.h"
#include "bench/vm/core/ReferenceRun.h"
#include "vm/core/coreservices/CoreStrings.h"
#include "vm/core/natives/StringClassNatives.h"
#include "vm/core/natives/StringNatives.h"
#include "vm/core/strings/String.h"

#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstdlib>
#include <string>

using namespace qorex;

namespace {

constexpr int64_t kCalls = 1000000;
const char* const kSentence = "the quick brown fox jumps over the lazy dog, then the fox sleeps";
const char* const kList = "alpha,beta,gamma,delta,epsilon";

class CountingSink final : public SplitSink {
public:
    void add(uint32_t, String*) override { ++count; }
    int64_t count = 0;
};

void indexOfLoop(benchmark::State& state)
{
    bench::BenchCore bench;
    OxmCore* core = bench.core();
    String* sentence = core->strings().newStringLatin1(kSentence);
    String* needle = core->strings().newStringLatin1("sleeps");
    int64_t sink = 0, i = 0;
    for (auto _ : state)
        sink += StringNatives::indexOf(sentence, needle, double(i++ & 7));
    benchmark::DoNotOptimize(sink);
    state.SetItemsProcessed(state.iterations());
}

void splitLoop(benchmark::State& state)
{
    bench::BenchCore bench;
    OxmCore* core = bench.core();
    String* list = core->strings().newStringLatin1(kList);
    Atom comma = core->strings().newStringLatin1(",")->toAtom();
    CountingSink sink;
    for (auto _ : state)
        StringClassNatives::_split(core, list, comma, 100, sink);
    benchmark::DoNotOptimize(sink.count);
    state.SetItemsProcessed(state.iterations());
}

// One run of the node loop; its time is reported per call.
void nodeLoop(benchmark::State& state, const char* op)
{
    bench::reportReferenceRun(state, "node",
                       std::string("node --jitless ") + QX_BENCH_DIR "/string_loops.js " + op + " " + std::to_string(kCalls),
                       double(kCalls));
}

} // namespace

BENCHMARK(indexOfLoop)->Iterations(kCalls);
BENCHMARK(splitLoop)->Iterations(kCalls);
BENCHMARK_CAPTURE(nodeLoop, indexOf, "indexOf")->Iterations(1)->UseManualTime();
BENCHMARK_CAPTURE(nodeLoop, split, "split")->Iterations(1)->UseManualTime();
