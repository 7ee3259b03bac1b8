/*
 * Produces the strings that error messages insert. Multinames and values are printed into a
 * temporary StringBuffer and copied out as a String, while a type gives its own printed name, so
 * an object's name comes from its traits.
 */
#include "vm/core/objects/ObjectErrors.h"

#include "vm/core/coreservices/CoreStrings.h"
#include "vm/core/names/Multiname.h"
#include "vm/core/objects/OxmObject.h"
#include "vm/core/printer/ValuePrinter.h"
#include "vm/core/traits/Traits.h"

namespace qorex {

String* multinameText(OxmCore* core, const Multiname& name)
{
    StringBuffer text(core);
    name.print(text);
    return text.toString();
}

String* typeText(OxmCore* core, const Traits* type)
{
    if (!type)
        return CoreStrings::of(core).internConstantString("*");
    return type->printedName();
}

String* typeNameOf(const OxmObject* object) { return typeText(object->core(), object->traits()); }

String* valueText(OxmCore* core, uintptr_t atom)
{
    StringBuffer text(core);
    text.writeAtom(atom);
    return text.toString();
}

} // namespace qorex
