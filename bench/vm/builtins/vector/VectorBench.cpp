// Element loops over Vector.<int> and Vector.<Number> through the typed
// element entries (a sum and a fill of 10,000 elements) against the same
// loops over a std::vector.

#include "bench/vm/core/BenchCore.h"
#include "vm/builtins/vector/TypedVectorObject.h"
#include "vm/core/dispatch/DispatchTable.h"

#include <benchmark/benchmark.h>

#include <vector>

namespace {

using namespace qorex;

constexpr uint32_t kCount = 10000;

// The loops only read and write elements, so an empty dispatch table is enough. The vector starts
// with kCount elements, which lets setAt overwrite existing ones and never append.
template<class Store>
TypedVectorObject<Store>* makeVector(bench::BenchCore& f)
{
    DispatchTable* table = DispatchTable::create(f.gc(), nullptr, nullptr, nullptr, 0);
    return TypedVectorObject<Store>::create(f.gc(), table, nullptr, kCount);
}

// Each round fills the vector with 0 to 9999 and adds the elements up again, one typed entry call
// per element.
template<class Store>
void typedLoop(benchmark::State& state)
{
    bench::BenchCore f;
    TypedVectorObject<Store>* v = makeVector<Store>(f);
    for (auto _ : state) {
        for (uint32_t i = 0; i < kCount; ++i)
            v->setAt(i, typename Store::Element(i));
        // The total is 49995000, which fits an int32_t and is exact in a double. A much larger
        // kCount would overflow the int version.
        typename Store::Element sum = 0;
        for (uint32_t i = 0; i < kCount; ++i)
            sum += v->getAt(i);
        benchmark::DoNotOptimize(sum);
    }
    // Twice kCount, since a round makes 10000 writes and 10000 reads.
    state.SetItemsProcessed(int64_t(state.iterations()) * kCount * 2);
}

// The same fill and sum on a std::vector of the plain element type, as the baseline for typedLoop.
// The item count is equal, so the rates compare directly.
template<class Element>
void plainLoop(benchmark::State& state)
{
    std::vector<Element> v(kCount);
    for (auto _ : state) {
        for (uint32_t i = 0; i < kCount; ++i)
            v[i] = Element(i);
        // A compiler barrier between the fill and the sum; it adds no instruction of its own.
        benchmark::ClobberMemory();
        Element sum = 0;
        for (uint32_t i = 0; i < kCount; ++i)
            sum += v[i];
        benchmark::DoNotOptimize(sum);
    }
    state.SetItemsProcessed(int64_t(state.iterations()) * kCount * 2);
}

void IntVectorTypedEntries(benchmark::State& state) { typedLoop<IntVectorStore>(state); }
void DoubleVectorTypedEntries(benchmark::State& state) { typedLoop<DoubleVectorStore>(state); }
void IntStdVector(benchmark::State& state) { plainLoop<int32_t>(state); }
void DoubleStdVector(benchmark::State& state) { plainLoop<double>(state); }

// Each typed benchmark is registered right before its std::vector counterpart, so the two appear
// next to each other in the results.
BENCHMARK(IntVectorTypedEntries);
BENCHMARK(IntStdVector);
BENCHMARK(DoubleVectorTypedEntries);
BENCHMARK(DoubleStdVector);

} // namespace
