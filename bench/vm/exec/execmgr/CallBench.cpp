// The cost of one call, 10^7 calls each: a plain C++ virtual call; the
// generated compiled body Counter.add (tests/vm/exec/script/Counter.decl)
// called through the receiver's dispatch table, by the typed layer's
// method id and straight through the table's method environment (its
// generated thunk counts, converts and links the frame); the same method
// called late-bound by name; and the same loop in node --jitless and Lua
// 5.4 (call_loop.js, call_loop.lua; skipped when the program is absent).
//
// Each benchmark prints ns_per_call and, as counters, its ratio to the
// plain virtual call (x_virtual) and, for the references, the compiled
// dispatch-table call's ratio to them (dispatch_x: above 1, ours is
// slower). Ratios need the benchmarks they compare with in the same run.
// The VM's calls are also paired with the virtual call: blocks of 10^6
// calls of each in turn, the median and range of the block ratios printed
// (x_virtual_pairs).

#include "bench/vm/core/BuiltinLibraryBench.h"
#include "bench/vm/core/PairedRatio.h"
#include "gc/roots/GCRoot.h"
#include "scriptblocks/builtin/BuiltinBlockIds.h"
#include "scriptblocks/example/classes/Counter.h"
#include "scriptblocks/example/ExampleBlockIds.h"
#include "vm/core/bytecodeenv/BytecodeEnv.h"
#include "vm/core/classes/ClassClosure.h"
#include "vm/core/coreservices/CoreStrings.h"
#include "vm/core/dispatch/DispatchTable.h"
#include "vm/core/domain/Domain.h"
#include "vm/core/frames/MethodFrame.h"
#include "vm/core/methodenv/MethodEnv.h"
#include "vm/core/methodenv/ScopeChain.h"
#include "vm/core/methodinfo/NativeInitializer.h"
#include "vm/core/names/ApiVersions.h"
#include "vm/core/objects/BindingAccess.h"
#include "vm/core/objects/OxmObject.h"
#include "vm/core/pool/PoolObject.h"
#include "vm/core/toplevel/Toplevel.h"
#include "vm/core/traits/Traits.h"
#include "vm/core/traits/TraitsBindings.h"
#include "vm/core/tvx/BytecodeParser.h"
#include "vm/exec/dispatch/DispatchTableResolver.h"
#include "vm/exec/script/ScriptOps.h"

#include <benchmark/benchmark.h>

#include <chrono>
#include <map>
#include <string>

