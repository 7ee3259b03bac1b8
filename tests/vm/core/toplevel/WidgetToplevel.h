#pragma once
// The mini Toplevel with the builtin type codes assigned to its classes and
// a second block defining the sealed class Widget (extends Object) with one
// member of every binding kind, its methods run by C++ invokers:
//   var v, const k, method m (answers its last argument, else its receiver),
//   get g (answers 42), set s (stores into v), get/set gs (reads and writes v),
//   and var q twice, in the public namespace and in package "pkg".

#include "tests/vm/core/toplevel/MiniToplevel.h"

#include "vm/core/arrays/ArrayObject.h"
#include "vm/core/coreservices/CoreStrings.h"
#include "vm/core/names/Namespace.h"
#include "vm/core/traits/BuiltinTypes.h"

namespace qorex::test {

inline Atom widgetNothing(MethodEnv*, int32_t, Atom*) { return kUndefinedAtom; }
inline Atom widgetMethod(MethodEnv*, int32_t argc, Atom* argv) { return argv[argc]; }
inline Atom widgetGetter(MethodEnv*, int32_t, Atom*) { return makeIntegerAtom(42); }
// The builtin block binds public names under its own API version: the namespace of the type's name.
inline Multiname ownPublicName(OxmObject* object, const char* name)
{
    return Multiname(object->traits()->ns(), object->core()->strings().internStringLatin1(name));
}
inline Atom widgetReadV(MethodEnv*, int32_t, Atom* argv)
{
    auto* w = atomPointer<OxmObject>(argv[0]);
    return getPropertyByBinding(w, ownPublicName(w, "v"));
}
inline Atom widgetWriteV(MethodEnv*, int32_t, Atom* argv)
{
    auto* w = atomPointer<OxmObject>(argv[0]);
    setPropertyByBinding(w, ownPublicName(w, "v"), argv[1]);
    return kUndefinedAtom;
}

// A function object running the calling method, in its scope.
inline Atom makeEmptyFunction(MethodEnv* env, int32_t, Atom*)
{
    KKgc::GC* gc = env->toplevel()->gc();
    return FunctionObject::create(env->toplevel(), FunctionEnv::create(gc, env->method(), env->scope()))->atom();
}

class WidgetToplevelTest : public MiniToplevelTest {
protected:
    void SetUp() override
    {
        MiniToplevelTest::SetUp();
        assignBuiltinTypes();
        setUpWidget();
    }

    void assignBuiltinTypes()
    {
        struct Code {
            BuiltinClassId id;
            BuiltinType type;
        };
        const Code codes[] = {{BuiltinClassId::Object, BuiltinType::Object},   {BuiltinClassId::Class, BuiltinType::Class},
                              {BuiltinClassId::Function, BuiltinType::Function}, {BuiltinClassId::Namespace, BuiltinType::Namespace},
                              {BuiltinClassId::Boolean, BuiltinType::Boolean}, {BuiltinClassId::Number, BuiltinType::Number},
                              {BuiltinClassId::Int, BuiltinType::Int},         {BuiltinClassId::Uint, BuiltinType::UInt},
                              {BuiltinClassId::String, BuiltinType::String},   {BuiltinClassId::Array, BuiltinType::Array},
                              {BuiltinClassId::MethodClosure, BuiltinType::MethodClosure},
                              {BuiltinClassId::Error, BuiltinType::Error},     {BuiltinClassId::Date, BuiltinType::Date},
                              {BuiltinClassId::XML, BuiltinType::XML},         {BuiltinClassId::XMLList, BuiltinType::XMLList},
                              {BuiltinClassId::QName, BuiltinType::QName}};
        int32_t slot = 0;
        for (const Code& c : codes) {
            Traits* t = instanceTraitsOf(c.id);
            t->setBuiltinType(c.type);
            core()->setBuiltinType(slot++, t);
        }
    }

    void addTestClasses(TypeBlockBuilder& b) override
    {
        auto& p = b.pool();
        using TB = TypeBlockBuilder;
        uint32_t object = p.internPackageQName("", "Object");
        uint32_t m = b.method(), g = b.method(), s = b.method(0, {0}), gsGet = b.method(), gsSet = b.method(0, {0});
        auto name = [&](const char* n) { return p.internPackageQName("", n); };
        uint32_t index = b.addClass({name("Widget"), object, kInstanceSealed, {},
                                     {TB::trait(name("v"), TraitKind::Slot), TB::trait(name("k"), TraitKind::Const),
                                      TB::trait(name("m"), TraitKind::Method, m), TB::trait(name("g"), TraitKind::Getter, g),
                                      TB::trait(name("s"), TraitKind::Setter, s), TB::trait(name("gs"), TraitKind::Getter, gsGet),
                                      TB::trait(name("gs"), TraitKind::Setter, gsSet), TB::trait(name("q"), TraitKind::Slot),
                                      TB::trait(p.internPackageQName("pkg", "q"), TraitKind::Slot)}});
        m_widgetIndex = index;
        m_gadgetIndex = b.addClass({name("Gadget"), name("Widget"), kInstanceSealed});
        uint32_t makeEmpty = b.method();
        m_functionLikeIndex = b.addClass({name("FunctionLike"), object, 0},
                                         {TB::trait(name("createEmptyFunction"), TraitKind::Method, makeEmpty)});
        m_emptyFunctionMaker = makeEmpty;
        m_widgetInvokers = {{b.block().instances[index].iinit, &widgetNothing},
                            {b.block().classes[index].cinit, &widgetNothing},
                            {b.block().instances[m_gadgetIndex].iinit, &widgetNothing},
                            {b.block().classes[m_gadgetIndex].cinit, &widgetNothing},
                            {b.block().instances[m_functionLikeIndex].iinit, &widgetNothing},
                            {b.block().classes[m_functionLikeIndex].cinit, &widgetNothing},
                            {makeEmpty, &makeEmptyFunction},
                            {m, &widgetMethod},
                            {g, &widgetGetter},
                            {s, &widgetWriteV},
                            {gsGet, &widgetReadV},
                            {gsSet, &widgetWriteV}};
    }

