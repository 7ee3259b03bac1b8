// The player VM core: construction with both library blocks, against the
// builtin block alone on a bare core (the anchor: what the player block
// adds); constantString against interning the same literal; toplevelFor of
// a realm that has its toplevel. Target: construction well under 50 ms.

#include "gc/collector/GC.h"
#include "gc/config/GCConfig.h"
#include "gc/config/GCHeapConfig.h"
#include "gc/heap/GCAutoEnter.h"
#include "gc/heap/HeapEnterFrame.h"
#include "gc/heap/GCHeap.h"
#include "player/vm/oxmcore/PlayerOxmCore.h"
#include "player/vm/realm/ScriptMovie.h"
#include "vm/builtins/decls/BuiltinLibraryTables.h"
#include "vm/builtins/xml/XMLEnvironmentHooks.h"
#include "vm/core/coreservices/CoreInterrupts.h"
#include "vm/core/coreservices/CoreStrings.h"
#include "vm/core/domain/Domain.h"
#include "vm/exec/execmgr/ExecutionManager.h"
#include "vm/exec/interpreter/InterpreterSupport.h"

#include <benchmark/benchmark.h>

#include <memory>

namespace {

using namespace coreplayer;

// One heap for the process's benchmarks, made on first use.
KKgc::GC& collector()
{
    // A local type with one static instance, so the heap is set up once, on the first call,
    // whichever benchmark runs first.
    struct Heap {
        Heap()
        {
            KKgc::GCHeapConfig config;
            config.initialPages = 4096;
            // The heap is initialised before the collector is made, because the collector is built
            // on GCHeap::instance().
            KKgc::GCHeap::init(config);
            gc = std::make_unique<KKgc::GC>(KKgc::GCHeap::instance(), KKgc::GCConfig {});
        }
        std::unique_ptr<KKgc::GC> gc;
    };
    static Heap* heap = new Heap;   // never torn down: the process ends with the benchmarks
    return *heap->gc;
}

// The core is made and destroyed inside the loop, so the figure covers teardown as well as
// construction.
void BM_CoreWithBothBlocks(benchmark::State& state)
{
    KKgc::GC& gc = collector();
    KKgc::HeapEnterFrame frame;
    // The frame and the collector entry open before the loop and close after it. Their own cost
    // stays out of the timing, and each core is destroyed while the collector is still entered.
    KKgc::GCAutoEnter enter(&gc);
    for (auto _ : state) {
        auto core = std::make_unique<PlayerOxmCore>(&collector(), nullptr, false);
        benchmark::DoNotOptimize(core->playerLibraryPool());
    }
}
BENCHMARK(BM_CoreWithBothBlocks)->Unit(benchmark::kMillisecond);

// Wires a core by hand with hooks, stack limit, configuration, execution manager and bytecode
// support, then makes only the builtin runtime on it. All of this wiring and its teardown is
// inside the timed loop.
void BM_AnchorBareCoreWithBuiltinBlock(benchmark::State& state)
{
    KKgc::GC& gc = collector();
    KKgc::HeapEnterFrame frame;
    KKgc::GCAutoEnter enter(&gc);
    for (auto _ : state) {
        qorex::OxmCore core(&collector());
        qorex::XMLEnvironmentHooks hooks;
        hooks.setCore(&core);
        core.setHooks(&hooks);
        core.interrupts().setStackLimitForCallingThread();
        core.configuration().allowUnboundNatives = true;
        auto manager = qorex::ExecutionManager::install(&core);
        qorex::InterpreterSupport bytecode;
        manager->setBytecodeSupport(&bytecode);
        {
            // The inner block ends the runtime's life before the manager, the bytecode support and
            // the core it was built on go away.
            qorex::BuiltinRuntime runtime(&core, qorex::Domain::create(&core, nullptr), qorex::builtinLibraryTables());
            benchmark::DoNotOptimize(runtime.toplevel());
        }
        // The bytecode support is declared after the manager, so leaving the scope would destroy
        // it first, with the manager still set to use it. The explicit reset turns that order
        // round.
        manager.reset();
        // The hooks object also dies before the core, so the core's pointer to it is cleared while
        // both still exist.
        core.setHooks(nullptr);
    }
}
BENCHMARK(BM_AnchorBareCoreWithBuiltinBlock)->Unit(benchmark::kMillisecond);

// Members are built in declaration order: the core first, then the realm, then the movie, which
// takes the realm's address. Moving the fields would change that order.
struct CoreWithMovie {
    CoreWithMovie() : core(&collector(), nullptr, false), realm(&collector()), movie(&collector(), &realm, "app:/b.qvx", 32)
    {
        // Asks for the toplevel once up front, so a benchmark that uses this struct starts with
        // the realm already holding one.
        core.toplevelFor(movie);
    }
    // The destructor body runs before any member is destroyed, so the realm is cleared while the
    // movie and the core are still alive.
    ~CoreWithMovie() { realm.clear(); }
    PlayerOxmCore core;
    SecurityRealm realm;
    ScriptMovie movie;
};

void BM_ConstantString(benchmark::State& state)
{
    KKgc::GC& gc = collector();
    KKgc::HeapEnterFrame frame;
    KKgc::GCAutoEnter enter(&gc);
    CoreWithMovie world;
    int32_t index = 0;
    for (auto _ : state) {
        benchmark::DoNotOptimize(world.core.constantString(index));
        // The index runs from 0 to 554 and then returns to 0, so 555 iterations in a row each ask
        // for a different string.
        index = index == 554 ? 0 : index + 1;
    }
}
BENCHMARK(BM_ConstantString);

void BM_AnchorInternTheSameLiteral(benchmark::State& state)
{
    KKgc::GC& gc = collector();
    KKgc::HeapEnterFrame frame;
    KKgc::GCAutoEnter enter(&gc);
    CoreWithMovie world;
    for (auto _ : state)
        benchmark::DoNotOptimize(world.core.strings().internStringLatin1("enterFrame"));
}
BENCHMARK(BM_AnchorInternTheSameLiteral);

void BM_ToplevelForAMadeRealm(benchmark::State& state)
{
    KKgc::GC& gc = collector();
    KKgc::HeapEnterFrame frame;
    KKgc::GCAutoEnter enter(&gc);
    // The constructor has already called toplevelFor on this movie, so the loop times repeat
    // lookups and not the making of a toplevel.
    CoreWithMovie world;
    for (auto _ : state)
        benchmark::DoNotOptimize(world.core.toplevelFor(world.movie));
}
BENCHMARK(BM_ToplevelForAMadeRealm);

} // namespace
