#include "vm/builtins/xml/XMLNotifications.h"

#include "vm/builtins/e4x/E4XNode.h"
#include "vm/builtins/xml/XMLListObject.h"
#include "vm/builtins/xml/XMLObject.h"
#include "vm/core/atoms/Atom.h"
#include "vm/core/coreservices/CoreStrings.h"
#include "vm/core/objects/OxmObject.h"
#include "vm/core/strings/String.h"

namespace qorex {

bool isNotifying(const E4XNode* node)
{
    for (const E4XNode* n = node; n; n = n->getParent()) {
        if (isObjectAtom(n->getNotification()))
            return true;
    }
    return false;
}

void sendNotification(const XMLObject* origin, E4XNode* target, ConstantString kind, Atom value, Atom detail)
{
    // Nothing to build when no node on the way up has a listener.
    if (!isNotifying(target))
        return;
    OxmCore* core = origin->core();
    Atom kindAtom = CoreStrings::of(core).constantString(kind)->toAtom();
    Atom targetAtom = origin->wrapAtom(target);
    // Each listener from the target up to the root; the receiver null is the function's global object.
    for (E4XNode* n = target; n; n = n->getParent()) {
        Atom f = n->getNotification();
        if (!isObjectAtom(f))
            continue;
        Atom argv[6] = {kNullObjectAtom, origin->wrapAtom(n), kindAtom, targetAtom, value, detail};
        atomPointer<OxmObject>(f)->call(5, argv);
    }
}

void sendChildNotification(const XMLObject* origin, E4XNode* target, ConstantString kind, Atom value,
                           E4XNode* detailNode)
{
    if (!XMLObject::fromAtom(value) && !XMLListObject::fromAtom(value))
        return;
    sendNotification(origin, target, kind, value, detailNode ? origin->wrapAtom(detailNode) : kUndefinedAtom);
}

} // namespace qorex
