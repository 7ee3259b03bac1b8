#include "base/Clock.h"
#include "base/Saturating.h"
#include "base/SpinLock.h"

#include <benchmark/benchmark.h>
#include <mutex>

static void SpinLockUncontended(benchmark::State& state)
{
    static base::SpinLock lock;
    for (auto _ : state) {
        lock.lock();
        benchmark::ClobberMemory();
        lock.unlock();
    }
}
BENCHMARK(SpinLockUncontended);
BENCHMARK(SpinLockUncontended)->Threads(2)->Name("SpinLockContended");

static void StdMutexUncontended(benchmark::State& state)
{
    static std::mutex lock;
    for (auto _ : state) {
        lock.lock();
        benchmark::ClobberMemory();
        lock.unlock();
    }
}
BENCHMARK(StdMutexUncontended);

static void SaturatingToInt32(benchmark::State& state)
{
    double values[] = { 1.5, -3e12, NAN, 2147483647.5, -0.0, 123456.789, 1e300, -7.25 };
    for (auto _ : state) {
        int32_t sum = 0;
        for (double v : values) {
            benchmark::DoNotOptimize(v);
            sum += base::saturatingToInt32(v);
        }
        benchmark::DoNotOptimize(sum);
    }
    state.SetItemsProcessed(state.iterations() * 8);
}
BENCHMARK(SaturatingToInt32);

static void MonotonicClockRead(benchmark::State& state)
{
    for (auto _ : state)
        benchmark::DoNotOptimize(base::monotonicNanos());
}
BENCHMARK(MonotonicClockRead);
