// Property access on any atom by the binding of the name in its type, the
// instanceof and in operators, and E4X attribute names.

#include "vm/core/toplevel/Toplevel.h"

#include "vm/core/classes/ClassClosure.h"
#include "vm/core/coreservices/CoreNamespaces.h"
#include "vm/core/dispatch/DispatchTable.h"
#include "vm/core/errors/ErrorIds.h"
#include "vm/core/names/ApiVersions.h"
#include "vm/core/names/Multiname.h"
#include "vm/core/objects/BindingAccess.h"
#include "vm/core/objects/OxmObject.h"
#include "vm/core/oxmcore/OxmCore.h"
#include "vm/core/strings/String.h"
#include "vm/core/toplevel/XmlSupport.h"
#include "vm/core/traits/Traits.h"
#include "vm/core/traits/TraitsBindings.h"

namespace qorex {

namespace {
} // namespace

// The public namespace of the newest API version, which sees public names of every version.
Namespace* Toplevel::newestPublicNamespace() const { return core()->namespaces().getPublicNamespace(kApiVersionCount - 1); }

// The traits of the type decide the binding and the receiver's value plays no part; a non-null
// declarer pointer is handed on to the lookup.
Binding Toplevel::getBindingChecked(Traits* type, const Multiname& name, Traits** declarer)
{
    return findBinding(core(), type, name, declarer);
}

// The binding is looked up in the traits of the vtable passed in, not in the receiver's own, so
// the vtable must be non-null and belong to the receiver.
Atom Toplevel::getProperty(Atom receiver, const Multiname& name, DispatchTable* vtable)
{
    return getPropertyWithBinding(receiver, name, vtable, getBindingChecked(vtable->traits(), name));
}

void Toplevel::setProperty(Atom receiver, const Multiname& name, Atom value, DispatchTable* vtable)
{
    setPropertyWithBinding(receiver, name, value, vtable, getBindingChecked(vtable->traits(), name));
}

void Toplevel::setPropertyWithBinding(Atom receiver, const Multiname& name, Atom value, DispatchTable* vtable, Binding b)
{
    // The qualification is needed: an unqualified call would find this member first and recurse
    // without end.
    qorex::setPropertyWithBinding(receiver, name, value, vtable, b);
}

bool Toplevel::hasProperty(Atom receiver, const Multiname& name, DispatchTable* vtable)
{
    return hasPropertyWithBinding(receiver, name, vtable, getBindingChecked(vtable->traits(), name));
}

// Looks the name up under a single public namespace and takes the vtable from the receiver, so
// callers need only an atom and a string.
Atom Toplevel::getPublicProperty(Atom receiver, String* name)
{
    return getProperty(receiver, Multiname(newestPublicNamespace(), name), vtableOf(receiver));
}

void Toplevel::setPublicProperty(Atom receiver, String* name, Atom value)
{
    setProperty(receiver, Multiname(newestPublicNamespace(), name), value, vtableOf(receiver));
}

bool Toplevel::instanceOf(Atom value, Atom ctor)
{
    // The right operand is checked before the left one, so a null value with a constructor that is
    // not a class still raises the TypeError.
    ClassClosure* cls = isObjectAtom(ctor) ? atomPointer<OxmObject>(ctor)->asClassClosure() : nullptr;
    if (!cls)
        throwTypeError(kNotAClassOrFunction);
    if (isNullAtom(value))
        return false;
    OxmObject* prototype = cls->prototype();
    // The walk starts at the value's prototype, not at the value itself, and compares by identity.
    // If the class has no prototype, no link can match and the answer is false.
    for (OxmObject* link = toPrototype(value); link; link = link->delegate()) {
        if (link == prototype)
            return true;
    }
    return false;
}

Atom Toplevel::inOperator(Atom name, Atom object)
{
    Traits* type = toTraits(object);
    // An object is searched from itself, any other value from the prototype of its type. The first
    // link may be null, which the code below checks for.
    OxmObject* first = isObjectAtom(object) ? atomPointer<OxmObject>(object) : toPrototype(object);
    OxmObject* rest = first ? first->delegate() : nullptr;
    // A Dictionary is keyed by the object itself at its first link only.
    if (isObjectAtom(name) && type && type->isDictionary()) {
        // On a miss the first link is dropped, and the search goes on with the key's string form
        // from the delegate.
        if (first && first->hasAtomProperty(name))
            return kTrueAtom;
        first = rest;
        rest = first ? first->delegate() : nullptr;
    } else if (isIntegerAtom(name) && integerAtomValue(name) >= 0) {
        // Indexes are asked of the object (or its prototype) once.
        return booleanAtom(first && first->hasUintProperty(uint32_t(integerAtomValue(name))));
    }
    // By interned name: a public binding of the object's own type, then the chain.
    String* interned = core()->internAtomString(name);
    // Declared members are found here through the traits, before the objects along the chain are
    // asked.
    if (type && findBinding(core(), type, Multiname(newestPublicNamespace(), interned)) != kNoBinding)
        return kTrueAtom;
    // The tag is combined with the interned string's pointer to form the key atom passed to each
    // link.
    Atom key = Atom(interned) | AtomTag::kString;
    for (OxmObject* link = first; link; link = link->delegate()) {
        if (link->hasAtomProperty(key))
            return kTrueAtom;
    }
    return kFalseAtom;
}

// Accepts non-null objects, strings and namespaces; other values raise a TypeError. That test
// comes before the one for XML support, so null gives the TypeError even when no support is
// installed.
Atom Toplevel::toAttributeName(Atom value)
{
    switch (atomTag(value)) {
    case AtomTag::kObject:
    case AtomTag::kString:
    case AtomTag::kNamespace:
        // A null pointer can carry any of these three tags, so it is sent on to the error case.
        if (!isNullAtom(value))
            break;
        [[fallthrough]];
    default:
        throwTypeError(kUndefinedTerm);
    }
    if (!m_xmlSupport)
        throwVerifyError(kCorruptData);
    // A name that is already an attribute QName is returned unchanged, so converting twice creates
    // no second object.
    if (m_xmlSupport->isAttributeQName(value))
        return value;
    return m_xmlSupport->newAttributeQName(value);
}

} // namespace qorex
