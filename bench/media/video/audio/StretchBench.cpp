// The time stretcher on a 44100 Hz voice-like signal (two partials and
// noise), in µs per 1480-sample output block against the 33.6 ms of sound
// the block covers: shortening by a stream player's strongest speed-up
// (16/15), by 1.5, and lengthening by 0.75.

#include "media/video/audio/SampleRateConverter.h"

#include "base/Clock.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <random>
#include <vector>

namespace {

using media::SampleRateConverter;

// A few seconds of synthetic sound are generated once and fed to the converter block after block,
// starting over when the input runs out. The converter is built from the ratio in the benchmark's
// arguments and itself says how much input a block takes and how much output it gives. The loop is
// timed with the monotonic clock as well, to set the cost of a block against the sound it covers.
constexpr int32_t kRate = 44100;
constexpr double kBlockMs = 1480.0 * 1000.0 / kRate;

const std::vector<int16_t>& voice()
{
    static const std::vector<int16_t> samples = [] {
        // A fixed seed gives the same noise, and so the same work, in each run.
        std::mt19937 gen(7);
        std::uniform_real_distribution<double> d(-1.0, 1.0);
        std::vector<int16_t> s(size_t(kRate) * 4);
        // The amplitudes add up to at most 11,500, well inside 16 bits, so the cast can't
        // overflow.
        for (size_t i = 0; i < s.size(); ++i)
            s[i] = int16_t(8000 * std::sin(double(i) * 0.0235) + 3000 * std::sin(double(i) * 0.071) + 500 * d(gen));
        return s;
    }();
    return samples;
}

void stretchBlock(benchmark::State& state)
{
    const double ratio = double(state.range(0)) / double(state.range(1));
    SampleRateConverter c(ratio, kRate);
    const std::vector<int16_t>& in = voice();
    const size_t step = size_t(c.inputBlockLength());
    std::vector<int16_t> out(size_t(c.blockLength()));
    size_t at = 0;
    int64_t blocks = 0;
    const uint64_t start = base::monotonicNanos();
    for (auto _ : state) {
        // Starts over before a block that would read past the end; a shorter remainder is skipped.
        if (at + step > in.size())
            at = 0;
        int32_t capacity = int32_t(out.size());
        int32_t lag = -1;
        c.process(in.data() + at, int32_t(step), out.data(), capacity, false, lag);
        benchmark::DoNotOptimize(out.data());
        at += step;
        ++blocks;
    }
    // The floor of 1 avoids a division by zero when no block ran.
    const double us = double(base::monotonicNanos() - start) / 1000.0 / double(std::max<int64_t>(blocks, 1));
    state.counters["block_ms"] = kBlockMs;
    state.counters["us_per_block"] = us;
    state.counters["percent_of_block"] = us / (kBlockMs * 1000.0) * 100.0;
}
BENCHMARK(stretchBlock)->Args({16, 15})->Args({3, 2})->Args({3, 4})->Unit(benchmark::kMicrosecond);

} // namespace
