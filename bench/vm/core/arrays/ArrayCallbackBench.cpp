// forEach and map over a dense Array of 10^6 integers with a function whose
// body is a C++ invoker, per element.

#include "bench/vm/core/MiniToplevelBench.h"
#include "vm/core/arrays/ArrayCallbackNatives.h"
#include "vm/core/arrays/ArrayMaker.h"

#include <benchmark/benchmark.h>

namespace {

using namespace qorex;

// Both benchmarks build the same fixture, an Array holding 0 to 999,999 and a function object
// backed by incrementElement, and hand the two to the native forEach or map. The filling happens
// before the timed loop, so only the native and its callbacks are measured. Items are counted per
// element, so the reported rate is elements per second.
constexpr uint32_t kElements = 1'000'000;

// Reads the element from argv[1] without checking its tag, so the Array must hold nothing but
// integer atoms; element 41 gives 42.
Atom incrementElement(MethodEnv*, int32_t, Atom* argv) { return makeIntegerAtom(integerAtomValue(argv[1]) + 1); }

class Fixture {
public:
    Fixture() : m_mini({})
    {
        ClassClosure* arrayClass = m_mini.toplevel()->getBuiltinClass(BuiltinClassId::Array);
        m_maker = {m_mini.gc(), arrayClass->ivtable(), arrayClass->prototype()};
        m_array = m_maker.make(kElements);
        // Rooted before the pushes, because filling the array can allocate and m_array itself is
        // not registered as a root.
        m_mini.keep(0, m_array);
        for (uint32_t i = 0; i < kElements; ++i) {
            Atom a = makeIntegerAtom(int32_t(i));
            m_array->push(&a, 1);
        }
        m_callback = m_mini.runtime().newFunction(&incrementElement);
        m_mini.keep(1, m_callback);
    }
    OxmCore* core() const { return m_mini.core(); }
    ArrayObject* array() const { return m_array; }
    FunctionObject* callback() const { return m_callback; }
    const ArrayMaker& maker() const { return m_maker; }

private:
    // Declared first so that it is destroyed last: the maker and both pointers refer to objects of
    // its collector.
    bench::MiniToplevelBench m_mini;
    ArrayMaker m_maker{};
    ArrayObject* m_array = nullptr;
    FunctionObject* m_callback = nullptr;
};

void ForEach(benchmark::State& state)
{
    Fixture f;
    for (auto _ : state)
        array_natives::forEach(f.core(), f.array()->atom(), f.callback(), kNullObjectAtom);
    state.SetItemsProcessed(int64_t(state.iterations()) * kElements);
}
BENCHMARK(ForEach)->Unit(benchmark::kMillisecond)->Iterations(3);

void Map(benchmark::State& state)
{
    Fixture f;
    for (auto _ : state)
        benchmark::DoNotOptimize(array_natives::map(f.core(), f.maker(), f.array()->atom(), f.callback(), kNullObjectAtom));
    state.SetItemsProcessed(int64_t(state.iterations()) * kElements);
}
BENCHMARK(Map)->Unit(benchmark::kMillisecond)->Iterations(3);

} // namespace