namespace qorex {
namespace {

namespace example = scriptblocks::example;

constexpr int64_t kCalls = 10'000'000;
constexpr int32_t kStartCount = 100;   // Counter's declared m_count

// ns per call of the benchmarks run so far, by name.
std::map<std::string, double>& figures()
{
    static std::map<std::string, double> byName;
    return byName;
}

void record(benchmark::State& state, const char* name, double nanosPerCall)
{
    figures()[name] = nanosPerCall;
    state.counters["ns_per_call"] = nanosPerCall;
    auto virtualCall = figures().find("virtual");
    if (virtualCall != figures().end() && virtualCall->second > 0)
        state.counters["x_virtual"] = nanosPerCall / virtualCall->second;
}

// Runs 'call' kCalls times; 'finalCount' reads the counter afterwards,
// which must have grown by one per call.
template<class Call, class Count> void timeCalls(benchmark::State& state, const char* name, Call&& call, Count&& finalCount)
{
    auto start = std::chrono::steady_clock::now();
    for (auto _ : state)
        call();
    double nanos = std::chrono::duration<double, std::nano>(std::chrono::steady_clock::now() - start).count();
    if (finalCount() != kStartCount + state.iterations()) {
        state.SkipWithError("the counter did not count every call");
        return;
    }
    record(state, name, nanos / double(state.iterations()));
}

// ---- (a) A plain C++ virtual call. ----

class Adder {
public:
    virtual ~Adder() = default;
    virtual double add(double n) = 0;
};

class CountingAdder final : public Adder {
public:
    [[gnu::noinline]] double add(double n) override { return m_count += int32_t(n); }
    int32_t count() const { return m_count; }

private:
    int32_t m_count = kStartCount;
};

void plainVirtualCall(benchmark::State& state)
{
    CountingAdder counting;
    Adder* adder = &counting;
    benchmark::DoNotOptimize(adder);   // the dynamic type is not known at the call
    timeCalls(
        state, "virtual", [&] { benchmark::DoNotOptimize(adder->add(1)); }, [&] { return int64_t(counting.count()); });
}

constexpr int kPairs = 9;
constexpr int64_t kBlockCalls = 1'000'000;

// A block of kBlockCalls virtual calls, the anchor of the paired figures.
double virtualBlockNanos()
{
    static CountingAdder counting;
    Adder* adder = &counting;
    benchmark::DoNotOptimize(adder);
    return bench::timeNanos([&] {
        for (int64_t i = 0; i < kBlockCalls; ++i)
            benchmark::DoNotOptimize(adder->add(1));
    });
}

// 'call' in blocks against the virtual call's blocks.
template<class Call> void pairWithVirtual(benchmark::State& state, const char* name, Call&& call)
{
    auto ours = [&] {
        return bench::timeNanos([&] {
            for (int64_t i = 0; i < kBlockCalls; ++i)
                call();
        });
    };
    bench::PairedFigures f = bench::alternatePairs(kPairs, ours, virtualBlockNanos);
    bench::reportPairs(state, name, "virtual_pairs", f);
}

// ---- The VM: the builtin library, the example block and one Counter. ----

class CounterVm {
public:
    CounterVm()
    {
        loadExampleBlock(Domain::create(core(), m_library.libraryDomain()));
        m_rooted.counter = makeCounter();
        // Bodies run in the Counter's environment, as its own methods would.
        m_bodyEnv = counterTable()->init();
        m_frame.enter(core(), m_bodyEnv);
    }
    ~CounterVm() { m_frame.exit(core()); }
    CounterVm(const CounterVm&) = delete;
    CounterVm& operator=(const CounterVm&) = delete;

    OxmCore* core() const { return m_library.core(); }
    Toplevel* toplevel() const { return m_library.toplevel(); }
    OxmObject* counter() const { return m_rooted.counter; }
    DispatchTable* counterTable() const { return m_rooted.counter->vtable(); }
    script::Env env() const { return script::Env(m_bodyEnv); }
    int64_t count() const { return int64_t(example::CounterSlots::get_m_count(counter())); }
    // The dispatch-table index of the public method 'name'.
    uint32_t dispatchId(const char* name) const
    {
        Namespace* ns = nullptr;
        Binding b = counterTable()->traits()->getTraitsBindings()->findBindingByName(core()->strings().internConstantString(name), &ns);
        return bindingIndex(b);
    }

private:
    void loadExampleBlock(Domain* domain)
    {
        NativeInitializer init(core(), nullptr, &example::descriptor, example::kMethodCount, example::kClassCount);
        init.fillInMethods(example::nativeMethods);
        init.fillInClasses(example::nativeClasses);
        m_rooted.pool = BytecodeParser::parse(core(), example::descriptor.block, example::descriptor.blockLength, nullptr,
                                              domain, &init, kMaxApiVersion);
        m_rooted.blockEnv = BytecodeEnv::create(m_rooted.pool, nullptr, nullptr);
    }
    // What newclass does for Counter (tables, scope, factory, class
    // initializer), then `new Counter()`.
    OxmObject* makeCounter()
    {
        KKgc::GC* gc = m_library.gc();
        Traits* ctraits = m_rooted.pool->getClassTraits(uint32_t(example::classes::Counter::id));
        DispatchTable* cvtable = DispatchTable::create(gc, ctraits, nullptr, toplevel());
        DispatchTable* ivtable = DispatchTable::create(gc, ctraits->instanceTraits(),
                                                       toplevel()->getBuiltinClass(BuiltinClassId::Object)->ivtable(),
                                                       toplevel());
        cvtable->setIvtable(ivtable);
        ScopeChain* scope = ScopeChain::create(gc, cvtable, m_rooted.blockEnv,
                                               ScopeTypeChain::create(gc, ctraits, nullptr, nullptr, 0), nullptr, nullptr);
        resolveDispatchTable(cvtable, scope);
        resolveDispatchTable(ivtable, ScopeChain::copyFor(gc, scope, ivtable));
        using ClassFactory = ClassClosure* (*)(DispatchTable*);
        ClassClosure* cls = reinterpret_cast<ClassFactory>(ctraits->createClassClosure())(cvtable);
        m_rooted.cls = cls;
        Atom argv[1] = {cls->atom()};
        cvtable->init()->invoke(0, argv);
        return atomPointer<OxmObject>(cls->construct(0, argv));
    }

