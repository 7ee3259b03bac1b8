/*
 * Resolves names against scopes for running code and builds class objects. A property search goes
 * from the innermost local scope outward through the captured chain and ends at the global object,
 * where script definitions are tried before the global's own properties. A definition hit goes
 * through initGlobal, so it yields a global object ready for use. Class creation makes the
 * instance and class dispatch tables, ties them to two nested scope chains, and finishes by
 * running the class initializer.
 */
#include "vm/exec/envops/EnvOps.h"

#include "vm/core/bytecodeenv/BytecodeEnv.h"
#include "vm/core/classes/ClassClosure.h"
#include "vm/core/coreservices/CoreErrors.h"
#include "vm/core/coreservices/CoreNamespaces.h"
#include "vm/core/dispatch/DispatchTable.h"
#include "vm/core/domain/Domain.h"
#include "vm/core/domain/DomainEnv.h"
#include "vm/core/errors/ErrorIds.h"
#include "vm/core/methodenv/MethodEnv.h"
#include "vm/core/methodenv/ScopeChain.h"
#include "vm/core/methodenv/ScriptEnv.h"
#include "vm/core/methodinfo/MethodInfo.h"
#include "vm/core/names/Multiname.h"
#include "vm/core/objects/BindingAccess.h"
#include "vm/core/objects/ObjectErrors.h"
#include "vm/core/objects/OxmObject.h"
#include "vm/core/oxmcore/OxmCore.h"
#include "vm/core/pool/PoolObject.h"
#include "vm/core/toplevel/Toplevel.h"
#include "vm/core/traits/BuiltinType.h"
#include "vm/core/traits/Traits.h"
#include "vm/exec/dispatch/DispatchTableResolver.h"
#include "vm/exec/domainlookup/DomainManager.h"

