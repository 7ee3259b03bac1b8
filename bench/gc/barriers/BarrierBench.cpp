// Cost of the write barriers with incremental marking off and on, and of a
// guarded list read.

#include "gc/barriers/GCMember.h"
#include "gc/barriers/RCPtr.h"
#include "gc/collector/GCInternal.h"
#include "gc/config/GCHeapConfig.h"
#include "gc/containers/DataList.h"
#include "gc/containers/GCList.h"
#include "gc/heap/GCAutoEnter.h"
#include "gc/heap/HeapEnterFrame.h"
#include "gc/heap/GCHeap.h"
#include "gc/collector/RCObject.h"

#include <benchmark/benchmark.h>

#include <memory>

namespace {

using namespace KKgc;

struct Target final : RCObject {
    RCPtr<Target> counted;
    GCMember<Target> traced;
};

// A heap, an entered collector and two rooted objects; optionally marking.
class Fixture {
public:
    explicit Fixture(bool marking)
    {
        GCHeapConfig config;
        config.initialPages = 256;
        GCHeap::init(config);
        m_frame = std::make_unique<HeapEnterFrame>();
        m_gc = std::make_unique<GC>(GCHeap::instance());
        m_enter = std::make_unique<GCAutoEnter>(m_gc.get());
        m_roots = static_cast<Target**>(m_gc->allocRootMemory(2 * sizeof(void*)));
        m_roots[0] = new (m_gc.get()) Target;
        m_roots[1] = new (m_gc.get()) Target;
        if (marking) {
            m_gc->collectionWork();
            KKgc::GCInternal::markDrain(m_gc.get());
        }
    }
    ~Fixture()
    {
        m_roots[0]->counted.clear();
        m_roots[1]->counted.clear();
        m_gc->freeRootMemory(m_roots);
        m_enter.reset();
        m_gc.reset();
        m_frame.reset();
        GCHeap::destroy();
    }
    GC* gc() const { return m_gc.get(); }
    Target* a() const { return m_roots[0]; }
    Target* b() const { return m_roots[1]; }
    // One more counted reference each: no store drops a count to zero (see ZeroCountChurn).
    void holdExtraCounts()
    {
        a()->incRef();
        b()->incRef();
    }

private:
    std::unique_ptr<HeapEnterFrame> m_frame;
    std::unique_ptr<GC> m_gc;
    std::unique_ptr<GCAutoEnter> m_enter;
    Target** m_roots = nullptr;
};

// One store a iteration, of 'first' and 'second' in turn.
template<class Store>
void alternateStores(benchmark::State& state, Target* first, Target* second, Store store)
{
    Target* values[2] = { first, second };
    uint32_t i = 0;
    for (auto _ : state) {
        store(values[i++ & 1]);
        benchmark::ClobberMemory();
    }
}

void WriteBarrierKnownContainer(benchmark::State& state)
{
    Fixture f(state.range(0));
    alternateStores(state, f.a(), f.b(), [&](Target* value) { f.a()->traced.set(f.gc(), f.a(), value); });
}
BENCHMARK(WriteBarrierKnownContainer)->ArgName("marking")->Arg(0)->Arg(1);

void WriteBarrierFindContainer(benchmark::State& state)
{
    Fixture f(state.range(0));
    alternateStores(state, f.a(), f.b(), [&](Target* value) { f.a()->traced = value; });
}
BENCHMARK(WriteBarrierFindContainer)->ArgName("marking")->Arg(0)->Arg(1);

void WriteBarrierRC(benchmark::State& state)
{
    Fixture f(state.range(0));
    f.holdExtraCounts();
    alternateStores(state, f.b(), f.a(), [&](Target* value) { GC::writeBarrierRC(f.gc(), f.a(), &f.a()->counted, value); });
}
BENCHMARK(WriteBarrierRC)->ArgName("marking")->Arg(0)->Arg(1);

void RCPtrAssign(benchmark::State& state)
{
    Fixture f(state.range(0));
    f.holdExtraCounts();
    alternateStores(state, f.b(), f.a(), [&](Target* value) { f.a()->counted = value; });
}
BENCHMARK(RCPtrAssign)->ArgName("marking")->Arg(0)->Arg(1);

// Every other store drops a count to zero and back: zero-count table appends and reaps.
void ZeroCountChurn(benchmark::State& state)
{
    Fixture f(false);
    alternateStores(state, f.b(), f.a(), [&](Target* value) { f.a()->counted = value; });
}
BENCHMARK(ZeroCountChurn);

void GuardedGet(benchmark::State& state)
{
    Fixture f(false);
    GCList<Target> traced(f.gc(), 64);
    DataList<int32_t> data(f.gc(), 64);
    for (int i = 0; i < 64; ++i) {
        traced.add(f.a());
        data.add(i);
    }
    bool useData = state.range(0);
    uint32_t i = 0;
    for (auto _ : state) {
        if (useData)
            benchmark::DoNotOptimize(data.get(i++ & 63));
        else
            benchmark::DoNotOptimize(traced.get(i++ & 63));
    }
}
BENCHMARK(GuardedGet)->ArgName("dataList")->Arg(0)->Arg(1);

} // namespace

BENCHMARK_MAIN();
