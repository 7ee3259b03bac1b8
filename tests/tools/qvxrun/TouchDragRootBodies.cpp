// TouchDragRoot: a full-stage "floor", a "target" square at (300, 100) and
// a 20-pixel "piece" at (20, 20). The first touch beginning on the piece
// drags it inside Rectangle(0.5, 0.5, 10.7, 10.7) and asks the target to
// follow touch point 99, which is not down; the second drags the piece
// with its centre locked. Every touch move logs both positions; every
// touch end stops its point's drag and logs the piece's drop target. A
// mouse press on the target drags it with the mouse; mouse moves log both
// positions as touch moves do.

#include "player/display/script/objects/DisplayObjectNatives.h"
#include "scriptblocks/cliptest/classes/TouchDragRoot.h"
#include "scriptblocks/cliptest/CliptestScriptBodies.h"
#include "tests/tools/qvxrun/ClipBodySupport.h"

#include "player/events/bodies/EventBodySupport.h"
#include "scriptblocks/player/ids/RectangleIds.h"
#include "vm/exec/script/ScriptOps.h"

#include <string>

namespace qorex::scriptblocks::cliptest {

namespace {

using namespace support;

constinit script::Literal kPiece {"piece"};
constinit script::Literal kTarget {"target"};
constinit script::Literal kStartTouchDrag {"startTouchDrag"};
constinit script::Literal kStopTouchDrag {"stopTouchDrag"};
constinit script::Literal kTouchPointID {"touchPointID"};
constinit script::Literal kDropTarget {"dropTarget"};
constinit script::Literal kDrags {"drags"};
constinit script::Literal kBegan {"began"};
constinit script::Literal kMoved {"moved"};
constinit script::Literal kEnded {"ended"};
constinit script::Literal kGrabbed {"grabbed"};
constinit script::Literal kType {"type"};
constinit script::Literal kStartDrag {"startDrag"};

std::string at(script::Env env, Atom sprite)
{
    return text(env, script::getProperty(env, sprite, kX)) + "," + text(env, script::getProperty(env, sprite, kY));
}

} // namespace

void TouchDragRootBodies::instanceInit(script::Env env, OxmObject* self)
{
    coreplayer::eventbodies::constructBase(env, self, {});
    const Atom me = self->atom();
    square(env, me, "floor", 0, 0, 550);
    script::setProperty(env, me, kTarget, square(env, me, "target", 300, 100, 100));
    Atom piece = square(env, me, "piece", 20, 20, 20);
    script::setProperty(env, me, kPiece, piece);
    listen(env, piece, "touchBegin", script::getProperty(env, me, kBegan));
    listen(env, me, "touchMove", script::getProperty(env, me, kMoved));
    listen(env, me, "touchEnd", script::getProperty(env, me, kEnded));
    listen(env, script::getProperty(env, me, kTarget), "mouseDown", script::getProperty(env, me, kGrabbed));
    listen(env, me, "mouseMove", script::getProperty(env, me, kMoved));
}

void TouchDragRootBodies::grabbed(script::Env env, OxmObject* self, OxmObject*)
{
    script::callProperty(env, script::getProperty(env, self->atom(), kTarget), kStartDrag);
    log(env, "mouse drags the target");
}

void TouchDragRootBodies::began(script::Env env, OxmObject* self, OxmObject* event)
{
    const Atom me = self->atom();
    Atom piece = script::getProperty(env, me, kPiece);
    const Atom id = script::getProperty(env, event->atom(), kTouchPointID);
    const int32_t drags = script::toInt32(env, script::getProperty(env, me, kDrags)) + 1;
    script::setProperty(env, me, kDrags, script::toAtom(env, drags));
    if (drags == 1) {
        Atom bounds = newOf(env, scriptblocks::player::classes::Rectangle::id,
            {num(env, 0.5), num(env, 0.5), num(env, 10.7), num(env, 10.7)});
        script::callProperty(env, piece, kStartTouchDrag, {id, script::toAtom(env, false), bounds});
        script::callProperty(env, script::getProperty(env, me, kTarget), kStartTouchDrag, {num(env, 99)});
        log(env, "touch " + text(env, id) + " drags inside (0.5, 0.5, 10.7, 10.7)");
    } else {
        script::callProperty(env, piece, kStartTouchDrag, {id, script::toAtom(env, true)});
        log(env, "touch " + text(env, id) + " drags with the centre locked");
    }
}

void TouchDragRootBodies::moved(script::Env env, OxmObject* self, OxmObject* event)
{
    const Atom me = self->atom();
    const bool mouse = text(env, script::getProperty(env, event->atom(), kType)) == "mouseMove";
    const std::string who = mouse ? "mouse" : "touch " + text(env, script::getProperty(env, event->atom(), kTouchPointID));
    log(env, who + ": piece at " + at(env, script::getProperty(env, me, kPiece)) + " target at "
        + at(env, script::getProperty(env, me, kTarget)));
}

void TouchDragRootBodies::ended(script::Env env, OxmObject* self, OxmObject* event)
{
    Atom piece = script::getProperty(env, self->atom(), kPiece);
    const Atom id = script::getProperty(env, event->atom(), kTouchPointID);
    script::callProperty(env, piece, kStopTouchDrag, {id});
    log(env, "touch " + text(env, id) + " ended: piece at " + at(env, piece) + " dropTarget="
        + nameOf(env, script::getProperty(env, piece, kDropTarget)));
}

} // namespace qorex::scriptblocks::cliptest
