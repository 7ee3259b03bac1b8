// Entry points of compiled code: late-bound property access, calls,
// enumeration, descendants, type application and literals.

#include "vm/exec/aot/AotRuntime.h"

#include "vm/core/classes/ClassClosure.h"
#include "vm/core/coreservices/CoreErrors.h"
#include "vm/core/dispatch/DispatchTable.h"
#include "vm/core/errors/ErrorIds.h"
#include "vm/core/names/Multiname.h"
#include "vm/core/objects/ObjectErrors.h"
#include "vm/core/objects/OxmObject.h"
#include "vm/core/toplevel/Toplevel.h"
#include "vm/core/toplevel/XmlSupport.h"
#include "vm/core/traits/Traits.h"
#include "vm/exec/aot/AotRuntimeSupport.h"
#include "vm/exec/envops/EnvOps.h"
#include "vm/exec/execmgr/InterfaceTable.h"
#include "vm/exec/helpers/ExecHelpers.h"

namespace qorex {

using aot::envOf;
using aot::toplevelOf;

namespace {

// An object keyed by atoms (a Dictionary) with an object name takes the name itself.
bool isAtomKeyedAccess(Atom object, Atom name)
{
    if (!isObjectAtom(object) || !isObjectAtom(name))
        return false;
    Traits* type = atomPointer<OxmObject>(object)->traits();
    return type && type->isDictionary();
}

MethodEnv* methodAt(Toplevel* toplevel, DispatchTable* table, uint32_t dispatchIndex)
{
    if (dispatchIndex >= table->methodCount() || !table->methodEnv(dispatchIndex))
        toplevel->throwVerifyError(kCorruptData);
    return table->methodEnv(dispatchIndex);
}

} // namespace

void AotRuntime::completeMultiname(OxmCore* core, Atom nameAtom, const Multiname& name, Multiname& out)
{
    out = name;
    out.setFlags(name.flags() & ~Multiname::kRuntimeName);
    if (OxmCore::isObjectOfBuiltinType(nameAtom, BuiltinType::QName)) {
        XmlSupport* xml = atomPointer<OxmObject>(nameAtom)->toplevel()->xmlSupport();
        if (!xml)
            core->errors().throwErrorV(BuiltinClassId::VerifyError, kCorruptData);
        Multiname qualified;
        xml->qnameMultiname(nameAtom, &qualified);
        out = Multiname(qualified.singleNamespace(), qualified.name());
        out.setAttribute(name.isAttribute());
        return;
    }
    out.setName(core->internAtomString(nameAtom));
}

// ---- By multiname. ----

Atom AotRuntime::getPropertyLate(MethodFrame* frame, Atom object, const Multiname& name)
{
    Toplevel* toplevel = toplevelOf(frame);
    return toplevel->getProperty(object, name, toplevel->vtableOf(object));
}

Atom AotRuntime::getPropertyRuntimeName(MethodFrame* frame, Atom object, const Multiname& name, Atom nameAtom)
{
    if (isAtomKeyedAccess(object, nameAtom))
        return atomPointer<OxmObject>(object)->getAtomProperty(nameAtom);
    Multiname complete;
    completeMultiname(envOf(frame)->core(), nameAtom, name, complete);
    return getPropertyLate(frame, object, complete);
}

Atom AotRuntime::getPropertyRuntimeNamespace(MethodFrame* frame, Atom object, const Multiname& name, Atom ns)
{
    Multiname complete = name;
    complete.setNamespace(envOf(frame)->internRtns(ns));
    complete.setFlags(name.flags() & ~Multiname::kRuntimeNamespace);
    return getPropertyLate(frame, object, complete);
}

void AotRuntime::setPropertyOnToplevel(MethodFrame* frame, Atom object, const Multiname& name, Atom value)
{
    Toplevel* toplevel = toplevelOf(frame);
    toplevel->setProperty(object, name, value, toplevel->vtableOf(object));
}

void AotRuntime::setPropertyRuntimeName(MethodFrame* frame, Atom object, const Multiname& name, Atom nameAtom, Atom value)
{
    if (isAtomKeyedAccess(object, nameAtom))
        return atomPointer<OxmObject>(object)->setAtomProperty(nameAtom, value);
    Multiname complete;
    completeMultiname(envOf(frame)->core(), nameAtom, name, complete);
    setPropertyOnToplevel(frame, object, complete, value);
}

void AotRuntime::initPropertyLate(MethodFrame* frame, Atom object, const Multiname& name, Atom value)
{
    MethodEnv* env = envOf(frame);
    env->initproperty(object, name, value, env->toplevel()->vtableOf(object));
}

void AotRuntime::initPropertyRuntimeName(MethodFrame* frame, Atom object, const Multiname& name, Atom nameAtom,
                                         Atom value)
{
    Multiname complete;
    completeMultiname(envOf(frame)->core(), nameAtom, name, complete);
    initPropertyLate(frame, object, complete, value);
}

void AotRuntime::checkDeleteOperand(MethodFrame* frame, Atom object)
{
    if (OxmCore::isObjectOfBuiltinType(object, BuiltinType::XMLList)) {
        OxmObject* list = atomPointer<OxmObject>(object);
        toplevelOf(frame)->throwTypeError(kDeleteNotSupported, typeNameOf(list));
    }
}

bool AotRuntime::deletePropertyRuntimeName(MethodFrame* frame, Atom object, const Multiname& name, Atom nameAtom)
{
    if (isAtomKeyedAccess(object, nameAtom))
        return atomPointer<OxmObject>(object)->deleteAtomProperty(nameAtom);
    checkDeleteOperand(frame, object);
    Multiname complete;
    completeMultiname(envOf(frame)->core(), nameAtom, name, complete);
    return envOf(frame)->delproperty(object, complete) == kTrueAtom;
}

// ---- By index. ----

Atom AotRuntime::getPropertyByUint(MethodFrame* frame, Atom object, uint32_t index)
{
    return envOf(frame)->getpropertyLateUint(object, index);
}
Atom AotRuntime::getPropertyByInt(MethodFrame* frame, Atom object, int32_t index)
{
    return envOf(frame)->getpropertyLateInt(object, index);
}
Atom AotRuntime::getPropertyByDouble(MethodFrame* frame, Atom object, double index)
{
    return envOf(frame)->getpropertyLateDouble(object, index);
}
void AotRuntime::setPropertyByUint(MethodFrame* frame, Atom object, uint32_t index, Atom value)
{
    envOf(frame)->setpropertyLateUint(object, index, value);
}
void AotRuntime::setPropertyByInt(MethodFrame* frame, Atom object, int32_t index, Atom value)
{
    envOf(frame)->setpropertyLateInt(object, index, value);
}
void AotRuntime::setPropertyByDoubleIndex(MethodFrame* frame, Atom object, double index, Atom value)
{
    envOf(frame)->setpropertyLateDouble(object, index, value);
}

Atom AotRuntime::getUintIndexFast(OxmObject* object, uint32_t index) { return object->getUintProperty(index); }
Atom AotRuntime::getIntIndexFast(MethodFrame* frame, OxmObject* object, int32_t index)
{
    return getPropertyByInt(frame, object->atom(), index);
}
Atom AotRuntime::getDoubleIndexFast(MethodFrame* frame, OxmObject* object, double index)
{
    return getPropertyByDouble(frame, object->atom(), index);
}
void AotRuntime::setUintIndexFast(OxmObject* object, uint32_t index, Atom value) { object->setUintProperty(index, value); }
void AotRuntime::setIntIndexFast(MethodFrame* frame, OxmObject* object, int32_t index, Atom value)
{
    setPropertyByInt(frame, object->atom(), index, value);
}
void AotRuntime::setDoubleIndexFast(MethodFrame* frame, OxmObject* object, double index, Atom value)
{
    setPropertyByDoubleIndex(frame, object->atom(), index, value);
}

// ---- Calls. ----

Atom AotRuntime::callPropertyLate(MethodFrame* frame, const Multiname& name, int32_t argc, Atom* argv)
{
    Toplevel* toplevel = toplevelOf(frame);
    DispatchTable* vtable = toplevel->vtableOf(argv[0]);
    Binding b = ExecHelpers::getBinding(toplevel, vtable->traits(), name);
    return ExecHelpers::callPropertyByBinding(toplevel, argv[0], name, argc - 1, argv, vtable, b);
}

Atom AotRuntime::callPropLex(MethodFrame* frame, const Multiname& name, int32_t argc, Atom* argv)
{
    Toplevel* toplevel = toplevelOf(frame);
    Atom function = toplevel->getProperty(argv[0], name, toplevel->vtableOf(argv[0]));
    argv[0] = kNullObjectAtom;
    return ExecHelpers::callFunctionAtom(toplevel, function, argc - 1, argv);
}

Atom AotRuntime::callSuper(MethodFrame* frame, const Multiname& name, int32_t argc, Atom* argv)
{
    return envOf(frame)->callsuper(name, argc - 1, argv);
}

Atom AotRuntime::getSuper(MethodFrame* frame, Atom object, const Multiname& name)
{
    return envOf(frame)->getsuper(object, name);
}

void AotRuntime::setSuper(MethodFrame* frame, Atom object, const Multiname& name, Atom value)
{
    envOf(frame)->setsuper(object, name, value);
}

Atom AotRuntime::callAtom(MethodFrame* frame, Atom function, int32_t argc, Atom* argv)
{
    return ExecHelpers::callFunctionAtom(toplevelOf(frame), function, argc - 1, argv);
}

Atom AotRuntime::constructAtom(MethodFrame* frame, Atom ctor, int32_t argc, Atom* argv)
{
    if (!isObjectAtom(ctor))
        toplevelOf(frame)->throwTypeError(kNotAConstructor);
    return atomPointer<OxmObject>(ctor)->construct(argc - 1, argv);
}

Atom AotRuntime::findPropStrict(MethodFrame* frame, const Multiname& name, const Atom* scopes, int32_t depth,
                                int32_t withBase)
{
    MethodEnv* env = envOf(frame);
    return EnvOps::findProperty(env, env->scope(), scopes, depth, name, true, withBase);
}

MethodEnv* AotRuntime::typeMethod(MethodEnv* env, Atom value, uint32_t dispatchIndex)
{
    return methodAt(env->toplevel(), env->toplevel()->vtableOf(value), dispatchIndex);
}

MethodEnv* AotRuntime::stringMethod(MethodEnv* env, uint32_t dispatchIndex)
{
    return methodAt(env->toplevel(), env->toplevel()->getBuiltinClass(BuiltinClassId::String)->ivtable(), dispatchIndex);
}

MethodEnv* AotRuntime::numberMethod(MethodEnv* env, uint32_t dispatchIndex)
{
    return methodAt(env->toplevel(), env->toplevel()->getBuiltinClass(BuiltinClassId::Number)->ivtable(), dispatchIndex);
}

MethodEnv* AotRuntime::namespaceMethod(MethodEnv* env, uint32_t dispatchIndex)
{
    return methodAt(env->toplevel(), env->toplevel()->getBuiltinClass(BuiltinClassId::Namespace)->ivtable(),
                    dispatchIndex);
}

MethodEnv* AotRuntime::imtLookup(DispatchTable* table, const MethodInfo* interfaceMethod)
{
    return InterfaceTable::findImtMethodEnv(table, reinterpret_cast<uintptr_t>(interfaceMethod));
}

MethodEnv* AotRuntime::lookupBinding(MethodFrame* frame, Atom receiver, const MethodInfo* interfaceMethod)
{
    Toplevel* toplevel = toplevelOf(frame);
    if (isNullOrUndefinedAtom(receiver))
        toplevel->throwNullOrUndefined(receiver);
    return imtLookup(toplevel->vtableOf(receiver), interfaceMethod);
}

// ---- Enumeration, descendants, filters, types, literals. ----

Atom AotRuntime::nextName(MethodFrame* frame, Atom object, int32_t index) { return envOf(frame)->nextname(object, index); }
Atom AotRuntime::nextValue(MethodFrame* frame, Atom object, int32_t index) { return envOf(frame)->nextvalue(object, index); }

Atom AotRuntime::getDescendants(MethodFrame* frame, Atom object, const Multiname& name)
{
    return envOf(frame)->getdescendants(object, name);
}

Atom AotRuntime::checkFilter(MethodFrame* frame, Atom value) { return envOf(frame)->checkfilter(value); }

Atom AotRuntime::applyType(MethodFrame* frame, Atom factory, int32_t argc, Atom* argv)
{
    return ExecHelpers::applyTypeArgumentsEnv(envOf(frame), factory, argc, argv);
}

Atom AotRuntime::newArray(MethodFrame* frame, int32_t argc, const Atom* values)
{
    return toplevelOf(frame)->newArray(values, uint32_t(argc))->atom();
}

Atom AotRuntime::newObject(MethodFrame* frame, int32_t argc, const Atom* pairs)
{
    return envOf(frame)->newobject(pairs, argc / 2);
}

} // namespace qorex
