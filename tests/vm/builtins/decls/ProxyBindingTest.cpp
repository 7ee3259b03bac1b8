// Proxy's compiled defaults in the real builtin block, reached through a
// subclass assembled into a domain below the builtin one that overrides
// getProperty alone.

#include "tests/vm/support/LibraryChildBlock.h"
#include "tests/vm/support/ScriptErrorExpect.h"
#include "vm/core/coreservices/CoreNamespaces.h"
#include "vm/core/coreservices/CoreStrings.h"
#include "vm/core/proxy/ProxyObject.h"

#include <functional>

namespace qorex::test {
namespace {

// class Reader extends zolvo.utils.Proxy {
//     override proxy function getProperty(name:*):* { return "read " + name; }
// }
// and a script function make() returning a new Reader.
constexpr const char* kReaderBlock = R"(
.method cinit
.method iinit
.method get
  .param *
.method make
.method init

.class Reader
    .name "Reader"
    .super qname(package("zolvo.utils"), "Proxy")
    .iinit iinit
    .cinit cinit
    .trait method qname(namespace("http://qorex.dev/2026/proxy"), "getProperty") get override

.body cinit max_stack=1 local_count=1 init_scope_depth=3 max_scope_depth=4
    returnvoid
.body iinit max_stack=1 local_count=1 init_scope_depth=4 max_scope_depth=5
    getlocal0
    constructsuper 0
    returnvoid
.body get max_stack=2 local_count=2 init_scope_depth=4 max_scope_depth=5
    pushstring "read "
    getlocal1
    add
    returnvalue
.body make max_stack=2 local_count=1 init_scope_depth=0 max_scope_depth=2
    getlocal0
    pushscope
    findpropstrict "Reader"
    constructprop "Reader", 0
    returnvalue
.body init max_stack=3 local_count=1 init_scope_depth=0 max_scope_depth=3
    getlocal0
    pushscope
    getscopeobject 0
    getlex qname(package("zolvo.utils"), "Proxy")
    dup
    pushscope
    newclass Reader
    popscope
    initproperty "Reader"
    returnvoid

.script init
    .trait method "make" make
    .trait class "Reader" Reader
)";

class ProxyBindingTest : public LibraryChildBlockTest {
protected:
    // A new Reader from the assembled block, loaded below the builtin domain;
    // null (and a failure naming the error) when loading or making it raises.
    ProxyObject* newReader()
    {
        try {
            OxmObject* global = loadBelowLibrary(kReaderBlock);
            if (!global)
                return nullptr;
            auto* proxy = dynamic_cast<ProxyObject*>(atomPointer<OxmObject>(call(global->atom(), "make")));
            m_reader = proxy;
            return proxy;
        } catch (const ScriptException&) {
            ADD_FAILURE() << pendingErrorText();
            return nullptr;
        }
    }

    void* m_reader = nullptr;
    KKgc::GCRoot m_readerRoot { gc(), &m_reader, sizeof(m_reader) };
};

TEST_P(ProxyBindingTest, AnOverriddenGetPropertyServesReads)
{
    ProxyObject* reader = newReader();
    ASSERT_NE(reader, nullptr);
    EXPECT_EQ(utf8Of(core()->atomToString(reader->getAtomProperty(str("colour")))), "read colour");
    // A read by multiname hands the method a QName, whose string form is the local name here.
    EXPECT_EQ(utf8Of(core()->atomToString(get(reader->atom(), "size"))), "read size");
    EXPECT_EQ(utf8Of(core()->atomToString(reader->getUintProperty(3))), "read 3");
}

TEST_P(ProxyBindingTest, EveryOperationNotOverriddenRaisesItsError)
{
    ProxyObject* reader = newReader();
    ASSERT_NE(reader, nullptr);
    Atom name = str("x");
    struct Case {
        const char* what;
        std::function<void()> run;
        int32_t id;
    };
    const Case cases[] = {
        {"set by name", [&] { reader->setAtomProperty(name, makeIntegerAtom(1)); }, 2089},
        {"set by multiname", [&] { set(reader->atom(), "x", makeIntegerAtom(1)); }, 2089},
        {"set by index", [&] { reader->setUintProperty(0, makeIntegerAtom(1)); }, 2089},
        {"call", [&] { call(reader->atom(), "x", {makeIntegerAtom(1)}); }, 2090},
        {"has", [&] { reader->hasAtomProperty(name); }, 2091},
        {"delete", [&] { reader->deleteAtomProperty(name); }, 2092},
        {"descendants", [&] {
             Multiname mn(core()->namespaces().getPublicNamespace(kMaxApiVersion), core()->strings().internConstantString("x"));
             reader->getDescendants(mn);
         }, 2093},
        {"nextNameIndex", [&] { reader->nextNameIndex(0); }, 2105},
        {"nextName", [&] { reader->nextName(1); }, 2106},
        {"nextValue", [&] { reader->nextValue(1); }, 2107},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        expectScriptError(core(), c.run, BuiltinClassId::IllegalOperationError, c.id);
    }
    // The failed writes stored nothing: reads still go to getProperty.
    EXPECT_EQ(utf8Of(core()->atomToString(reader->getAtomProperty(name))), "read x");
}

TEST_P(ProxyBindingTest, ProxyItselfRaisesOnReadsAndAnswersIsAttribute)
{
    Atom plain = construct(BuiltinClassId::Proxy, {});
    auto* proxy = dynamic_cast<ProxyObject*>(atomPointer<OxmObject>(plain));
    ASSERT_NE(proxy, nullptr);
    expectScriptError(core(), [&] { proxy->getAtomProperty(str("a")); }, BuiltinClassId::IllegalOperationError, 2088);
    EXPECT_EQ(callMethod(plain, "isAttribute", {str("a")}), kFalseAtom);
}

QX_CORE_TEST_MODES(ProxyBindingTest);

} // namespace
} // namespace qorex::test
