// ResizeRoot logs "made <stageWidth>x<stageHeight> <scaleMode>" when
// constructed and "resize <stageWidth>x<stageHeight>" for each "resize"
// the Stage sends it; NoScaleRoot sets noScale and TL alignment first.
// RenderRoot logs the "render" events its Stage invalidations bring.

#include "scriptblocks/cliptest/CliptestScriptBodies.h"
#include "scriptblocks/cliptest/classes/NoScaleRoot.h"
#include "scriptblocks/cliptest/classes/RenderRoot.h"
#include "scriptblocks/cliptest/classes/ResizeRoot.h"

#include "tests/tools/qvxrun/ClipBodySupport.h"

#include "player/events/bodies/EventBodySupport.h"
#include "vm/exec/script/ScriptOps.h"

#include <string>

namespace qorex::scriptblocks::cliptest {

using namespace support;

namespace {

constinit script::Literal kStage {"stage"};
constinit script::Literal kStageWidth {"stageWidth"};
constinit script::Literal kStageHeight {"stageHeight"};
constinit script::Literal kScaleMode {"scaleMode"};
constinit script::Literal kAlign {"align"};
// This and the next two strings name methods of the root classes. Each instanceInit looks them up
// on self and passes the result to listen, so renaming a method means changing its string here
// too.
constinit script::Literal kResized {"resized"};
constinit script::Literal kEntered {"entered"};
constinit script::Literal kRendered {"rendered"};
constinit script::Literal kInvalidate {"invalidate"};
constinit script::Literal kCurrentFrame {"currentFrame"};

// Reads both numbers at the moment of the call and keeps nothing, so a 550 by 400 stage gives
// "550x400" and a later call shows whatever size holds by then.
std::string stageSize(script::Env env, Atom stage)
{
    return text(env, script::getProperty(env, stage, kStageWidth)) + "x" + text(env, script::getProperty(env, stage, kStageHeight));
}

} // namespace

void ResizeRootBodies::instanceInit(script::Env env, OxmObject* self)
{
    coreplayer::eventbodies::constructBase(env, self, {});
    Atom stage = script::getProperty(env, self->atom(), kStage);
    listen(env, stage, "resize", script::getProperty(env, self->atom(), kResized));
    log(env, "made " + stageSize(env, stage) + " " + text(env, script::getProperty(env, stage, kScaleMode)));
}

// The event argument is unused: the stage is fetched again through self, and the line shows its
// size as the listener runs.
void ResizeRootBodies::resized(script::Env env, OxmObject* self, OxmObject*)
{
    log(env, "resize " + stageSize(env, script::getProperty(env, self->atom(), kStage)));
}

void NoScaleRootBodies::instanceInit(script::Env env, OxmObject* self)
{
    // The stage is set up before ResizeRoot's constructor starts listening.
    Atom stage = script::getProperty(env, self->atom(), kStage);
    // Both properties are set while nothing here listens for "resize" yet, so an event they caused
    // would leave no line in the log. constructBase then runs ResizeRoot's instanceInit, whose
    // "made" line reads the scale mode back after this change.
    script::setProperty(env, stage, kScaleMode, str(env, "noScale"));
    script::setProperty(env, stage, kAlign, str(env, "TL"));
    coreplayer::eventbodies::constructBase(env, self, {});
}

void RenderRootBodies::instanceInit(script::Env env, OxmObject* self)
{
    coreplayer::eventbodies::constructBase(env, self, {});
    listen(env, self->atom(), "enterFrame", script::getProperty(env, self->atom(), kEntered));
    listen(env, self->atom(), "render", script::getProperty(env, self->atom(), kRendered));
    // Comes after both listen calls, so the "render" that this first invalidation brings already
    // finds its listener.
    script::callProperty(env, script::getProperty(env, self->atom(), kStage), kInvalidate, {});
}

void RenderRootBodies::entered(script::Env env, OxmObject* self, OxmObject*)
{
    // The test is on the playhead's position, compared as text, not on a count of events: each
    // "enterFrame" that finds currentFrame at 1 invalidates the stage again, and at other frames
    // nothing is asked for.
    if (text(env, script::getProperty(env, self->atom(), kCurrentFrame)) == "1")
        script::callProperty(env, script::getProperty(env, self->atom(), kStage), kInvalidate, {});
}

void RenderRootBodies::rendered(script::Env env, OxmObject* self, OxmObject*)
{
    log(env, "render frame=" + text(env, script::getProperty(env, self->atom(), kCurrentFrame)));
}

} // namespace qorex::scriptblocks::cliptest
