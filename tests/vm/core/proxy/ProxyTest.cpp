// Proxy objects: property operations without a binding become calls of
// the proxy methods, a subclass's overrides run, and Proxy's own
// definitions raise their errors. Method bodies are C++ invokers; QName
// objects are the stand-ins of tests/vm/support/StandInXml.h.

#include "tests/vm/core/toplevel/MiniToplevel.h"
#include "tests/vm/support/StandInXml.h"

#include "vm/core/coreservices/CoreNamespaces.h"
#include "vm/core/coreservices/CoreStrings.h"
#include "vm/core/names/Namespace.h"
#include "vm/core/names/NamespaceSet.h"
#include "vm/core/proxy/ProxyClass.h"
#include "vm/core/proxy/ProxyObject.h"
#include "vm/core/strings/String.h"

#include <array>
#include <functional>
#include <string>
#include <utility>

namespace qorex::test {
namespace {

// What the logging bodies were called with, in order.
std::string g_calls;

// Renders an argument for the call log so that its type stays visible: the string '3' is quoted
// and the integer 3 is not. An object is taken for a QName and read through its localName and uri
// properties, so other objects must not be passed.
std::string describe(OxmCore* core, Atom a)
{
    if (isObjectAtom(a)) {
        OxmObject* o = atomPointer<OxmObject>(a);
        std::string text = "q:" + utf8Of(core->atomToString(getPublicProperty(o, "localName")));
        Atom uri = getPublicProperty(o, "uri");
        // A null URI omits the "@", while an empty one keeps it: a public name y reads "q:y@".
        return isNullAtom(uri) ? text : text + "@" + utf8Of(core->atomToString(uri));
    }
    if (isStringAtom(a))
        return "'" + utf8Of(atomPointer<String>(a)) + "'";
    return utf8Of(core->atomToString(a));
}

// The body that Proxy itself gives each method. The method is a template argument because an
// invoker's fixed signature has no room for it, so each method needs its own function.
template<ProxyMethod M>
Atom proxyDefault(MethodEnv* env, int32_t, Atom*)
{
    throwProxyMethodNotImplemented(env->toplevel(), M);
}

// Records the call and answers what each method of the Full proxy answers.
template<ProxyMethod M>
Atom logged(MethodEnv* env, int32_t argc, Atom* argv)
{
    OxmCore* core = env->core();
    // The receiver is argv[0] and is not counted in argc, so the logged arguments run from 1 to
    // argc inclusive.
    EXPECT_TRUE(dynamic_cast<ProxyObject*>(atomPointer<OxmObject>(argv[0])));
    g_calls += proxyMethodName(M);
    g_calls += "(";
    for (int32_t i = 1; i <= argc; ++i)
        g_calls += (i > 1 ? "," : "") + describe(core, argv[i]);
    g_calls += ")";
    // This reads argv[1] without looking at argc, so a logged method must be called with at least
    // one argument. A first argument that is not an integer gives 0.
    int32_t n = atomTag(argv[1]) == AtomTag::kInteger ? integerAtomValue(argv[1]) : 0;
    // The answers are picked for the tests. Undefined from hasProperty and 0 from deleteProperty
    // are falsy without being exactly false, and callProperty returns its argument count.
    switch (M) {
    case ProxyMethod::GetProperty: return core->strings().newStringUTF8(("got " + describe(core, argv[1])).c_str())->toAtom();
    case ProxyMethod::HasProperty: return kUndefinedAtom;
    case ProxyMethod::DeleteProperty: return makeIntegerAtom(0);
    case ProxyMethod::CallProperty: return makeIntegerAtom(argc);
    // Enumerates three entries: 0 leads to 1, 1 to 2, 2 to 3, and 3 back to 0, which ends the
    // walk.
    case ProxyMethod::NextNameIndex: return makeIntegerAtom(n < 3 ? n + 1 : 0);
    case ProxyMethod::NextName: return core->intToString(n)->toAtom();
    case ProxyMethod::NextValue: return makeIntegerAtom(10 * n);
    default: return kUndefinedAtom;
    }
}

// An answer of exactly false, for delete and has.
Atom answerFalse(MethodEnv*, int32_t, Atom*) { return kFalseAtom; }

// The fixture picks methods by position in this table: 0 is getProperty, 2 is hasProperty and 3 is
// deleteProperty. Reordering it would attach names to the wrong bodies.
constexpr ProxyMethod kAll[kProxyMethodCount] = {
    ProxyMethod::GetProperty, ProxyMethod::SetProperty, ProxyMethod::HasProperty,
    ProxyMethod::DeleteProperty, ProxyMethod::CallProperty, ProxyMethod::GetDescendants,
    ProxyMethod::NextNameIndex, ProxyMethod::NextName, ProxyMethod::NextValue,
};

// Expands the indices into one function per method, in the order of kAll, so entry i of the result
// belongs to kAll[i].
template<size_t... I>
constexpr std::array<BoxedInvoker, kProxyMethodCount> invokers(bool log, std::index_sequence<I...>)
{
    return {(log ? &logged<kAll[I]> : &proxyDefault<kAll[I]>)...};
}

// Adds Proxy and three subclasses to the small toplevel. The overridden hooks declare the classes
// and record their method ids, and SetUp then attaches a C++ body to each id.
class ProxyTest : public MiniToplevelTest {
protected:
    // Test classes are numbered right after the built-in ones, so these constants must follow the
    // order of the addClass calls in addTestClasses.
    static constexpr uint32_t kGetOnly = kBuiltinClassCount;   // overrides getProperty; a slot "x"
    static constexpr uint32_t kFull = kBuiltinClassCount + 1;  // overrides all nine
    static constexpr uint32_t kNoDelete = kBuiltinClassCount + 2;   // delete and has answer false

