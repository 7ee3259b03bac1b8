// Objects a running method makes: object literals, function closures,
// catch scopes and argument arrays.

#include "vm/core/methodenv/MethodEnv.h"

#include "gc/collector/GC.h"
#include "gc/collector/GCPageHeader.h"
#include "vm/core/bytecodeenv/BytecodeEnv.h"
#include "vm/core/classes/ClassClosure.h"
#include "vm/core/coreservices/CoreNamespaces.h"
#include "vm/core/coreservices/CoreStrings.h"
#include "vm/core/dispatch/DispatchTable.h"
#include "vm/core/errors/ErrorIds.h"
#include "vm/core/functions/FunctionObject.h"
#include "vm/core/methodenv/ScopeChain.h"
#include "vm/core/methodinfo/MethodInfo.h"
#include "vm/core/methodinfo/MethodSignature.h"
#include "vm/core/objects/OxmObject.h"
#include "vm/core/oxmcore/CoreHooks.h"
#include "vm/core/oxmcore/OxmCore.h"
#include "vm/core/pool/PoolObject.h"
#include "vm/core/strings/String.h"
#include "vm/core/toplevel/Toplevel.h"
#include "vm/core/traits/Traits.h"

namespace qorex {

using KKgc::GC;

namespace {

ClassClosure* objectClassOf(Toplevel* toplevel) { return toplevel->getBuiltinClass(BuiltinClassId::Object); }

} // namespace

// Makes the object of a literal from 'count' name and value pairs laid out flat, so pair i is at
// pairs[2 * i] and pairs[2 * i + 1]. For a:1, a:2 the loop writes 2 first and then 1 over it, and
// the object ends with a equal to 1.
Atom MethodEnv::newobject(const Atom* pairs, int32_t count)
{
    ClassClosure* objectClass = objectClassOf(toplevel());
    DispatchTable* table = objectClass->ivtable();
    auto* object = new (OxmObject::allocate(KKgc::pageHeaderOf(this)->gc, table, sizeof(OxmObject)))
        OxmObject(table, objectClass->prototype(), uint32_t(count));
    // Last pair first: the first occurrence of a repeated name wins.
    for (int32_t i = count - 1; i >= 0; --i) {
        Atom name = pairs[2 * i];
        if (!isStringAtom(name))
            toplevel()->throwTypeError(kNullReference);
        // The name is interned before it becomes a key, so equal names from different String
        // objects reach the same property.
        Atom key = Atom(core()->strings().internString(atomPointer<String>(name))) | AtomTag::kString;
        object->setAtomProperty(key, pairs[2 * i + 1]);
    }
    return object->atom();
}

// 'scopeValues' must hold one atom for each position the function's chain has beyond this
// environment's scope. With an outer scope of 2 and a chain of 4, scopeValues[0] goes to position
// 2 and scopeValues[1] to position 3.
Atom MethodEnv::newfunction(MethodInfo* method, const Atom* scopeValues)
{
    GC* gc = KKgc::pageHeaderOf(this)->gc;
    // Functions construct plain objects.
    DispatchTable* functionTable = toplevel()->getBuiltinClass(BuiltinClassId::Function)->ivtable();
    // The outer chain, then the values of the positions the function's own scope adds.
    ScopeTypeChain* types = method->declaredScope();
    // Without a recorded scope the function closes over exactly the current chain: nothing is
    // pushed, both sizes agree and 'scopeValues' is not read.
    if (!types)
        types = ScopeTypeChain::create(gc, nullptr, scope()->types(), nullptr, 0);
    ScopeChain* chain = ScopeChain::create(gc, functionTable, bytecodeEnv(), types, scope(), core()->namespaces().defaultXmlNamespace());
    for (int32_t i = scope()->size(), k = 0; i < chain->size(); ++i, ++k)
        chain->setScope(i, scopeValues[k]);
    // The function's environment; the first one of a method id is kept for it.
    FunctionEnv* env = FunctionEnv::create(gc, method, chain);
    // The sign is tested before the cast because a method without an id has -1. Later closures of
    // the same method still get their own environment but do not replace the recorded one.
    int32_t id = method->methodId();
    if (id >= 0 && uint32_t(id) < bytecodeEnv()->methodCount() && !bytecodeEnv()->methodEnv(uint32_t(id)))
        bytecodeEnv()->setMethodEnv(uint32_t(id), env);
    // The function, its prototype and its "constructor"; the environment names it.
    return FunctionObject::create(toplevel(), env)->atom();
}

// Makes the scope object of a catch block. Without a type, or with Object's own, a plain Object
// instance serves; any other type gets a new dispatch table on each call and an object with no
// prototype.
Atom MethodEnv::newcatch(Traits* type)
{
    ClassClosure* objectClass = objectClassOf(toplevel());
    if (!type || type == objectClass->ivtable()->traits())
        return ClassClosure::newInstanceObject(objectClass)->atom();
    GC* gc = KKgc::pageHeaderOf(this)->gc;
    type->resolveSignatures(PoolChecks::Raise);
    DispatchTable* table = DispatchTable::create(gc, type, nullptr, toplevel());
    table->setLinked();
    return OxmObject::create(gc, table, nullptr)->atom();
}

// Collects the arguments after the declared parameters. argv[0] is the receiver, hence the 1 in
// the offset: with 2 declared and argc 5, the array takes 3 atoms from argv[3]. When argc does not
// exceed the declared count the array is empty.
Atom MethodEnv::createRest(const Atom* argv, int32_t argc)
{
    int32_t declared = m_method->getSignature()->paramCount();
    int32_t extra = argc > declared ? argc - declared : 0;
    return toplevel()->newArray(argv + 1 + declared, uint32_t(extra))->atom();
}

// Builds the arguments array from argv[1] on, leaving out the receiver, and adds "callee" to it. A
// bound method has no function object of its own here, so its callee is a method closure over
// argv[0]; otherwise it is the environment's function, or null without one.
Atom MethodEnv::createArguments(const Atom* argv, int32_t argc)
{
    OxmObject* arguments = toplevel()->newArray(argv + 1, uint32_t(argc > 0 ? argc : 0));
    Atom callee = kNullObjectAtom;
    if (m_method->flags() & MethodInfo::kBound)
        callee = core()->hooks().newMethodClosure(this, argv[0]);
    else if (OxmObject* f = function())
        callee = f->atom();
    Atom name = Atom(core()->strings().internConstantString("callee")) | AtomTag::kString;
    arguments->setAtomProperty(name, callee);
    // Hidden from enumeration, so that for-in over the arguments yields only the indexed values.
    arguments->setAtomPropertyIsEnumerable(name, false);
    return arguments->atom();
}

} // namespace qorex
