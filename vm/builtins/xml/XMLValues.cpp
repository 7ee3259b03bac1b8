#include "vm/builtins/xml/XMLValues.h"

#include "vm/builtins/e4x/E4XNode.h"
#include "vm/builtins/xml/XMLListObject.h"
#include "vm/builtins/xml/XMLObject.h"
#include "vm/core/builtins/BuiltinClassId.h"
#include "vm/core/coreservices/CoreErrors.h"
#include "vm/core/errors/ErrorIds.h"
#include "vm/core/oxmcore/OxmCore.h"
#include "vm/core/strings/String.h"

namespace qorex {

String* xmlValueToString(OxmCore* core, Atom value)
{
    if (XMLObject* x = XMLObject::fromAtom(value))
        return x->toString();
    if (XMLListObject* list = XMLListObject::fromAtom(value))
        return list->toString();
    return core->atomToString(value);
}

void refuseNullOrUndefined(OxmCore* core, Atom value)
{
    if (isNullAtom(value))
        core->errors().throwErrorV(BuiltinClassId::TypeError, kNullReference);
    if (value == kUndefinedAtom)
        core->errors().throwErrorV(BuiltinClassId::TypeError, kUndefinedTerm);
}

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
        E4XNode* a = x->node();
        E4XNode* b = y->node();
        if ((a->isKind(E4XNode::kAttributeOrText) && b->hasSimpleContent())
            || (b->isKind(E4XNode::kAttributeOrText) && a->hasSimpleContent()))
            return String::equals(x->toString(), y->toString());
        return x->node()->deepEquals(core, y->node());
    }
    if (x || y) {
        XMLObject* xml = x ? x : y;
        Atom other = x ? b : a;
        if (!xml->node()->hasSimpleContent() || isNullOrUndefinedAtom(other))
            return false;
        return core->equals(xml->toString()->toAtom(), other) == kTrueAtom;
    }
    return core->equals(a, b) == kTrueAtom;
}

} // namespace qorex
