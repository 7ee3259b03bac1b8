// computeSpectrum's work in FFT mode: the snapshot copy and the two
// 2048-point transforms of one call, in µs, against the 16.7 ms frame a
// script calling it once per frame has.

#include "media/sound/mixer/SoundSpectrum.h"

#include <benchmark/benchmark.h>

#include <cmath>

namespace {

using namespace coreplayer;

void spectrumCall(benchmark::State& state)
{
    float snapshot[1024];
    for (int i = 0; i < 1024; ++i)
        snapshot[i] = float(std::sin(i * 0.142) * 0.6);
    float values[kSpectrumValues];
    const bool fft = state.range(0) != 0;
    for (auto _ : state) {
        computeSpectrumValues(snapshot, fft, 0, values);
        benchmark::DoNotOptimize(values);
    }
    state.counters["frame_ms"] = 16.7;
    state.counters["us_per_call"] = benchmark::Counter(double(state.iterations()) * 1e-6, benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
    state.counters["share_of_16.7ms_frame"] = benchmark::Counter(double(state.iterations()) * 0.0167, benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}
BENCHMARK(spectrumCall)->Arg(1)->Arg(0)->Unit(benchmark::kMicrosecond);

} // namespace
