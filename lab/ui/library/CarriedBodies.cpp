// Unit and LiquidReagent on the typed layer. A unit falls along the
// device's gravity while its viscosity is exactly 1 and moves by its speed
// times its viscosity; a device lying flat keeps the last direction the
// readings gave (straight down before any). A liquid reagent is a tinted
// drop carried from the shelf: let go over the liquid it is added at once,
// elsewhere it falls and is added with a splash where it meets the liquid,
// and one that leaves the screen at the top is dropped without adding
// anything. Mercury is not absorbed: it sinks and fades.

#include "lab/model/support/LabScript.h"
#include "scriptblocks/lab/classes/Ameter.h"
#include "scriptblocks/lab/classes/Chem.h"
#include "scriptblocks/lab/classes/Color.h"
#include "scriptblocks/lab/classes/Database.h"
#include "scriptblocks/lab/classes/Liquid.h"
#include "scriptblocks/lab/classes/LiquidReagent.h"
#include "scriptblocks/lab/classes/Macro.h"
#include "scriptblocks/lab/classes/Material.h"
#include "scriptblocks/lab/classes/None.h"
#include "scriptblocks/lab/classes/Reagent.h"
#include "scriptblocks/lab/classes/Regular.h"
#include "scriptblocks/lab/classes/Unit.h"
#include "scriptblocks/lab/classes/main.h"
#include "scriptblocks/lab/LabCalledNames.h"

#include "lab/model/liquid/LiquidScript.h"
#include "lab/model/physics/VesselWorld.h"
#include "lab/ui/basic/UiScript.h"
#include "player/events/bodies/EventBodySupport.h"
#include "vm/core/classes/ClassClosure.h"
#include "vm/core/objects/ObjectAtom.h"
#include "vm/core/objects/OxmObject.h"

#include <cmath>
#include <numbers>
#include <string>

