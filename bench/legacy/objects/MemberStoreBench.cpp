// Cost of a legacy object's member store on a heap whose collector counts
// and collects, idle and while a mark runs, against the anchor: the same
// store on a heap whose collector keeps everything (the count changes but
// nothing waits for a reap, and no mark ever runs). Each store replaces an
// object with another, so both counts change; the number case stores a
// fresh number block.

#include "bench/legacy/objects/BenchHeap.h"
#include "gc/collector/GCInternal.h"
#include "legacy/objects/ScriptHeap.h"
#include "legacy/objects/ScriptObject.h"
#include "legacy/objects/ScriptObjectRoot.h"

#include <benchmark/benchmark.h>

namespace {

enum Mode : int64_t { kKeeping = 0, kCollecting = 1, kMarking = 2 };

// A heap with a holder and two values rooted; the collector entered.
class Fixture {
public:
    explicit Fixture(int64_t mode)
        : m_base(mode == kKeeping)
    {
        holder = heap().makeObject();
        first = heap().makeObject();
        second = heap().makeObject();
        name.setName(heap(), "member");
        if (mode == kMarking) {
            KKgc::GC* gc = &m_base.gc();
            while (!gc->isMarking())
                gc->collectionWork();
            KKgc::GCInternal::markDrain(gc);
        }
    }
    ~Fixture()
    {
        holder.reset();
        first.reset();
        second.reset();
    }
    legacy::ScriptHeap& heap() { return m_base.heap(); }

private:
    legacy::bench::BenchHeap m_base;

public:
    legacy::ScriptObjectRoot holder;
    legacy::ScriptObjectRoot first;
    legacy::ScriptObjectRoot second;
    legacy::ScriptAtom name;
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
