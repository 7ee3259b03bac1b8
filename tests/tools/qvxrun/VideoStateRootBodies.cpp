// VideoStateRoot logs "exit <frame>" at each exitFrame and, for every
// "renderState" of a child, "renderState <target name> <status> <codecInfo>
// at <frame>", the frame being the root's current one when it is heard.

#include "scriptblocks/cliptest/CliptestScriptBodies.h"
#include "scriptblocks/cliptest/classes/VideoStateRoot.h"
#include "tests/tools/qvxrun/ClipBodySupport.h"

#include "player/events/bodies/EventBodySupport.h"
#include "vm/exec/script/ScriptOps.h"

#include <string>

namespace qorex::scriptblocks::cliptest {

using namespace support;

namespace {

constinit script::Literal kExited {"exited"};
constinit script::Literal kRendered {"rendered"};
constinit script::Literal kCurrentFrame {"currentFrame"};
constinit script::Literal kTarget {"target"};
constinit script::Literal kStatus {"status"};
constinit script::Literal kCodecInfo {"codecInfo"};

std::string frameOf(script::Env env, OxmObject* self) { return text(env, script::getProperty(env, self->atom(), kCurrentFrame)); }

} // namespace

void VideoStateRootBodies::instanceInit(script::Env env, OxmObject* self)
{
    coreplayer::eventbodies::constructBase(env, self, {});
    script::callProperty(env, self->atom(), kAddEventListener,
        {str(env, "renderState"), script::getProperty(env, self->atom(), kRendered), script::toAtom(env, true)});
    listen(env, self->atom(), "exitFrame", script::getProperty(env, self->atom(), kExited));
}

void VideoStateRootBodies::exited(script::Env env, OxmObject* self, OxmObject*) { log(env, "exit " + frameOf(env, self)); }

void VideoStateRootBodies::rendered(script::Env env, OxmObject* self, OxmObject* event)
{
    const Atom e = event->atom();
    log(env, "renderState " + nameOf(env, script::getProperty(env, e, kTarget)) + " " + text(env, script::getProperty(env, e, kStatus))
                 + " " + text(env, script::getProperty(env, e, kCodecInfo)) + " at " + frameOf(env, self));
}

} // namespace qorex::scriptblocks::cliptest
