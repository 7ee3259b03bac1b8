// Late-bound access as compiled code reaches it: get, set and call through
// the Toplevel by binding (a dynamic property of a dynamic object, a slot
// and a method of a sealed one), and global definitions through the
// block's finddef cache (hits) and through the domain (each time resolved).
// 10^7 operations each.

#include "bench/vm/core/BenchCore.h"
#include "gc/roots/GCRoot.h"
#include "tests/vm/support/DefinitionBlock.h"
#include "tools/tvx/TvxWriter.h"
#include "vm/core/bytecodeenv/BytecodeEnv.h"
#include "vm/core/classtable/BuiltinClassTable.h"
#include "vm/core/coreservices/CoreNamespaces.h"
#include "vm/core/coreservices/CoreStrings.h"
#include "vm/core/dispatch/DispatchTable.h"
#include "vm/core/domain/Domain.h"
#include "vm/core/domain/DomainEnv.h"
#include "vm/core/frames/MethodFrame.h"
#include "vm/core/hooks/EnvironmentHooks.h"
#include "vm/core/methodenv/MethodEnv.h"
#include "vm/core/methodenv/ScopeChain.h"
#include "vm/core/methodenv/ScriptEnv.h"
#include "vm/core/methodinfo/MethodInfo.h"
#include "vm/core/methodinfo/NativeInitializer.h"
#include "vm/core/names/Multiname.h"
#include "vm/core/names/Namespace.h"
#include "vm/core/objects/OxmObject.h"
#include "vm/core/pool/PoolObject.h"
#include "vm/core/toplevel/Toplevel.h"
#include "vm/core/traits/Traits.h"
#include "vm/core/tvx/BytecodeParser.h"
#include "vm/exec/aot/AotRuntime.h"
#include "vm/exec/dispatch/DispatchTableResolver.h"
#include "vm/exec/domainlookup/DomainManager.h"
#include "vm/exec/envops/EnvOps.h"
#include "vm/exec/helpers/ExecHelpers.h"

#include <benchmark/benchmark.h>

#include <vector>

