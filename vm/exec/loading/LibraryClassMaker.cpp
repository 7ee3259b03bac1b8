/*
 * Builds one library class object on request: dispatch tables for its class and instance sides, a
 * scope chain for each, the class closure, its prototype links, and last its class initializer.
 * The request supplies the environment, the global and two callbacks, classOf to obtain ancestor
 * classes and record to publish the result. Object and Class must exist already, since both are
 * read from the toplevel at the start.
 */
#include "vm/exec/loading/LibraryClassMaker.h"

#include "vm/core/builtins/BuiltinClassId.h"
#include "vm/core/bytecodeenv/BytecodeEnv.h"
#include "vm/core/classes/ClassClosure.h"
#include "vm/core/coreservices/CoreNamespaces.h"
#include "vm/core/dispatch/DispatchTable.h"
#include "vm/core/methodenv/MethodEnv.h"
#include "vm/core/methodenv/ScopeChain.h"
#include "vm/core/oxmcore/OxmCore.h"
#include "vm/core/pool/PoolObject.h"
#include "vm/core/toplevel/Toplevel.h"
#include "vm/core/traits/Traits.h"
#include "vm/exec/dispatch/DispatchTableResolver.h"

#include <vector>

namespace qorex {

ClassClosure* makeLibraryClass(const LibraryClassRequest& request)
{
    Toplevel* toplevel = request.toplevel;
    OxmCore* core = toplevel->core();
    KKgc::GC* gc = core->gc();
    PoolObject* pool = request.env->pool();
    Traits* ctraits = pool->getClassTraits(request.id);
    Traits* itraits = ctraits->instanceTraits();
    ClassClosure* objectClass = toplevel->objectClass();
    ClassClosure* classClass = toplevel->getBuiltinClass(BuiltinClassId::Class);
    // classOf may itself build the base, so ancestors are complete before this class's tables
    // extend theirs. A type without a base gets an instance table that extends nothing.
    ClassClosure* baseClass = itraits->base() ? request.classOf(itraits->base()) : nullptr;

    // A class object is itself an instance of Class, hence the class side extends Class's instance
    // table, not the base's class side.
    DispatchTable* cvtable = core->newDispatchTable(ctraits, classClass->ivtable(), toplevel);
    DispatchTable* ivtable = core->newDispatchTable(itraits, baseClass ? baseClass->ivtable() : nullptr, toplevel);
    cvtable->setIvtable(ivtable);
    // The scopes the script's newclass would see: the global object, then
    // the class objects from Object down to the base; the instance scope
    // adds the class itself.
    std::vector<ClassClosure*> outerClasses;
    // The walk goes upwards and inserts at the front, which reverses it: for C extending B
    // extending Object it visits B, Object and leaves Object, B. classOf has to return a class for
    // each ancestor, as each is dereferenced below.
    for (Traits* t = itraits->base(); t; t = t->base())
        outerClasses.insert(outerClasses.begin(), request.classOf(t));
    std::vector<Traits*> types {pool->getScriptTraits(pool->scriptCount() - 1)};
    for (ClassClosure* c : outerClasses)
        types.push_back(c->vtable()->traits());
    Namespace* xmlNs = core->namespaces().defaultXmlNamespace();
    ScopeChain* scope = ScopeChain::create(gc, cvtable, request.env,
                                           ScopeTypeChain::create(gc, ctraits, nullptr, types.data(), int32_t(types.size()), ctraits),
                                           nullptr, xmlNs);
    types.push_back(ctraits);
    ScopeChain* instanceScope = ScopeChain::create(gc, ivtable, request.env,
                                                   ScopeTypeChain::create(gc, itraits, nullptr, types.data(), int32_t(types.size()), itraits),
                                                   nullptr, xmlNs);
    // Slots match the type list: 0 is the global, 1 Object, 2 B in the example above.
    for (ScopeChain* chain : {scope, instanceScope}) {
        chain->setScope(0, request.global);
        for (size_t i = 0; i < outerClasses.size(); ++i)
            chain->setScope(int32_t(i + 1), outerClasses[i]->atom());
    }
    resolveDispatchTable(cvtable, scope);
    resolveDispatchTable(ivtable, instanceScope);

    ClassClosure* cls = ClassClosure::create(cvtable, baseClass, objectClass);
    if (!cls->prototype())
        cls->createVanillaPrototype(objectClass);
    // The prototype chain follows the class chain.
    if (baseClass && baseClass->prototype() && baseClass->prototype() != cls->prototype())
        cls->prototype()->setDelegate(baseClass->prototype());
    cls->initPrototypeConstructor();
    if (!cls->delegate())
        cls->setDelegate(classClass->prototype());
    // Recorded before the initializer runs, so that code in it asking the class table for this
    // class gets this object and does not start making it again.
    request.record(cls);
    if (MethodEnv* init = cls->vtable()->init()) {
        Atom receiver[1] = {cls->atom()};
        init->invoke(0, receiver);
    }
    return cls;
}

} // namespace qorex
