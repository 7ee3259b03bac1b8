// The shelf's frame share, Library.update, over the lab's whole catalogue
// on labprobe's scene session (640 × 1136): open (every item's update:
// the label's fade and rise, three property writes) and closed (only the
// dots' delayed call cancelled). The figure is the wall-clock µs of one
// call, against the anchor of the 16.7 ms budget of a 60 Hz frame.

#include "scriptblocks/lab/classes/Library.h"
#include "scriptblocks/lab/classes/Window.h"
#include "scriptblocks/lab/classes/main.h"

#include "lab/model/support/LabScript.h"
#include "tools/labprobe/SceneRun.h"
#include "vm/core/classes/ClassClosure.h"
#include "vm/core/objects/ObjectAtom.h"
#include "vm/core/objects/OxmObject.h"

#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdlib>

namespace {

namespace ids = qorex::scriptblocks::lab;
using qorex::OxmObject;

constexpr int kCalls = 200;
constinit qorex::script::Literal kAddChild {"addChild"};
constexpr double kBudgetMs = 1000.0 / 60;

lab::probe::SceneSession& session()
{
    // Kept for the process (see SceneSession).
    static auto* shared = new lab::probe::SceneSession(LAB_BENCH_MOVIE, LAB_BENCH_CSV, 0);
    if (!shared->error().empty())
        std::abort();
    return *shared;
}

OxmObject* shelf(bool open)
{
    OxmObject* library = nullptr;
    const std::string raised = session().run([&](qorex::script::Env env) {
        OxmObject* stage = lab::script::notNull(env, session().stage());
        ids::WindowBodies::static_init(env, lab::script::blockClass(env, ids::classes::Window::names::self), stage);
        library = qorex::atomPointer<OxmObject>(qorex::script::construct(env, lab::script::blockClass(env, ids::classes::Library::names::self)->atom()));
        ids::mainStaticSlots::set_ReagentLibrary(lab::script::blockClass(env, ids::classes::main::names::self), library->atom());
        qorex::script::callProperty(env, stage->atom(), kAddChild, {library->atom()});
        qorex::script::callMethod(env, library, ids::classes::Library::init);
        if (open)
            qorex::script::callMethod(env, library, ids::classes::Library::Open, {qorex::kTrueAtom});
    });
    if (!raised.empty())
        std::abort();
    return library;
}

void BM_ShelfUpdate(benchmark::State& state)
{
    const bool open = state.range(0) != 0;
    OxmObject* library = shelf(open);
    size_t items = 0;
    (void)session().run([&](qorex::script::Env env) { items = lab::script::arrayLength(env, qorex::atomOrNull(ids::LibrarySlots::get_reagents(library))); });
    for (auto _ : state) {
        double elapsed = 0;
        const std::string raised = session().run([&](qorex::script::Env env) {
            const auto began = std::chrono::steady_clock::now();
            for (int i = 0; i < kCalls; ++i)
                qorex::script::callMethod(env, library, ids::classes::Library::update);
            elapsed = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - began).count() / kCalls;
        });
        if (!raised.empty())
            std::abort();
        state.SetIterationTime(elapsed / 1000);
        state.counters["items"] = double(items);
        state.counters["us_per_update"] = elapsed * 1000;
        state.counters["budget_ms"] = kBudgetMs;
        state.counters["share_of_budget"] = elapsed / kBudgetMs;
    }
}

BENCHMARK(BM_ShelfUpdate)->ArgName("open")->Arg(1)->Arg(0)->Iterations(5)->UseManualTime()->Unit(benchmark::kMicrosecond);

} // namespace
