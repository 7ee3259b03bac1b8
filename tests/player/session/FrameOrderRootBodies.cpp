// FrameOrderRoot listens to its own "enterFrame", "frameConstructed" and
// "exitFrame" and puts one frame script on each of its frames; each logs
// "<what> frame=<currentFrame> children=<numChildren>".

#include "scriptblocks/sessiontest/SessiontestScriptBodies.h"
#include "scriptblocks/sessiontest/classes/FrameOrderRoot.h"

#include "tests/tools/qvxrun/ClipBodySupport.h"

#include "player/events/bodies/EventBodySupport.h"
#include "vm/core/objects/OxmObject.h"
#include "vm/exec/script/ScriptOps.h"

#include <string>

namespace qorex::scriptblocks::sessiontest {

using namespace cliptest::support;

namespace {

constinit script::Literal kHeard {"heard"};
constinit script::Literal kScript {"script"};
constinit script::Literal kType {"type"};
constinit script::Literal kCurrentFrame {"currentFrame"};
constinit script::Literal kTotalFrames {"totalFrames"};
constinit script::Literal kNumChildren {"numChildren"};
constinit script::Literal kAddFrameScript {"addFrameScript"};

// Both numbers are looked up when the line is written, so it shows the timeline as it stands
// inside that handler. With currentFrame 2 and one child, "exitFrame" gives "exitFrame frame=2
// children=1".
void logAt(script::Env env, OxmObject* self, const std::string& what)
{
    const Atom me = self->atom();
    log(env, what + " frame=" + text(env, script::getProperty(env, me, kCurrentFrame)) + " children=" +
                 text(env, script::getProperty(env, me, kNumChildren)));
}

} // namespace

// Constructs the base with no arguments before anything else, then registers the listeners and the
// frame scripts on the constructed object.
void FrameOrderRootBodies::instanceInit(script::Env env, OxmObject* self)
{
    coreplayer::eventbodies::constructBase(env, self, {});
    const Atom me = self->atom();
    // One function value serves all three event types; heard() tells them apart by the type it
    // reads from the event.
    const Atom heard = script::getProperty(env, me, kHeard);
    for (const char* type : { "enterFrame", "frameConstructed", "exitFrame" })
        listen(env, me, type, heard);
    const int32_t frames = script::toInt32(env, script::getProperty(env, me, kTotalFrames));
    const Atom frameScript = script::getProperty(env, me, kScript);
    // Frame indexes count from 0: a totalFrames of 3 registers the script at 0, 1 and 2, and a
    // total of 0 registers none. Each frame gets the same function, so its lines differ only in
    // the numbers logAt() reads.
    for (int32_t f = 0; f < frames; ++f)
        script::callProperty(env, me, kAddFrameScript, {script::toAtom(env, f), frameScript});
}

void FrameOrderRootBodies::heard(script::Env env, OxmObject* self, OxmObject* event)
{
    logAt(env, self, text(env, script::getProperty(env, event->atom(), kType)));
}

void FrameOrderRootBodies::script(script::Env env, OxmObject* self) { logAt(env, self, "script"); }

} // namespace qorex::scriptblocks::sessiontest
