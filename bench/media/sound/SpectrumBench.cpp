// computeSpectrum's work from a copied snapshot, in FFT mode (the two
// 2048-point transforms of one call) and in waveform mode, in µs per call
// against the 16.7 ms frame a script calling it once per frame has.

#include "media/sound/mixer/SoundSpectrum.h"

#include "base/Clock.h"

#include <benchmark/benchmark.h>

#include <algorithm>

#include <cmath>

namespace {

using namespace media;

void spectrumCall(benchmark::State& state)
{
    float snapshot[1024];
    for (int i = 0; i < 1024; ++i)
        snapshot[i] = float(std::sin(i * 0.142) * 0.6);
    float values[kSpectrumValues];
    const bool fft = state.range(0) != 0;
    const uint64_t start = base::monotonicNanos();
    for (auto _ : state) {
        computeSpectrumValues(snapshot, fft, 0, values);
        benchmark::DoNotOptimize(values);
    }
    const double us = double(base::monotonicNanos() - start) / 1000.0 / double(std::max<int64_t>(state.iterations(), 1));
    state.counters["frame_ms"] = 16.7;
    state.counters["us_per_call"] = us;
    state.counters["percent_of_frame"] = us / 16700.0 * 100.0;
}
BENCHMARK(spectrumCall)->Arg(1)->Arg(0)->Unit(benchmark::kMicrosecond);

} // namespace
