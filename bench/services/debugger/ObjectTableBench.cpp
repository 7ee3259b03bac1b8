// What a legacy object's life (made, named by nothing, freed by counting)
// costs with the debugger's object table installed on its heap. Anchor: the
// same life on a heap without one. Then with the table installed and its
// tool away (the end of each object only looks its id up), and with the
// tool connected and not squelched (each object gets an id and a 3 when
// made, a 4 and its entry gone when freed; the sends go nowhere). The
// "table" counter is the table's size at the end: what a long debugging
// session keeps.

#include "gc/collector/GCInternal.h"
#include "gc/collector/ZeroCountTable.h"
#include "gc/config/GCHeapConfig.h"
#include "gc/heap/GCAutoEnter.h"
#include "gc/heap/GCHeap.h"
#include "gc/heap/HeapEnterFrame.h"
#include "legacy/objects/ScriptHeap.h"
#include "legacy/objects/ScriptObject.h"
#include "services/debugger/player/LegacyReports.h"

#include <benchmark/benchmark.h>

#include <memory>

namespace {

using services::debugger::LegacyReports;

enum Mode : int64_t { kNoTable = 0, kToolAway = 1, kToolConnected = 2 };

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
        m_heap = std::make_unique<legacy::ScriptHeap>(*m_gc);
        if (mode != kNoTable) {
            const LegacyReports::Flags flags { mode == kToolConnected, false, false };
            reports = std::make_unique<LegacyReports>(
                *m_heap, [this](uint32_t, services::debugger::Record) { ++sent; }, [flags] { return flags; });
        }
    }
    ~Fixture()
    {
        reports.reset();
        m_heap.reset();
        m_enter.reset();
        m_gc.reset();
        m_frame.reset();
        KKgc::GCHeap::destroy();
    }
    legacy::ScriptHeap& heap() { return *m_heap; }
    KKgc::GC& gc() { return *m_gc; }

    std::unique_ptr<LegacyReports> reports;
    uint64_t sent = 0;

private:
    std::unique_ptr<KKgc::HeapEnterFrame> m_frame;
    std::unique_ptr<KKgc::GC> m_gc;
    std::unique_ptr<KKgc::GCAutoEnter> m_enter;
    std::unique_ptr<legacy::ScriptHeap> m_heap;
};

void ObjectLife(benchmark::State& state)
{
    Fixture f(state.range(0));
    constexpr int kBatch = 256;
    for (auto _ : state) {
        for (int i = 0; i < kBatch; ++i)
            benchmark::DoNotOptimize(f.heap().makeObject());
        f.gc().zeroCountTable().reap(false);
    }
    state.SetItemsProcessed(state.iterations() * kBatch);
    state.counters["table"] = double(f.reports ? f.reports->objectTableSize() : 0);
    state.counters["sent_per_object"] = double(f.sent) / double(state.iterations() * kBatch);
    static const char* const kLabels[] = { "no table (anchor)", "table, tool away", "table, tool connected" };
    state.SetLabel(kLabels[state.range(0)]);
}
BENCHMARK(ObjectLife)->ArgName("debugger")->Arg(kNoTable)->Arg(kToolAway)->Arg(kToolConnected);

} // namespace
