// Conversion of objects to primitives, and the length property.

#include "vm/core/objects/OxmObject.h"

#include "vm/core/coreservices/CoreErrors.h"
#include "vm/core/coreservices/CoreNamespaces.h"
#include "vm/core/coreservices/CoreStrings.h"
#include "vm/core/errors/ErrorIds.h"
#include "vm/core/names/Multiname.h"
#include "vm/core/objects/BindingAccess.h"
#include "vm/core/objects/ObjectErrors.h"
#include "vm/core/oxmcore/OxmCore.h"

namespace qorex {

namespace {

// The first of the two methods whose result is not tagged as an object
// (null is); TypeError 1050 when neither gives one. The names are public at
// the running code's API version, so a class's own toString of a versioned
// library block is found as the code's own call would find it.
Atom firstPrimitive(OxmObject* object, const char* first, const char* second)
{
    OxmCore* c = object->core();
    Namespace* ns = c->namespaces().getPublicNamespace(c->currentApiVersion());
    for (const char* name : {first, second}) {
        Atom argv[1] = {object->atom()};
        Atom result = callPropertyByBinding(object, Multiname(ns, c->strings().internConstantString(name)), 0, argv);
        if (atomTag(result) != AtomTag::kObject)
            return result;
    }
    object->core()->errors().throwErrorV(BuiltinClassId::TypeError, kCannotConvertToPrimitive, typeNameOf(object));
}

} // namespace

Atom OxmObject::defaultValue() { return firstPrimitive(this, "valueOf", "toString"); }

Atom OxmObject::defaultValueStringHint()
{
    OxmCore* c = core();
    return Atom(c->atomToString(firstPrimitive(this, "toString", "valueOf"))) | AtomTag::kString;
}

uint32_t OxmObject::getLengthProperty() { return core()->atomToUint32(getPublicProperty(this, "length")); }

void OxmObject::setLengthProperty(uint32_t length)
{
    setPublicProperty(this, "length", core()->uintToAtom(length));
}

} // namespace qorex
