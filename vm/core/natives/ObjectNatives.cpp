/*
 * Answers property and prototype questions for any atom by splitting on whether it holds an
 * object. Objects are asked directly for their dynamic properties, while other values are judged
 * through the traits or prototype that the Toplevel gives for them. The property functions turn
 * the name into an interned key first, and the null and undefined cases are settled before
 * toTraits wherever a TypeError is not the wanted outcome.
 */
#include "vm/core/natives/ObjectNatives.h"

#include "vm/core/atoms/Atom.h"
#include "vm/core/coreservices/CoreNamespaces.h"
#include "vm/core/coreservices/CoreStrings.h"
#include "vm/core/errors/ErrorIds.h"
#include "vm/core/names/Multiname.h"
#include "vm/core/objects/ObjectErrors.h"
#include "vm/core/objects/OxmObject.h"
#include "vm/core/strings/String.h"
#include "vm/core/toplevel/Toplevel.h"
#include "vm/core/traits/Traits.h"
#include "vm/core/traits/TraitsBindings.h"

namespace qorex::ObjectNatives {

namespace {

String* internedName(OxmCore* core, String* name)
{
    // Interning makes equal texts the same String, which the pointer comparisons in
    // propertyIsEnumerable depend on.
    return name ? CoreStrings::of(core).internString(name) : CoreStrings::of(core).constants().null;
}

// Null for every atom that is not an object, so callers use the result as the test for the object
// branch.
OxmObject* objectOf(Atom value) { return isObjectAtom(value) ? atomPointer<OxmObject>(value) : nullptr; }

bool bindsPublicName(OxmCore* core, Traits* type, String* name)
{
    // A missing type or missing bindings count as having no such name.
    TraitsBindings* bindings = type ? type->getTraitsBindings() : nullptr;
    return bindings && bindings->findBinding(name, CoreNamespaces::of(core).publicNamespaceSet()) != kNoBinding;
}

} // namespace

bool hasOwnProperty(Toplevel* toplevel, Atom value, String* name)
{
    if (isNullOrUndefinedAtom(value))
        return false;
    OxmCore* core = toplevel->core();
    String* key = internedName(core, name);
    // The type's public bindings are tried first, and the object's own table is asked only when
    // they lack the name.
    if (OxmObject* object = objectOf(value))
        return bindsPublicName(core, object->traits(), key) || object->hasAtomProperty(key->toAtom());
    return bindsPublicName(core, toplevel->toTraits(value), key);
}

bool propertyIsEnumerable(Toplevel* toplevel, Atom value, String* name)
{
    OxmCore* core = toplevel->core();
    String* key = internedName(core, name);
    if (OxmObject* object = objectOf(value))
        return object->getAtomPropertyIsEnumerable(key->toAtom());
    // Comparing pointers is enough here, as both sides are interned strings.
    if (isNamespaceAtom(value))
        return key == CoreStrings::of(core).internConstantString("prefix") || key == CoreStrings::of(core).internConstantString("uri");
    return false;
}

void setPropertyIsEnumerable(Toplevel* toplevel, Atom value, String* name, bool enumerable)
{
    OxmCore* core = toplevel->core();
    String* key = internedName(core, name);
    if (OxmObject* object = objectOf(value))
        return object->setAtomPropertyIsEnumerable(key->toAtom(), enumerable);
    Multiname publicName(CoreNamespaces::of(core).getPublicNamespace(0), key);
    // Null and undefined get a null type, because toTraits would raise its own TypeError in place
    // of this ReferenceError.
    Traits* type = isNullOrUndefinedAtom(value) ? nullptr : toplevel->toTraits(value);
    toplevel->throwReferenceError(kCannotCreateProperty, publicName, type);
}

bool isPrototypeOf(Toplevel* toplevel, Atom prototype, Atom value)
{
    if (isNullOrUndefinedAtom(value))
        return false;
    // A prototype that is not an object becomes null. The loop visits only non-null links, so it
    // then matches nothing and the result is false.
    OxmObject* candidate = objectOf(prototype);
    // The walk begins at what toPrototype gives for the value, not at the value itself, and ends
    // at the first null delegate.
    for (OxmObject* link = toplevel->toPrototype(value); link; link = link->delegate()) {
        if (link == candidate)
            return true;
    }
    return false;
}

String* toString(Toplevel* toplevel, Atom value)
{
    if (OxmObject* object = objectOf(value))
        return object->toString();
    OxmCore* core = toplevel->core();
    // This call raises the TypeError for null and undefined, so it is made without a test before
    // it.
    Traits* type = toplevel->toTraits(value);
    // A type without a name yields "[object ]".
    String* name = type->name() ? type->name() : CoreStrings::of(core).emptyString();
    return CoreStrings::of(core).concatStrings(CoreStrings::of(core).concatStrings(CoreStrings::of(core).internConstantString("[object "), name),
                               CoreStrings::of(core).internConstantString("]"));
}

} // namespace qorex::ObjectNatives
