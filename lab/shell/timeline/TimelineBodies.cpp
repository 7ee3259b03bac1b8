// The frame scripts of the root timeline's clips and of the symbols the
// scene names: resting frames, loops back to a frame, random starts and
// sizes, and flame particles kept under the finger. The igniter point two
// flame clips follow belongs to a root child named "pPan"; a root without
// one leaves them where their artwork puts them.

#include "base/fixedmath/NumericFunctions.h"
#include "lab/model/support/LabScript.h"
#include "scriptblocks/lab/classes/Ameter.h"
#include "scriptblocks/lab/classes/Logo_1.h"
#include "scriptblocks/lab/classes/MoreIgnEffect_30.h"
#include "scriptblocks/lab/classes/MuteZivuru_6.h"
#include "scriptblocks/lab/classes/Smoke2_62.h"
#include "scriptblocks/lab/classes/SmokeFlame_29.h"
#include "scriptblocks/lab/classes/SmokeStar_63.h"
#include "scriptblocks/lab/classes/ToolAnimation_82.h"
#include "scriptblocks/lab/classes/ZivUruTools_7.h"
#include "scriptblocks/lab/classes/iFlame.h"
#include "scriptblocks/lab/classes/iFlameDotBlast_28.h"
#include "scriptblocks/lab/classes/iFlameDotExt_27.h"
#include "scriptblocks/lab/classes/iFlameDot_26.h"
#include "scriptblocks/lab/LabCalledNames.h"

#include "lab/model/liquid/LiquidScript.h"
#include "lab/shell/symbols/FrameScripts.h"
#include "lab/ui/basic/UiScript.h"
#include "player/events/bodies/EventBodySupport.h"
#include "vm/core/classes/ClassClosure.h"
#include "vm/core/objects/ObjectAtom.h"
#include "vm/core/objects/OxmObject.h"

#include <cmath>
#include <initializer_list>
#include <numbers>
#include <utility>

