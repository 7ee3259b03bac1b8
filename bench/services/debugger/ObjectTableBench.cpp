// What a legacy object's life (made, named by nothing, freed by counting)
// costs with the debugger's object table installed on its heap. Anchor: the
// same life on a heap without one. Then with the table installed and its
// tool away (the end of each object only looks its id up), and with the
// tool connected and not squelched (each object gets an id and a 3 when
// made, a 4 and its entry gone when freed; the sends go nowhere). The
// "table" counter is the table's size at the end: what a long debugging
// session keeps.

#include "bench/legacy/objects/BenchHeap.h"
#include "gc/collector/ZeroCountTable.h"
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
        : m_base(false)
    {
        if (mode != kNoTable) {
            const LegacyReports::Flags flags { mode == kToolConnected, false, false };
            reports = std::make_unique<LegacyReports>(
                heap(), [this](uint32_t, services::debugger::Record) { ++sent; }, [flags] { return flags; });
        }
    }
    ~Fixture() { reports.reset(); }
    legacy::ScriptHeap& heap() { return m_base.heap(); }
    KKgc::GC& gc() { return m_base.gc(); }

private:
    legacy::bench::BenchHeap m_base;

public:
    std::unique_ptr<LegacyReports> reports;
    uint64_t sent = 0;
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