    void SetUp() override
    {
        // The log is a global and would otherwise carry calls over from an earlier test.
        g_calls.clear();
        // The base SetUp has to come first: the method ids used below are filled in by the hooks
        // while the block is built.
        MiniToplevelTest::SetUp();
        // The empty bodies go in before the specific ones, so that the ones set below are those
        // that remain.
        installEmptyBodies();
        auto defaults = invokers(false, std::make_index_sequence<kProxyMethodCount>());
        auto loggers = invokers(true, std::make_index_sequence<kProxyMethodCount>());
        for (int32_t i = 0; i < kProxyMethodCount; ++i) {
            setBody(m_defaults[i], defaults[i]);
            setBody(m_full[i], loggers[i]);
        }
        // GetOnly logs its single override, getProperty, which is entry 0. Its other operations
        // reach the defaults of Proxy.
        setBody(m_getOnly, loggers[0]);
        setBody(m_noDelete[0], &answerFalse);
        setBody(m_noDelete[1], &answerFalse);
        m_xml = std::make_unique<StandInXml>(m_toplevel);
        // A raw pointer is passed and the fixture keeps ownership.
        m_toplevel->setXmlSupport(m_xml.get());
    }
    // Qualifies a method name with the proxy namespace, so that a public property of the same name
    // remains a different name.
    uint32_t proxyName(TypeBlockBuilder& b, int32_t i)
    {
        auto& p = b.pool();
        return p.internQName(p.internNamespace(TvxNamespaceKind::Namespace, kProxyNamespaceUri),
                             proxyMethodName(kAll[i]));
    }
    // Gives Proxy its nine methods and other built-in classes none. Each method id is stored in
    // m_defaults on the way, for SetUp to use.
    std::vector<tvx::Trait> builtinInstanceTraits(BuiltinClassId id, TypeBlockBuilder& b) override
    {
        if (id != BuiltinClassId::Proxy)
            return {};
        std::vector<tvx::Trait> traits;
        for (int32_t i = 0; i < kProxyMethodCount; ++i)
            traits.push_back(TypeBlockBuilder::trait(proxyName(b, i), TraitKind::Method, m_defaults[i] = b.method()));
        return traits;
    }
    void addTestClasses(TypeBlockBuilder& b) override
    {
        using TB = TypeBlockBuilder;
        auto& p = b.pool();
        uint32_t proxy = p.internPackageQName("", "Proxy");
        // The slot x gives this class one property with a real binding, to contrast with names
        // that have none.
        b.addClass({p.internPackageQName("", "GetOnly"), proxy, 0, {},
                    {TB::trait(p.internPackageQName("", "x"), TraitKind::Slot),
                     TB::trait(proxyName(b, 0), TraitKind::Method, m_getOnly = b.method(), kTraitOverride)}});
        std::vector<tvx::Trait> all;
        for (int32_t i = 0; i < kProxyMethodCount; ++i)
            all.push_back(TB::trait(proxyName(b, i), TraitKind::Method, m_full[i] = b.method(), kTraitOverride));
        b.addClass({p.internPackageQName("", "Full"), proxy, 0, {}, all});
        // Entry 0 of m_noDelete is hasProperty and entry 1 is deleteProperty, following positions
        // 2 and 3 of kAll. Both get the same body, so their order does not show in the tests.
        b.addClass({p.internPackageQName("", "NoDelete"), proxy, 0, {},
                    {TB::trait(proxyName(b, 2), TraitKind::Method, m_noDelete[0] = b.method(), kTraitOverride),
                     TB::trait(proxyName(b, 3), TraitKind::Method, m_noDelete[1] = b.method(), kTraitOverride)}});
    }
    void addNativeClasses(std::vector<NativeClassEntry>& classes) override
    {
        addNative(classes, BuiltinClassId::Proxy, sizeof(ProxyClass), sizeof(ProxyObject));
    }
    // Supplies a native class for Proxy alone; null is returned for any other id.
    ClassClosure* makeNativeClass(int32_t id, DispatchTable* cvtable, ClassClosure*) override
    {
        if (id != int32_t(BuiltinClassId::Proxy))
            return nullptr;
        return ProxyClass::create(cvtable, m_toplevel->getBuiltinClass(BuiltinClassId::Object));
    }

