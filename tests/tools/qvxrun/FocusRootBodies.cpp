// FocusRoot listens for "activate", "deactivate" and "throttle" on itself,
// and for "focusIn" and "focusOut" on two squares of the tab order, "pad"
// (left, given the stage's focus) and "next" (right of it), and logs
// "heard <type>", a throttle event followed by its state, a focus event by
// its target's name.

#include "scriptblocks/cliptest/CliptestScriptBodies.h"
#include "scriptblocks/cliptest/classes/FocusRoot.h"
#include "tests/tools/qvxrun/ClipBodySupport.h"

#include "player/events/bodies/EventBodySupport.h"
#include "vm/exec/script/ScriptOps.h"

#include <string>

namespace qorex::scriptblocks::cliptest {

using namespace support;

namespace {

constinit script::Literal kHeard {"heard"};
constinit script::Literal kType {"type"};
constinit script::Literal kTarget {"target"};
constinit script::Literal kState {"state"};
constinit script::Literal kStage {"stage"};
constinit script::Literal kFocus {"focus"};
constinit script::Literal kTabEnabled {"tabEnabled"};

} // namespace

void FocusRootBodies::instanceInit(script::Env env, OxmObject* self)
{
    coreplayer::eventbodies::constructBase(env, self, {});
    const Atom heard = script::getProperty(env, self->atom(), kHeard);
    for (const char* type : {"activate", "deactivate", "throttle"})
        listen(env, self->atom(), type, heard);
    const Atom pad = square(env, self->atom(), "pad", 10, 10, 50);
    const Atom next = square(env, self->atom(), "next", 100, 10, 50);
    for (Atom square : {pad, next}) {
        script::setProperty(env, square, kTabEnabled, kTrueAtom);
        for (const char* type : {"focusIn", "focusOut"})
            listen(env, square, type, heard);
    }
    script::setProperty(env, script::getProperty(env, self->atom(), kStage), kFocus, pad);
}

void FocusRootBodies::heard(script::Env env, OxmObject*, OxmObject* event)
{
    const std::string type = text(env, script::getProperty(env, event->atom(), kType));
    if (type == "throttle")
        log(env, "heard throttle " + text(env, script::getProperty(env, event->atom(), kState)));
    else if (type.rfind("focus", 0) == 0)
        log(env, "heard " + type + " " + nameOf(env, script::getProperty(env, event->atom(), kTarget)));
    else
        log(env, "heard " + type);
}

} // namespace qorex::scriptblocks::cliptest
