// HandCursorRoot: button-mode sprites "hand" at (20, 20) and "arrow" at
// (100, 20), arrow's useHandCursor false, and a plain sprite "flat" at
// (200, 20), each 40 pixels wide. A press on hand sets its useHandCursor
// to false and logs it.

#include "player/display/script/objects/DisplayObjectNatives.h"
#include "scriptblocks/cliptest/CliptestScriptBodies.h"
#include "scriptblocks/cliptest/classes/HandCursorRoot.h"
#include "tests/tools/qvxrun/ClipBodySupport.h"

#include "player/events/bodies/EventBodySupport.h"
#include "vm/exec/script/ScriptOps.h"

namespace qorex::scriptblocks::cliptest {

namespace {

using namespace support;

constinit script::Literal kButtonMode {"buttonMode"};
constinit script::Literal kUseHandCursor {"useHandCursor"};
constinit script::Literal kPressed {"pressed"};
constinit script::Literal kCurrentTarget {"currentTarget"};

} // namespace

void HandCursorRootBodies::instanceInit(script::Env env, OxmObject* self)
{
    coreplayer::eventbodies::constructBase(env, self, {});
    const Atom me = self->atom();
    const Atom yes = script::toAtom(env, true);
    Atom hand = square(env, me, "hand", 20, 20, 40);
    script::setProperty(env, hand, kButtonMode, yes);
    Atom arrow = square(env, me, "arrow", 100, 20, 40);
    script::setProperty(env, arrow, kButtonMode, yes);
    script::setProperty(env, arrow, kUseHandCursor, script::toAtom(env, false));
    square(env, me, "flat", 200, 20, 40);
    listen(env, hand, "mouseDown", script::getProperty(env, me, kPressed));
}

void HandCursorRootBodies::pressed(script::Env env, OxmObject*, OxmObject* event)
{
    Atom hand = script::getProperty(env, event->atom(), kCurrentTarget);
    script::setProperty(env, hand, kUseHandCursor, script::toAtom(env, false));
    log(env, "hand.useHandCursor=" + text(env, script::getProperty(env, hand, kUseHandCursor)));
}

} // namespace qorex::scriptblocks::cliptest
