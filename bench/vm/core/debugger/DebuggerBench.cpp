// The line hook of running code with a debugger attached: a new line with
// no stepping and no breakpoint, and a repeated line.

#include "bench/vm/core/BenchCore.h"
#include "vm/core/coreservices/CoreStrings.h"
#include "vm/core/debugger/Debugger.h"
#include "vm/core/frames/CallStackEntry.h"

#include <benchmark/benchmark.h>

namespace qorex::bench {
namespace {

class RunningAgent final : public Debugger {
public:
    using Debugger::Debugger;
    void stop() override { ++stops; }
    bool filterException(Exception*, bool) override { return false; }
    bool shouldStopHere() override { return false; }
    int64_t stops = 0;
};

void BM_DebugLine(benchmark::State& state)
{
    BenchCore fixture;
    OxmCore* core = fixture.core();
    auto* agent = new (fixture.gc(), Debugger::allocFlags()) RunningAgent(core, TraceLevel::Off);
    CallStackEntry entry(core, core->strings().internStringLatin1("bench"));
    bool repeat = state.range(0) != 0;
    int32_t line = 1;
    for (auto _ : state) {
        agent->debugLine(line);
        if (!repeat)
            line = line == 1 ? 2 : 1;
    }
    benchmark::DoNotOptimize(agent->stops);
}
BENCHMARK(BM_DebugLine)->Arg(0)->Arg(1)->ArgNames({ "repeated" });

} // namespace
} // namespace qorex::bench
