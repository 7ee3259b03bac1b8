// Lookups in weak-keyed and weak-valued tables over rooted string keys and values.

#include "gc/collector/GC.h"
#include "vm/core/atoms/Atom.h"
#include "vm/core/coreservices/CoreStrings.h"
#include "vm/core/heaptable/WeakKeyHashtable.h"
#include "vm/core/heaptable/WeakValueHashtable.h"
#include "bench/vm/core/BenchCore.h"
#include "vm/core/strings/String.h"

#include <benchmark/benchmark.h>

#include <memory>
#include <string>

namespace {

using namespace qorex;

// Measures hits in a weak-keyed and a weak-valued table that map the same strings in opposite
// directions. The fixture fills both tables before timing, and its root block holds the strings
// and the tables, so a collection cannot drop entries while the loops run. Each benchmark uses one
// of the tables.
constexpr int kKeys = 1024;

// A collector, a core, and rooted strings with both tables filled from them.
class Fixture {
public:
    Fixture()
    {
        // Two slots beyond the keys hold the tables themselves.
        m_roots = static_cast<Atom*>(m_env.gc()->allocRootMemory(sizeof(Atom) * (kKeys + 2)));
        auto* weakKeys = WeakKeyHashtable::create(m_env.gc());
        auto* weakValues = WeakValueHashtable::create(m_env.gc());
        // Both tables are rooted before the loop below, where interning strings may start a
        // collection.
        m_roots[kKeys] = reinterpret_cast<Atom>(weakKeys);
        m_roots[kKeys + 1] = reinterpret_cast<Atom>(weakValues);
        for (int i = 0; i < kKeys; ++i) {
            // The root slot is the strong reference to the string; the tables hold it weakly, and
            // without the slot lookups could turn into misses.
            m_roots[i] = CoreStrings::of(m_env.core()).internStringLatin1(("name" + std::to_string(i)).c_str())->toAtom();
            weakKeys->add(m_roots[i], makeIntegerAtom(i));
            weakValues->add(makeIntegerAtom(i), m_roots[i]);
        }
    }
    ~Fixture()
    {
        // Runs before m_env is destroyed, so the collector still exists when its root memory is
        // given back.
        m_env.gc()->freeRootMemory(m_roots);
    }
    WeakKeyHashtable& weakKeys() { return *reinterpret_cast<WeakKeyHashtable*>(m_roots[kKeys]); }
    WeakValueHashtable& weakValues() { return *reinterpret_cast<WeakValueHashtable*>(m_roots[kKeys + 1]); }
    Atom key(size_t i) const { return m_roots[i % kKeys]; }

private:
    bench::BenchCore m_env;
    Atom* m_roots = nullptr;
};

void WeakKeyHashtableGet(benchmark::State& state)
{
    Fixture f;
    size_t i = 0;
    for (auto _ : state)
        benchmark::DoNotOptimize(f.weakKeys().get(f.key(i++)));
}
BENCHMARK(WeakKeyHashtableGet);

void WeakValueHashtableGet(benchmark::State& state)
{
    Fixture f;
    size_t i = 0;
    // Builds the integer key to match the fill, so every lookup finds its string: i = 1025 looks
    // up 1.
    for (auto _ : state)
        benchmark::DoNotOptimize(f.weakValues().get(makeIntegerAtom(int32_t(i++ % kKeys))));
}
BENCHMARK(WeakValueHashtableGet);

} // namespace
