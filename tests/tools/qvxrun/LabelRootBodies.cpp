// LabelRoot makes FrameLabel objects "two", "four" and "nine" for frames 2,
// 4 and 9 and listens for "frameLabel" on each; logs "frameLabel <label's
// name> at <currentFrame>".

#include "scriptblocks/cliptest/classes/LabelRoot.h"
#include "scriptblocks/cliptest/CliptestScriptBodies.h"
#include "tests/tools/qvxrun/ClipBodySupport.h"

#include "player/events/bodies/EventBodySupport.h"
#include "scriptblocks/player/ids/FrameLabelIds.h"
#include "vm/exec/script/ScriptOps.h"

#include <string>

namespace qorex::scriptblocks::cliptest {

using namespace support;

namespace {

// Gives one object three labels that share a single listener, the function read from the object's
// own "labelled" property. Construction creates the labels and stores them in slots; later each
// event arrives in the same method, which tells the labels apart by the event's target.
constinit script::Literal kLabelled {"labelled"};
constinit script::Literal kTarget {"target"};
constinit script::Literal kCurrentFrame {"currentFrame"};

Atom labelFor(script::Env env, Atom listener, const char* name, int frame)
{
    Atom label = newOf(env, scriptblocks::player::classes::FrameLabel::id, {str(env, name), num(env, frame)});
    listen(env, label, "frameLabel", listener);
    return label;
}

} // namespace

void LabelRootBodies::instanceInit(script::Env env, OxmObject* self)
{
    // The base part is constructed before the object's property is read and its slots are filled.
    coreplayer::eventbodies::constructBase(env, self, {});
    Atom listener = script::getProperty(env, self->atom(), kLabelled);
    LabelRootSlots::set_two(self, labelFor(env, listener, "two", 2));
    LabelRootSlots::set_four(self, labelFor(env, listener, "four", 4));
    LabelRootSlots::set_nine(self, labelFor(env, listener, "nine", 9));
}

void LabelRootBodies::labelled(script::Env env, OxmObject* self, OxmObject* event)
{
    Atom label = script::getProperty(env, event->atom(), kTarget);
    // The frame is read from the object when the event is handled, not from the label: "four"
    // handled while currentFrame is 4 logs "frameLabel four at 4".
    log(env, "frameLabel " + text(env, script::getProperty(env, label, kName)) + " at " +
                 text(env, script::getProperty(env, self->atom(), kCurrentFrame)));
}

} // namespace qorex::scriptblocks::cliptest
