// Reads through a Proxy subclass's getProperty, 10^7 by name and 10^6 by
// multiname (a QName made per read), against a plain dynamic property.

#include "bench/vm/core/MiniToplevelBench.h"
#include "vm/core/coreservices/CoreNamespaces.h"
#include "vm/core/coreservices/CoreStrings.h"
#include "vm/core/proxy/ProxyClass.h"
#include "vm/core/proxy/ProxyObject.h"
#include "tests/vm/support/StandInXml.h"

#include <benchmark/benchmark.h>

namespace {

using namespace qorex;

constexpr int64_t kOperations = 10'000'000;

// Serves as the body of Reader's getProperty. argv[0] is the receiver and argv[1] the requested
// name, so handing the name back gives a result without any work that would blur the cost of the
// dispatch.
Atom answerName(MethodEnv*, int32_t, Atom* argv) { return argv[1]; }

// Qualifies the name with the proxy namespace. Proxy's declaration and Reader's override both go
// through here, so the two names match exactly, as an override requires.
uint32_t proxyName(test::TypeBlockBuilder& b, const char* name)
{
    auto& p = b.pool();
    return p.internQName(p.internNamespace(TvxNamespaceKind::Namespace, kProxyNamespaceUri), name);
}

// Proxy defines getProperty; its subclass Reader overrides it.
class Fixture {
public:
    Fixture() : m_mini(extensions())
    {
        test::MiniRuntime& runtime = m_mini.runtime();
        // The index was recorded while m_mini was being built, so only Reader's override gets this
        // body; the method declared on Proxy is left alone.
        runtime.setBody(m_getProperty, &answerName);
        Toplevel* toplevel = m_mini.toplevel();
        ClassClosure* proxy = toplevel->getBuiltinClass(BuiltinClassId::Proxy);
        ClassClosure* object = toplevel->getBuiltinClass(BuiltinClassId::Object);
        // The class added by the extensions follows the builtin ones in the pool, so the builtin
        // count is Reader's index. Its tables are built on Proxy's instance table, from which it
        // inherits.
        DispatchTable* cvtable = runtime.makeClassTables(runtime.pool()->getClassTraits(kBuiltinClassCount), proxy->ivtable());
        ClassClosure* reader = ClassClosure::defaultClassFactory(cvtable, proxy, object);
        // The downcast holds because Reader derives from Proxy, whose native class entry below
        // gives instances the size of a ProxyObject.
        m_proxy = static_cast<ProxyObject*>(atomPointer<OxmObject>(reader->constructNoArgs()));
        // The two objects need different keep slots, here 0 and 1, or the second would replace the
        // first.
        m_mini.keep(0, m_proxy);
        m_plain = atomPointer<OxmObject>(object->constructNoArgs());
        m_mini.keep(1, m_plain);
        m_xml = std::make_unique<test::StandInXml>(toplevel);
        toplevel->setXmlSupport(m_xml.get());
    }
    OxmCore* core() const { return m_mini.core(); }
    ProxyObject* proxy() const { return m_proxy; }
    OxmObject* plain() const { return m_plain; }

private:
    test::MiniRuntime::Extensions extensions()
    {
        test::MiniRuntime::Extensions e;
        e.instanceTraits = [](BuiltinClassId id, test::TypeBlockBuilder& b) {
            std::vector<tvx::Trait> traits;
            if (id == BuiltinClassId::Proxy)
                traits.push_back(test::TypeBlockBuilder::trait(proxyName(b, "getProperty"), TraitKind::Method, b.method()));
            return traits;
        };
        e.addClasses = [this](test::TypeBlockBuilder& b) {
            // The assignment inside the trait list stores the override's method index in the
            // fixture for the later setBody call. Without kTraitOverride the method would be
            // declared as a new one beside Proxy's.
            b.addClass({b.pool().internPackageQName("", "Reader"), b.pool().internPackageQName("", "Proxy"), 0, {},
                        {test::TypeBlockBuilder::trait(proxyName(b, "getProperty"), TraitKind::Method,
                                                       m_getProperty = b.method(), kTraitOverride)}});
        };
        e.nativeClasses = [](std::vector<NativeClassEntry>& classes) {
            classes.push_back(test::nativeClassEntry(BuiltinClassId::Proxy, sizeof(ProxyClass), sizeof(ProxyObject)));
        };
        // Supplies a class object for Proxy alone and answers null for the other ids.
        e.classObject = [this](int32_t id, DispatchTable* cvtable, ClassClosure*) -> ClassClosure* {
            if (id != int32_t(BuiltinClassId::Proxy))
                return nullptr;
            return ProxyClass::create(cvtable, m_mini.toplevel()->getBuiltinClass(BuiltinClassId::Object));
        };
        return e;
    }

    // Must stay declared before m_mini. Building m_mini runs the callback that writes this index,
    // and a later position would let the initializer reset it to 0 afterwards.
    uint32_t m_getProperty = 0;
    bench::MiniToplevelBench m_mini;
    ProxyObject* m_proxy = nullptr;
    OxmObject* m_plain = nullptr;
    std::unique_ptr<test::StandInXml> m_xml;
};

void ReadByName(benchmark::State& state, bool throughProxy)
{
    Fixture f;
    Atom name = f.core()->strings().internStringLatin1("p")->toAtom();
    OxmObject* target = throughProxy ? static_cast<OxmObject*>(f.proxy()) : f.plain();
    // Only the plain object needs a stored value; the proxy answers from the name itself.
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
    Multiname name(f.core()->namespaces().getPublicNamespace(0), f.core()->strings().internStringLatin1("p"));
    for (auto _ : state)
        benchmark::DoNotOptimize(f.proxy()->getMultinameProperty(name));
}
// A tenth of the other count, 10^6, as each read also creates a QName.
BENCHMARK(ReadByMultiname)->Iterations(kOperations / 10);

} // namespace
