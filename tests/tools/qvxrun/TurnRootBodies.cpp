// TurnRoot: a full-stage "floor" and a 100-pixel "card" at (150, 100), each
// a Sprite drawn through its graphics, the card turned by rotationY -60.
// Every press logs "down <target> <localX> <localY> <hit> <x> <y>": the
// event's target and local point, then the card's hitTestPoint of the
// stage point and the stage point through the card's globalToLocal. Each
// press also logs "3d <x> <y> <z> <stageX> <stageY>" for points of
// the card through local3DToGlobal, "back <x> <y> <z> <w>" for the pressed
// point through globalToLocal3D, and what refused calls threw.

#include "scriptblocks/cliptest/classes/TurnRoot.h"
#include "scriptblocks/cliptest/CliptestScriptBodies.h"

#include "tests/tools/qvxrun/ClipBodySupport.h"

#include "player/events/bodies/EventBodySupport.h"
#include "player/vm/oxmcore/PlayerOxmCore.h"
#include "player/vm/toplevel/PlayerToplevel.h"
#include "scriptblocks/player/ids/PointIds.h"
#include "scriptblocks/player/ids/SpriteIds.h"
#include "scriptblocks/player/ids/Vector3DIds.h"
#include "vm/core/classes/ClassClosure.h"
#include "vm/core/strings/StringCopies.h"
#include "vm/exec/script/ScriptOps.h"

#include <string>

namespace qorex::scriptblocks::cliptest {

using namespace support;

namespace {

constinit script::Literal kRotationY {"rotationY"};
constinit script::Literal kGetChildByName {"getChildByName"};
constinit script::Literal kTarget {"target"};
constinit script::Literal kLocalX {"localX"};
constinit script::Literal kLocalY {"localY"};
constinit script::Literal kStageX {"stageX"};
constinit script::Literal kStageY {"stageY"};
constinit script::Literal kHitTestPoint {"hitTestPoint"};
constinit script::Literal kGlobalToLocal {"globalToLocal"};
constinit script::Literal kPressed {"pressed"};
constinit script::Literal kLocal3DToGlobal {"local3DToGlobal"};
constinit script::Literal kGlobalToLocal3D {"globalToLocal3D"};
constinit script::Literal kZ {"z"};
constinit script::Literal kW {"w"};

void log3D(script::Env env, Atom me, Atom card, Atom stagePoint)
{
    namespace classes = scriptblocks::player::classes;
    const double points[][3] = {{0, 0, 0}, {100, 0, 0}, {50, 50, 40}, {20, 80, -30}, {90, 10, 200}};
    for (const auto& p : points) {
        Atom v = newOf(env, classes::Vector3D::id, {num(env, p[0]), num(env, p[1]), num(env, p[2])});
        Atom stage = script::callProperty(env, card, kLocal3DToGlobal, {v});
        log(env, "3d " + text(env, num(env, p[0])) + " " + text(env, num(env, p[1])) + " " + text(env, num(env, p[2])) + " " +
                     text(env, script::getProperty(env, stage, kX)) + " " + text(env, script::getProperty(env, stage, kY)));
    }
    Atom back = script::callProperty(env, card, kGlobalToLocal3D, {stagePoint});
    log(env, "back " + text(env, script::getProperty(env, back, kX)) + " " + text(env, script::getProperty(env, back, kY)) + " " +
                 text(env, script::getProperty(env, back, kZ)) + " " + text(env, script::getProperty(env, back, kW)));
    Atom floor = script::callProperty(env, me, kGetChildByName, {str(env, "floor")});
    log(env, "refused flat " + attempt(env, [&] { script::callProperty(env, floor, kGlobalToLocal3D, {stagePoint}); }) +
                 " null " + attempt(env, [&] { script::callProperty(env, card, kLocal3DToGlobal, {kNullObjectAtom}); }) +
                 " nullPoint " + attempt(env, [&] { script::callProperty(env, card, kGlobalToLocal3D, {kNullObjectAtom}); }));
    // A sprite on no display list has no projection.
    Atom off = newOf(env, classes::Sprite::id);
    Atom offStage = script::callProperty(env, off, kLocal3DToGlobal, {newOf(env, classes::Vector3D::id, {num(env, 5), num(env, 6), num(env, 7)})});
    log(env, "off " + text(env, script::getProperty(env, offStage, kX)) + " " + text(env, script::getProperty(env, offStage, kY)));
}

} // namespace

void TurnRootBodies::instanceInit(script::Env env, OxmObject* self)
{
    coreplayer::eventbodies::constructBase(env, self, {});
    const Atom me = self->atom();
    square(env, me, "floor", 0, 0, 550);
    Atom card = square(env, me, "card", 150, 100, 100);
    script::setProperty(env, card, kRotationY, num(env, -60));
    script::callProperty(env, me, kAddEventListener, {str(env, "mouseDown"), script::getProperty(env, me, kPressed)});
}

void TurnRootBodies::pressed(script::Env env, OxmObject* self, OxmObject* event)
{
    const Atom me = self->atom();
    const Atom e = event->atom();
    Atom card = script::callProperty(env, me, kGetChildByName, {str(env, "card")});
    const Atom stageX = script::getProperty(env, e, kStageX), stageY = script::getProperty(env, e, kStageY);
    Atom point = newOf(env, scriptblocks::player::classes::Point::id, {stageX, stageY});
    Atom local = script::callProperty(env, card, kGlobalToLocal, {point});
    log3D(env, me, card, point);
    log(env, "down " + text(env, script::getProperty(env, script::getProperty(env, e, kTarget), kName)) + " " +
                 text(env, script::getProperty(env, e, kLocalX)) + " " + text(env, script::getProperty(env, e, kLocalY)) +
                 " " + text(env, script::callProperty(env, card, kHitTestPoint, {stageX, stageY})) + " " +
                 text(env, script::getProperty(env, local, kX)) + " " + text(env, script::getProperty(env, local, kY)));
}

} // namespace qorex::scriptblocks::cliptest
