/*
 * Compares two values by the E4X equality rules. A list on either side decides first, two XML
 * values are then compared by node, text or structure, and an XML value meets a plain value
 * through its text. Lists call back here for their items.
 */
#include "vm/builtins/xml/XMLEquality.h"

#include "vm/builtins/e4x/E4XNode.h"
#include "vm/builtins/xml/XMLListObject.h"
#include "vm/builtins/xml/XMLObject.h"
#include "vm/core/oxmcore/OxmCore.h"
#include "vm/core/strings/String.h"

namespace qorex {

bool xmlEquals(OxmCore* core, Atom a, Atom b)
{
    if (XMLListObject* list = XMLListObject::fromAtom(a))
        return list->equalsValue(b);
    if (XMLListObject* list = XMLListObject::fromAtom(b))
        return list->equalsValue(a);
    XMLObject* x = XMLObject::fromAtom(a);
    XMLObject* y = XMLObject::fromAtom(b);
    if (x && y) {
        if (x->node() == y->node())
            return true;
        if (x->node()->hasSimpleContent() && y->node()->hasSimpleContent())
            return String::equals(x->toString(), y->toString());
        return x->node()->deepEquals(core, y->node());
    }
    if (x || y) {
        XMLObject* xml = x ? x : y;
        Atom other = x ? b : a;
        if (!xml->node()->hasSimpleContent() || isNullOrUndefinedAtom(other))
            return false;
        // An element whose text is 5 equals the number 5 this way.
        return core->equals(xml->toString()->toAtom(), other) == kTrueAtom;
    }
    return core->equals(a, b) == kTrueAtom;
}

} // namespace qorex
