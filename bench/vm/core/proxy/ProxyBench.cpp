// Reads through a Proxy subclass's getProperty, 10^7 by name and 10^6 by
// multiname (a QName made per read), against a plain dynamic property.

#include "bench/vm/core/MiniToplevelBench.h"
#include "vm/core/proxy/ProxyClass.h"
#include "vm/core/proxy/ProxyObject.h"

#include <benchmark/benchmark.h>

namespace {

using namespace qorex;

constexpr int64_t kOperations = 10'000'000;

Atom answerName(MethodEnv*, int32_t, Atom* argv) { return argv[1]; }

class Fixture : public bench::MiniToplevelBench {
public:
    Fixture()
    {
        start();
        setBody(m_getProperty, &answerName);
        ClassClosure* proxy = m_toplevel->getBuiltinClass(BuiltinClassId::Proxy);
        ClassClosure* object = m_toplevel->getBuiltinClass(BuiltinClassId::Object);
        DispatchTable* cvtable = makeClassTables(m_pool->getClassTraits(kBuiltinClassCount), proxy->ivtable());
        ClassClosure* reader = ClassClosure::defaultClassFactory(cvtable, proxy, object);
        m_rooted[2] = m_proxy = static_cast<ProxyObject*>(atomPointer<OxmObject>(reader->constructNoArgs()));
        m_rooted[3] = m_plain = atomPointer<OxmObject>(object->constructNoArgs());
    }
    ProxyObject* proxy() const { return m_proxy; }
    OxmObject* plain() const { return m_plain; }

private:
    uint32_t proxyName(test::TypeBlockBuilder& b, const char* name)
    {
        auto& p = b.pool();
        return p.internQName(p.internNamespace(TvxNamespaceKind::Namespace, kProxyNamespaceUri), name);
    }
    std::vector<tvx::Trait> builtinInstanceTraits(BuiltinClassId id, test::TypeBlockBuilder& b) override
    {
        if (id != BuiltinClassId::Proxy)
            return {};
        return {test::TypeBlockBuilder::trait(proxyName(b, "getProperty"), TraitKind::Method, b.method())};
    }
    void addClasses(test::TypeBlockBuilder& b) override
    {
        b.addClass({b.pool().internPackageQName("", "Reader"), b.pool().internPackageQName("", "Proxy"), 0, {},
                    {test::TypeBlockBuilder::trait(proxyName(b, "getProperty"), TraitKind::Method,
                                                   m_getProperty = b.method(), kTraitOverride)}});
    }
    ClassClosure* makeBuiltinClassObject(int32_t id, DispatchTable* cvtable) override
    {
        if (id != int32_t(BuiltinClassId::Proxy))
            return nullptr;
        return ProxyClass::create(cvtable, m_toplevel->getBuiltinClass(BuiltinClassId::Object));
    }

    uint32_t m_getProperty = 0;
    ProxyObject* m_proxy = nullptr;
    OxmObject* m_plain = nullptr;
};

void ReadByName(benchmark::State& state, bool throughProxy)
{
    Fixture f;
    Atom name = f.core()->internStringLatin1("p")->toAtom();
    OxmObject* target = throughProxy ? static_cast<OxmObject*>(f.proxy()) : f.plain();
    if (!throughProxy)
        target->setAtomProperty(name, makeIntegerAtom(1));
    for (auto _ : state)
        benchmark::DoNotOptimize(target->getAtomProperty(name));
}
BENCHMARK_CAPTURE(ReadByName, proxy, true)->Iterations(kOperations);
BENCHMARK_CAPTURE(ReadByName, dynamicProperty, false)->Iterations(kOperations);

void ReadByMultiname(benchmark::State& state)
{
    Fixture f;
    Multiname name(f.core()->getPublicNamespace(0), f.core()->internStringLatin1("p"));
    for (auto _ : state)
        benchmark::DoNotOptimize(f.proxy()->getMultinameProperty(name));
}
BENCHMARK(ReadByMultiname)->Iterations(kOperations / 10);

} // namespace
