// MultinameTable lookups by one namespace and by a namespace set.

#include "gc/collector/GC.h"
#include "gc/config/GCHeapConfig.h"
#include "gc/enter/GCAutoEnter.h"
#include "gc/enter/HeapEnterFrame.h"
#include "gc/heap/GCHeap.h"
#include "vm/core/multinames/MultinameTable.h"
#include "vm/core/names/Namespace.h"
#include "vm/core/names/NamespaceSet.h"
#include "vm/core/oxmcore/OxmCore.h"
#include "vm/core/strings/String.h"

#include <benchmark/benchmark.h>

#include <memory>
#include <string>

namespace {

using namespace qorex;

constexpr int kNames = 1024;

// A collector, a core, and in root memory: the names, two packages, a set of both and the table.
class Fixture {
public:
    struct Roots {
        String* names[kNames];
        Namespace* packages[2];
        NamespaceSet* both;
        MultinameTable* table;
    };

    Fixture()
    {
        KKgc::GCHeapConfig config;
        config.initialPages = 1024;
        KKgc::GCHeap::init(config);
        m_frame = std::make_unique<KKgc::HeapEnterFrame>();
        m_gc = std::make_unique<KKgc::GC>(KKgc::GCHeap::instance());
        m_enter = std::make_unique<KKgc::GCAutoEnter>(m_gc.get());
        m_core = std::make_unique<OxmCore>(m_gc.get());
        m_roots = static_cast<Roots*>(m_gc->allocRootMemory(sizeof(Roots)));
        for (int p = 0; p < 2; ++p)
            m_roots->packages[p] = m_core->internNamespace(
                m_core->newNamespace(m_core->internStringLatin1(p ? "pkg.two" : "pkg.one"), NamespaceKind::Public, 0));
        m_roots->both = NamespaceSet::create(m_gc.get(), 2);
        m_roots->both->setNamespace(m_gc.get(), 0, m_roots->packages[0]);
        m_roots->both->setNamespace(m_gc.get(), 1, m_roots->packages[1]);
        m_roots->table = MultinameTable::create(m_gc.get(), 8, MultinameTable::Values::Plain, 0, uintptr_t(-1));
        for (int i = 0; i < kNames; ++i) {
            m_roots->names[i] = m_core->internStringLatin1(("name" + std::to_string(i)).c_str());
            m_roots->table->add(m_roots->names[i], m_roots->packages[i & 1], uintptr_t(i + 1));
        }
    }
    ~Fixture()
    {
        m_gc->freeRootMemory(m_roots);
        m_core.reset();
        m_enter.reset();
        m_gc.reset();
        m_frame.reset();
        KKgc::GCHeap::destroy();
    }
    Roots& roots() { return *m_roots; }

private:
    std::unique_ptr<KKgc::HeapEnterFrame> m_frame;
    std::unique_ptr<KKgc::GC> m_gc;
    std::unique_ptr<KKgc::GCAutoEnter> m_enter;
    std::unique_ptr<OxmCore> m_core;
    Roots* m_roots = nullptr;
};

void MultinameTableGetByNamespace(benchmark::State& state)
{
    Fixture f;
    Fixture::Roots& r = f.roots();
    size_t i = 0;
    for (auto _ : state) {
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
    for (auto _ : state)
        benchmark::DoNotOptimize(r.table->find(r.names[i++ % kNames], r.both));
}
BENCHMARK(MultinameTableFindBySet);

} // namespace