namespace qorex {

namespace {

bool hasBinding(Toplevel* toplevel, Atom value, const Multiname& name)
{
    if (isNullOrUndefinedAtom(value))
        return false;
    return toplevel->getBindingChecked(toplevel->toTraits(value), name) != kNoBinding;
}

// ReferenceError 'id' naming 'name', through the running code's Toplevel.
[[noreturn]] void raiseNamed(MethodEnv* env, int32_t id, const Multiname& name)
{
    OxmCore* core = env->core();
    core->errors().throwErrorV(BuiltinClassId::ReferenceError, id, multinameText(core, name));
}

// The script defining 'name' in one namespace: the domain environment's
// domain first, then the block (its cache, domain and own scripts).
MethodInfo* definingScriptIn(DomainManager& manager, BytecodeEnv* block, String* name, Namespace* ns)
{
    MethodInfo* script = nullptr;
    if (DomainEnv* domainEnv = block->domainEnv())
        script = manager.findScriptInDomain(domainEnv->domain(), name, ns, LookupCache::Yes);
    return script ? script : manager.findScriptInPool(block->pool(), name, ns, LookupCache::Yes);
}

// The environment of the script that defines 'name'; null when none does,
// ReferenceError 1008 when the namespaces find different scripts.
ScriptEnv* definingScriptEnv(MethodEnv* env, const Multiname& name)
{
    BytecodeEnv* block = env->bytecodeEnv();
    // Without a domain environment there is nowhere to look up the script's environment, and a
    // name with wildcard or run-time parts cannot be matched namespace by namespace.
    if (!name.name() || name.isAnyNamespace() || name.isRuntimeName() || name.isRuntimeNamespace() || !block->domainEnv())
        return nullptr;
    DomainManager manager(env->core());
    MethodInfo* found = nullptr;
    for (int32_t i = 0; i < name.namespaceCount(); ++i) {
        Namespace* ns = name.getNamespace(i);
        MethodInfo* script = ns ? definingScriptIn(manager, block, name.name(), ns) : nullptr;
        // Two namespaces that lead to the same script are no conflict: S and S give S, while S and
        // T raise the error.
        if (script && found && script != found)
            raiseNamed(env, kAmbiguousName, name);
        if (script)
            found = script;
    }
    return found ? manager.findScriptEnv(block->domainEnv(), found) : nullptr;
}

} // namespace

bool EnvOps::findWithScope(MethodEnv* env, Atom scope, const Multiname& name)
{
    Toplevel* toplevel = env->toplevel();
    if (isNullOrUndefinedAtom(scope))
        return false;
    OxmObject* first;
    if (isObjectAtom(scope)) {
        first = atomPointer<OxmObject>(scope);
    } else {
        // A primitive is no object to walk, so its type is tested here and the walk starts at its
        // prototype.
        if (hasBinding(toplevel, scope, name))
            return true;
        first = toplevel->toPrototype(scope);
    }
    for (OxmObject* link = first; link; link = link->delegate()) {
        // Each link is checked both for a binding of its type and for a property it holds itself,
        // so names added at run time are found too.
        if (toplevel->getBindingChecked(link->traits(), name) != kNoBinding || link->hasMultinameProperty(name))
            return true;
    }
    return false;
}

Atom EnvOps::findGlobalProperty(MethodEnv* env, Atom global, const Multiname& name)
{
    // A wildcard cannot single out a definition. The null object atom is this method's answer for
    // not found, and findProperty tests for it.
    if (name.isAnyName() || name.isAnyNamespace())
        return kNullObjectAtom;
    if (ScriptEnv* script = definingScriptEnv(env, name))
        return script->initGlobal()->atom();
    if (isNullOrUndefinedAtom(global))
        return kNullObjectAtom;
    return chainHasProperty(env->toplevel(), global, name) ? global : kNullObjectAtom;
}

// Returns the object that holds the name, not the property's value. 'withBase' is the index of the
// lowest local with-scope, negative when there is none. With depth 5 and withBase 3, scopes 4 and
// 3 are searched dynamically, 2 and 1 by type, then the bottom one.
Atom EnvOps::findProperty(MethodEnv* env, const ScopeChain* outer, const Atom* scopes, int32_t depth,
                          const Multiname& name, bool strict, int32_t withBase)
{
    Toplevel* toplevel = env->toplevel();
    int32_t outerSize = outer ? outer->size() : 0;
    // With-scopes, innermost first, searched dynamically.
    int32_t next = depth - 1;
    if (withBase >= 0) {
        for (; next >= withBase; --next) {
            if (findWithScope(env, scopes[next], name))
                return scopes[next];
        }
    }
    // The other local values above the bottom one, by type.
    for (; next >= 1; --next) {
        if (hasBinding(toplevel, scopes[next], name))
            return scopes[next];
    }
    // The bottom local value, typed by the chain's extra entry when there is one.
    if (next == 0 && outerSize > 0) {
        // With an outer chain present, the bottom local scope is not the global one, so it is
        // tested here. With no outer chain, scopes[0] serves as the global and is left for the
        // last step.
        const ScopeTypeChain* types = outer->types();
        Traits* type = types->fullSize() > types->size() ? types->typeAt(types->size()) : nullptr;
        Atom bottom = scopes[0];
        if (type ? toplevel->getBindingChecked(type, name) != kNoBinding : hasBinding(toplevel, bottom, name))
            return bottom;
    }
    // The outer chain down to position 1.
    for (int32_t i = outerSize - 1; i >= 1; --i) {
        Atom value = outer->getScope(i);
        Traits* type = outer->types()->typeAt(i);
        // A with entry is searched dynamically; otherwise the recorded type decides, and the
        // value's own type is used only when none was recorded.
        bool found = outer->types()->isWithAt(i) ? findWithScope(env, value, name)
            : type ? toplevel->getBindingChecked(type, name) != kNoBinding
                   : hasBinding(toplevel, value, name);
        if (found)
            return value;
    }
    // An attribute name is never a global.
    if (name.isAttribute()) {
        if (strict)
            toplevel->throwReferenceError(kUndefinedVariable, name);
        return kUndefinedAtom;
    }
    // The global object last.
    Atom global = outerSize > 0 ? outer->getScope(0) : depth > 0 ? scopes[0] : kUndefinedAtom;
    Atom found = findGlobalProperty(env, global, name);
    if (!isNullAtom(found))
        return found;
    if (strict)
        toplevel->throwReferenceError(kUndefinedVariable, name);
    // A search that is not strict and finds nothing hands back the global, which is undefined when
    // there are no scopes at all.
    return global;
}

Atom EnvOps::finddef(MethodEnv* env, const Multiname& name)
{
    ScriptEnv* script = definingScriptEnv(env, name);
    if (!script)
        raiseNamed(env, kUndefinedVariable, name);
    return script->initGlobal()->atom();
}

ClassClosure* EnvOps::newclass(MethodEnv* env, Traits* ctraits, ClassClosure* base, const ScopeChain* outer,
                               const Atom* scopeValues)
{
    Toplevel* toplevel = env->toplevel();
    KKgc::GC* gc = toplevel->gc();
    Traits* itraits = ctraits->instanceTraits();
    // Class and Object exist already.
    if (itraits->builtinType() == BuiltinType::Class)
        return toplevel->getBuiltinClass(BuiltinClassId::Class);
    if (itraits->builtinType() == BuiltinType::Object)
        return toplevel->getBuiltinClass(BuiltinClassId::Object);
    // The base object must be of the declared base type.
    if (!base && itraits->base())
        toplevel->throwTypeError(kNullReference);
    // A base handed in for a type that declares none also fails here, since its traits differ from
    // null. The test above has already ruled out a null base where one is declared.
    if ((base || itraits->base()) && (!base->ivtable() || base->ivtable()->traits() != itraits->base()))
        toplevel->throwVerifyError(kWrongBaseClass);
    // The tables.
    ClassClosure* classClass = toplevel->getBuiltinClass(BuiltinClassId::Class);
    DispatchTable* ivtable = DispatchTable::create(gc, itraits, base ? base->ivtable() : nullptr, toplevel);
    DispatchTable* cvtable = DispatchTable::create(gc, ctraits, classClass->ivtable(), toplevel);
    // The class scope: the outer chain and the handed values; the instance scope one longer.
    Namespace* dxns = env->core()->namespaces().defaultXmlNamespace();
    ScopeTypeChain* ctypes = ctraits->declaredScope();
    if (!ctypes)
        ctypes = ScopeTypeChain::create(gc, ctraits, outer ? outer->types() : nullptr, nullptr, 0);
    ScopeChain* cscope = ScopeChain::create(gc, cvtable, env->bytecodeEnv(), ctypes, outer, dxns);
    // Slots the outer chain already fills are skipped: with an outer size of 2 and a class scope
    // of 4, slots 2 and 3 take scopeValues[0] and scopeValues[1].
    for (int32_t i = outer ? outer->size() : 0, k = 0; i < cscope->size(); ++i, ++k)
        cscope->setScope(i, scopeValues[k]);
    ScopeTypeChain* itypes = itraits->declaredScope();
    // The instance scope needs exactly one slot more than the class scope, for the class object; a
    // declared scope of another length is passed over for a new one.
    if (!itypes || itypes->size() != ctypes->size() + 1)
        itypes = ScopeTypeChain::create(gc, itraits, ctypes, &ctraits, 1);
    // The last slot can be filled only once the class object exists. The instance methods'
    // environments are made over this same chain before that, so the slot must be set before the
    // class initializer runs code that could reach them.
    ScopeChain* iscope = ScopeChain::create(gc, ivtable, env->bytecodeEnv(), itypes, cscope, dxns);
    resolveDispatchTable(ivtable, iscope);
    cvtable->setIvtable(ivtable);
    resolveDispatchTable(cvtable, cscope);
    // The class object, from its factory or the default one.
    ClassClosure* cls = ClassClosure::create(cvtable, base, toplevel->getBuiltinClass(BuiltinClassId::Object));
    // Its prototype delegates to the base class's.
    if (OxmObject* prototype = cls->prototype()) {
        if (base)
            prototype->setDelegate(base->prototype());
        cls->initPrototypeConstructor();
    }
    // The class object closes the instance scope; it delegates to Class's prototype.
    iscope->setScope(iscope->size() - 1, cls->atom());
    cls->setDelegate(classClass->prototype());
    // Then its class initializer.
    if (MethodEnv* init = cvtable->init()) {
        // The class object is passed as the receiver in argv[0]; the argument count of 0 does not
        // include it.
        Atom argv[1] = {cls->atom()};
        init->invoke(0, argv);
    }
    return cls;
}

} // namespace qorex
