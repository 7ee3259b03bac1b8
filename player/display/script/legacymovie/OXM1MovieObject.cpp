/*
 * Binds a script object to the root node of a loaded legacy movie and releases it again.
 * wrapLegacyMovie unbinds the node's previous object, enters the movie's code context and lets
 * newForNode construct the instance, with the node handed over through the core's pending slot.
 * Instances are linked into a list shared with the player core, and detachLegacyMovie ends the
 * binding from this side.
 */
#include "player/display/script/legacymovie/OXM1MovieObject.h"
#include "scriptblocks/player/ids/OXM1MovieIds.h"

#include "base/HiddenPointerList.h"
#include "player/display/list/DisplayList.h"
#include "player/display/list/SObject.h"
#include "player/vm/oxmcore/PlayerOxmCore.h"
#include "player/vm/realm/PlayerCodeContext.h"
#include "player/vm/realm/ScriptMovie.h"
#include "player/vm/toplevel/PlayerToplevel.h"
#include "vm/core/atoms/Atom.h"
#include "vm/core/classes/ClassClosure.h"
#include "vm/core/coreservices/CoreErrors.h"
#include "vm/core/errors/ScriptException.h"
#include "vm/core/frames/ExceptionFrame.h"
#include "vm/core/frames/MethodFrame.h"

#include <optional>

namespace coreplayer {

OXM1MovieObject::OXM1MovieObject(qorex::DispatchTable* ivtable, qorex::OxmObject* delegate)
    : DisplayObject(ivtable, delegate)
{
    // Without a player core the list pointer stays null, which the destructor checks for.
    if (PlayerOxmCore* core = playerCore()) {
        m_instances = core->legacyMovieInstances();
        m_instances->addFirst(this);
    }
}

OXM1MovieObject::~OXM1MovieObject()
{
    if (m_instances)
        m_instances->remove(this);
}

bool OXM1MovieObject::detachLegacyMovie()
{
    SObject* root = node();
    if (!root || !root->timeline() || (root->flags() & SObject::kBusy))
        return false;
    // Set before the removal, so a nested call made during unload handling meets the test above
    // and returns false. The flag is cleared again when no link is found or the list does not
    // report 1; on a removed node it stays set.
    root->setFlags(SObject::kBusy);
    SObject* parent = root->parent();
    const std::optional<NodeLink> link = parent ? NodeLink::find(parent, root) : std::nullopt;
    if (!link || DisplayList::removeNode(root->player(), *link, parent->getDisplayList()) != 1)
        root->clearFlags(SObject::kBusy);
    setSObject(nullptr);
    return true;
}

OXM1MovieObject* OXM1MovieObject::newForNode(PlayerToplevel* top, SObject* node)
{
    PlayerOxmCore& core = *top->playerCore();
    // Cleared on the way out, raised or not, so no later display object
    // takes the node.
    struct PendingNode {
        PlayerOxmCore& core;
        ~PendingNode() { core.setPendingNode(nullptr); }
    } pending {core};
    core.setPendingNode(node);
    qorex::ClassClosure* cls = top->playerClass(qorex::scriptblocks::player::classes::OXM1Movie::id);
    // Slot 0 holds the receiver, here the class itself, and is not counted as an argument, hence
    // the count of 0.
    qorex::Atom argv[1] = {cls->atom()};
    return qorex::atomPointer<OXM1MovieObject>(cls->construct(0, argv));
}

OXM1MovieObject* OXM1MovieObject::wrapLegacyMovie(PlayerOxmCore& core, ScriptMovie& code, SObject* root)
{
    if (DisplayObject* previous = DisplayObject::ofNode(root))
        previous->setSObject(nullptr);
    PlayerToplevel* top = core.toplevelFor(code);
    // Entered before the exception frame and left after it, so the catch block below still runs in
    // the movie's code context.
    qorex::MethodFrameScope running(&core, core.timelineCodeContext(code)->asCodeContext());
    qorex::ExceptionFrame frame(&core);
    try {
        OXM1MovieObject* made = newForNode(top, root);
        made->setFlag(kUnderConstruction, false);
        return made;
    } catch (const qorex::ScriptException&) {
        frame.beginCatch();
        core.handleUncaughtException(core.errors().pendingException(), top, &code);
    }
    return nullptr;
}

// With no legacy interpreter there is no function to run and nothing to
// call back: both ends of the bridge stay closed.
void OXM1MovieObject::_callTV2(qorex::String*, qorex::OxmObject*) { }

void OXM1MovieObject::_setCallTV3(qorex::OxmObject*) { }

} // namespace coreplayer