    // A new instance of the subclass at class index 'index'.
    ProxyObject* newProxy(uint32_t index)
    {
        ClassClosure* proxy = m_toplevel->getBuiltinClass(BuiltinClassId::Proxy);
        // The instance table of Proxy serves as the base, so methods that a subclass does not
        // override come from Proxy.
        DispatchTable* cvtable = makeClassTables(m_pool->getClassTraits(index), proxy->ivtable());
        ClassClosure* cls = ClassClosure::defaultClassFactory(cvtable, proxy, m_toplevel->getBuiltinClass(BuiltinClassId::Object));
        // The subclass is created by the default factory, so the cast checks that its instances
        // still are native proxy objects.
        auto* object = dynamic_cast<ProxyObject*>(atomPointer<OxmObject>(cls->constructNoArgs()));
        EXPECT_NE(object, nullptr);
        // This slot holds one proxy, and a second call replaces it. A test that makes two must be
        // finished with the first by then.
        m_rooted[2] = object;
        return object;
    }
    Multiname publicName(const char* name) { return Multiname(core()->namespaces().publicNamespaceSet(), core()->strings().internStringLatin1(name)); }
    Atom str(const char* text) { return core()->strings().internStringLatin1(text)->toAtom(); }
    std::string text(Atom a) { return utf8Of(core()->atomToString(a)); }

