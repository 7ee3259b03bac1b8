// Cost of a legacy object's member store on a heap whose collector counts
// and collects, idle and while a mark runs, against the anchor: the same
// store on a heap whose collector keeps everything (the count changes but
// nothing waits for a reap, and no mark ever runs). Each store replaces an
// object with another, so both counts change; the number case stores a
// fresh number block.

#include "gc/collector/GCInternal.h"
#include "gc/config/GCHeapConfig.h"
#include "gc/heap/GCAutoEnter.h"
#include "gc/heap/GCHeap.h"
#include "gc/heap/HeapEnterFrame.h"
#include "legacy/objects/ScriptHeap.h"
#include "legacy/objects/ScriptObject.h"
#include "legacy/objects/ScriptObjectRoot.h"

#include <benchmark/benchmark.h>

#include <memory>

namespace {

enum Mode : int64_t { kKeeping = 0, kCollecting = 1, kMarking = 2 };

// A heap with a holder and two values rooted; the collector entered.
class Fixture {
public:
    explicit Fixture(int64_t mode)
    {
        KKgc::GCHeapConfig config;
        config.initialPages = 256;
        KKgc::GCHeap::init(config);
        m_frame = std::make_unique<KKgc::HeapEnterFrame>();
        m_gc = std::make_unique<KKgc::GC>(KKgc::GCHeap::instance());
        m_enter = std::make_unique<KKgc::GCAutoEnter>(m_gc.get());
        m_heap = mode == kKeeping ? std::make_unique<legacy::ScriptHeap>() : std::make_unique<legacy::ScriptHeap>(*m_gc);
        holder = m_heap->makeObject();
        first = m_heap->makeObject();
        second = m_heap->makeObject();
        name.setName(*m_heap, "member");
        if (mode == kMarking) {
            while (!m_gc->isMarking())
                m_gc->collectionWork();
            KKgc::GCInternal::markDrain(m_gc.get());
        }
    }
    ~Fixture()
    {
        holder.reset();
        first.reset();
        second.reset();
        m_heap.reset();
        m_enter.reset();
        m_gc.reset();
        m_frame.reset();
        KKgc::GCHeap::destroy();
    }
    legacy::ScriptHeap& heap() { return *m_heap; }

    legacy::ScriptObjectRoot holder;
    legacy::ScriptObjectRoot first;
    legacy::ScriptObjectRoot second;
    legacy::ScriptAtom name;

private:
    std::unique_ptr<KKgc::HeapEnterFrame> m_frame;
    std::unique_ptr<KKgc::GC> m_gc;
    std::unique_ptr<KKgc::GCAutoEnter> m_enter;
    std::unique_ptr<legacy::ScriptHeap> m_heap;
};

void label(benchmark::State& state)
{
    static const char* const kLabels[] = { "keeping heap (anchor)", "collecting heap", "collecting heap, marking" };
    state.SetLabel(kLabels[state.range(0)]);
}

void ObjectMemberStore(benchmark::State& state)
{
    Fixture f(state.range(0));
    const legacy::ScriptAtom values[] = { legacy::ScriptAtom::object(f.first), legacy::ScriptAtom::object(f.second) };
    size_t i = 0;
    for (auto _ : state) {
        benchmark::DoNotOptimize(f.holder->setVariable(f.name, values[i & 1]));
        ++i;
    }
    label(state);
}
BENCHMARK(ObjectMemberStore)->ArgName("heap")->Arg(kKeeping)->Arg(kCollecting)->Arg(kMarking);

void NumberMemberStore(benchmark::State& state)
{
    Fixture f(state.range(0));
    double value = 0.5;
    for (auto _ : state) {
        benchmark::DoNotOptimize(f.holder->setVariable(f.name, f.heap().number(value)));
        value += 1;
    }
    label(state);
}
// A fixed count: the keeping heap holds every block until it goes.
BENCHMARK(NumberMemberStore)->ArgName("heap")->Arg(kKeeping)->Arg(kCollecting)->Iterations(1 << 20);

} // namespace
