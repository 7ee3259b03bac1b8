#include "vm/exec/loading/BuiltinRuntime.h"

#include "vm/core/builtins/BuiltinClassId.h"
#include "vm/core/bytecodeenv/BytecodeEnv.h"
#include "vm/core/classes/ClassClosure.h"
#include "vm/core/compiledblocks/CompiledBlockDescriptor.h"
#include "vm/core/coreservices/CoreNamespaces.h"
#include "vm/core/coreservices/CoreStrings.h"
#include "vm/core/dispatch/DispatchTable.h"
#include "vm/core/frames/CallStackEntry.h"
#include "vm/core/domain/DomainEnv.h"
#include "vm/core/hooks/ExecutionHooks.h"
#include "vm/core/methodenv/MethodEnv.h"
#include "vm/core/methodenv/ScopeChain.h"
#include "vm/core/methodenv/ScriptEnv.h"
#include "vm/core/methodinfo/MethodInfo.h"
#include "vm/core/methodinfo/NativeInitializer.h"
#include "vm/core/names/ApiVersions.h"
#include "vm/core/names/Multiname.h"
#include "vm/core/names/Namespace.h"
#include "vm/core/oxmcore/CoreConfiguration.h"
#include "vm/core/oxmcore/OxmCore.h"
#include "vm/core/pool/PoolObject.h"
#include "vm/core/toplevel/Toplevel.h"
#include "vm/core/toplevel/XmlSupport.h"
#include "vm/core/traits/BuiltinTypes.h"
#include "vm/core/traits/Traits.h"
#include "vm/core/traits/TraitsBindings.h"
#include "vm/core/objects/BindingAccess.h"
#include "vm/exec/dispatch/DispatchTableResolver.h"
#include "vm/exec/loading/BlockLoader.h"
#include "vm/exec/loading/LibraryClassMaker.h"

#include <initializer_list>
#include <span>

#include <vector>

