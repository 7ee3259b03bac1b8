// The demo movie's frame time as qvxrun plays it (120 frames on the manual
// clock, render workers off; qvxrun's own summary figure) with telemetry
// off, configured for a tool that does not listen (the connection fails
// and reporting turns off), and attached to a tool on loopback that reads
// and drops every byte. Anchor: the run with telemetry off.

#include "bench/services/telemetry/DemoTelemetryRuns.h"

namespace {

void DemoWithTelemetry(benchmark::State& state)
{
    static const char* const labels[] = {"telemetry off (anchor)", "configured, no tool listening", "attached to a reading tool"};
    const int mode = int(state.range(0));
    bench::measureDemo(state, mode == 2, mode > 0, "", labels[mode]);
}

BENCHMARK(DemoWithTelemetry)->Arg(0)->Arg(1)->Arg(2)->Iterations(5)->Unit(benchmark::kMillisecond);

} // namespace