namespace {

using namespace qorex;

constexpr int64_t kOperations = 10'000'000;

// Object, and pkg::Widget with the slot x and the method m.
tvx::Block widgetBlock()
{
    test::DefinitionBlock d = test::makeDefinitionBlock("pkg", "Widget");
    tvx::Block& b = d.block;
    tvx::PoolBuilder pool(b.pool);
    uint32_t object = pool.internPackageQName("", "Object");
    // The definition block's methods 0 to 2 stay as they are, with 2 belonging to the script. The
    // new ones are 3 for m, 4 for Object's instance initializer and 5 for its class entry, and the
    // loop at the end gives just these three a body.
    b.methods.resize(6);
    tvx::Trait x;
    x.name = pool.internPackageQName("", "x");
    tvx::Trait m;
    m.name = pool.internPackageQName("", "m");
    m.kind = TraitKind::Method;
    m.method = 3;
    // Widget is still entry 0 here. These edits have to come before Object is inserted at the
    // front, after which index 0 means Object.
    b.instances[0].traits = {x, m};
    b.instances[0].flags = kInstanceSealed;
    tvx::InstanceInfo objectInstance;
    objectInstance.name = object;
    objectInstance.iinit = 4;
    // Instances and classes are paired by index, so Object goes to the front of both. Widget
    // thereby moves from class 0 to class 1, the order in which the fixture asks the pool for
    // them.
    b.instances.insert(b.instances.begin(), objectInstance);
    b.classes.insert(b.classes.begin(), {5, {}});
    tvx::Trait objectClass;
    objectClass.name = object;
    objectClass.kind = TraitKind::Class;
    // Repoints Widget's class trait to its new index. This must precede the insertion on the next
    // line, which makes Object's trait the first one.
    b.scripts[0].traits[0].classIndex = 1;
    b.scripts[0].traits.insert(b.scripts[0].traits.begin(), objectClass);
    for (uint32_t i = 3; i < 6; ++i)
        b.bodies.push_back({i, 1, 1, 0, 1, {0x47}, {}, {}});
    return b;
}

// Installed on each method of the pool, so initializers and m return undefined at once and a timed
// call shows the cost of getting there.
Atom answerNothing(MethodEnv*, int32_t, Atom*) { return kUndefinedAtom; }

// Answers null to each lookup, because the block defines the only two classes the benchmarks use.
class NoBuiltinClasses final : public BuiltinClassSource {
public:
    ClassClosure* findClass(const Multiname&) override { return nullptr; }
};

class Fixture {
public:
    // Builds the runtime from the bottom up: domain, parsed pool, block environment, toplevel,
    // hooks, script environment, objects and finally the entered frame. Each step uses results of
    // earlier ones, and what must survive is put in root memory as it is made.
    Fixture()
    {
        OxmCore* c = core();
        m_roots = static_cast<Roots*>(m_env.gc()->allocRootMemory(sizeof(Roots)));
        Domain* domain = Domain::create(c, nullptr);
        m_roots->domainEnv = DomainEnv::create(c, domain, nullptr);
        std::vector<uint8_t> bytes = tvx::writeBlock(widgetBlock());
        NativeInitializer plain(c, nullptr, nullptr, 0, 0);
        PoolObject* pool = BytecodeParser::parse(c, bytes.data(), bytes.size(), nullptr, domain, &plain, 0);
        // Replaces the entry of every method in the pool by the C++ function, so the bytecode
        // bodies are not what runs.
        for (uint32_t i = 0; i < pool->methodCount(); ++i)
            pool->getMethodInfo(i)->setInvokers(reinterpret_cast<MethodEntryWord>(&answerNothing), nullptr);
        BytecodeEnv* block = BytecodeEnv::create(pool, nullptr, m_roots->domainEnv);
        m_roots->block = block;
        m_roots->toplevel = Toplevel::create(block, &m_classes);
        m_hooks.setCore(c);
        // The hooks get their core and toplevel before they are installed, so the core does not
        // see them half set up.
        m_hooks.setDefaultToplevel(m_roots->toplevel);
        c->setHooks(&m_hooks);

        // The script's environment, registered for its definitions.
        Traits* scriptType = pool->getScriptTraits(0);
        DispatchTable* scriptTable = DispatchTable::create(m_env.gc(), scriptType, nullptr, m_roots->toplevel);
        ScopeChain* scriptScope = ScopeChain::create(m_env.gc(), scriptTable, block,
                                                     ScopeTypeChain::create(m_env.gc(), scriptType, nullptr, nullptr, 0), nullptr,
                                                     nullptr);
        // Fills the table's method environments using the scope, so the scope chain has to exist
        // first.
        resolveDispatchTable(scriptTable, scriptScope);
        m_roots->script = ScriptEnv::create(m_env.gc(), pool->getMethodInfo(2), scriptScope);
        // Pairs the script's method with its environment. Registering the pair in the domain
        // environment is what lets finddef get from the name Widget to the script that defines it.
        const NewScriptEnv made[] = {{pool->getMethodInfo(2), m_roots->script}};
        DomainManager(c).registerScriptEnvs(pool, m_roots->domainEnv, made);

        m_roots->dynamic = make(pool->getClassTraits(0)->instanceTraits(), block);
        m_roots->widget = make(pool->getClassTraits(1)->instanceTraits(), block);
        // Widget's initializer environment stands in for the calling method, both in the frame and
        // in the finddef calls. It comes from the widget's table, so the widget must exist before
        // the frame is entered.
        m_roots->env = m_roots->widget->vtable()->init();
        m_frame.enter(c, m_roots->env);
    }
    // Undoes the setup in reverse. The frame is left while its environment is still held, and the
    // hooks are detached before m_hooks is destroyed, as the core lives in m_env and outlasts
    // them. The root memory goes last.
    ~Fixture()
    {
        m_frame.exit(core());
        core()->setHooks(nullptr);
        m_env.gc()->freeRootMemory(m_roots);
    }

