// The scope search of findproperty and findpropstrict, and classes made at
// run time.

#include "tests/vm/core/toplevel/WidgetToplevel.h"
#include "tests/vm/support/CountingInitializer.h"

#include "vm/exec/envops/EnvOps.h"

namespace qorex::test {
namespace {

class EnvOpsTest : public WidgetToplevelTest {
protected:
    MethodEnv* env() { return widgetClass()->ivtable()->init(); }
    // An outer chain of the global object (untyped) and a Widget (typed Widget,
    // or a with-scope).
    ScopeChain* outerChain(OxmObject* global, OxmObject* widget, bool widgetIsWith = false)
    {
        Traits* types[2] = {nullptr, widget->traits()};
        ScopeTypeChain* chain = ScopeTypeChain::create(gc(), nullptr, nullptr, types, 2);
        if (widgetIsWith)
            chain->setWithAt(1);
        ScopeChain* scope = ScopeChain::create(gc(), widget->vtable(), m_widgetEnv, chain, nullptr, nullptr);
        scope->setScope(0, global->atom());
        scope->setScope(1, widget->atom());
        m_rooted[11] = scope;
        return scope;
    }
    Multiname attribute(const char* name)
    {
        Multiname m = publicName(name);
        m.setAttribute(true);
        return m;
    }
};

TEST_P(EnvOpsTest, FindPropertySearchesLocalsOuterScopesThenTheGlobal)
{
    OxmObject* global = newObject();
    global->setAtomProperty(str("gprop"), kTrueAtom);
    OxmObject* w = newWidget();
    ScopeChain* outer = outerChain(global, w);
    OxmObject* local = newObject();
    local->setAtomProperty(str("dyn"), kTrueAtom);
    OxmObject* inner = newWidget();
    Atom locals[3] = {global->atom(), local->atom(), inner->atom()};
    MethodEnv* e = env();
    auto find = [&](const Multiname& name, bool strict, int32_t withBase) {
        return EnvOps::findProperty(e, outer, locals, 3, name, strict, withBase);
    };
    // The innermost local whose type binds the name.
    EXPECT_EQ(find(publicName("v"), true, -1), inner->atom());
    // Dynamic properties count only in with-scopes.
    EXPECT_EQ(find(publicName("dyn"), false, -1), global->atom());
    expectScriptError(core(), [&] { find(publicName("dyn"), true, -1); }, BuiltinClassId::ReferenceError, 1065, {"dyn"});
    EXPECT_EQ(find(publicName("dyn"), true, 1), local->atom());
    // The global object and its delegates.
    EXPECT_EQ(find(publicName("gprop"), true, -1), global->atom());
    builtinClass(BuiltinClassId::Object)->prototype()->setAtomProperty(str("inherited"), kTrueAtom);
    EXPECT_EQ(find(publicName("inherited"), true, -1), global->atom());
    // Nothing binds it: the global object, or for findpropstrict an error.
    EXPECT_EQ(find(publicName("nowhere"), false, -1), global->atom());
    // An attribute name stops before the global search.
    EXPECT_EQ(find(attribute("nowhere"), false, -1), kUndefinedAtom);
    expectScriptError(core(), [&] { find(attribute("nowhere"), true, -1); }, BuiltinClassId::ReferenceError, 1065);
    // Without locals the outer chain's typed positions are searched.
    EXPECT_EQ(EnvOps::findProperty(e, outer, nullptr, 0, publicName("m"), true, -1), w->atom());
}

TEST_P(EnvOpsTest, OuterWithScopesAreSearchedDynamically)
{
    OxmObject* global = newObject();
    OxmObject* w = newWidget();
    ScopeChain* typed = outerChain(global, w);
    MethodEnv* e = env();
    // A typed position answers for its type's bindings only.
    EXPECT_EQ(EnvOps::findProperty(e, typed, nullptr, 0, publicName("v"), true, -1), w->atom());
    EXPECT_TRUE(EnvOps::findWithScope(e, w->atom(), publicName("v")));
    EXPECT_FALSE(EnvOps::findWithScope(e, w->atom(), publicName("zz")));
    // A with-scope answers for its prototype chain's dynamic properties too.
    OxmObject* bag = newObject();
    bag->setAtomProperty(str("inBag"), kTrueAtom);
    OxmObject* withObject = OxmObject::create(gc(), builtinClass(BuiltinClassId::Object)->ivtable(), bag);
    Traits* types[2] = {nullptr, withObject->traits()};
    ScopeTypeChain* chain = ScopeTypeChain::create(gc(), nullptr, nullptr, types, 2);
    chain->setWithAt(1);
    ScopeChain* scope = ScopeChain::create(gc(), withObject->vtable(), m_widgetEnv, chain, nullptr, nullptr);
    scope->setScope(0, global->atom());
    scope->setScope(1, withObject->atom());
    m_rooted[11] = scope;
    EXPECT_EQ(EnvOps::findProperty(e, scope, nullptr, 0, publicName("inBag"), true, -1), withObject->atom());
    // A primitive with-scope: its type, then its class prototype.
    builtinClass(BuiltinClassId::String)->prototype()->setAtomProperty(str("onStrings"), kTrueAtom);
    EXPECT_TRUE(EnvOps::findWithScope(e, str("abc"), publicName("onStrings")));
    EXPECT_FALSE(EnvOps::findWithScope(e, str("abc"), publicName("zz")));
    // Any-names find nothing in the global search.
    EXPECT_EQ(EnvOps::findGlobalProperty(e, global->atom(), Multiname(publicNs(), nullptr)), kNullObjectAtom);
}

TEST_P(EnvOpsTest, ClassesMadeAtRunTime)
{
    CountingInitializer::runs = 0;
    // A class no table was made for yet, so no scope is recorded for it.
    Traits* ctraits = m_pool->getClassTraits(m_functionLikeIndex);
    CountingInitializer::installOn(ctraits->initializer());
    OxmObject* global = newObject();
    Traits* globalType[1] = {nullptr};
    ScopeChain* outer = ScopeChain::create(gc(), global->vtable(), m_widgetEnv,
                                           ScopeTypeChain::create(gc(), nullptr, nullptr, globalType, 1), nullptr, nullptr);
    outer->setScope(0, global->atom());
    m_rooted[11] = outer;
    ClassClosure* object = builtinClass(BuiltinClassId::Object);
    ClassClosure* cls = EnvOps::newclass(env(), ctraits, object, outer, nullptr);
    EXPECT_EQ(CountingInitializer::runs, 1);
    EXPECT_EQ(cls->ivtable()->traits(), ctraits->instanceTraits());
    EXPECT_EQ(cls->ivtable()->base(), object->ivtable());
    EXPECT_EQ(cls->delegate(), builtinClass(BuiltinClassId::Class)->prototype());
    ASSERT_NE(cls->prototype(), nullptr);
    EXPECT_EQ(cls->prototype()->delegate(), object->prototype());
    EXPECT_EQ(cls->prototype()->getAtomProperty(str("constructor")), cls->atom());
    // Instance methods see the class as their innermost outer scope, the global below it.
    MethodEnv* iinit = cls->ivtable()->init();
    ASSERT_NE(iinit, nullptr);
    ScopeChain* instanceScope = iinit->scope();
    ASSERT_EQ(instanceScope->size(), 2);
    EXPECT_EQ(instanceScope->getScope(0), global->atom());
    EXPECT_EQ(instanceScope->getScope(1), cls->atom());
    OxmObject* made = atomPointer<OxmObject>(cls->constructNoArgs());
    EXPECT_EQ(made->delegate(), cls->prototype());

    // The builtin Object and Class types answer their existing class objects.
    Traits* objectClassType = object->traits();
    EXPECT_EQ(EnvOps::newclass(env(), objectClassType, nullptr, outer, nullptr), object);
    EXPECT_EQ(CountingInitializer::runs, 1);
    // The base object must match the declared base type.
    Traits* gadget = m_pool->getClassTraits(m_gadgetIndex);
    expectScriptError(core(), [&] { EnvOps::newclass(env(), gadget, object, outer, nullptr); }, BuiltinClassId::VerifyError, 1108);
    expectScriptError(core(), [&] { EnvOps::newclass(env(), gadget, nullptr, outer, nullptr); }, BuiltinClassId::TypeError, 1009);
    ClassClosure* sub = EnvOps::newclass(env(), gadget, widgetClass(), outer, nullptr);
    EXPECT_EQ(sub->prototype()->delegate(), widgetClass()->prototype());
    EXPECT_EQ(sub->ivtable()->base(), widgetClass()->ivtable());
}

QX_CORE_TEST_MODES(EnvOpsTest);

} // namespace
} // namespace qorex::test
