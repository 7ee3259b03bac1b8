// RenderRoot listens for "render" and "enterFrame" on itself; the frames
// entered are counted, and on the first and third the stage is invalidated
// ("invalidate <n>"); each "render" logs "render after <n>", n being the
// frames entered so far.

#include "scriptblocks/cliptest/CliptestScriptBodies.h"
#include "scriptblocks/cliptest/classes/RenderRoot.h"
#include "tests/tools/qvxrun/ClipBodySupport.h"

#include "player/events/bodies/EventBodySupport.h"
#include "vm/exec/script/ScriptOps.h"

#include <string>

namespace qorex::scriptblocks::cliptest {

using namespace support;

namespace {

constinit script::Literal kEntered {"entered"};
constinit script::Literal kRendered {"rendered"};
constinit script::Literal kStage {"stage"};
constinit script::Literal kInvalidate {"invalidate"};

} // namespace

void RenderRootBodies::instanceInit(script::Env env, OxmObject* self)
{
    coreplayer::eventbodies::constructBase(env, self, {});
    listen(env, self->atom(), "render", script::getProperty(env, self->atom(), kRendered));
    listen(env, self->atom(), "enterFrame", script::getProperty(env, self->atom(), kEntered));
}

void RenderRootBodies::entered(script::Env env, OxmObject* self, OxmObject*)
{
    const int32_t n = RenderRootSlots::get_frames(self) + 1;
    RenderRootSlots::set_frames(self, n);
    if (n != 1 && n != 3)
        return;
    log(env, "invalidate " + std::to_string(n));
    script::callProperty(env, script::getProperty(env, self->atom(), kStage), kInvalidate);
}

void RenderRootBodies::rendered(script::Env env, OxmObject* self, OxmObject*)
{
    log(env, "render after " + std::to_string(RenderRootSlots::get_frames(self)));
}

} // namespace qorex::scriptblocks::cliptest
