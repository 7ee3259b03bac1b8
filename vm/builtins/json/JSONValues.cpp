/*
 * Makes empty Objects and Arrays from the toplevel's builtin classes and looks up named members
 * for JSON code. A full lookup interns the name and tries the type's bindings first. Only when
 * none matches, and the namespace is null or public, does it go on to dynamic properties and the
 * delegate chain.
 */
#include "vm/builtins/json/JSONValues.h"

#include "vm/core/arrays/ArrayMaker.h"
#include "vm/core/arrays/ArrayObject.h"
#include "vm/core/atoms/Atom.h"
#include "vm/core/builtins/BuiltinClassId.h"
#include "vm/core/classes/ClassClosure.h"
#include "vm/core/coreservices/CoreNamespaces.h"
#include "vm/core/coreservices/CoreStrings.h"
#include "vm/core/names/Multiname.h"
#include "vm/core/names/Namespace.h"
#include "vm/core/objects/BindingAccess.h"
#include "vm/core/strings/String.h"
#include "vm/core/toplevel/Toplevel.h"

namespace qorex {

OxmObject* newJSONObject(Toplevel* toplevel)
{
    return ClassClosure::newInstanceObject(toplevel->getBuiltinClass(BuiltinClassId::Object));
}

ArrayObject* newJSONArray(Toplevel* toplevel, uint32_t capacity)
{
    ClassClosure* arrayClass = toplevel->getBuiltinClass(BuiltinClassId::Array);
    return ArrayMaker{toplevel->gc(), arrayClass->ivtable(), arrayClass->prototype()}.make(capacity);
}

bool getBoundMember(OxmObject* object, String* name, Namespace* ns, Atom* value)
{
    name = CoreStrings::of(object->core()).internString(name);
    // The public namespaces of every API version: the names a type
    // description lists are those the running code may see.
    Multiname m = ns ? Multiname(ns, name) : Multiname(CoreNamespaces::of(object->core()).publicNamespaceSet(), name);
    // Asked before the read, so a name without a binding returns false and leaves *value as the
    // caller set it.
    if (findObjectBinding(object, m) == kNoBinding)
        return false;
    *value = getPropertyByBinding(object, m);
    return true;
}

Atom getMemberOrUndefined(OxmObject* object, String* name, Namespace* ns)
{
    // Interned here as well as in getBoundMember, because the dynamic lookup at the end needs an
    // interned name too.
    name = CoreStrings::of(object->core()).internString(name);
    Atom value = kUndefinedAtom;
    if (getBoundMember(object, name, ns, &value))
        return value;
    // Dynamic properties are public names, so a lookup in any other namespace ends with the
    // bindings.
    if (ns && !ns->isPublic())
        return kUndefinedAtom;
    return getDynamicMemberOrUndefined(object, name);
}

Atom getDynamicMemberOrUndefined(OxmObject* object, String* name)
{
    if (object->isDynamic())
        return object->getAtomProperty(name->toAtom());
    // A sealed object has no dynamic properties of its own, so the walk starts at its delegate.
    // The key is normalized once for all the tables read below, and the nearest link that has it
    // wins.
    Atom key = OxmObject::normalizeKey(name->toAtom());
    Atom value = kUndefinedAtom;
    for (OxmObject* link = object->delegate(); link; link = link->delegate()) {
        if (link->getOwnDynamicProperty(key, &value))
            return value;
    }
    return kUndefinedAtom;
}

} // namespace qorex
