// The demo movie's frame time as qvxrun plays it (120 frames on the manual
// clock, render workers off; qvxrun's own summary figure), in the variant
// that asks for detailed telemetry, with allocation tracing: telemetry off,
// attached to a reading tool on loopback with no traces offered, with the
// script-object traces started, and with every collector block from 1024
// bytes traced too. Anchor: the run with telemetry off.

#include "bench/services/telemetry/DemoTelemetryRuns.h"

namespace {

void DemoWithAllocationTraces(benchmark::State& state)
{
    static const char* const labels[] = {"telemetry off (anchor)", "attached, no traces offered",
        "script-object allocation traces", "and every block from 1024 bytes"};
    static const char* const settings[] = {"", "", "ScriptObjectAllocationTraces=true\n",
        "ScriptObjectAllocationTraces=true\nAllGCAllocationTraces=true\nGCAllocationTracesThreshold=1024\n"};
    const int mode = int(state.range(0));
    bench::measureDemo(state, true, mode > 0, settings[mode], labels[mode]);
}

BENCHMARK(DemoWithAllocationTraces)->Arg(0)->Arg(1)->Arg(2)->Arg(3)->Iterations(5)->Unit(benchmark::kMillisecond);

} // namespace
