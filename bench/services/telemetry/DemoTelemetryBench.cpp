// The demo movie's frame time as qvxrun plays it (120 frames on the manual
// clock, render workers off; qvxrun's own summary figure) with telemetry
// off, configured for a tool that does not listen (the connection fails
// and reporting turns off), and attached to a tool on loopback that reads
// and drops every byte. Anchor: the run with telemetry off.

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

double runOnce(const std::string& config)
{
    coreplayer::MovieRunOptions options;
    options.renderWorkers = 0;
    options.telemetryConfig = config;
    return bench::demoMsPerFrame(options);
}

void DemoWithTelemetry(benchmark::State& state)
{
    qorex::ScopedCompiledBlock code(&qorex::scriptblocks::demo::descriptor);
    const int mode = int(state.range(0));
    const std::string config = (std::filesystem::temp_directory_path() / ("demo-telemetry-" + std::to_string(::getpid()) + ".cfg")).string();
    double total = 0;
    int runs = 0;
    for (auto _ : state) {
        bench::Tool tool(mode == 2);
        if (mode > 0)
            std::ofstream(config) << "TelemetryAddress=127.0.0.1:" << tool.port() << "\n";
        const double ms = runOnce(mode > 0 ? config : std::string());
        if (ms < 0) {
            state.SkipWithError("the demo did not run");
            break;
        }
        total += ms;
        ++runs;
    }
    std::filesystem::remove(config);
    state.counters["ms_per_frame"] = runs ? total / runs : 0;
    static const char* const labels[] = {"telemetry off (anchor)", "configured, no tool listening", "attached to a reading tool"};
    state.SetLabel(labels[mode]);
}

BENCHMARK(DemoWithTelemetry)->Arg(0)->Arg(1)->Arg(2)->Iterations(5)->Unit(benchmark::kMillisecond);

} // namespace
