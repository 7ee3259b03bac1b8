// MultinameTable lookups by one namespace and by a namespace set.

#include "gc/collector/GC.h"
#include "vm/core/coreservices/CoreNamespaces.h"
#include "vm/core/coreservices/CoreStrings.h"
#include "vm/core/multinames/MultinameTable.h"
#include "vm/core/names/Namespace.h"
#include "vm/core/names/NamespaceSet.h"
#include "bench/vm/core/BenchCore.h"
#include "vm/core/strings/String.h"

#include <benchmark/benchmark.h>

#include <memory>
#include <string>

namespace {

using namespace qorex;

// Compares two ways of finding a name in a MultinameTable: get with the exact namespace and find
// with a set of two. The fixture interns 1024 names, spreads them over two packages by the parity
// of their index and keeps everything in one root block. Both loops cycle through the names and
// always look for one that exists.
constexpr int kNames = 1024;

// A collector, a core, and in root memory: the names, two packages, a set of both and the table.
class Fixture {
public:
    // Allocated as root memory in one piece, so everything the lookups use stays alive through
    // these fields.
    struct Roots {
        String* names[kNames];
        Namespace* packages[2];
        NamespaceSet* both;
        MultinameTable* table;
    };

    Fixture()
    {
        m_roots = static_cast<Roots*>(m_env.gc()->allocRootMemory(sizeof(Roots)));
        for (int p = 0; p < 2; ++p)
            m_roots->packages[p] = CoreNamespaces::of(m_env.core()).internNamespace(
                CoreNamespaces::of(m_env.core()).newNamespace(CoreStrings::of(m_env.core()).internStringLatin1(p ? "pkg.two" : "pkg.one"), NamespaceKind::Public, 0));
        // Both places of the set are filled before any lookup uses it.
        m_roots->both = NamespaceSet::create(m_env.gc(), 2);
        m_roots->both->setNamespace(m_env.gc(), 0, m_roots->packages[0]);
        m_roots->both->setNamespace(m_env.gc(), 1, m_roots->packages[1]);
        m_roots->table = MultinameTable::create(m_env.gc(), 8, MultinameTable::Values::Plain, 0, uintptr_t(-1));
        for (int i = 0; i < kNames; ++i) {
            m_roots->names[i] = CoreStrings::of(m_env.core()).internStringLatin1(("name" + std::to_string(i)).c_str());
            // Even names go to the first package and odd ones to the second, and i + 1 keeps 0
            // from being stored: name5 goes to pkg.two with the value 6.
            m_roots->table->add(m_roots->names[i], m_roots->packages[i & 1], uintptr_t(i + 1));
        }
    }
    ~Fixture()
    {
        // The block is freed while m_env, and with it the collector, is still alive.
        m_env.gc()->freeRootMemory(m_roots);
    }
    Roots& roots() { return *m_roots; }

private:
    bench::BenchCore m_env;
    Roots* m_roots = nullptr;
};

void MultinameTableGetByNamespace(benchmark::State& state)
{
    Fixture f;
    Fixture::Roots& r = f.roots();
    size_t i = 0;
    for (auto _ : state) {
        // The parity of n picks the package the name was added under. Iteration 1029 gives n = 5
        // and packages[1]; the other package would make it a miss.
        size_t n = i++ % kNames;
        benchmark::DoNotOptimize(r.table->get(r.names[n], r.packages[n & 1]));
    }
}
BENCHMARK(MultinameTableGetByNamespace);

void MultinameTableFindBySet(benchmark::State& state)
{
    Fixture f;
    Fixture::Roots& r = f.roots();
    size_t i = 0;
    // Each name is in just one of the set's two namespaces, so half of the matches are through the
    // first and half through the second.
    for (auto _ : state)
        benchmark::DoNotOptimize(r.table->find(r.names[i++ % kNames], r.both));
}
BENCHMARK(MultinameTableFindBySet);

} // namespace
