// TargetRoot: a full-stage Sprite "floor", a 100-pixel Sprite "box" at
// (100, 100) holding a 50-pixel Sprite "inner" at its corner, and a Sprite
// "area" at (300, 100) that takes no pointer itself. Presses and releases log their targets; press
// n then changes the box: mouseChildren false, hitArea area, hitArea null,
// mouseEnabled false. Each change must show in the very next action, even
// at the same point. LateErrorRoot: its third enterFrame reads a property
// of null.

#include "player/display/script/objects/DisplayObjectNatives.h"
#include "scriptblocks/cliptest/CliptestScriptBodies.h"
#include "scriptblocks/cliptest/classes/LateErrorRoot.h"
#include "scriptblocks/cliptest/classes/TargetRoot.h"
#include "tests/tools/qvxrun/ClipBodySupport.h"

#include "player/events/bodies/EventBodySupport.h"
#include "vm/core/objects/ObjectAtom.h"
#include "vm/exec/script/ScriptOps.h"

#include <string>

namespace qorex::scriptblocks::cliptest {

namespace {

using namespace support;

constinit script::Literal kBox {"box"};
constinit script::Literal kArea {"area"};
constinit script::Literal kTarget {"target"};
constinit script::Literal kPresses {"presses"};
constinit script::Literal kPressed {"pressed"};
constinit script::Literal kReleased {"released"};
constinit script::Literal kEntered {"entered"};
constinit script::Literal kMouseEnabled {"mouseEnabled"};
constinit script::Literal kMouseChildren {"mouseChildren"};
constinit script::Literal kHitArea {"hitArea"};

std::string targetOf(script::Env env, OxmObject* event) { return nameOf(env, script::getProperty(env, atomOrNull(event), kTarget)); }

} // namespace

void TargetRootBodies::instanceInit(script::Env env, OxmObject* self)
{
    coreplayer::eventbodies::constructBase(env, self, {});
    const Atom me = self->atom();
    square(env, me, "floor", 0, 0, 550);
    Atom box = square(env, me, "box", 100, 100, 100);
    square(env, box, "inner", 0, 0, 50);
    Atom area = square(env, me, "area", 300, 100, 50);
    script::setProperty(env, area, kMouseEnabled, script::toAtom(env, false));
    script::setProperty(env, me, kBox, box);
    script::setProperty(env, me, kArea, area);
    listen(env, me, "mouseDown", script::getProperty(env, me, kPressed));
    listen(env, me, "mouseUp", script::getProperty(env, me, kReleased));
}

void TargetRootBodies::pressed(script::Env env, OxmObject* self, OxmObject* event)
{
    const Atom me = self->atom();
    log(env, "down " + targetOf(env, event));
    Atom box = script::getProperty(env, me, kBox);
    const int32_t presses = script::toInt32(env, script::getProperty(env, me, kPresses)) + 1;
    script::setProperty(env, me, kPresses, script::toAtom(env, presses));
    switch (presses) {
    case 1:
        script::setProperty(env, box, kMouseChildren, script::toAtom(env, false));
        log(env, "box.mouseChildren = false");
        break;
    case 2:
        script::setProperty(env, box, kHitArea, script::getProperty(env, me, kArea));
        log(env, "box.hitArea = area");
        break;
    case 3:
        script::setProperty(env, box, kHitArea, kNullObjectAtom);
        log(env, "box.hitArea = null");
        break;
    case 4:
        script::setProperty(env, box, kMouseEnabled, script::toAtom(env, false));
        log(env, "box.mouseEnabled = false");
        break;
    default:
        break;
    }
}

void TargetRootBodies::released(script::Env env, OxmObject*, OxmObject* event) { log(env, "up " + targetOf(env, event)); }

void LateErrorRootBodies::instanceInit(script::Env env, OxmObject* self)
{
    coreplayer::eventbodies::constructBase(env, self, {});
    listen(env, self->atom(), "enterFrame", script::getProperty(env, self->atom(), kEntered));
}

void LateErrorRootBodies::entered(script::Env env, OxmObject* self, OxmObject*)
{
    const int32_t frames = LateErrorRootSlots::get_frames(self) + 1;
    LateErrorRootSlots::set_frames(self, frames);
    log(env, "enter frame " + std::to_string(frames));
    if (frames == 3)
        (void)script::getProperty(env, kNullObjectAtom, kX);
}

} // namespace qorex::scriptblocks::cliptest
