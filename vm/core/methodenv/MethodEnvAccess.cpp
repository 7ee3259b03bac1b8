// Late-bound access by index, initproperty, delete, descendants, the filter
// check and run-time namespaces.

#include "vm/core/methodenv/MethodEnv.h"

#include "vm/core/coreservices/CoreNamespaces.h"
#include "vm/core/coreservices/CoreStrings.h"
#include "vm/core/dispatch/DispatchTable.h"
#include "vm/core/errors/ErrorIds.h"
#include "vm/core/methodinfo/MethodInfo.h"
#include "vm/core/names/Multiname.h"
#include "vm/core/names/Namespace.h"
#include "vm/core/objects/BindingAccess.h"
#include "vm/core/objects/Coercion.h"
#include "vm/core/objects/ObjectErrors.h"
#include "vm/core/objects/OxmObject.h"
#include "vm/core/oxmcore/OxmCore.h"
#include "vm/core/strings/String.h"
#include "vm/core/toplevel/Toplevel.h"
#include "vm/core/traits/BuiltinType.h"
#include "vm/core/traits/Traits.h"

#include <cmath>

namespace qorex {

namespace {

constexpr uint32_t kXmlTypes = typeBit(BuiltinType::XML) | typeBit(BuiltinType::XMLList);

Atom stringAtom(String* s) { return Atom(s) | AtomTag::kString; }

// The index of a double that is a non-negative int32 (or, for writes, a uint32).
bool asIndex(double d, double limit, uint32_t* index)
{
    if (!(d >= 0 && d <= limit) || std::trunc(d) != d)
        return false;
    *index = uint32_t(d);
    return true;
}

} // namespace

// ---- Reads. ----

Atom MethodEnv::getpropertyLateUint(Atom receiver, uint32_t index)
{
    if (isObjectAtom(receiver))
        return atomPointer<OxmObject>(receiver)->getUintProperty(index);
    return toplevel()->getPublicProperty(receiver, core()->strings().internUint32(index));
}

Atom MethodEnv::getpropertyLateInt(Atom receiver, int32_t index)
{
    if (index >= 0)
        return getpropertyLateUint(receiver, uint32_t(index));
    String* name = core()->strings().internInt(index);
    if (isObjectAtom(receiver))
        return atomPointer<OxmObject>(receiver)->getAtomProperty(stringAtom(name));
    return toplevel()->getPublicProperty(receiver, name);
}

Atom MethodEnv::getpropertyLateDouble(Atom receiver, double index)
{
    uint32_t i;
    if (asIndex(index, 2147483647.0, &i))
        return getpropertyLateUint(receiver, i);
    String* name = core()->strings().internDoubleString(index);
    if (isObjectAtom(receiver))
        return atomPointer<OxmObject>(receiver)->getAtomProperty(stringAtom(name));
    return toplevel()->getPublicProperty(receiver, name);
}

// ---- Writes. ----

namespace {

[[noreturn]] void cannotCreateOnPrimitive(Toplevel* toplevel, Atom receiver, String* name)
{
    Traits* type = toplevel->toTraits(receiver);   // null and undefined raise 1009 / 1010
    OxmCore* core = toplevel->core();
    toplevel->throwReferenceError(kCannotCreateProperty,
                                  Multiname(core->namespaces().getPublicNamespace(0), name), type);
}

} // namespace

void MethodEnv::setpropertyLateUint(Atom receiver, uint32_t index, Atom value)
{
    if (!isObjectAtom(receiver))
        cannotCreateOnPrimitive(toplevel(), receiver, core()->strings().internUint32(index));
    atomPointer<OxmObject>(receiver)->setUintProperty(index, value);
}

void MethodEnv::setpropertyLateInt(Atom receiver, int32_t index, Atom value)
{
    if (index >= 0)
        return setpropertyLateUint(receiver, uint32_t(index), value);
    String* name = core()->strings().internInt(index);
    if (!isObjectAtom(receiver))
        cannotCreateOnPrimitive(toplevel(), receiver, name);
    atomPointer<OxmObject>(receiver)->setAtomProperty(stringAtom(name), value);
}

void MethodEnv::setpropertyLateDouble(Atom receiver, double index, Atom value)
{
    uint32_t i;
    if (asIndex(index, 4294967295.0, &i))
        return setpropertyLateUint(receiver, i, value);
    String* name = core()->strings().internDoubleString(index);
    if (!isObjectAtom(receiver))
        cannotCreateOnPrimitive(toplevel(), receiver, name);
    atomPointer<OxmObject>(receiver)->setAtomProperty(stringAtom(name), value);
}

void MethodEnv::initproperty(Atom receiver, const Multiname& name, Atom value, DispatchTable* vtable)
{
    Traits* declarer = nullptr;
    Binding b = toplevel()->getBindingChecked(vtable->traits(), name, &declarer);
    if (bindingKind(b) == BindingKind::Const) {
        if (!isObjectAtom(receiver) || !declarer || !m_method->isInitializerOf(declarer))
            toplevel()->throwReferenceError(kReadOnlyProperty, name, vtable->traits());
        return atomPointer<OxmObject>(receiver)->setSlotAtom(bindingIndex(b), value);
    }
    toplevel()->setPropertyWithBinding(receiver, name, value, vtable, b);
}

// ---- Delete, descendants, filters, namespaces. ----

Atom MethodEnv::delproperty(Atom receiver, const Multiname& name)
{
    Traits* type = toplevel()->toTraits(receiver);
    if (!isObjectAtom(receiver))
        toplevel()->throwReferenceError(kCannotDelete, name, type);
    auto* object = atomPointer<OxmObject>(receiver);
    Binding b = toplevel()->getBindingChecked(type, name);
    if (b != kNoBinding && !(bindingKind(b) == BindingKind::Method && xmlShadowsMethod(receiver, name)))
        return kFalseAtom;
    return booleanAtom(object->deleteMultinameProperty(name));
}

Atom MethodEnv::getdescendants(Atom receiver, const Multiname& name)
{
    Traits* type = toplevel()->toTraits(receiver);
    if (!isObjectAtom(receiver))
        toplevel()->throwTypeError(kDescendantsNotSupported, typeText(core(), type));
    return atomPointer<OxmObject>(receiver)->getDescendants(name);
}

Atom MethodEnv::checkfilter(Atom value)
{
    if (!OxmCore::isObjectOfBuiltinTypes(value, kXmlTypes))
        toplevel()->throwTypeError(kFilterNotSupported, typeText(core(), toplevel()->toTraits(value)));
    return value;
}

Namespace* MethodEnv::internRtns(Atom value)
{
    if (!isNamespaceAtom(value))
        toplevel()->throwTypeError(kIllegalNamespace);
    return core()->namespaces().internNamespace(atomPointer<Namespace>(value));
}

} // namespace qorex
