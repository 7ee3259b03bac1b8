// DragRoot: a full-stage "floor", a "target" square at (300, 100) and a
// 20-pixel "piece" at (20, 20), each a Sprite drawn through its graphics.
// Every mouse move logs where the piece is; the first press on the piece
// drags it inside Rectangle(0.5, 0.5, 10.7, 10.7), the second with its
// centre locked and no bounds; each release stops the drag and logs the
// drop target and the objects under a point 5.9 pixels right of and below
// the pointer (the piece's corner is under a locked pointer).

#include "player/display/script/objects/DisplayObjectNatives.h"
#include "scriptblocks/cliptest/classes/DragRoot.h"
#include "scriptblocks/cliptest/CliptestScriptBodies.h"
#include "tests/tools/qvxrun/ClipBodySupport.h"

#include "player/display/list/SObject.h"
#include "player/events/bodies/EventBodySupport.h"
#include "player/events/input/InputEventObjects.h"
#include "player/vm/oxmcore/PlayerOxmCore.h"
#include "player/vm/toplevel/PlayerToplevel.h"
#include "scriptblocks/player/ids/PointIds.h"
#include "scriptblocks/player/ids/RectangleIds.h"
#include "vm/core/classes/ClassClosure.h"
#include "vm/core/strings/StringCopies.h"
#include "vm/exec/script/ScriptOps.h"

#include <string>

namespace qorex::scriptblocks::cliptest {

namespace {

using namespace support;

constinit script::Literal kPiece {"piece"};
constinit script::Literal kStartDrag {"startDrag"};
constinit script::Literal kStopDrag {"stopDrag"};
constinit script::Literal kDropTarget {"dropTarget"};
constinit script::Literal kGetObjectsUnderPoint {"getObjectsUnderPoint"};
constinit script::Literal kAreInaccessible {"areInaccessibleObjectsUnderPoint"};
constinit script::Literal kLength {"length"};
constinit script::Literal kPresses {"presses"};
constinit script::Literal kPressed {"pressed"};
constinit script::Literal kMoved {"moved"};
constinit script::Literal kReleased {"released"};

// The names of the objects under (x, y) and whether any is inaccessible.
std::string under(script::Env env, Atom root, double x, double y)
{
    Atom point = newOf(env, scriptblocks::player::classes::Point::id, {num(env, x), num(env, y)});
    Atom found = script::callProperty(env, root, kGetObjectsUnderPoint, {point});
    std::string out;
    const int32_t n = script::toInt32(env, script::getProperty(env, found, kLength));
    for (int32_t i = 0; i < n; ++i)
        out += (i ? "," : "") + nameOf(env, env.toplevel()->getPublicProperty(found, env.core()->intToString(i)));
    return out + " inaccessible=" + text(env, script::callProperty(env, root, kAreInaccessible, {point}));
}

} // namespace

void DragRootBodies::instanceInit(script::Env env, OxmObject* self)
{
    coreplayer::eventbodies::constructBase(env, self, {});
    const Atom me = self->atom();
    square(env, me, "floor", 0, 0, 550);
    square(env, me, "target", 300, 100, 100);
    Atom piece = square(env, me, "piece", 20, 20, 20);
    script::setProperty(env, me, kPiece, piece);
    log(env, "dropTarget before any drag: " + nameOf(env, script::getProperty(env, piece, kDropTarget)));
    listen(env, piece, "mouseDown", script::getProperty(env, me, kPressed));
    listen(env, me, "mouseUp", script::getProperty(env, me, kReleased));
    listen(env, me, "mouseMove", script::getProperty(env, me, kMoved));
}

void DragRootBodies::pressed(script::Env env, OxmObject* self, OxmObject*)
{
    const Atom me = self->atom();
    Atom piece = script::getProperty(env, me, kPiece);
    const int32_t presses = script::toInt32(env, script::getProperty(env, me, kPresses)) + 1;
    script::setProperty(env, me, kPresses, script::toAtom(env, presses));
    if (presses == 1) {
        Atom bounds = newOf(env, scriptblocks::player::classes::Rectangle::id,
            {num(env, 0.5), num(env, 0.5), num(env, 10.7), num(env, 10.7)});
        script::callProperty(env, piece, kStartDrag, {script::toAtom(env, false), bounds});
        log(env, "drag inside (0.5, 0.5, 10.7, 10.7)");
    } else {
        script::callProperty(env, piece, kStartDrag, {script::toAtom(env, true)});
        log(env, "drag with the centre locked");
    }
}

void DragRootBodies::moved(script::Env env, OxmObject* self, OxmObject*)
{
    Atom piece = script::getProperty(env, self->atom(), kPiece);
    log(env, "piece at " + text(env, script::getProperty(env, piece, kX)) + "," + text(env, script::getProperty(env, piece, kY)));
}

void DragRootBodies::released(script::Env env, OxmObject* self, OxmObject* argument)
{
    const Atom me = self->atom();
    Atom piece = script::getProperty(env, me, kPiece);
    script::callProperty(env, piece, kStopDrag);
    auto* event = dynamic_cast<coreplayer::PointerEventObject*>(argument);
    const double x = event ? event->getStageX() : 0, y = event ? event->getStageY() : 0;
    log(env, "released: dropTarget=" + nameOf(env, script::getProperty(env, piece, kDropTarget)) + " under "
        + under(env, me, x + 5.9, y + 5.9));
}

} // namespace qorex::scriptblocks::cliptest
