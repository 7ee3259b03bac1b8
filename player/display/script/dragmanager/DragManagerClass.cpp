/*
 * Connects the script-side drag class to the player's platform drag manager. Each static member
 * calls manager(), which finds the player through the core and registers this class on its drag
 * manager, and then forwards the call. Action names become bits in actionBit and bits become names
 * in actionName, both through the constants of NativeDragActions. When there is no drag manager,
 * getters return false, null or the "NONE" constant and the other calls do nothing beyond their
 * argument checks.
 */
#include "player/display/script/dragmanager/DragManagerClass.h"

#include "player/core/drag/PlatformDragManager.h"
#include "player/core/player/PlayerFacts.h"
#include "player/vm/oxmcore/PlayerOxmCore.h"
#include "player/vm/toplevel/PlayerToplevel.h"
#include "scriptblocks/player/ids/NativeDragActionsIds.h"
#include "vm/core/coreservices/CoreStrings.h"
#include "vm/core/objects/ObjectAtom.h"
#include "vm/core/strings/String.h"

namespace qorex {

using coreplayer::PlatformDragManager;

namespace {

namespace ids = scriptblocks::player::classes;

OxmObject* objectOf(Atom a) { return isObjectAtom(a) ? atomPointer<OxmObject>(a) : nullptr; }

// The order sets precedence in actionName, which stops at the first matching bit: move and link
// together give "MOVE".
constexpr struct {
    int32_t bit;
    const char* constant;
} kActions[] = {
    {PlatformDragManager::kCopy, "COPY"},
    {PlatformDragManager::kMove, "MOVE"},
    {PlatformDragManager::kLink, "LINK"},
};

}

PlatformDragManager* DragManagerClass::manager()
{
    auto* core = static_cast<coreplayer::PlayerOxmCore*>(this->core());
    coreplayer::CorePlayer* player = core ? core->corePlayer() : nullptr;
    PlatformDragManager* drag = player ? dragManagerOf(*player) : nullptr;
    // Registered on each lookup, so the drag manager knows the class that called it last before it
    // does any work for it.
    if (drag)
        drag->setDragClass(this);
    return drag;
}

int32_t DragManagerClass::actionBit(String* name)
{
    auto* top = static_cast<coreplayer::PlayerToplevel*>(toplevel());
    ClassClosure* actions = top->playerClass(ids::NativeDragActions::id);
    for (const auto& a : kActions) {
        // Compares with the constant's value as read from the class; the text in the table is the
        // constant's name. A null or unknown name matches nothing and ends as kNone.
        Atom constant = top->getPublicProperty(actions->atom(), core()->strings().internStringLatin1(a.constant));
        if (name && isStringAtom(constant) && String::equals(name, atomPointer<String>(constant)))
            return a.bit;
    }
    return PlatformDragManager::kNone;
}

String* DragManagerClass::actionName(int32_t bit)
{
    auto* top = static_cast<coreplayer::PlayerToplevel*>(toplevel());
    ClassClosure* actions = top->playerClass(ids::NativeDragActions::id);
    // Stands when no listed bit is set, as for kNone.
    const char* constant = "NONE";
    for (const auto& a : kActions) {
        if (bit & a.bit) {
            constant = a.constant;
            break;
        }
    }
    return core()->atomToStringOrNull(top->getPublicProperty(actions->atom(), core()->strings().internStringLatin1(constant)));
}

bool DragManagerClass::get_isSupported()
{
    PlatformDragManager* drag = manager();
    return drag && drag->isSupported();
}

String* DragManagerClass::get_dropAction()
{
    PlatformDragManager* drag = manager();
    return actionName(drag ? drag->getDropAction() : PlatformDragManager::kNone);
}

void DragManagerClass::set_dropAction(String* value)
{
    if (PlatformDragManager* drag = manager())
        drag->setDropAction(actionBit(value));
}

void DragManagerClass::acceptDragDrop(InteractiveObject* target)
{
    // Checked before the manager is looked up, so a null target throws even without a player.
    static_cast<coreplayer::PlayerToplevel*>(toplevel())->checkNullArgument(atomOrNull(target), "target");
    if (PlatformDragManager* drag = manager())
        drag->acceptDragDrop(target);
}

bool DragManagerClass::get_isDragging()
{
    PlatformDragManager* drag = manager();
    return drag && drag->isDragging();
}

InteractiveObject* DragManagerClass::get_dragInitiator()
{
    PlatformDragManager* drag = manager();
    OxmObject* initiator = drag ? drag->getDragInitiator() : nullptr;
    // No drag runs on this platform, so there is never an initiator to check.
    return initiator ? dynamic_cast<InteractiveObject*>(initiator) : nullptr;
}

void DragManagerClass::doDrag(InteractiveObject* initiator, Atom clipboard, BitmapDataObject* image, OxmObject* offset, OxmObject* options)
{
    // Only the clipboard is required here; the other arguments go on to the drag manager as given,
    // null included.
    static_cast<coreplayer::PlayerToplevel*>(toplevel())->checkNullArgument(clipboard, "clipboard");
    // A clipboard value that is not an object reaches the drag manager as null.
    if (PlatformDragManager* drag = manager())
        drag->doDrag(initiator, objectOf(clipboard), image, offset, options);
}

} // namespace qorex
