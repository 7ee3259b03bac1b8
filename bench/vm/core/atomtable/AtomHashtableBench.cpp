// AtomHashtable get and put over interned string keys and integer keys.

#include "gc/collector/GC.h"
#include "gc/collector/GCObject.h"
#include "vm/core/atoms/Atom.h"
#include "vm/core/atomtable/AtomHashtable.h"
#include "bench/vm/core/BenchCore.h"
#include "vm/core/coreservices/CoreStrings.h"
#include "vm/core/strings/String.h"

#include "tests/vm/core/atomtable/AtomTableOwner.h"

#include <benchmark/benchmark.h>

#include <memory>
#include <string>

namespace {

using namespace qorex;

using test::AtomTableOwner;

// Measures add and get on one AtomHashtable, with interned strings or integers as keys depending
// on the benchmark argument. The fixture puts the keys and the table's owner in one block of root
// memory, and the loops walk the keys in a circle. The put loop starts with an empty table, the
// get loop with a full one.
constexpr int kKeys = 1024;

// A collector, a core, a rooted table owner and rooted keys.
class Fixture {
public:
    explicit Fixture(bool stringKeys)
    {
        // The extra slot after the keys holds the table's owner.
        m_roots = static_cast<Atom*>(m_env.gc()->allocRootMemory(sizeof(Atom) * (kKeys + 1)));
        auto* owner = new (m_env.gc(), KKgc::GC::kZero | KKgc::GC::kContainsPointers | KKgc::GC::kFinalize
                                           | KKgc::GC::kExactlyTraced) AtomTableOwner;
        // The owner is rooted before its table is initialized and the strings are interned, as
        // both may allocate.
        m_roots[kKeys] = reinterpret_cast<Atom>(owner);
        owner->table.initialize(m_env.gc(), 8);
        for (int i = 0; i < kKeys; ++i)
            m_roots[i] = stringKeys ? CoreStrings::of(m_env.core()).internStringLatin1(("name" + std::to_string(i)).c_str())->toAtom()
                                    : makeIntegerAtom(i * 7);
    }
    ~Fixture()
    {
        // The table is reached through the root block, so it must be destroyed before that block
        // is freed.
        table().destroy();
        m_env.gc()->freeRootMemory(m_roots);
    }
    AtomHashtable& table() { return reinterpret_cast<AtomTableOwner*>(m_roots[kKeys])->table; }
    // Wraps around: index 1025 gives key 1.
    Atom key(size_t i) const { return m_roots[i % kKeys]; }

private:
    bench::BenchCore m_env;
    Atom* m_roots = nullptr;
};

void AtomHashtablePut(benchmark::State& state)
{
    Fixture f(state.range(0));
    size_t i = 0;
    for (auto _ : state) {
        // Only the first 1024 iterations insert new keys; later ones meet keys already in the
        // table.
        f.table().add(f.key(i), makeIntegerAtom(int32_t(i & 0xFFFF)));
        ++i;
    }
}
BENCHMARK(AtomHashtablePut)->Arg(1)->Arg(0)->ArgName("stringKeys");

void AtomHashtableGet(benchmark::State& state)
{
    Fixture f(state.range(0));
    // Every key is added first, so each timed lookup is a hit.
    for (size_t i = 0; i < kKeys; ++i)
        f.table().add(f.key(i), makeIntegerAtom(int32_t(i)));
    size_t i = 0;
    for (auto _ : state)
        benchmark::DoNotOptimize(f.table().get(f.key(i++)));
}
BENCHMARK(AtomHashtableGet)->Arg(1)->Arg(0)->ArgName("stringKeys");

} // namespace
