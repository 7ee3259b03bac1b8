// Lookups in weak-keyed and weak-valued tables over rooted string keys and values.

#include "gc/collector/GC.h"
#include "gc/config/GCHeapConfig.h"
#include "gc/enter/GCAutoEnter.h"
#include "gc/enter/HeapEnterFrame.h"
#include "gc/heap/GCHeap.h"
#include "vm/core/atoms/Atom.h"
#include "vm/core/heaptable/WeakKeyHashtable.h"
#include "vm/core/heaptable/WeakValueHashtable.h"
#include "vm/core/oxmcore/OxmCore.h"
#include "vm/core/strings/String.h"

#include <benchmark/benchmark.h>

#include <memory>
#include <string>

namespace {

using namespace qorex;

constexpr int kKeys = 1024;

// A collector, a core, and rooted strings with both tables filled from them.
class Fixture {
public:
    Fixture()
    {
        KKgc::GCHeapConfig config;
        config.initialPages = 1024;
        KKgc::GCHeap::init(config);
        m_frame = std::make_unique<KKgc::HeapEnterFrame>();
        m_gc = std::make_unique<KKgc::GC>(KKgc::GCHeap::instance());
        m_enter = std::make_unique<KKgc::GCAutoEnter>(m_gc.get());
        m_core = std::make_unique<OxmCore>(m_gc.get());
        m_roots = static_cast<Atom*>(m_gc->allocRootMemory(sizeof(Atom) * (kKeys + 2)));
        auto* weakKeys = WeakKeyHashtable::create(m_gc.get());
        auto* weakValues = WeakValueHashtable::create(m_gc.get());
        m_roots[kKeys] = reinterpret_cast<Atom>(weakKeys);
        m_roots[kKeys + 1] = reinterpret_cast<Atom>(weakValues);
        for (int i = 0; i < kKeys; ++i) {
            m_roots[i] = m_core->internStringLatin1(("name" + std::to_string(i)).c_str())->toAtom();
            weakKeys->add(m_roots[i], makeIntegerAtom(i));
            weakValues->add(makeIntegerAtom(i), m_roots[i]);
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
    WeakKeyHashtable& weakKeys() { return *reinterpret_cast<WeakKeyHashtable*>(m_roots[kKeys]); }
    WeakValueHashtable& weakValues() { return *reinterpret_cast<WeakValueHashtable*>(m_roots[kKeys + 1]); }
    Atom key(size_t i) const { return m_roots[i % kKeys]; }

private:
    std::unique_ptr<KKgc::HeapEnterFrame> m_frame;
    std::unique_ptr<KKgc::GC> m_gc;
    std::unique_ptr<KKgc::GCAutoEnter> m_enter;
    std::unique_ptr<OxmCore> m_core;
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
    for (auto _ : state)
        benchmark::DoNotOptimize(f.weakValues().get(makeIntegerAtom(int32_t(i++ % kKeys))));
}
BENCHMARK(WeakValueHashtableGet);

} // namespace
