// RedrawRoot turns redraw regions on through the profiler's package function
// (found by name, called as script calls it) in green, and adds a 20-pixel
// square at (40, 30) when it enters its second frame.

#include "scriptblocks/cliptest/CliptestScriptBodies.h"
#include "scriptblocks/cliptest/classes/RedrawRoot.h"
#include "tests/tools/qvxrun/ClipBodySupport.h"

#include "player/events/bodies/EventBodySupport.h"
#include "player/vm/toplevel/PlayerToplevel.h"
#include "vm/exec/script/ScriptOps.h"

namespace qorex::scriptblocks::cliptest {

using namespace support;

namespace {

constinit script::Literal kEntered {"entered"};
constexpr double kGreen = 0x00ff00;

} // namespace

void RedrawRootBodies::instanceInit(script::Env env, OxmObject* self)
{
    coreplayer::eventbodies::constructBase(env, self, {});
    auto* top = static_cast<coreplayer::PlayerToplevel*>(env.toplevel());
    Atom show = top->getDefinitionInCurrentDomain(env.core()->strings().newStringUTF8("zolvo.profiler.showRedrawRegions"));
    script::callFunction(env, show, kNullObjectAtom, {script::toAtom(env, true), num(env, kGreen)});
    listen(env, self->atom(), "enterFrame", script::getProperty(env, self->atom(), kEntered));
}

void RedrawRootBodies::entered(script::Env env, OxmObject* self, OxmObject*)
{
    const int32_t n = RedrawRootSlots::get_frames(self) + 1;
    RedrawRootSlots::set_frames(self, n);
    if (n == 2)
        square(env, self->atom(), "box", 40, 30, 20);
}

} // namespace qorex::scriptblocks::cliptest
