// GetChem over a catalogue of 150 chemicals, by shown name (any case) and
// by code, every chemical looked up in turn: the index (Database.GetChem)
// against the anchor, the linear scan over the catalogue in its order that
// the index stands in for. Alternated pairs of runs; the figures are the
// index's time over the scan's (below 1, the index is faster) and the
// nanoseconds of one lookup each.

#include "bench/vm/core/PairedRatio.h"

#include "scriptblocks/lab/classes/Database.h"

#include "lab/model/db/ChemScan.h"
#include "lab/model/loader/CatalogueFeed.h"
#include "lab/model/support/LabScript.h"
#include "tools/labprobe/LabProber.h"
#include "vm/core/classes/ClassClosure.h"
#include "vm/core/strings/String.h"

#include <benchmark/benchmark.h>

#include <string>

namespace {

constexpr int kChemicals = 150;
constexpr int kPairs = 15;
constexpr int kRounds = 20;

// A chemicals file of kChemicals rows with codes C0.. and names Chemical 0...
std::string catalogueText()
{
    std::string text = "Key,Type,State,Avaliable,Name,CName,DName\r";
    for (int i = 0; i < kChemicals; ++i) {
        const std::string n = std::to_string(i);
        text += "C" + n + ",Solid,1,1,Chemical " + n + ",C" + n + ",C" + n + ",1,1,1,1,0,0,100,1\r";
    }
    return text;
}

enum class By { Name, Code };

void lookups(benchmark::State& state, By by)
{
    lab::probe::LabProber prober({});
    prober.run([&](qorex::script::Env env) {
        namespace ids = qorex::scriptblocks::lab;
        lab::completeLoad(env, lab::DataFile::Chemicals, catalogueText());
        qorex::ClassClosure* database = lab::script::blockClass(env, ids::classes::Database::names::self);
        // On the stack, where the collector sees them.
        qorex::Atom keys[kChemicals];
        for (int i = 0; i < kChemicals; ++i)
            keys[i] = lab::script::textAtom(env, by == By::Name ? "CHEMICAL " + std::to_string(i) : "C" + std::to_string(i));
        auto run = [&](auto&& lookup) {
            const double start = qorex::bench::processCpuNanos();
            for (int r = 0; r < kRounds; ++r)
                for (qorex::Atom key : keys)
                    benchmark::DoNotOptimize(lookup(qorex::atomPointer<qorex::String>(key)));
            return (qorex::bench::processCpuNanos() - start) / (kRounds * kChemicals);
        };
        auto indexed = [&] { return run([&](qorex::String* key) { return ids::DatabaseBodies::static_GetChem(env, database, key); }); };
        auto scanned = [&] { return run([&](qorex::String* key) { return lab::scanChem(env, key); }); };
        for (auto _ : state) {
            qorex::bench::PairedFigures f = qorex::bench::alternatePairs(kPairs, indexed, scanned);
            qorex::bench::reportPairs(state, by == By::Name ? "GetChem by name" : "GetChem by code", "scan", f);
            state.counters["ns_per_lookup"] = f.oursMedianNs;
            state.counters["scan_ns_per_lookup"] = f.anchorMedianNs;
        }
    });
}

void BM_GetChemByName(benchmark::State& state) { lookups(state, By::Name); }
void BM_GetChemByCode(benchmark::State& state) { lookups(state, By::Code); }

BENCHMARK(BM_GetChemByName)->Iterations(1)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_GetChemByCode)->Iterations(1)->Unit(benchmark::kMillisecond);

} // namespace