namespace qorex {

namespace {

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
    initTopLevel(domain, tables);
}

BuiltinRuntime::~BuiltinRuntime() = default;

OxmObject* BuiltinRuntime::global() const { return m_rooted.entryScript ? m_rooted.entryScript->global() : nullptr; }

void BuiltinRuntime::initBuiltins(Domain* domain, const BuiltinBlockTables& tables)
{
    NativeInitializer natives(m_core, nullptr, tables.descriptor, tables.methodCount, tables.classCount);
    natives.fillInMethods(tables.methods);
    natives.fillInClasses(tables.classes);
    // Generated with the build; BuiltinBlockTest parses it with every check.
    natives.deferNamingChecks();
    BlockLoader loader(m_core, m_domains);
    std::span<const uint8_t> bytes(tables.descriptor->block, tables.descriptor->blockLength);
    // The library's code is of the newest API version; its methods are
    // marked builtin, so that they run at their caller's version and context.
    m_rooted.pool = loader.parseActionBlock(bytes, nullptr, domain, &natives, kMaxApiVersion);
    for (uint32_t id = 0; id < m_rooted.pool->methodCount(); ++id)
        m_rooted.pool->getMethodInfo(id)->setFlags(MethodInfo::kBuiltinMethod);
    assignBuiltinTypes(m_core, m_rooted.pool);
}

void BuiltinRuntime::initTopLevel(Domain* domain, const BuiltinBlockTables& tables)
{
    // The library's domain and pool environments and its Toplevel.
    m_rooted.domainEnv = DomainEnv::create(m_core, domain, nullptr);
    m_rooted.env = BytecodeEnv::create(m_rooted.pool, nullptr, m_rooted.domainEnv);
    m_rooted.toplevel = Toplevel::create(m_rooted.env, this);
    // Labelled (and so linked) only while a sampler is attached.
    CallStackEntry newclass(m_core, m_core->sampler() ? m_core->strings().internConstantString("[newclass]") : nullptr);
    if (tables.makeXmlSupport) {
        m_xmlSupport = tables.makeXmlSupport(m_rooted.toplevel);
        m_rooted.toplevel->setXmlSupport(m_xmlSupport.get());
    }
    makeObjectAndClass();
    const CoreConfiguration& config = m_core->configuration();
    bool runScripts = !config.verifyAll && !config.verifyOnly;
    ClassClosure* objectClass = m_rooted.toplevel->objectClass();
    ClassClosure* classClass = m_rooted.toplevel->getBuiltinClass(BuiltinClassId::Class);
    // Object's and Class's class initializers; a core of this runtime has no isolate of its own to start.
    if (runScripts) {
        runClassInit(objectClass);
        runClassInit(classClass);
    }
    BlockLoader loader(m_core, m_domains);
    loader.makeScriptEnvs(m_rooted.toplevel, m_rooted.env, m_rooted.entryScript);
    // The entry script's global, then the core classes.
    if (runScripts) {
        m_rooted.entryScript->initGlobal();
        makeCoreClasses();
        m_rooted.toplevel->getBuiltinClass(BuiltinClassId::Error);
    }
    if (ExecutionHooks* hooks = m_core->executionHooks())
        hooks->notifyPoolPrepared(m_rooted.toplevel, m_rooted.env);
    // After the verify-all pass; verify-only alone runs nothing here.
    if (config.verifyAll) {
        runClassInit(objectClass);
        runClassInit(classClass);
        m_rooted.entryScript->initGlobal();
        if (!config.verifyOnly)
            makeCoreClasses();
    }
}

// Function (its class initializer runs as it is made), then Object's _init
// (Object's prototype functions). Every other class, the primitives' and
// the vectors' included, is made with its initializer on first use through
// the class table, so an empty program makes none of them.
void BuiltinRuntime::makeCoreClasses()
{
    m_rooted.toplevel->getBuiltinClass(BuiltinClassId::Function);
    ClassClosure* objectClass = m_rooted.toplevel->objectClass();
    String* name = m_core->strings().internConstantString("_init");
    Namespace* ns = nullptr;
    Binding b = objectClass->traits()->getTraitsBindings()->findBindingByName(name, &ns);
    if (bindingKind(b) != BindingKind::Method)
        return;   // a block without Object's _init (test blocks)
    Atom argv[1] = {objectClass->atom()};
    callPropertyWithBinding(objectClass->atom(), Multiname(ns, name), 0, argv, objectClass->vtable(), b);
}

// The first Toplevel's core: the dispatch tables and scope chains of
// Object, Class and the entry script, the two class objects and the global.
void BuiltinRuntime::makeObjectAndClass()
{
    KKgc::GC* gc = m_core->gc();
    Toplevel* toplevel = m_rooted.toplevel;
    PoolObject* pool = m_rooted.pool;
    Traits* objectC = pool->getClassTraits(uint32_t(BuiltinClassId::Object));
    Traits* classC = pool->getClassTraits(uint32_t(BuiltinClassId::Class));
    Traits* objectI = objectC->instanceTraits();
    Traits* classI = classC->instanceTraits();
    Traits* script = pool->getScriptTraits(pool->scriptCount() - 1);
    // Classes are made on request; script code reading a class name makes it.
    script->setFillsClassSlotsOnRead();

    // The dispatch tables of Object and Class, instance and class sides, and the entry script's.
    DispatchTable* objectIv = m_core->newDispatchTable(objectI, nullptr, toplevel);
    DispatchTable* classIv = m_core->newDispatchTable(classI, objectIv, toplevel);
    DispatchTable* objectCv = m_core->newDispatchTable(objectC, classIv, toplevel);
    DispatchTable* classCv = m_core->newDispatchTable(classC, classIv, toplevel);
    objectCv->setIvtable(objectIv);
    classCv->setIvtable(classIv);
    BlockLoader loader(m_core, m_domains);
    m_rooted.entryScript = loader.initScript(toplevel, m_rooted.env, script, objectIv);

    // Each chain nests the scopes outside its owner; the owner's own type
    // is the typing-only last entry, as the owner pushes itself.
    Namespace* xmlNs = m_core->namespaces().defaultXmlNamespace();
    auto chain = [&](DispatchTable* table, std::initializer_list<Traits*> outer) {
        ScopeTypeChain* types = ScopeTypeChain::create(gc, table->traits(), nullptr, outer.begin(),
                                                       int32_t(outer.size()), table->traits());
        return ScopeChain::create(gc, table, m_rooted.env, types, nullptr, xmlNs);
    };
    ScopeChain* objectScope = chain(objectCv, {script});
    ScopeChain* objectInstanceScope = chain(objectIv, {script, objectC});
    ScopeChain* classScope = chain(classCv, {script, objectC});
    ScopeChain* classInstanceScope = chain(classIv, {script, objectC, classC});
    resolveDispatchTable(objectIv, objectInstanceScope);
    resolveDispatchTable(classIv, classInstanceScope);
    resolveDispatchTable(objectCv, objectScope);
    resolveDispatchTable(classCv, classScope);

    // The two class objects (their factories, else the default one), their
    // prototypes and constructors, and the delegate links between them.
    ClassClosure* objectClass = ClassClosure::create(objectCv, nullptr, nullptr);
    toplevel->setObjectClass(objectClass);
    ClassClosure* classClass = ClassClosure::create(classCv, objectClass, nullptr);
    toplevel->builtinClasses()->setClass(BuiltinClassId::Object, objectClass);
    toplevel->builtinClasses()->setClass(BuiltinClassId::Class, classClass);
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

    // The global and the class objects fill the outer scopes of the chains.
    Atom global = m_rooted.entryScript->makeGlobal()->atom();
    for (ScopeChain* s : {objectScope, objectInstanceScope, classScope, classInstanceScope})
        s->setScope(0, global);
    for (ScopeChain* s : {objectInstanceScope, classScope, classInstanceScope})
        s->setScope(1, objectClass->atom());
    classInstanceScope->setScope(2, classClass->atom());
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
    Toplevel* toplevel = m_rooted.toplevel;
    return makeLibraryClass({toplevel, m_rooted.env, global() ? global()->atom() : kUndefinedAtom, id,
                             [this](Traits* itraits) { return classOfInstanceTraits(itraits); },
                             [toplevel, id](ClassClosure* made) { toplevel->builtinClasses()->setClass(BuiltinClassId(id), made); }});
}

} // namespace qorex
