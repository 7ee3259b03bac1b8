/*
 * Visits a value tree depth first: walk reads one member, calls itself for the members of an array
 * or object found there, and then calls the reviver on the result. Changes go straight into the
 * container being visited, so a parent reaches the reviver with its children already replaced or
 * deleted.
 */
#include "vm/builtins/json/JSONReviver.h"

#include "vm/builtins/json/JSONValues.h"
#include "vm/core/coreservices/CoreStrings.h"
#include "vm/core/errors/ErrorIds.h"
#include "vm/core/functions/FunctionObject.h"
#include "vm/core/objects/OxmObject.h"
#include "vm/core/oxmcore/OxmCore.h"
#include "vm/core/strings/String.h"
#include "vm/core/toplevel/Toplevel.h"

namespace qorex {

Atom JSONReviver::walk(Atom holderAtom, String* name)
{
    OxmCore* core = m_toplevel->core();
    core->stackOverflowCheck();
    // The holder's prototype lookup raises 1009/1010 for null and undefined.
    if (isNullOrUndefinedAtom(holderAtom))
        m_toplevel->toPrototype(holderAtom);
    auto* holder = atomPointer<OxmObject>(holderAtom);
    Atom val = getMemberOrUndefined(holder, name);
    // A missing member reaches the reviver as null, not as undefined.
    if (val == kUndefinedAtom)
        val = kNullObjectAtom;
    if (isObjectAtom(val)) {
        auto* object = atomPointer<OxmObject>(val);
        if (object->asArrayObject()) {
            for (uint32_t i = 0; i < object->getLengthProperty(); ++i) {
                Atom element = walk(val, core->uintToString(i));
                if (element == kUndefinedAtom)
                    object->delUintProperty(i);
                else
                    object->setUintProperty(i, element);
            }
        } else {
            // An index of 0 ends the loop. With members a, b and c, deleting b at index 2 steps
            // back to 1, so the next call gives 2 again, now for c.
            for (int32_t index = object->nextNameIndex(0); index > 0; index = object->nextNameIndex(index)) {
                String* n = core->strings().internString(core->atomToString(object->nextName(index)));
                if (!object->hasAtomProperty(n->toAtom()))
                    break;
                Atom element = walk(val, n);
                if (element == kUndefinedAtom) {
                    object->deleteAtomProperty(n->toAtom());
                    --index;   // enumeration indexes count live entries: the next one took this index
                } else {
                    object->setAtomProperty(n->toAtom(), element);
                }
            }
        }
    }
    if (!m_reviver)
        m_toplevel->throwTypeError(kNullReference);
    // The holder in slot 0 is the receiver, so the count of 2 covers just the name and the value.
    Atom argv[3] = {holderAtom, name->toAtom(), val};
    return m_reviver->call(2, argv);
}

} // namespace qorex
