#include "vm/exec/loading/BuiltinRuntime.h"

#include "vm/core/builtins/BuiltinClassId.h"
#include "vm/core/bytecodeenv/BytecodeEnv.h"
#include "vm/core/classes/ClassClosure.h"
#include "vm/core/compiledblocks/CompiledBlockDescriptor.h"
#include "vm/core/dispatch/DispatchTable.h"
#include "vm/core/domain/DomainEnv.h"
#include "vm/core/methodenv/MethodEnv.h"
#include "vm/core/methodenv/ScopeChain.h"
#include "vm/core/methodenv/ScriptEnv.h"
#include "vm/core/methodinfo/NativeInitializer.h"
#include "vm/core/names/Multiname.h"
#include "vm/core/names/Namespace.h"
#include "vm/core/oxmcore/OxmCore.h"
#include "vm/core/pool/PoolObject.h"
#include "vm/core/toplevel/Toplevel.h"
#include "vm/core/traits/BuiltinTypes.h"
#include "vm/core/traits/Traits.h"
#include "vm/core/traits/TraitsBindings.h"
#include "vm/core/objects/BindingAccess.h"
#include "vm/exec/dispatch/DispatchTableResolver.h"
#include "vm/exec/loading/BlockLoader.h"

#include <span>

namespace qorex {

namespace {

using ClassFactory = ClassClosure* (*)(DispatchTable*);

bool sameUri(const Namespace* ns, const Multiname& name)
{
    if (name.hasNamespaceSet() || name.isAnyNamespace())
        return true;
    const Namespace* wanted = name.getNamespace();
    return ns == wanted || (ns && wanted && ns->uri() == wanted->uri());
}

} // namespace

BuiltinRuntime::BuiltinRuntime(OxmCore* core, Domain* domain, const BuiltinBlockTables& tables)
    : m_core(core), m_domains(core),
      m_root(std::make_unique<KKgc::GCRoot>(core->gc(), &m_rooted, sizeof(m_rooted)))
{
    initBuiltins(domain, tables);
    initTopLevel(domain);
}

BuiltinRuntime::~BuiltinRuntime() = default;

OxmObject* BuiltinRuntime::global() const { return m_rooted.entryScript ? m_rooted.entryScript->global() : nullptr; }

void BuiltinRuntime::initBuiltins(Domain* domain, const BuiltinBlockTables& tables)
{
    NativeInitializer natives(m_core, nullptr, tables.descriptor, tables.methodCount, tables.classCount);
    natives.fillInMethods(tables.methods);
    natives.fillInClasses(tables.classes);
    BlockLoader loader(m_core, m_domains);
    std::span<const uint8_t> bytes(tables.descriptor->block, tables.descriptor->blockLength);
    m_rooted.pool = loader.parseActionBlock(bytes, nullptr, domain, &natives, 0);
    assignBuiltinTypes(m_core, m_rooted.pool);
}

void BuiltinRuntime::initTopLevel(Domain* domain)
{
    m_rooted.domainEnv = DomainEnv::create(m_core, domain, nullptr);
    m_rooted.env = BytecodeEnv::create(m_rooted.pool, nullptr, m_rooted.domainEnv);
    m_rooted.toplevel = Toplevel::create(m_rooted.env, this);
    makeObjectAndClass();
    runClassInit(m_rooted.toplevel->objectClass());
    runClassInit(m_rooted.toplevel->getBuiltinClass(BuiltinClassId::Class));
    m_rooted.entryScript->initGlobal();
    makeCoreClasses();
}

// The builtin script's order: the core classes, each class initializer as
// its class is made, then Object's _init (Object's prototype functions).
void BuiltinRuntime::makeCoreClasses()
{
    static constexpr BuiltinClassId kCore[] = {
        BuiltinClassId::Function, BuiltinClassId::MethodClosure, BuiltinClassId::Namespace, BuiltinClassId::Boolean,
        BuiltinClassId::Number, BuiltinClassId::Int, BuiltinClassId::Uint, BuiltinClassId::String, BuiltinClassId::Array,
    };
    for (BuiltinClassId id : kCore)
        m_rooted.toplevel->getBuiltinClass(id);
    ClassClosure* objectClass = m_rooted.toplevel->objectClass();
    String* name = m_core->internConstantString("_init");
    Namespace* ns = nullptr;
    Binding b = objectClass->traits()->getTraitsBindings()->findBindingByName(name, &ns);
    if (bindingKind(b) != BindingKind::Method)
        return;   // a block without Object's _init (test blocks)
    Atom argv[1] = {objectClass->atom()};
    callPropertyWithBinding(objectClass->atom(), Multiname(ns, name), 0, argv, objectClass->vtable(), b);
}

void BuiltinRuntime::makeObjectAndClass()
{
    KKgc::GC* gc = m_core->gc();
    Toplevel* toplevel = m_rooted.toplevel;
    Traits* objectC = m_rooted.pool->getClassTraits(uint32_t(BuiltinClassId::Object));
    Traits* classC = m_rooted.pool->getClassTraits(uint32_t(BuiltinClassId::Class));
    DispatchTable* objectIv = DispatchTable::create(gc, objectC->instanceTraits(), nullptr, toplevel);
    DispatchTable* classIv = DispatchTable::create(gc, classC->instanceTraits(), objectIv, toplevel);
    DispatchTable* objectCv = DispatchTable::create(gc, objectC, classIv, toplevel);
    DispatchTable* classCv = DispatchTable::create(gc, classC, classIv, toplevel);
    objectCv->setIvtable(objectIv);
    classCv->setIvtable(classIv);

    ScopeTypeChain* objectTypes = ScopeTypeChain::create(gc, objectC, nullptr, nullptr, 0);
    ScopeTypeChain* classTypes = ScopeTypeChain::create(gc, classC, nullptr, nullptr, 0);
    Namespace* xmlNs = m_core->getPublicNamespace(0);
    ScopeChain* objectScope = ScopeChain::create(gc, objectCv, m_rooted.env, objectTypes, nullptr, xmlNs);
    ScopeChain* classScope = ScopeChain::create(gc, classCv, m_rooted.env, classTypes, nullptr, xmlNs);

    resolveDispatchTable(objectIv, ScopeChain::copyFor(gc, objectScope, objectIv));
    resolveDispatchTable(classIv, ScopeChain::copyFor(gc, classScope, classIv));
    resolveDispatchTable(objectCv, objectScope);
    resolveDispatchTable(classCv, classScope);

    // The class objects, then the scripts (whose tables extend Object's
    // instance table), then the prototypes.
    auto make = [](Traits* ctraits, DispatchTable* cvtable, ClassClosure* baseClass) {
        auto factory = reinterpret_cast<ClassFactory>(ctraits->createClassClosure());
        return factory ? factory(cvtable) : ClassClosure::defaultClassFactory(cvtable, baseClass, nullptr);
    };
    ClassClosure* objectClass = make(objectC, objectCv, nullptr);
    toplevel->setObjectClass(objectClass);
    ClassClosure* classClass = make(classC, classCv, objectClass);
    toplevel->builtinClasses()->setClass(BuiltinClassId::Object, objectClass);
    toplevel->builtinClasses()->setClass(BuiltinClassId::Class, classClass);

    BlockLoader loader(m_core, m_domains);
    m_rooted.entryScript = loader.prepareActionPool(toplevel, m_rooted.env);

    if (!objectClass->prototype())
        objectClass->setPrototype(ClassClosure::newInstanceObject(objectClass));
    if (!classClass->prototype())
        classClass->createVanillaPrototype(objectClass);
    objectClass->initPrototypeConstructor();
    classClass->initPrototypeConstructor();
    OxmObject* classPrototype = classClass->prototype();
    objectClass->setDelegate(classPrototype);
    classPrototype->setDelegate(objectClass->prototype());
    classClass->setDelegate(classPrototype);
}

void BuiltinRuntime::runClassInit(ClassClosure* cls)
{
    if (MethodEnv* init = cls->vtable()->init()) {
        Atom receiver[1] = {cls->atom()};
        init->invoke(0, receiver);
    }
}

ClassClosure* BuiltinRuntime::classOfInstanceTraits(Traits* itraits)
{
    PoolObject* pool = m_rooted.pool;
    for (uint32_t id = 0; id < pool->classCount(); ++id)
        if (pool->getClassTraits(id)->instanceTraits() == itraits)
            return m_rooted.toplevel->getBuiltinClass(BuiltinClassId(id));
    return nullptr;
}

ClassClosure* BuiltinRuntime::findClass(const Multiname& name)
{
    PoolObject* pool = m_rooted.pool;
    for (uint32_t id = 0; id < pool->classCount(); ++id) {
        Traits* itraits = pool->getClassTraits(id)->instanceTraits();
        if (itraits->name() == name.name() && sameUri(itraits->ns(), name))
            return makeClass(id);
    }
    return nullptr;
}

ClassClosure* BuiltinRuntime::makeClass(uint32_t id)
{
    KKgc::GC* gc = m_core->gc();
    Toplevel* toplevel = m_rooted.toplevel;
    Traits* ctraits = m_rooted.pool->getClassTraits(id);
    Traits* itraits = ctraits->instanceTraits();
    ClassClosure* objectClass = toplevel->objectClass();
    ClassClosure* classClass = toplevel->getBuiltinClass(BuiltinClassId::Class);
    ClassClosure* baseClass = itraits->base() ? classOfInstanceTraits(itraits->base()) : nullptr;

    DispatchTable* cvtable = DispatchTable::create(gc, ctraits, classClass->ivtable(), toplevel);
    DispatchTable* ivtable = DispatchTable::create(gc, itraits, baseClass ? baseClass->ivtable() : nullptr, toplevel);
    cvtable->setIvtable(ivtable);
    ScopeChain* scope = ScopeChain::create(gc, cvtable, m_rooted.env, ScopeTypeChain::create(gc, ctraits, nullptr, nullptr, 0),
                                           nullptr, m_core->getPublicNamespace(0));
    resolveDispatchTable(cvtable, scope);
    resolveDispatchTable(ivtable, ScopeChain::copyFor(gc, scope, ivtable));

    auto factory = reinterpret_cast<ClassFactory>(ctraits->createClassClosure());
    ClassClosure* cls = factory ? factory(cvtable) : ClassClosure::defaultClassFactory(cvtable, baseClass, objectClass);
    if (!cls->prototype())
        cls->createVanillaPrototype(objectClass);
    // The prototype chain follows the class chain.
    if (baseClass && baseClass->prototype() && baseClass->prototype() != cls->prototype())
        cls->prototype()->setDelegate(baseClass->prototype());
    cls->initPrototypeConstructor();
    if (!cls->delegate())
        cls->setDelegate(classClass->prototype());
    // Recorded before the initializer runs, so that it finds its own class.
    toplevel->builtinClasses()->setClass(BuiltinClassId(id), cls);
    runClassInit(cls);
    return cls;
}

} // namespace qorex