namespace qorex::scriptblocks::lab {

namespace {

using script::Env;
using script::Literal;
namespace ui = ::lab::ui;
using ::lab::liquid::random;

using namespace ::lab::script::display;
// Names of the two properties placeAtIgniter reads from the "pPan" child.
constinit Literal kIgnTX {"iIgnTX"};
constinit Literal kIgnTY {"iIgnTY"};

using ::lab::symbols::stop;
using ::lab::symbols::withFrameScripts;

// 'frame' counts from 1, as gotoAndPlay does, while the indexes given to withFrameScripts count
// from 0.
void playFrom(Env env, OxmObject* self, double frame) { script::callProperty(env, self->atom(), called::gotoAndPlay, {ui::number(env, frame)}); }

// Math.round(R * 35) + 1: a frame from 1 to 36.
double randomStart(Env env) { return ::base::roundHalfUp(random(env) * 35) + 1; }

// The clip's stage, or null when it is on none.
Atom stageOf(Env env, OxmObject* self) { return script::getProperty(env, self->atom(), called::stage); }

// Under the finger, 'lift' pixels above it, when on the stage.
void followPointer(Env env, OxmObject* self, double lift)
{
    Atom stage = stageOf(env, self);
    if (!isObjectAtom(stage))
        return;
    // The stage's pointer position is written straight to the clip's x and y, with no conversion
    // to the parent's coordinates. It therefore matches the finger only where the parent is
    // neither moved nor scaled against the stage.
    ui::setNumber(env, self->atom(), kX, ui::numberOf(env, stage, called::mouseX));
    // y grows downwards, so subtracting moves the clip up.
    ui::setNumber(env, self->atom(), kY, ui::numberOf(env, stage, called::mouseY) - lift);
}

// At the root's igniter point, when on the stage and the root has one.
void placeAtIgniter(Env env, OxmObject* self)
{
    if (!isObjectAtom(stageOf(env, self)))
        return;
    Atom root = script::getProperty(env, self->atom(), called::root);
    // The root may be an object without children, so the method is looked for before it is called.
    if (!isObjectAtom(root) || !script::hasProperty(env, root, ::lab::script::textAtom(env, "getChildByName")))
        return;
    // Gives null when no child has that name, and the clip then keeps its place.
    Atom pan = script::callProperty(env, root, called::getChildByName, {::lab::script::textAtom(env, "pPan")});
    if (!isObjectAtom(pan))
        return;
    ui::setNumber(env, self->atom(), kX, ui::numberOf(env, pan, kIgnTX));
    // Sits 35 pixels above the point, the same lift the pointer-following flares use.
    ui::setNumber(env, self->atom(), kY, ui::numberOf(env, pan, kIgnTY) - 35);
}

} // namespace

void iFlameBodies::instanceInit(Env env, OxmObject* self)
{
    // Frames 1 and 3 are resting frames; other code has to move the clip between them.
    withFrameScripts(env, self, {{0, classes::iFlame::names::frame1}, {2, classes::iFlame::names::frame3}});
}
void iFlameBodies::frame1(Env env, OxmObject* self) { stop(env, self); }
void iFlameBodies::frame3(Env env, OxmObject* self) { stop(env, self); }

void Logo_1Bodies::instanceInit(Env env, OxmObject* self) { withFrameScripts(env, self, {{106, classes::Logo_1::names::frame107}}); }
// Plays through once from its start, then hides. It stays on the display list, so its owner still
// has to remove it.
void Logo_1Bodies::frame107(Env env, OxmObject* self)
{
    stop(env, self);
    script::setProperty(env, self->atom(), kVisible, kFalseAtom);
}

void ZivUruTools_7Bodies::instanceInit(Env env, OxmObject* self)
{
    // Two resting frames, 1 and 8, with whatever lies between them played when other code starts
    // the clip.
    withFrameScripts(env, self, {{0, classes::ZivUruTools_7::names::frame1}, {7, classes::ZivUruTools_7::names::frame8}});
}
void ZivUruTools_7Bodies::frame1(Env env, OxmObject* self) { stop(env, self); }
void ZivUruTools_7Bodies::frame8(Env env, OxmObject* self) { stop(env, self); }

void MuteZivuru_6Bodies::instanceInit(Env env, OxmObject* self) { withFrameScripts(env, self, {{0, classes::MuteZivuru_6::names::frame1}}); }
void MuteZivuru_6Bodies::frame1(Env env, OxmObject* self) { stop(env, self); }

void ToolAnimation_82Bodies::instanceInit(Env env, OxmObject* self)
{
    withFrameScripts(env, self, {{0, classes::ToolAnimation_82::names::frame1}});
}
void ToolAnimation_82Bodies::frame1(Env env, OxmObject* self) { stop(env, self); }

void Smoke2_62Bodies::instanceInit(Env env, OxmObject* self)
{
    withFrameScripts(env, self, {{0, classes::Smoke2_62::names::frame1}, {66, classes::Smoke2_62::names::frame67}});
}
// Starts clips at different points so that several puffs do not move in step. A random value of
// 0.5 gives 17.5, rounded up to 18, and so frame 19.
void Smoke2_62Bodies::frame1(Env env, OxmObject* self) { playFrom(env, self, randomStart(env)); }
// From here on the clip loops between frames 35 and 67; the opening frames are not shown again.
void Smoke2_62Bodies::frame67(Env env, OxmObject* self) { playFrom(env, self, 35); }

void SmokeStar_63Bodies::instanceInit(Env env, OxmObject* self) { withFrameScripts(env, self, {{0, classes::SmokeStar_63::names::frame1}}); }
// No later frame has a script, so the clip wraps round to frame 1 at its end and draws a new
// start, size and opacity.
void SmokeStar_63Bodies::frame1(Env env, OxmObject* self)
{
    playFrom(env, self, randomStart(env));
    // Between 0 and 0.5: a random value of 0.6 gives a width scale of 0.2, and the next line a
    // height scale of 0.3.
    ui::setNumber(env, self->atom(), kScaleX, 0.5 - random(env) * 0.5);
    // Reads the width scale back instead of drawing again, which keeps the star's proportions at 1
    // to 1.5 for each size.
    ui::setNumber(env, self->atom(), kScaleY, ui::numberOf(env, self->atom(), kScaleX) * 1.5);
    // The 0.2 keeps even the faintest star visible.
    ui::setNumber(env, self->atom(), kAlpha, 0.2 + random(env) * 0.8);
}

void SmokeFlame_29Bodies::instanceInit(Env env, OxmObject* self)
{
    withFrameScripts(env, self, {{0, classes::SmokeFlame_29::names::frame1}, {77, classes::SmokeFlame_29::names::frame78}});
}
void SmokeFlame_29Bodies::frame1(Env env, OxmObject* self)
{
    playFrom(env, self, randomStart(env));
    // Only the width varies, from half to full; the height scale is left alone.
    ui::setNumber(env, self->atom(), kScaleX, 0.5 + random(env) * 0.5);
    placeAtIgniter(env, self);
}
// Loops from frame 78 back to 35 and takes the igniter point again. Between these moments the
// flame stays put, so a moved igniter is caught up with once a loop.
void SmokeFlame_29Bodies::frame78(Env env, OxmObject* self)
{
    playFrom(env, self, 35);
    placeAtIgniter(env, self);
}

void MoreIgnEffect_30Bodies::instanceInit(Env env, OxmObject* self)
{
    withFrameScripts(env, self, {{0, classes::MoreIgnEffect_30::names::frame1}, {12, classes::MoreIgnEffect_30::names::frame13}});
}
// Unlike the smoke clips it makes no random jump, so it plays its opening frames once before
// looping between 5 and 13.
void MoreIgnEffect_30Bodies::frame1(Env env, OxmObject* self) { placeAtIgniter(env, self); }
void MoreIgnEffect_30Bodies::frame13(Env env, OxmObject* self)
{
    playFrom(env, self, 5);
    placeAtIgniter(env, self);
}

void iFlameDot_26Bodies::instanceInit(Env env, OxmObject* self)
{
    withFrameScripts(env, self,
        {{0, classes::iFlameDot_26::names::frame1}, {9, classes::iFlameDot_26::names::frame10}, {18, classes::iFlameDot_26::names::frame19}});
}
void iFlameDot_26Bodies::frame1(Env env, OxmObject* self)
{
    // The rounded start lies between 1 and 11: a random value of 0.3 gives frame 4, and 0.95 gives
    // 10.5, rounded up to 11.
    playFrom(env, self, ::base::roundHalfUp(1 + random(env) * 10));
    // One value serves for height and width, so the particle is square whatever the shape of its
    // artwork.
    const double side = ui::H(env, 3.5);
    ui::setNumber(env, self->atom(), kHeight, side);
    ui::setNumber(env, self->atom(), kWidth, side);
}
void iFlameDot_26Bodies::frame10(Env env, OxmObject* self)
{
    // Tested here as well as in followPointer, because the rotation below must also be left alone
    // when the clip is off the stage.
    if (!isObjectAtom(stageOf(env, self)))
        return;
    followPointer(env, self, 0);
    const double tilt = AmeterStaticSlots::get_angle(::lab::script::blockClass(env, classes::Ameter::names::self));
    // Jitter of up to 2.5 degrees either way around the device's tilt. The angle is in radians and
    // rotation in degrees, so a tilt of pi/6 adds 30.
    ui::setNumber(env, self->atom(), kRotation, random(env) * 5 - 2.5 + tilt / std::numbers::pi * 180);
}
// Going back to frame 10 runs frame10 again, which is what keeps the particle under the finger and
// renews its jitter on each loop.
void iFlameDot_26Bodies::frame19(Env env, OxmObject* self) { playFrom(env, self, 10); }

void iFlameDotExt_27Bodies::instanceInit(Env env, OxmObject* self)
{
    withFrameScripts(env, self,
        {{0, classes::iFlameDotExt_27::names::frame1}, {10, classes::iFlameDotExt_27::names::frame11},
            {40, classes::iFlameDotExt_27::names::frame41}});
}
void iFlameDotExt_27Bodies::frame1(Env env, OxmObject* self)
{
    // The same random start as iFlameDot_26, but the rotation here is jitter alone and ignores the
    // device's tilt.
    playFrom(env, self, ::base::roundHalfUp(1 + random(env) * 10));
    ui::setNumber(env, self->atom(), kRotation, random(env) * 5 - 2.5);
}
// Places the clip once, as no later script returns to this frame; it then plays on to frame 41 and
// stops there.
void iFlameDotExt_27Bodies::frame11(Env env, OxmObject* self) { followPointer(env, self, 35); }
void iFlameDotExt_27Bodies::frame41(Env env, OxmObject* self) { stop(env, self); }

void iFlameDotBlast_28Bodies::instanceInit(Env env, OxmObject* self)
{
    withFrameScripts(env, self, {{0, classes::iFlameDotBlast_28::names::frame1}, {6, classes::iFlameDotBlast_28::names::frame7}});
}
// The position is taken as the flare begins and not updated on its later frames.
void iFlameDotBlast_28Bodies::frame1(Env env, OxmObject* self) { followPointer(env, self, 35); }
void iFlameDotBlast_28Bodies::frame7(Env env, OxmObject* self)
{
    // The flame that holds the flare settles on its burning frame.
    Atom parent = script::getProperty(env, self->atom(), kParent);
    // A parent that is a plain container has no gotoAndStop, so the method is checked for before
    // the call. Frame 2 is counted from 1.
    if (isObjectAtom(parent) && script::hasProperty(env, parent, ::lab::script::textAtom(env, "gotoAndStop")))
        script::callProperty(env, parent, called::gotoAndStop, {script::toAtom(env, int32_t(2))});
}

} // namespace qorex::scriptblocks::lab