    OxmCore* core() const { return m_env.core(); }
    Toplevel* toplevel() const { return m_roots->toplevel; }
    OxmObject* dynamic() const { return m_roots->dynamic; }
    OxmObject* widget() const { return m_roots->widget; }
    MethodEnv* env() const { return m_roots->env; }
    BytecodeEnv* block() const { return m_roots->block; }
    MethodFrame* frame() { return &m_frame; }
    Multiname name(const char* text) { return Multiname(core()->namespaces().getPublicNamespace(0), core()->strings().internStringLatin1(text)); }
    Multiname widgetName()
    {
        // The new namespace is interned to obtain the shared instance. FinddefHit compares
        // namespaces by pointer, so a merely equal one would not match.
        Namespace* pkg = core()->namespaces().internNamespace(
            core()->namespaces().newNamespace(core()->strings().internStringLatin1("pkg"), NamespaceKind::Public, 0));
        return Multiname(pkg, core()->strings().internStringLatin1("Widget"), true);
    }

private:
    OxmObject* make(Traits* type, BytecodeEnv* block)
    {
        // Signatures come first, then the table, then a scope chain that refers to both table and
        // block. Resolving the table is needed here because m is called through it and its init
        // environment is read.
        type->resolveSignatures(PoolChecks::Raise);
        DispatchTable* table = DispatchTable::create(m_env.gc(), type, nullptr, m_roots->toplevel);
        resolveDispatchTable(table, ScopeChain::create(m_env.gc(), table, block,
                                                       ScopeTypeChain::create(m_env.gc(), type, nullptr, nullptr, 0), nullptr,
                                                       nullptr));
        return OxmObject::create(m_env.gc(), table, nullptr);
    }
    struct Roots {
        DomainEnv* domainEnv;
        BytecodeEnv* block;
        Toplevel* toplevel;
        ScriptEnv* script;
        OxmObject* dynamic;
        OxmObject* widget;
        MethodEnv* env;
    };
    // Declared first and so destroyed last: the hooks, the frame and the class source all go
    // before the core they were used with.
    bench::BenchCore m_env;
    NoBuiltinClasses m_classes;
    EnvironmentHooks m_hooks;
    MethodFrame m_frame;
    Roots* m_roots = nullptr;
};

// 'slot': the sealed Widget's slot x; otherwise the dynamic object's property p.
void GetThroughToplevel(benchmark::State& state, bool slot)
{
    Fixture f;
    OxmObject* object = slot ? f.widget() : f.dynamic();
    Multiname name = f.name(slot ? "x" : "p");
    // Creates p on the dynamic object, or fills the slot x, before timing starts, so the reads
    // find a value.
    f.toplevel()->setProperty(object->atom(), name, makeIntegerAtom(1), object->vtable());
    for (auto _ : state)
        benchmark::DoNotOptimize(AotRuntime::getPropertyLate(f.frame(), object->atom(), name));
}
BENCHMARK_CAPTURE(GetThroughToplevel, lateBound, false)->Iterations(kOperations);
BENCHMARK_CAPTURE(GetThroughToplevel, slot, true)->Iterations(kOperations);

void SetThroughToplevel(benchmark::State& state, bool slot)
{
    Fixture f;
    OxmObject* object = slot ? f.widget() : f.dynamic();
    Multiname name = f.name(slot ? "x" : "p");
    // Stored values run from 1 up to 65535, then 0, and repeat, while i stays well inside int32_t
    // for 10^7 iterations.
    int32_t i = 0;
    for (auto _ : state)
        AotRuntime::setPropertyOnToplevel(f.frame(), object->atom(), name, makeIntegerAtom(++i & 0xFFFF));
}
BENCHMARK_CAPTURE(SetThroughToplevel, lateBound, false)->Iterations(kOperations);
BENCHMARK_CAPTURE(SetThroughToplevel, slot, true)->Iterations(kOperations);

void CallMethodLateBound(benchmark::State& state)
{
    Fixture f;
    Multiname name = f.name("m");
    // The count of 2 passed below covers the receiver in argv[0] as well as the one argument.
    Atom argv[2] = {f.widget()->atom(), makeIntegerAtom(1)};
    for (auto _ : state) {
        // The callee receives the array as writable memory, so the receiver is put back before
        // each call rather than trusted to be unchanged.
        argv[0] = f.widget()->atom();
        benchmark::DoNotOptimize(AotRuntime::callPropertyLate(f.frame(), name, 2, argv));
    }
}
BENCHMARK(CallMethodLateBound)->Iterations(kOperations);

// 'cached': the slot test compiled code makes inline, then the entry point on a hit.
void FinddefHit(benchmark::State& state, bool cached)
{
    Fixture f;
    Multiname name = f.widgetName();
    if (cached) {
        PoolObject* pool = f.block()->pool();
        void* const* slot = nullptr;
        // Looks through the pool's multinames for Widget, since a multiname's index is also the
        // index of its slot in the block's definition cache. The scan starts at 1 and stops at the
        // first match. Comparing pointers is enough because names and namespaces are interned.
        for (uint32_t i = 1; i < pool->multinameCount() && !slot; ++i) {
            Multiname m;
            pool->parseMultiname(i, m);
            if (m.name() == name.name() && m.getNamespace() == name.getNamespace())
                slot = f.block()->globalDefinitionSlots() + i;
        }
        for (auto _ : state)
            benchmark::DoNotOptimize(ExecHelpers::finddefCachedOrResolve(slot, f.frame()));
    } else {
        // Passes the environment and the name instead of a slot, so each iteration repeats the
        // lookup.
        for (auto _ : state)
            benchmark::DoNotOptimize(EnvOps::finddef(f.env(), name));
    }
}
BENCHMARK_CAPTURE(FinddefHit, cacheSlot, true)->Iterations(kOperations);
BENCHMARK_CAPTURE(FinddefHit, domainLookup, false)->Iterations(kOperations);

} // namespace
