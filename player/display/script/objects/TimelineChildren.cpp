#include "player/display/script/objects/TimelineChildren.h"

#include "player/display/list/SObject.h"
#include "player/display/runner/ScriptThread.h"
#include "player/display/runner/TimelineHost.h"
#include "player/display/runner/TimelineSeams.h"
#include "player/display/script/objects/DisplayObject.h"
#include "player/vm/messages/PlayerErrorIds.h"
#include "player/vm/oxmcore/PlayerOxmCore.h"
#include "player/vm/realm/PlayerCodeContext.h"
#include "player/vm/realm/ScriptMovie.h"
#include "player/vm/toplevel/PlayerToplevel.h"
#include "scriptblocks/player/ids/DisplayObjectIds.h"
#include "vm/core/builtins/BuiltinClassId.h"
#include "vm/core/classes/ClassClosure.h"
#include "vm/core/coreservices/CoreErrors.h"
#include "vm/core/dispatch/DispatchTable.h"
#include "vm/core/traits/Traits.h"
#include "vm/core/errors/ScriptException.h"
#include "vm/core/frames/ExceptionFrame.h"
#include "vm/core/frames/MethodFrame.h"

#include <optional>

namespace coreplayer {

using namespace qorex;

namespace {

// The code of the movie whose timeline placed 'node': the nearest timeline
// at or above it; null when no movie's code stands for it.
ScriptMovie* movieCodeOf(SObject* node)
{
    for (; node; node = node->parent()) {
        auto* timeline = dynamic_cast<ScriptThread*>(node->timeline());
        if (timeline && timeline->movie())
            return timeline->host().seams().movieCode(*timeline->movie());
    }
    return nullptr;
}

} // namespace

bool showFirstFrameForConstruction(SObject* node)
{
    auto* timeline = dynamic_cast<ScriptThread*>(node->timeline());
    if (!timeline || timeline->displayNode() != node || timeline->currentFrame() >= 0)
        return true;
    node->recomputeScaleAndRotation();
    timeline->seekFrame(0, false);
    return !node->released();
}

DisplayObject* constructTimelineChild(PlayerOxmCore& core, SObject* node)
{
    if (node->displayObject() || (node->flags() & SObject::kScriptClassRefused))
        return nullptr;
    ClassClosure* cls = core.classForNode(node);
    if (!cls)
        return nullptr;
    auto* top = static_cast<PlayerToplevel*>(cls->toplevel());
    SObject* parked = core.pendingNode();
    // The constructor runs as code of the node's movie: a default class's
    // (the player library's) has no movie of its own, and would run as
    // whatever code is outside.
    std::optional<MethodFrameScope> code;
    if (ScriptMovie* movie = movieCodeOf(node))
        code.emplace(&core, core.timelineCodeContext(*movie)->asCodeContext());
    ExceptionFrame frame(&core);
    try {
        // A bound class that makes no display object would leave the node parked.
        ClassClosure* displayObject = top->playerClass(scriptblocks::player::classes::DisplayObject::id);
        if (!cls->ivtable()->traits()->isSubtypeOf(displayObject->ivtable()->traits()))
            core.throwPlayerError(top->getBuiltinClass(BuiltinClassId::TypeError), kNotADisplayObject, cls->ivtable()->traits()->name());
        core.setPendingNode(node);
        Atom argv[1] = {cls->atom()};
        cls->construct(0, argv);
    } catch (const ScriptException&) {
        frame.beginCatch();
        core.setPendingNode(parked);
        node->setFlags(SObject::kScriptClassRefused);
        if (DisplayObject* object = DisplayObject::ofNode(node))
            object->setFlag(DisplayObject::kUnderConstruction, false);
        // Reported for the movie whose code the class is.
        ScriptMovie* movie = PlayerCodeContext::movieOf(cls->ivtable()->init());
        core.handleUncaughtException(core.errors().pendingException(), top, movie ? movie : top->movie());
        return nullptr;
    }
    core.setPendingNode(parked);
    DisplayObject* object = DisplayObject::ofNode(node);
    if (object)
        object->setFlag(DisplayObject::kUnderConstruction, false);
    return object;
}

} // namespace coreplayer
