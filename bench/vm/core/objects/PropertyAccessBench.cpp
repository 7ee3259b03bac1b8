// Property access by binding: late-bound (a dynamic property of a dynamic
// object, found after the binding lookup misses) and a slot found by its
// binding, 10^7 reads and writes each.

#include "bench/vm/core/BenchCore.h"
#include "tests/vm/support/BlockParsing.h"
#include "tools/tvx/TvxWriter.h"
#include "vm/core/coreservices/CoreNamespaces.h"
#include "vm/core/coreservices/CoreStrings.h"
#include "vm/core/dispatch/DispatchTable.h"
#include "vm/core/methodinfo/NativeInitializer.h"
#include "vm/core/names/Multiname.h"
#include "vm/core/objects/BindingAccess.h"
#include "vm/core/objects/OxmObject.h"
#include "vm/core/pool/PoolObject.h"
#include "vm/core/traits/Traits.h"
#include "vm/core/tvx/BytecodeParser.h"

#include <benchmark/benchmark.h>

#include <vector>

namespace {

using namespace qorex;

// Passed to Iterations, so each case runs this fixed count instead of one the library picks from
// elapsed time.
constexpr int64_t kOperations = 10'000'000;

// Object (dynamic) and the sealed Shape with one untyped slot "x".
tvx::Block shapesBlock()
{
    tvx::Block b;
    tvx::PoolBuilder pool(b.pool);
    uint32_t object = pool.internPackageQName("", "Object");
    uint32_t shape = pool.internPackageQName("", "Shape");
    // The kind is left at its default, which makes x a slot; the class traits below have to set
    // theirs.
    tvx::Trait x;
    x.name = pool.internPackageQName("", "x");
    // The five methods are handed out by number: 0 and 2 are the instance initializers of Object
    // and Shape, 1 and 3 go to their class entries, and 4 goes to the script. Adding a class means
    // renumbering these and raising the loop bound for the bodies.
    b.methods.resize(5);
    tvx::InstanceInfo objectInstance;
    objectInstance.name = object;
    objectInstance.iinit = 0;
    tvx::InstanceInfo shapeInstance;
    shapeInstance.name = shape;
    shapeInstance.superName = object;
    shapeInstance.flags = kInstanceSealed;
    shapeInstance.iinit = 2;
    shapeInstance.traits = {x};
    b.instances = {objectInstance, shapeInstance};
    // Entry n here belongs to entry n of the instances, so both lists must keep the order Object,
    // Shape; the fixture relies on it too when it asks the pool for class 0 and class 1.
    b.classes = {{1, {}}, {3, {}}};
    tvx::Trait objectClass, shapeClass;
    objectClass.name = object;
    objectClass.kind = TraitKind::Class;
    shapeClass.name = shape;
    shapeClass.kind = TraitKind::Class;
    shapeClass.classIndex = 1;
    b.scripts = {{4, {objectClass, shapeClass}}};
    for (uint32_t m = 0; m < 5; ++m)
        b.bodies.push_back({m, 1, 1, 0, 1, {0x47}, {}, {}});
    return b;
}

class Fixture {
public:
    Fixture() : m_domain(m_env.core())
    {
        std::vector<uint8_t> bytes = tvx::writeBlock(shapesBlock());
        NativeInitializer plain(core(), nullptr, nullptr, 0, 0);
        PoolObject* pool = BytecodeParser::parse(core(), bytes.data(), bytes.size(), nullptr, m_domain.domain(), &plain, 0);
        // Both objects are held through root memory rather than through plain members. Each is
        // stored as soon as it is made, so the first is already held when creating the second
        // allocates.
        m_roots = static_cast<Roots*>(m_env.gc()->allocRootMemory(sizeof(Roots)));
        m_roots->dynamic = make(pool->getClassTraits(0)->instanceTraits());
        m_roots->shape = make(pool->getClassTraits(1)->instanceTraits());
    }
    ~Fixture() { m_env.gc()->freeRootMemory(m_roots); }

    OxmCore* core() const { return m_env.core(); }
    OxmObject* dynamic() const { return m_roots->dynamic; }
    OxmObject* shape() const { return m_roots->shape; }
    Multiname name(const char* text) { return Multiname(core()->namespaces().getPublicNamespace(0), core()->strings().internStringLatin1(text)); }

private:
    // Signatures are resolved before the table and the object are created from the type. No scope
    // chain is bound to the table, since the benchmarks only read and write properties and call no
    // method through it.
    OxmObject* make(Traits* type)
    {
        type->resolveSignatures(PoolChecks::Raise);
        return OxmObject::create(m_env.gc(), DispatchTable::create(m_env.gc(), type, nullptr, nullptr), nullptr);
    }
    struct Roots {
        OxmObject* dynamic;
        OxmObject* shape;
    };
    // Declared before the domain because the domain is constructed from this environment's core;
    // destruction runs in reverse, so the core also outlives the domain.
    bench::BenchCore m_env;
    test::RootedDomain m_domain;
    Roots* m_roots = nullptr;
};

// 'slot': the sealed object's slot x; otherwise the dynamic object's property p.
void GetByBinding(benchmark::State& state, bool slot)
{
    Fixture f;
    OxmObject* object = slot ? f.shape() : f.dynamic();
    Multiname name = f.name(slot ? "x" : "p");
    // Stores the value once outside the timed loop. For the dynamic object this is what creates p,
    // so the reads find a property.
    setPropertyByBinding(object, name, makeIntegerAtom(1));
    for (auto _ : state)
        benchmark::DoNotOptimize(getPropertyByBinding(object, name));
}
BENCHMARK_CAPTURE(GetByBinding, lateBound, false)->Iterations(kOperations);
BENCHMARK_CAPTURE(GetByBinding, slot, true)->Iterations(kOperations);

void SetByBinding(benchmark::State& state, bool slot)
{
    Fixture f;
    OxmObject* object = slot ? f.shape() : f.dynamic();
    Multiname name = f.name(slot ? "x" : "p");
    // The mask keeps the stored value between 0 and 65535: the first write stores 1, the 65535th
    // stores 65535 and the next stores 0. With 10^7 iterations i itself stays far below the
    // int32_t limit.
    int32_t i = 0;
    for (auto _ : state)
        setPropertyByBinding(object, name, makeIntegerAtom(++i & 0xFFFF));
}
BENCHMARK_CAPTURE(SetByBinding, lateBound, false)->Iterations(kOperations);
BENCHMARK_CAPTURE(SetByBinding, slot, true)->Iterations(kOperations);

} // namespace
