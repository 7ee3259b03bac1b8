// forEach and map over a dense Array of 10^6 integers with a function whose
// body is a C++ invoker, per element.

#include "bench/vm/core/MiniToplevelBench.h"
#include "vm/core/arrays/ArrayCallbackNatives.h"
#include "vm/core/arrays/ArrayMaker.h"

#include <benchmark/benchmark.h>

namespace {

using namespace qorex;

constexpr uint32_t kElements = 1'000'000;

Atom incrementElement(MethodEnv*, int32_t, Atom* argv) { return makeIntegerAtom(integerAtomValue(argv[1]) + 1); }

class Fixture : public bench::MiniToplevelBench {
public:
    Fixture()
    {
        start();
        ClassClosure* arrayClass = m_toplevel->getBuiltinClass(BuiltinClassId::Array);
        m_maker = {gc(), arrayClass->ivtable(), arrayClass->prototype()};
        ArrayObject* array = m_maker.make(kElements);
        m_rooted[2] = array;
        for (uint32_t i = 0; i < kElements; ++i) {
            Atom a = makeIntegerAtom(int32_t(i));
            array->push(&a, 1);
        }
        m_rooted[3] = m_callback = newFunction(&incrementElement);
        m_array = array;
    }
    ArrayObject* array() const { return m_array; }
    FunctionObject* callback() const { return m_callback; }
    const ArrayMaker& maker() const { return m_maker; }

private:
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
