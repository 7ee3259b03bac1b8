// The frame scripts of the lab's symbol classes: the resting frames of
// the icons, the gas effect's three animations that each return to its
// idle frame, and the gas reagent that leaves its parent when it has
// played.

#include "scriptblocks/lab/classes/Effect.h"
#include "scriptblocks/lab/classes/GasReagent.h"
#include "scriptblocks/lab/classes/InfoIcon2.h"
#include "scriptblocks/lab/classes/MenuIcon.h"
#include "scriptblocks/lab/classes/ZivuruIcon.h"
#include "scriptblocks/lab/LabCalledNames.h"

#include "lab/model/support/LabScript.h"
#include "lab/shell/symbols/FrameScripts.h"
#include "player/events/bodies/EventBodySupport.h"
#include "vm/core/objects/ObjectAtom.h"
#include "vm/core/objects/OxmObject.h"

#include <initializer_list>
#include <utility>

namespace qorex::scriptblocks::lab {

namespace {

using script::Env;
using script::Literal;

using namespace ::lab::script::display;

using ::lab::symbols::stop;
using ::lab::symbols::withFrameScripts;

// gotoAndStop counts frames from 1, unlike addFrameScript, so this is the frame registered as
// index 0.
void idle(Env env, OxmObject* self) { script::callProperty(env, self->atom(), called::gotoAndStop, {script::toAtom(env, int32_t(1))}); }

} // namespace

void ZivuruIconBodies::instanceInit(Env env, OxmObject* self)
{
    // Indexes start at 0 and the method names at 1, hence 10 beside frame11. The icon rests on
    // either frame until other code moves it.
    withFrameScripts(env, self, {{0, classes::ZivuruIcon::names::frame1}, {10, classes::ZivuruIcon::names::frame11}});
}
void ZivuruIconBodies::frame1(Env env, OxmObject* self) { stop(env, self); }
void ZivuruIconBodies::frame11(Env env, OxmObject* self) { stop(env, self); }

void EffectBodies::instanceInit(Env env, OxmObject* self)
{
    // Frame 1 is the idle frame. The animations end on frames 10, 51 and 93, so they can start no
    // earlier than frames 2, 11 and 52. A changed clip length must be matched here, or one
    // animation would run on into the next.
    withFrameScripts(env, self,
        {{0, classes::Effect::names::frame1}, {9, classes::Effect::names::frame10}, {50, classes::Effect::names::frame51},
            {92, classes::Effect::names::frame93}});
}
void EffectBodies::frame1(Env env, OxmObject* self) { stop(env, self); }
void EffectBodies::frame10(Env env, OxmObject* self) { idle(env, self); }
void EffectBodies::frame51(Env env, OxmObject* self) { idle(env, self); }
void EffectBodies::frame93(Env env, OxmObject* self) { idle(env, self); }

// Frame 1 has no script, so the clip starts playing by itself as soon as it is shown.
void GasReagentBodies::instanceInit(Env env, OxmObject* self) { withFrameScripts(env, self, {{10, classes::GasReagent::names::frame11}}); }
void GasReagentBodies::frame11(Env env, OxmObject* self)
{
    // Read when the animation ends, as the clip may have been taken off its parent by then; in
    // that case there is nothing to remove.
    Atom parent = script::getProperty(env, self->atom(), kParent);
    if (isObjectAtom(parent))
        script::callProperty(env, parent, called::removeChild, {self->atom()});
    // Needed even after the removal: a clip off the display list can keep playing, and would loop
    // round to this script again.
    stop(env, self);
}

// Without the stop on its first frame a clip of several frames would cycle through them; the same
// holds for MenuIcon below.
void InfoIcon2Bodies::instanceInit(Env env, OxmObject* self) { withFrameScripts(env, self, {{0, classes::InfoIcon2::names::frame1}}); }
void InfoIcon2Bodies::frame1(Env env, OxmObject* self) { stop(env, self); }

void MenuIconBodies::instanceInit(Env env, OxmObject* self) { withFrameScripts(env, self, {{0, classes::MenuIcon::names::frame1}}); }
void MenuIconBodies::frame1(Env env, OxmObject* self) { stop(env, self); }

} // namespace qorex::scriptblocks::lab