namespace qorex::scriptblocks::lab {

namespace {

using script::Env;
using Slots = LiquidReagentSlots;
using Names = classes::LiquidReagent::names;
namespace ui = ::lab::ui;

using namespace ::lab::script::display;

ClassClosure* mainClass(Env env) { return ::lab::script::blockClass(env, classes::main::names::self); }

OxmObject* liquid(Env env) { return atomPointer<OxmObject>(::lab::script::notNull(env, mainStaticSlots::get_MainLiquid(mainClass(env)))); }

// Dragging, letting go and falling all use this one test, so they agree on where the liquid
// begins.
bool overLiquid(Env env, double x, double y) { return LiquidBodies::hitTestDrop(env, liquid(env), x, y); }

std::string code(Env env, OxmObject* self) { return ::lab::script::utf8(Slots::get_reagentName(self)); }

// Off its parent (when it has one) and no longer falling.
void dropOut(Env env, OxmObject* self)
{
    Atom parent = script::getProperty(env, self->atom(), kParent);
    if (isObjectAtom(parent))
        script::callProperty(env, parent, called::removeChild, {self->atom()});
    // This takes off only the superfallingHandler listener. A caller that also has movingHandler
    // or fallingHandler attached must remove that one itself.
    script::callMethod(env, self, classes::Unit::remove);
}

Atom regularOut(Env env) { return ui::easing(env, classes::Regular::names::self, classes::Regular::names::easeOut); }
Atom easeNone(Env env) { return ui::easing(env, classes::None::names::self, classes::None::names::easeNone); }

// The tween starts from the property's value at the moment of the call. The property is read by
// name, so a plain field such as visco can be tweened as well as a display property.
OxmObject* tweenOf(Env env, OxmObject* self, const char* prop, Atom ease, double to, double seconds)
{
    return ui::newTween(env, self->atom(), prop, ease, script::toNumber(env, ::lab::script::getNamed(env, self->atom(), prop)), to, seconds, true);
}

// The fade of a mercury drop that ends with its removal.
void fadeOut(Env env, OxmObject* self, double seconds)
{
    OxmObject* fade = tweenOf(env, self, "alpha", easeNone(env), 0, seconds);
    Slots::set_tween1(self, fade);
    // fallend then calls dropOut, so a mercury drop leaves its parent only once it has faded out
    // completely.
    ui::listen(env, fade->atom(), "motionFinish", ui::method(env, self, Names::fallend));
}

} // namespace

void UnitBodies::instanceInit(Env env, OxmObject* self)
{
    coreplayer::eventbodies::constructBase(env, self, {});
    UnitSlots::set_visco(self, 1);
}

void UnitBodies::init(Env env, OxmObject* self)
{
    // Starts the motion. Callers that add another enterFrame handler after init get it called
    // after this one, so it sees the position already moved in that frame.
    ui::listen(env, self->atom(), "enterFrame", ui::method(env, self, classes::Unit::names::superfallingHandler));
}

void UnitBodies::remove(Env env, OxmObject* self)
{
    ui::unlisten(env, self->atom(), "enterFrame", ui::method(env, self, classes::Unit::names::superfallingHandler));
}

void UnitBodies::superfallingHandler(Env env, OxmObject* self, OxmObject*)
{
    ClassClosure* ameter = ::lab::script::blockClass(env, classes::Ameter::names::self);
    const double g = MacroStaticSlots::get_G(::lab::script::blockClass(env, classes::Macro::names::self));
    double x = AmeterStaticSlots::get_xfact(ameter);
    double y = AmeterStaticSlots::get_yfact(ameter);
    // Dividing by n leaves only the direction of the tilt, so the pull is g a frame however strong
    // the readings are. For x = 0.3 and y = 0.4, n is 0.5: xspeed loses 0.6 g and yspeed gains 0.8
    // g.
    double n = ::lab::physics::tiltLength(x, y);
    if (n != 0) {
        UnitSlots::set_tiltX(self, x);
        UnitSlots::set_tiltY(self, y);
    } else {
        // With n at 0 the division below would give no usable number, so the last stored direction
        // is taken and measured instead.
        x = UnitSlots::get_tiltX(self);
        y = UnitSlots::get_tiltY(self);
        n = ::lab::physics::tiltLength(x, y);
    }
    const double visco = UnitSlots::get_visco(self);
    // The comparison is exact: as soon as visco leaves 1 the speeds stop changing, and only the
    // distance moved each frame shrinks. A yspeed of 20 at visco 0.05 moves the unit 1 pixel.
    if (visco == 1) {
        // x is subtracted and y added: a positive xfact pulls to the left, a positive yfact down
        // the screen.
        UnitSlots::set_xspeed(self, UnitSlots::get_xspeed(self) - g / n * x);
        UnitSlots::set_yspeed(self, UnitSlots::get_yspeed(self) + g / n * y);
    }
    const double px = ui::numberOf(env, self->atom(), kX) + UnitSlots::get_xspeed(self) * visco;
    // Only x is held within the screen. y has to run free, because fallingHandler recognises a
    // lost drop by its y above the top edge. The xspeed is not cleared at the side, so it goes on
    // building up there.
    ui::setNumber(env, self->atom(), kX, std::fmin(std::fmax(px, 0), ui::W(env, 100)));
    ui::setNumber(env, self->atom(), kY, ui::numberOf(env, self->atom(), kY) + UnitSlots::get_yspeed(self) * visco);
}

void LiquidReagentBodies::instanceInit(Env env, OxmObject* self, OxmObject* chem)
{
    // The base part comes first: it sets visco to 1, without which the drop would not take up
    // gravity.
    UnitBodies::instanceInit(env, self);
    ::lab::script::notNull(env, chem);
    Slots::set_chem(self, chem);
    Slots::set_headName(self, ChemSlots::get_Type(chem));
    Slots::set_reagentName(self, ChemSlots::get_CName(chem));
    const double unit = MacroStaticSlots::get_UNIT_WEIGHT(::lab::script::blockClass(env, classes::Macro::names::self));
    Slots::set_amount(self, unit * ui::H(env, 0.5));
    Atom color = script::construct(env, ::lab::script::blockClass(env, classes::Color::names::self)->atom(),
        {ui::number(env, 1), ui::number(env, 1), ui::number(env, 1), ui::number(env, 1)});
    script::callProperty(env, color, classes::Color::names::setTint,
        {script::toAtom(env, script::toUint32(env, ui::number(env, ChemSlots::get_Color2(chem)))), ui::number(env, 0.3)});
    // Keeps the drop's alpha multiplier at 1 whatever the tint call left in it.
    ui::setNumber(env, color, called::alphaMultiplier, 1);
    // The colour transform is assigned last because the display object takes over its values at
    // that moment; later edits to the Color object would not show.
    script::setProperty(env, script::getProperty(env, self->atom(), called::transform), called::colorTransform, color);
    // A single draw serves both axes so that the drop keeps its proportions: a draw of 0.4 gives a
    // scale of 0.7.
    const double scale = 0.5 + 0.5 * ::lab::liquid::random(env);
    ui::setNumber(env, self->atom(), kScaleX, scale);
    ui::setNumber(env, self->atom(), kScaleY, scale);
    // Presses then report the drop itself as their target and not the picture inside it.
    script::setProperty(env, self->atom(), kMouseChildren, kFalseAtom);
}

void LiquidReagentBodies::copyForm(Env env, OxmObject* self, OxmObject* reagent)
{
    // The handler follows the drop while it is carried, and endDrag takes it off. It is attached
    // even when there is no picture to copy.
    ui::listen(env, self->atom(), "enterFrame", ui::method(env, self, Names::movingHandler));
    OxmObject* picture = Slots::get_que0(self);
    if (reagent && picture)
        script::callMethod(env, picture, classes::Material::Copy, {atomOrNull(ReagentSlots::get_que0(reagent))});
}

// With false the drop keeps its offset from the finger instead of jumping to be centred under it.
void LiquidReagentBodies::beginDrag(Env env, OxmObject* self) { script::callProperty(env, self->atom(), called::startDrag, {kFalseAtom}); }

void LiquidReagentBodies::endDrag(Env env, OxmObject* self)
{
    script::callProperty(env, self->atom(), called::stopDrag);
    ui::unlisten(env, self->atom(), "enterFrame", ui::method(env, self, Names::movingHandler));
    // A drop let go above the liquid starts its fall from rest.
    UnitSlots::set_yspeed(self, 0);
    const double x = ui::numberOf(env, self->atom(), kX);
    const double y = ui::numberOf(env, self->atom(), kY);
    if (!overLiquid(env, x, y)) {
        // init goes first so that in each frame the drop is moved before fallingHandler tests its
        // new position.
        script::callMethod(env, self, classes::Unit::init);
        ui::listen(env, self->atom(), "enterFrame", ui::method(env, self, Names::fallingHandler));
        return;
    }
    OxmObject* chem = DatabaseBodies::static_GetChem(env, ::lab::script::blockClass(env, classes::Database::names::self), Slots::get_reagentName(self));
    // Factor 2 * 10 / 25 is 0.8, so an amount of 50 adds 40. The 0 before it takes the place of
    // the speed-dependent value that fallingHandler passes for a splash.
    LiquidBodies::addDropLiquid(env, liquid(env), x, y, 0, Slots::get_amount(self) * 2 * 10 / 25, chem);
    const std::string name = code(env, self);
    if (name == "Hg") {
        UnitSlots::set_visco(self, 0.08);
        fadeOut(env, self, 2);
    } else if (name != "Litmus") {
        dropOut(env, self);
    }
}

void LiquidReagentBodies::movingHandler(Env env, OxmObject* self, OxmObject*)
{
    const double x = ui::numberOf(env, self->atom(), kX);
    const double y = ui::numberOf(env, self->atom(), kY);
    const bool over = overLiquid(env, x, y);
    // isUnderWater lets each crossing count once. Without it the alpha would be halved again on
    // every frame; with it, it goes from 1 to 0.5 on entry and back to 1 on leaving.
    if (over && !Slots::get_isUnderWater(self)) {
        Slots::set_isUnderWater(self, true);
        ui::setNumber(env, self->atom(), kAlpha, ui::numberOf(env, self->atom(), kAlpha) / 2);
        // An amount of 0 and no chem: dipping the drop in disturbs the liquid without adding any
        // reagent.
        LiquidBodies::addDropLiquid(env, liquid(env), x, y + 20, 10, 0, nullptr);
    } else if (!over && Slots::get_isUnderWater(self)) {
        ui::setNumber(env, self->atom(), kAlpha, ui::numberOf(env, self->atom(), kAlpha) * 2);
        Slots::set_isUnderWater(self, false);
    }
}

void LiquidReagentBodies::fallingHandler(Env env, OxmObject* self, OxmObject*)
{
    ClassClosure* ameter = ::lab::script::blockClass(env, classes::Ameter::names::self);
    // Turns the device's angle from radians into degrees: π/2 becomes 90.
    ui::setNumber(env, self->atom(), kRotation, AmeterStaticSlots::get_angle(ameter) / std::numbers::pi * 180);
    const double y = ui::numberOf(env, self->atom(), kY);
    if (y < -10) {
        // Gone off the top of the screen: nothing reaches the vessel.
        dropOut(env, self);
        // dropOut ends only the unit's own motion, so this handler has to be removed separately or
        // it would go on running for a drop that has left the screen.
        ui::unlisten(env, self->atom(), "enterFrame", ui::method(env, self, Names::fallingHandler));
        return;
    }
    const double x = ui::numberOf(env, self->atom(), kX);
    const double speed = UnitSlots::get_yspeed(self);
    // Looks one step ahead: y + speed is about where the next frame would put the drop, so the
    // contact is noticed before it is deep in the liquid.
    if (!overLiquid(env, x, y + speed))
        return;
    const double amount = Slots::get_amount(self);
    OxmObject* chem = Slots::get_chem(self);
    OxmObject* vessel = liquid(env);
    // The splash grows with the speed of impact. Amount 30 at speed 20 gives a splash value of 2
    // and adds 24.
    LiquidBodies::addDropLiquid(env, vessel, x, y + speed, amount * speed / 30 / 10, amount * 2 * 10 / 25, chem);
    LiquidBodies::addLeak(env, vessel, x, y + speed, chem);
    if (code(env, self) == "Hg") {
        // Once this tween moves visco off 1, gravity stops acting and the drop slows towards a
        // twentieth of its speed. superfallingHandler stays attached, so the drop keeps sinking
        // until fallend removes it.
        Slots::set_tween2(self, tweenOf(env, self, "visco", regularOut(env), 0.05, 0.3));
        fadeOut(env, self, 3);
        const double sx = ui::numberOf(env, self->atom(), kScaleX);
        // The draw is added to the present scale, so the drop spreads as it sinks: 0.7 with a draw
        // of 0.4 ends at 1.1. The height below takes its own draw, which changes the drop's
        // proportions.
        Slots::set_tween3(self, tweenOf(env, self, "scaleX", regularOut(env), sx + ::lab::liquid::random(env), 3));
        const double sy = ui::numberOf(env, self->atom(), kScaleY);
        Slots::set_tween4(self, tweenOf(env, self, "scaleY", regularOut(env), sy + ::lab::liquid::random(env), 3));
        const double turn = ui::numberOf(env, self->atom(), kRotation);
        // The draw is centred on 0 to turn the drop either way: 0.25 gives -45 degrees, 0.75 gives
        // +45.
        Slots::set_tween5(self, tweenOf(env, self, "rotation", regularOut(env), turn + ::lab::liquid::random(env) * 180 - 90, 3));
    } else {
        dropOut(env, self);
    }
    // Needed for mercury as well: the drop is still in the liquid on the next frame and would
    // otherwise be added again. It also leaves the rotation to the tween above.
    ui::unlisten(env, self->atom(), "enterFrame", ui::method(env, self, Names::fallingHandler));
}

void LiquidReagentBodies::fallend(Env env, OxmObject* self, OxmObject*) { dropOut(env, self); }

} // namespace qorex::scriptblocks::lab