    std::unique_ptr<StandInXml> m_xml;
    uint32_t m_defaults[kProxyMethodCount] = {};
    uint32_t m_full[kProxyMethodCount] = {};
    uint32_t m_getOnly = 0;
    uint32_t m_noDelete[2] = {};
};

TEST_P(ProxyTest, AGetPropertyOverrideForwardsReadsAndAssignmentRaisesTheDefaultsError)
{
    ProxyObject* p = newProxy(kGetOnly);
    // A declared variable is read through its binding, never through getProperty.
    setPropertyByBinding(p, publicName("x"), makeIntegerAtom(5));
    EXPECT_EQ(getPropertyByBinding(p, publicName("x")), makeIntegerAtom(5));
    EXPECT_EQ(g_calls, "");
    // There is no binding for y, so the read becomes a call with a QName whose URI is empty.
    EXPECT_EQ(text(getPropertyByBinding(p, publicName("y"))), "got q:y@");
    EXPECT_EQ(g_calls, "getProperty(q:y@)");
    g_calls.clear();
    // An index is its interned decimal string, not an integer.
    EXPECT_EQ(text(p->getUintProperty(3)), "got '3'");
    EXPECT_EQ(g_calls, "getProperty('3')");
    // A string name is passed on as a string and is not wrapped in a QName.
    EXPECT_EQ(text(p->getAtomProperty(str("z"))), "got 'z'");

    // Overriding getProperty does not make the object writable: setProperty is still Proxy's own
    // and raises 2089.
    expectScriptError(core(), [&] { setPropertyByBinding(p, publicName("y"), makeIntegerAtom(1)); },
                      BuiltinClassId::IllegalOperationError, 2089);
    expectScriptError(core(), [&] { p->setUintProperty(0, kTrueAtom); }, BuiltinClassId::IllegalOperationError, 2089);
}

TEST_P(ProxyTest, EveryOperationNotOverriddenRaisesItsOwnError)
{
    ProxyObject* p = newProxy(kGetOnly);
    Multiname y = publicName("y");
    // Slot 0 is kept for the receiver, so an argument count of 2 refers to the two integers after
    // it.
    Atom argv[3] = {kUndefinedAtom, makeIntegerAtom(1), makeIntegerAtom(2)};
    struct Case {
        int32_t id;
        std::function<void()> call;
    };
    // The error number follows the proxy method that is reached, not the entry point: a has test
    // by name and one by index both end in hasProperty and raise 2091.
    const Case cases[] = {
        {2089, [&] { p->setAtomProperty(str("y"), kTrueAtom); }},
        {2089, [&] { p->setMultinameProperty(y, kTrueAtom); }},
        {2090, [&] { p->callProperty(y, 2, argv); }},
        {2091, [&] { p->hasAtomProperty(str("y")); }},
        {2091, [&] { p->hasUintProperty(1); }},
        {2092, [&] { p->deleteMultinameProperty(y); }},
        {2092, [&] { p->delUintProperty(1); }},
        {2093, [&] { p->getDescendants(y); }},
        {2105, [&] { p->nextNameIndex(0); }},
        {2106, [&] { p->nextName(1); }},
        {2107, [&] { p->nextValue(1); }},
    };
    for (const Case& c : cases)
        expectScriptError(core(), c.call, BuiltinClassId::IllegalOperationError, c.id);
}

TEST_P(ProxyTest, OverridesReceiveNamesAsQNamesStringsAndIntegers)
{
    ProxyObject* p = newProxy(kFull);
    Multiname f = publicName("f");
    Atom argv[3] = {kUndefinedAtom, makeIntegerAtom(7), makeIntegerAtom(8)};
    EXPECT_EQ(p->callProperty(f, 2, argv), makeIntegerAtom(3));   // the name, then both arguments
    p->setMultinameProperty(f, makeIntegerAtom(1));
    EXPECT_EQ(text(p->getDescendants(f)), "undefined");
    p->setAtomProperty(str("s"), makeIntegerAtom(2));
    p->setUintProperty(4, makeIntegerAtom(3));
    // The call shows the name placed ahead of 7 and 8. Index 4 arrives as the string '4', while
    // the assigned value 3 stays an integer.
    EXPECT_EQ(g_calls, "callProperty(q:f@,7,8)setProperty(q:f@,1)getDescendants(q:f@)setProperty('s',2)setProperty('4',3)");
    g_calls.clear();

    // A namespace set names its public namespace; another namespace keeps its URI.
    NamespaceSet* set = NamespaceSet::create(gc(), 2);
    // The public namespace is put second, so an implementation that simply took the first entry
    // would log "a.b" and fail.
    set->setNamespace(gc(), 0, core()->namespaces().internNamespace(core()->namespaces().newNamespace(core()->strings().internStringLatin1("a.b"),
                                                                            NamespaceKind::Internal, 0)));
    set->setNamespace(gc(), 1, core()->namespaces().getPublicNamespace(0));
    m_rooted[3] = set;
    p->getMultinameProperty(Multiname(set, core()->strings().internStringLatin1("g")));
    Namespace* other = core()->namespaces().internNamespace(core()->namespaces().newNamespace(core()->strings().internStringLatin1("urn:o"), NamespaceKind::Public, 0));
    p->getMultinameProperty(Multiname(other, core()->strings().internStringLatin1("h")));
    // The name g gets the empty URI of the set's public entry, and h keeps "urn:o".
    EXPECT_EQ(g_calls, "getProperty(q:g@)getProperty(q:h@urn:o)");
}

TEST_P(ProxyTest, DeleteAndHasAreTrueUnlessExactlyFalse)
{
    ProxyObject* full = newProxy(kFull);   // has answers undefined, delete answers 0
    // Undefined and 0 would convert to false in an ordinary boolean test, yet both count as true
    // here.
    EXPECT_TRUE(full->hasAtomProperty(str("a")));
    EXPECT_TRUE(full->hasMultinameProperty(publicName("a")));
    EXPECT_TRUE(full->hasUintProperty(2));
    EXPECT_TRUE(full->deleteAtomProperty(str("a")));
    EXPECT_TRUE(full->delUintProperty(2));
    // This replaces the first proxy in its slot; the checks on it are complete.
    ProxyObject* noDelete = newProxy(kNoDelete);
    EXPECT_FALSE(noDelete->hasAtomProperty(str("a")));
    EXPECT_FALSE(noDelete->hasMultinameProperty(publicName("a")));
    EXPECT_FALSE(noDelete->deleteAtomProperty(str("a")));
    EXPECT_FALSE(noDelete->delUintProperty(2));
}

TEST_P(ProxyTest, EnumerationFollowsNextNameIndexUntilZero)
{
    ProxyObject* p = newProxy(kFull);
    std::string names;
    // Zero is both the starting argument and the end marker, so valid indices begin at 1.
    for (int32_t i = p->nextNameIndex(0); i != 0; i = p->nextNameIndex(i)) {
        names += text(p->nextName(i)) + "=";
        names += text(p->nextValue(i)) + " ";
    }
    EXPECT_EQ(names, "1=10 2=20 3=30 ");
    // The trailing nextNameIndex(3) answers 0 and ends the loop, so no name or value is requested
    // for it.
    EXPECT_EQ(g_calls, "nextNameIndex(0)nextName(1)nextValue(1)nextNameIndex(1)nextName(2)nextValue(2)"
                       "nextNameIndex(2)nextName(3)nextValue(3)nextNameIndex(3)");
}

TEST_P(ProxyTest, OnlyQNameObjectsCanBeAttributeNames)
{
    ProxyObject* p = newProxy(kFull);
    // The attribute flag sits on the multiname and must carry over into the QName made from it.
    // The same local name without the flag is not an attribute.
    Multiname attribute = publicName("a");
    attribute.setAttribute(true);
    EXPECT_TRUE(p->isAttribute(m_xml->newQName(attribute)));
    EXPECT_FALSE(p->isAttribute(m_xml->newQName(publicName("a"))));
    // A string is not parsed for a leading "@".
    EXPECT_FALSE(p->isAttribute(str("@a")));
    EXPECT_FALSE(p->isAttribute(kUndefinedAtom));
    // Without the XML classes a multiname cannot become a QName.
    m_toplevel->setXmlSupport(nullptr);
    EXPECT_FALSE(p->isAttribute(m_xml->newQName(attribute)));
    // The conversion fails before getProperty can be called, so the error is 1107 and not one of
    // the proxy errors.
    expectScriptError(core(), [&] { p->getMultinameProperty(publicName("a")); }, BuiltinClassId::VerifyError, 1107);
    // String names need no QName, so this path works without the XML classes.
    EXPECT_EQ(text(p->getAtomProperty(str("a"))), "got 'a'");
}

QX_CORE_TEST_MODES(ProxyTest);

} // namespace
} // namespace qorex::test
