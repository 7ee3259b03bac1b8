// The document's whole frame in the lab bundle, as qrishell plays it: 100 g
// of water and 40 sodium pieces in the vessel, the frame loop of main with
// everything the program has, and the software rasterizer's paint, render
// workers off. Two figures: the frame whose update saves (the 51st, 101st,
// ... update: Saver.Save builds 41 records and flushes the shared object)
// and the frame after it, which does not. Wall-clock ms against the 16.7 ms
// budget of a 60 Hz frame; the pieces are added through main.addMass.

#include "scriptblocks/lab/classes/main.h"
#include "scriptblocks/lab/ids/DatabaseIds.h"

#include "lab/model/support/LabScript.h"
#include "tools/labprobe/SceneRun.h"
#include "vm/core/classes/ClassClosure.h"

#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>

namespace {

namespace ids = qorex::scriptblocks::lab;
using qorex::Atom;
using qorex::script::Env;

constexpr int kPieces = 40;
constexpr double kFrameBudgetMs = 1000.0 / 60;

lab::probe::SceneSession& session()
{
    static lab::probe::SceneSession* shared = nullptr;
    if (shared)
        return *shared;
    std::string sandbox = (std::filesystem::temp_directory_path() / "lab-document-bench-XXXXXX").string();
    if (!mkdtemp(sandbox.data()))
        std::abort();
    lab::probe::BundleRun run;
    run.bundleFolder = LAB_BENCH_BUNDLE;
    run.sandbox = sandbox;
    shared = new lab::probe::SceneSession(run);
    int frame = 0;
    if (!shared->error().empty() || !shared->awaitCatalogue(frame))
        std::abort();
    const std::string failure = shared->run([](Env env) {
        Atom main = lab::script::blockClass(env, ids::classes::main::names::self)->atom();
        Atom database = lab::script::blockClass(env, ids::classes::Database::names::self)->atom();
        auto chem = [&](const char* code) { return qorex::script::callProperty(env, database, qorex::script::Literal {"GetChem"}, {lab::script::textAtom(env, code)}); };
        qorex::script::callProperty(env, lab::script::getNamed(env, main, "MainLiquid"), qorex::script::Literal {"addVolume"},
                                    {qorex::script::toAtom(env, 100.0), chem("H2O"), qorex::script::toAtom(env, 25.0)});
        for (int i = 0; i < kPieces; ++i)
            qorex::script::callProperty(env, main, qorex::script::Literal {"addMass"},
                                        {qorex::script::toAtom(env, 2.5), chem("Na"), qorex::script::toAtom(env, 25.0),
                                         qorex::script::toAtom(env, 80.0 + 12 * (i % 40)), qorex::script::toAtom(env, 300.0 + 10 * (i / 40))});
    });
    if (!failure.empty()) {
        std::fprintf(stderr, "the vessel cannot be filled: %s\n", failure.c_str());
        std::abort();
    }
    return *shared;
}

double saveTime()
{
    double out = 0;
    session().run([&](Env env) {
        Atom document = qorex::script::callProperty(env, session().stage()->atom(), qorex::script::Literal {"getChildAt"}, {qorex::script::toAtom(env, int32_t(0))});
        out = qorex::script::toNumber(env, lab::script::getNamed(env, document, "SaveTime"));
    });
    return out;
}

double timedFrame(int& frame)
{
    const auto began = std::chrono::steady_clock::now();
    if (!session().tick(frame++))
        std::abort();
    return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - began).count();
}

void BM_DocumentFrame(benchmark::State& state)
{
    static int frame = 0;
    double saving = 0, plain = 0;
    int count = 0;
    for (auto _ : state) {
        // Up to the frame whose update saves: SaveTime has reached the period.
        while (saveTime() != 50)
            (void)timedFrame(frame);
        const double withSave = timedFrame(frame);
        const double without = timedFrame(frame);
        saving += withSave;
        plain += without;
        ++count;
        state.SetIterationTime((withSave + without) / 1000);
    }
    state.counters["ms_frame_with_save"] = saving / count;
    state.counters["ms_frame_without_save"] = plain / count;
    state.counters["budget_ms"] = kFrameBudgetMs;
    state.counters["pieces"] = kPieces;
}

BENCHMARK(BM_DocumentFrame)->Iterations(4)->UseManualTime()->Unit(benchmark::kMillisecond);

} // namespace
