#pragma once
// The benchmark loop of the bitmap benchmarks: runs 'f' once per iteration
// and answers the mean wall seconds of one run.

#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdint>

namespace coreplayer::test {

template <class F>
double secondsPer(benchmark::State& state, F&& f)
{
    int64_t n = 0;
    const auto start = std::chrono::steady_clock::now();
    for (auto _ : state) {
        f();
        ++n;
    }
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count() / double(n);
}

} // namespace coreplayer::test
