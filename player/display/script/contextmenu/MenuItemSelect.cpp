/*
 * Turns the choice of a context menu item into script events and reports whether the default was
 * prevented. The item first gets a plain "select"; then, if something on its path listens, a
 * "menuItemSelect" event is built and sent along that same path. The event carries the interactive
 * object found by walking up from the given node and the owner kept by the core, which
 * onContextMenuEvent recorded before display. Script errors end here and become an answer of
 * false.
 */
#include "player/display/script/contextmenu/MenuItemSelect.h"

#include "player/core/player/PlayerFacts.h"
#include "player/display/list/SObject.h"
#include "player/display/script/objects/InteractiveObject.h"
#include "player/events/dispatcher/DispatchPath.h"
#include "player/events/event/EventObject.h"
#include "player/events/helpers/EventHelpers.h"
#include "player/vm/oxmcore/PlayerOxmCore.h"
#include "player/vm/toplevel/PlayerToplevel.h"
#include "scriptblocks/player/ids/ContextMenuEventIds.h"
#include "vm/core/classes/ClassClosure.h"
#include "vm/core/coreservices/CoreErrors.h"
#include "vm/core/coreservices/CoreStrings.h"
#include "vm/core/errors/ScriptException.h"
#include "vm/core/frames/ExceptionFrame.h"
#include "vm/core/objects/ObjectAtom.h"
#include "vm/core/strings/String.h"

namespace coreplayer {

using namespace qorex;
namespace classes = qorex::scriptblocks::player::classes;

InteractiveObject* contextMenuMouseTarget(SObject* node)
{
    // The given node is tested first, then its parents; nodes without an interactive object are
    // passed over.
    for (SObject* n = node; n; n = n->parent()) {
        if (auto* target = dynamic_cast<InteractiveObject*>(EventDispatcherObject::ofNode(n)))
            return target;
    }
    return nullptr;
}

bool selectContextMenuItem(EventDispatcherObject* item, SObject* targetNode)
{
    PlayerOxmCore* core = item ? item->playerCore() : nullptr;
    CorePlayer* player = core ? core->corePlayer() : nullptr;
    // The order matters: the core is tested before its collector is asked, and the player before
    // it is dereferenced.
    if (!core || core->gc()->isDestroying() || !player || isPlayerClosing(*player))
        return false;
    bool prevented = false;
    ExceptionFrame frame(core);
    try {
        dispatchSimpleEvent(item, core->strings().internStringLatin1("select"), false, false);
        String* type = core->strings().internStringLatin1("menuItemSelect");
        // willTriggerOnPath fills this path and dispatchThroughPath reuses it, so the check and
        // the dispatch see the same route. No event object is made when nothing listens.
        DispatchPath path(item->gc());
        if (!item->willTriggerOnPath(type, false, path))
            return false;
        ClassClosure* cls = item->playerToplevel()->playerClass(classes::ContextMenuEvent::id);
        // Slot 0 is the class as receiver, so construct gets a count of 5 for the arguments after
        // it: type, bubbles, cancelable, mouse target and owner.
        Atom argv[6] = {cls->atom(), type->toAtom(), kFalseAtom, kFalseAtom, atomOrNull(contextMenuMouseTarget(targetNode)),
                        atomOrNull(core->contextMenuOwner())};
        auto* event = atomPointer<EventObject>(cls->construct(5, argv));
        item->dispatchThroughPath(event, path);
        prevented = event->isDefaultPrevented();
    } catch (const ScriptException&) {
        frame.beginCatch();
        item->reportUncaught(core->errors().pendingException());
        prevented = false;
    }
    return prevented;
}

} // namespace coreplayer
