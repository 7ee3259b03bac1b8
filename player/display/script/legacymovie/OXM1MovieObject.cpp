#include "player/display/script/legacymovie/OXM1MovieObject.h"
#include "scriptblocks/player/ids/OXM1MovieIds.h"

#include "player/vm/oxmcore/PlayerOxmCore.h"
#include "player/vm/toplevel/PlayerToplevel.h"
#include "vm/core/atoms/Atom.h"
#include "vm/core/classes/ClassClosure.h"

namespace coreplayer {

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
    qorex::Atom argv[1] = {cls->atom()};
    return qorex::atomPointer<OXM1MovieObject>(cls->construct(0, argv));
}

// With no legacy interpreter there is no function to run and nothing to
// call back: both ends of the bridge stay closed.
void OXM1MovieObject::_callTV2(qorex::String*, qorex::OxmObject*) { }

void OXM1MovieObject::_setCallTV3(qorex::OxmObject*) { }

} // namespace coreplayer
