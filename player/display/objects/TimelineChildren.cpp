/*
 * Creates the script object of a timeline-placed node by running its class's constructor while the
 * node is parked on the core. The node parked before is put back on success and after a script
 * exception, so constructions can nest.
 */
#include "player/display/objects/TimelineChildren.h"

#include "player/display/node/SObject.h"
#include "player/display/objects/DisplayObject.h"
#include "player/host/oxmcore/PlayerOxmCore.h"
#include "player/host/toplevel/PlayerToplevel.h"
#include "vm/core/classes/ClassClosure.h"
#include "vm/core/errors/ScriptException.h"
#include "vm/core/frames/ExceptionFrame.h"

namespace coreplayer {

using namespace qorex;

DisplayObject* constructTimelineChild(PlayerOxmCore& core, SObject* node)
{
    if (node->displayObject())
        return nullptr;
    ClassClosure* cls = core.classForNode(node);
    if (!cls)
        return nullptr;
    SObject* parked = core.pendingNode();
    core.setPendingNode(node);
    ExceptionFrame frame(&core);
    try {
        Atom argv[1] = {cls->atom()};
        cls->construct(0, argv);
    } catch (const ScriptException&) {
        frame.beginCatch();
        core.setPendingNode(parked);
        // The constructor may have bound its object before raising, so the flag is cleared on this
        // path too.
        if (DisplayObject* object = DisplayObject::ofNode(node))
            object->setFlag(DisplayObject::kUnderConstruction, false);
        core.handleUncaughtExceptionIn(core.pendingException(), static_cast<PlayerToplevel*>(cls->toplevel()));
        return nullptr;
    }
    core.setPendingNode(parked);
    // The object is looked up through the node, so a constructor that bound nothing gives null.
    DisplayObject* object = DisplayObject::ofNode(node);
    if (object)
        object->setFlag(DisplayObject::kUnderConstruction, false);
    return object;
}

} // namespace coreplayer
