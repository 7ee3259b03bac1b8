// Number to text in the engine's 15-digit form, against glibc's "%.15g"
// over the same values (ns per value = the time shown / values per pass).

#include "base/text/numbertext/NumberWriting.h"

#include <benchmark/benchmark.h>

#include <cmath>
#include <cstdio>
#include <random>
#include <vector>

namespace {

// Fractions, large and small magnitudes and integers past the 32-bit range.
std::vector<double> sampleValues()
{
    std::mt19937_64 random(7);
    std::uniform_real_distribution<double> unit(0.0, 1.0);
    std::vector<double> values;
    for (int i = 0; i < 1024; ++i) {
        double magnitude = std::pow(10.0, double(int(random() % 60) - 30));
        values.push_back((random() & 1 ? -1 : 1) * unit(random) * magnitude);
    }
    return values;
}

void EngineNumberText(benchmark::State& state)
{
    std::vector<double> values = sampleValues();
    char text[base::kNumberTextCapacity];
    for (auto _ : state) {
        for (double value : values) {
            benchmark::DoNotOptimize(base::formatNumber(value, text));
            benchmark::ClobberMemory();
        }
    }
    state.SetItemsProcessed(int64_t(state.iterations()) * int64_t(values.size()));
}
BENCHMARK(EngineNumberText);

void GlibcPrintf15g(benchmark::State& state)
{
    std::vector<double> values = sampleValues();
    char text[64];
    for (auto _ : state) {
        for (double value : values) {
            benchmark::DoNotOptimize(std::snprintf(text, sizeof text, "%.15g", value));
            benchmark::ClobberMemory();
        }
    }
    state.SetItemsProcessed(int64_t(state.iterations()) * int64_t(values.size()));
}
BENCHMARK(GlibcPrintf15g);

} // namespace
