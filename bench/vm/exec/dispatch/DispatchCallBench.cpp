// Method calls through a resolved dispatch table, 10^7 each: the
// environment of a dispatch id called directly, and a call by binding
// (name lookup, then the table's environment). The invoker is a C++
// function standing in for a compiled body.

#include "bench/vm/core/BenchCore.h"
#include "tests/vm/support/BlockParsing.h"
#include "tests/vm/support/TypeBlockBuilder.h"
#include "tools/tvx/TvxWriter.h"
#include "vm/core/bytecodeenv/BytecodeEnv.h"
#include "vm/core/coreservices/CoreNamespaces.h"
#include "vm/core/coreservices/CoreStrings.h"
#include "vm/core/dispatch/DispatchTable.h"
#include "vm/core/hooks/EnvironmentHooks.h"
#include "vm/core/methodenv/MethodEnv.h"
#include "vm/core/methodenv/ScopeChain.h"
#include "vm/core/methodinfo/MethodInfo.h"
#include "vm/core/methodinfo/NativeInitializer.h"
#include "vm/core/names/Multiname.h"
#include "vm/core/objects/BindingAccess.h"
#include "vm/core/objects/OxmObject.h"
#include "vm/core/pool/PoolObject.h"
#include "vm/core/traits/Traits.h"
#include "vm/core/traits/TraitsBindings.h"
#include "vm/core/tvx/BytecodeParser.h"
#include "vm/exec/dispatch/DispatchTableResolver.h"

#include <benchmark/benchmark.h>

namespace {

using namespace qorex;

constexpr int64_t kOperations = 10'000'000;

// argv[0] is the receiver and argv[1] the argument, so a call with 0 returns 1.
Atom incrementArgument(MethodEnv*, int32_t, Atom* argv) { return makeIntegerAtom(integerAtomValue(argv[1]) + 1); }

class Fixture {
public:
    Fixture() : m_domain(m_env.core())
    {
        test::TypeBlockBuilder b;
        auto& p = b.pool();
        uint32_t run = b.method();
        // The class has no base, so unlike the other fixtures this one needs no Object in the
        // block or the domain.
        b.addClass({p.internPackageQName("", "Counter"), 0, kInstanceSealed, {},
                    {test::TypeBlockBuilder::trait(p.internPackageQName("", "run"), TraitKind::Method, run)}});
        std::vector<uint8_t> bytes = tvx::writeBlock(b.finish());
        NativeInitializer plain(core(), nullptr, nullptr, 0, 0);
        PoolObject* pool = BytecodeParser::parse(core(), bytes.data(), bytes.size(), nullptr, m_domain.domain(), &plain, 0);
        m_hooks.setCore(core());
        core()->setHooks(&m_hooks);
        KKgc::GC* gc = m_env.gc();
        Traits* type = pool->getClassTraits(0)->instanceTraits();
        m_roots = static_cast<Roots*>(gc->allocRootMemory(sizeof(Roots)));
        DispatchTable* table = DispatchTable::create(gc, type, nullptr, nullptr);
        // The block environment is made without a toplevel or a domain environment, as calls to
        // run need neither here.
        ScopeChain* scope = ScopeChain::create(gc, table, BytecodeEnv::create(pool, nullptr, nullptr),
                                               ScopeTypeChain::create(gc, type, nullptr, nullptr, 0), nullptr, nullptr);
        // Must come before the methodEnv call below, which reads the environments that this step
        // puts in the table.
        resolveDispatchTable(table, scope);
        m_roots->object = OxmObject::create(gc, table, nullptr);
        // Finds run by name once and keeps its index. That index is a dispatch id because the
        // binding is a method's; CallByDispatchId uses it to skip the lookup that CallByBinding
        // repeats.
        Binding binding = findObjectBinding(m_roots->object, name());
        m_dispatchId = bindingIndex(binding);
        // Sets the entry on the method behind the environment, not on the environment, so both
        // benchmarks end up in the same C++ function.
        table->methodEnv(m_dispatchId)->method()->setInvokers(reinterpret_cast<MethodEntryWord>(&incrementArgument),
                                                               nullptr);
    }
    // Detaches the hooks while m_hooks still exists. The core belongs to m_env, which is declared
    // first and destroyed last, and would otherwise be left pointing at a destroyed member.
    ~Fixture()
    {
        core()->setHooks(nullptr);
        m_env.gc()->freeRootMemory(m_roots);
    }

    OxmCore* core() const { return m_env.core(); }
    OxmObject* object() const { return m_roots->object; }
    uint32_t dispatchId() const { return m_dispatchId; }
    // Depends on nothing but the core, which is why the constructor can already use it.
    Multiname name() { return Multiname(core()->namespaces().getPublicNamespace(0), core()->strings().internStringLatin1("run")); }

private:
    struct Roots {
        OxmObject* object;
    };
    bench::BenchCore m_env;
    test::RootedDomain m_domain;
    EnvironmentHooks m_hooks;
    Roots* m_roots = nullptr;
    uint32_t m_dispatchId = 0;
};

void CallByDispatchId(benchmark::State& state)
{
    Fixture f;
    // The argument count given to invoke is 1 and leaves out the receiver, although the array
    // holds both.
    Atom argv[2] = {f.object()->atom(), makeIntegerAtom(0)};
    for (auto _ : state) {
        // Writing the result back as the next argument makes each call depend on the one before,
        // so none can be dropped: the value goes 0, 1, 2 and reaches 10,000,000 at the end.
        // Fetching the table and the environment is inside the loop and is timed with the call.
        argv[1] = f.object()->vtable()->methodEnv(f.dispatchId())->invoke(1, argv);
        benchmark::DoNotOptimize(argv[1]);
    }
    // kIsRate divides the count by the elapsed time, giving calls per second.
    state.counters["calls/s"] = benchmark::Counter(double(state.iterations()), benchmark::Counter::kIsRate);
}
BENCHMARK(CallByDispatchId)->Iterations(kOperations);

void CallByBinding(benchmark::State& state)
{
    Fixture f;
    // Built once, so the loop times the lookup by name and the call but not the interning of the
    // name.
    Multiname name = f.name();
    Atom argv[2] = {f.object()->atom(), makeIntegerAtom(0)};
    for (auto _ : state) {
        argv[1] = callPropertyByBinding(f.object(), name, 1, argv);
        benchmark::DoNotOptimize(argv[1]);
    }
    state.counters["calls/s"] = benchmark::Counter(double(state.iterations()), benchmark::Counter::kIsRate);
}
BENCHMARK(CallByBinding)->Iterations(kOperations);

} // namespace
