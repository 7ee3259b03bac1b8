// SortedIntMap::put against its anchor std::map, for ascending keys (the
// loader's common case, the append path) and for random keys (insertion by
// binary search and a move).

#include "base/sortedintmap/SortedIntMap.h"

#include <benchmark/benchmark.h>

#include <map>
#include <random>
#include <vector>

namespace {

std::vector<int32_t> keys(bool ascending, size_t n)
{
    std::vector<int32_t> out(n);
    std::mt19937 random(140);
    for (size_t i = 0; i < n; ++i)
        out[i] = ascending ? int32_t(i) : int32_t(random());
    return out;
}

template<bool Ascending>
void SortedIntMapPut(benchmark::State& state)
{
    const std::vector<int32_t> input = keys(Ascending, size_t(state.range(0)));
    for (auto _ : state) {
        base::SortedIntMap map;
        for (int32_t k : input)
            map.put(k, uintptr_t(k));
        benchmark::DoNotOptimize(map.length());
    }
    state.SetItemsProcessed(state.iterations() * state.range(0));
}

template<bool Ascending>
void AnchorStdMapInsert(benchmark::State& state)
{
    const std::vector<int32_t> input = keys(Ascending, size_t(state.range(0)));
    for (auto _ : state) {
        std::map<int32_t, uintptr_t> map;
        for (int32_t k : input)
            map[k] = uintptr_t(k);
        benchmark::DoNotOptimize(map.size());
    }
    state.SetItemsProcessed(state.iterations() * state.range(0));
}

} // namespace

BENCHMARK(SortedIntMapPut<true>)->Name("SortedIntMapPutAscending")->Arg(1000)->Arg(100000);
BENCHMARK(AnchorStdMapInsert<true>)->Name("AnchorStdMapInsertAscending")->Arg(1000)->Arg(100000);
BENCHMARK(SortedIntMapPut<false>)->Name("SortedIntMapPutRandom")->Arg(1000)->Arg(20000);
BENCHMARK(AnchorStdMapInsert<false>)->Name("AnchorStdMapInsertRandom")->Arg(1000)->Arg(20000);

