// The demo movie's frame time as qvxrun plays it (120 frames on the manual
// clock, render workers off; qvxrun's own summary figure), in the variant
// that asks for detailed telemetry, with allocation tracing: telemetry off,
// attached to a reading tool on loopback with no traces offered, with the
// script-object traces started, and with every collector block from 1024
// bytes traced too. Anchor: the run with telemetry off.

#include "scriptblocks/demo/DemoBlockIds.h"
#include "bench/services/telemetry/LoopbackTool.h"
#include "bench/tools/demo/DemoSummary.h"
#include "vm/core/compiledblocks/CompiledBlockRegistry.h"

#include <benchmark/benchmark.h>

#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <string>

namespace {

void DemoWithAllocationTraces(benchmark::State& state)
{
    qorex::ScopedCompiledBlock code(&qorex::scriptblocks::demo::descriptor);
    const int mode = int(state.range(0));
    const std::string config =
        (std::filesystem::temp_directory_path() / ("demo-traces-" + std::to_string(::getpid()) + ".cfg")).string();
    double total = 0;
    int runs = 0;
    for (auto _ : state) {
        bench::Tool tool(true);
        if (mode > 0) {
            std::ofstream out(config);
            out << "TelemetryAddress=127.0.0.1:" << tool.port() << "\n";
            if (mode >= 2)
                out << "ScriptObjectAllocationTraces=true\n";
            if (mode >= 3)
                out << "AllGCAllocationTraces=true\nGCAllocationTracesThreshold=1024\n";
        }
        coreplayer::MovieRunOptions options;
        options.renderWorkers = 0;
        options.telemetryConfig = mode > 0 ? config : std::string();
        const double ms = bench::demoMsPerFrame(options);
        if (ms < 0) {
            state.SkipWithError("the demo did not run");
            break;
        }
        total += ms;
        ++runs;
    }
    std::filesystem::remove(config);
    state.counters["ms_per_frame"] = runs ? total / runs : 0;
    static const char* const labels[] = {"telemetry off (anchor)", "attached, no traces offered",
        "script-object allocation traces", "and every block from 1024 bytes"};
    state.SetLabel(labels[mode]);
}

BENCHMARK(DemoWithAllocationTraces)->Arg(0)->Arg(1)->Arg(2)->Arg(3)->Iterations(5)->Unit(benchmark::kMillisecond);

} // namespace
