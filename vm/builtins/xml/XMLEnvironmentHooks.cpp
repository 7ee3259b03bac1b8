/*
 * Tries the value as an XML object, then as an XMLList, and returns the text of whichever matches
 * first.
 */
#include "vm/builtins/xml/XMLEnvironmentHooks.h"

#include "vm/builtins/xml/XMLListObject.h"
#include "vm/builtins/xml/XMLObject.h"

namespace qorex {

String* XMLEnvironmentHooks::xmlToXMLString(Atom object) const
{
    if (XMLObject* x = XMLObject::fromAtom(object))
        return x->toXMLString();
    if (XMLListObject* list = XMLListObject::fromAtom(object))
        return list->toXMLString();
    return nullptr;
}

} // namespace qorex