    // Arrays are made as the Array class's native instances.
    void addNativeClasses(std::vector<NativeClassEntry>& classes) override
    {
        NativeClassEntry array;
        array.classIndex = int32_t(BuiltinClassId::Array);
        array.classSize = array.classSlotOffset = uint16_t(sizeof(ClassClosure));
        array.instanceSize = array.instanceSlotOffset = uint16_t(sizeof(ArrayObject));
        classes.push_back(array);
    }

    void setUpWidget()
    {
        for (const Invoker& i : m_widgetInvokers)
            m_pool->getMethodInfo(i.method)->setInvokers(reinterpret_cast<MethodEntryWord>(i.invoker), nullptr);
        // The Widget class runs in a code context of its own (any collected object stands for one).
        m_rooted[8] = newObject();
        m_widgetContext = reinterpret_cast<CodeContext*>(const_cast<void*>(m_rooted[8]));
        m_widgetEnv = BytecodeEnv::create(m_pool, m_widgetContext, nullptr);
        m_rooted[9] = m_widgetEnv;
        widgetClass();
    }

    // The Widget class object, made (and kept in root memory) on first use.
    ClassClosure* widgetClass()
    {
        if (!m_rooted[6])
            m_rooted[6] = makeClassOf(m_pool->getClassTraits(m_widgetIndex));
        return static_cast<ClassClosure*>(const_cast<void*>(m_rooted[6]));
    }
    // Gadget extends Widget and adds nothing.
    ClassClosure* gadgetClass()
    {
        if (!m_rooted[10])
            m_rooted[10] = makeClassOf(m_pool->getClassTraits(m_gadgetIndex), widgetClass());
        return static_cast<ClassClosure*>(const_cast<void*>(m_rooted[10]));
    }
    // Resolved class and instance tables of a class type of the block.
    DispatchTable* classTablesOf(Traits* ctraits, ClassClosure* base = nullptr)
    {
        ClassClosure* objectClass = m_toplevel->getBuiltinClass(BuiltinClassId::Object);
        DispatchTable* cvtable = DispatchTable::create(gc(), ctraits, nullptr, m_toplevel);
        DispatchTable* ivtable = DispatchTable::create(gc(), ctraits->instanceTraits(), (base ? base : objectClass)->ivtable(),
                                                       m_toplevel);
        cvtable->setIvtable(ivtable);
        ScopeChain* scope = ScopeChain::create(gc(), cvtable, m_widgetEnv, ScopeTypeChain::create(gc(), ctraits, nullptr, nullptr, 0),
                                               nullptr, nullptr);
        resolveDispatchTable(cvtable, scope);
        resolveDispatchTable(ivtable, ScopeChain::copyFor(gc(), scope, ivtable));
        return cvtable;
    }
    ClassClosure* makeClassOf(Traits* ctraits, ClassClosure* base = nullptr)
    {
        ClassClosure* objectClass = m_toplevel->getBuiltinClass(BuiltinClassId::Object);
        ClassClosure* cls = ClassClosure::defaultClassFactory(classTablesOf(ctraits, base), base ? base : objectClass, objectClass);
        if (base)
            cls->prototype()->setDelegate(base->prototype());
        return cls;
    }
    OxmObject* newWidget() { return atomPointer<OxmObject>(widgetClass()->constructNoArgs()); }
    OxmObject* newObject() { return ClassClosure::newInstanceObject(m_toplevel->getBuiltinClass(BuiltinClassId::Object)); }
    ClassClosure* builtinClass(BuiltinClassId id) { return m_toplevel->getBuiltinClass(id); }

    Atom str(const char* text) { return Atom(core()->strings().internStringLatin1(text)) | AtomTag::kString; }
    String* string(const char* text) { return core()->strings().internStringLatin1(text); }
    // A public name as the block's own code names it.
    Multiname publicName(const char* text) { return Multiname(publicNs(), string(text)); }
    Namespace* publicNs() { return m_pool->getClassTraits(m_widgetIndex)->instanceTraits()->ns(); }
    Atom readV(OxmObject* w) { return getPropertyByBinding(w, publicName("v")); }
    void writeV(OxmObject* w, Atom value) { setPropertyByBinding(w, publicName("v"), value); }
    std::string text(Atom value) { return utf8Of(core()->atomToString(value)); }

    struct Invoker {
        uint32_t method;
        BoxedInvoker invoker;
    };
    std::vector<Invoker> m_widgetInvokers;
    uint32_t m_widgetIndex = 0;
    uint32_t m_gadgetIndex = 0;
    uint32_t m_functionLikeIndex = 0;   // its class method createEmptyFunction makes a function
    uint32_t m_emptyFunctionMaker = 0;
    BytecodeEnv* m_widgetEnv = nullptr;
    CodeContext* m_widgetContext = nullptr;
};

} // namespace qorex::test