    bench::BuiltinLibraryBench m_library;
    struct Rooted {
        PoolObject* pool;
        BytecodeEnv* blockEnv;
        ClassClosure* cls;
        OxmObject* counter;
    };
    Rooted m_rooted = {};
    KKgc::GCRoot m_root {m_library.gc(), &m_rooted, sizeof(m_rooted)};
    MethodEnv* m_bodyEnv = nullptr;   // reached through the Counter's table
    MethodFrame m_frame;
};

// ---- (b) The compiled body through the dispatch table. ----

// As a compiled body calls a method: script::callMethod by method id (the
// receiver's type checked, its table's entry for the id called).
void compiledByMethodId(benchmark::State& state)
{
    CounterVm vm;
    script::Env env = vm.env();
    OxmObject* counter = vm.counter();
    Atom one = makeIntegerAtom(1);
    auto call = [&] { benchmark::DoNotOptimize(script::callMethod(env, counter, example::classes::Counter::add, {one})); };
    timeCalls(state, "dispatch", call, [&] { return vm.count(); });
    pairWithVirtual(state, "compiled by method id", call);
}

// The table's method environment for a dispatch id known ahead, invoked
// with the receiver first: the generated thunk alone.
void compiledByDispatchSlot(benchmark::State& state)
{
    CounterVm vm;
    uint32_t id = vm.dispatchId("add");
    Atom argv[2] = {vm.counter()->atom(), makeIntegerAtom(1)};
    auto call = [&] {
        argv[0] = vm.counter()->atom();
        argv[1] = makeIntegerAtom(1);
        benchmark::DoNotOptimize(vm.counter()->vtable()->methodEnv(id)->invoke(1, argv));
    };
    timeCalls(state, "dispatchSlot", call, [&] { return vm.count(); });
    pairWithVirtual(state, "compiled by dispatch slot", call);
}

// ---- (c) Late-bound by name. ----

// script::callProperty with the block's multiname of add: the binding
// looked up in the receiver's table on every call.
void lateBoundByName(benchmark::State& state)
{
    CounterVm vm;
    script::Env env = vm.env();
    Atom counter = vm.counter()->atom();
    Atom one = makeIntegerAtom(1);
    auto call = [&] { benchmark::DoNotOptimize(script::callProperty(env, counter, example::classes::Counter::names::add, {one})); };
    timeCalls(state, "lateBound", call, [&] { return vm.count(); });
    pairWithVirtual(state, "late-bound by name", call);
}

// ---- References. ----

void referenceLoop(benchmark::State& state, const char* program, const char* name, const std::string& command)
{
    double nanosPerCall = bench::reportReferenceRun(state, program, command, double(kCalls));
    if (nanosPerCall <= 0)
        return;
    record(state, name, nanosPerCall);
    auto dispatch = figures().find("dispatch");
    if (dispatch != figures().end())
        state.counters["dispatch_x"] = dispatch->second / nanosPerCall;
}

void nodeJitless(benchmark::State& state)
{
    referenceLoop(state, "node", "node", "node --jitless " QX_BENCH_DIR "/call_loop.js");
}
void lua54(benchmark::State& state) { referenceLoop(state, "lua5.4", "lua", "lua5.4 " QX_BENCH_DIR "/call_loop.lua"); }

BENCHMARK(plainVirtualCall)->Iterations(kCalls);
BENCHMARK(compiledByMethodId)->Iterations(kCalls);
BENCHMARK(compiledByDispatchSlot)->Iterations(kCalls);
BENCHMARK(lateBoundByName)->Iterations(kCalls);
BENCHMARK(nodeJitless)->Iterations(1)->UseManualTime();
BENCHMARK(lua54)->Iterations(1)->UseManualTime();

} // namespace
} // namespace qorex
