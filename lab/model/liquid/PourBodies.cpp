// Liquid leaving and entering the vessel on the typed layer: the outflow
// over the rim or through the filter with its reports to the paired
// device, the incoming stream's clip and sound, liquid dropped in from a
// reagent, and whether a stage point lies in the liquid.

#include "lab/model/support/LabScript.h"
#include "scriptblocks/lab/classes/Ameter.h"
#include "scriptblocks/lab/classes/Au_Pour.h"
#include "scriptblocks/lab/classes/Au_Pour_fast.h"
#include "scriptblocks/lab/classes/Au_Pour_fast_large.h"
#include "scriptblocks/lab/classes/Au_Pour_fast_small.h"
#include "scriptblocks/lab/classes/Au_PourIn.h"
#include "scriptblocks/lab/classes/Au_Putdown_liquid.h"
#include "scriptblocks/lab/classes/Liquid.h"
#include "scriptblocks/lab/classes/main.h"
#include "scriptblocks/lab/classes/ZivUru.h"
#include "scriptblocks/lab/LabCalledNames.h"

#include "lab/model/liquid/LiquidScript.h"
#include "lab/model/support/PointTurn.h"
#include "vm/core/builtins/BuiltinClassId.h"
#include "vm/core/classes/ClassClosure.h"
#include "vm/core/objects/ObjectAtom.h"
#include "vm/core/objects/OxmObject.h"
#include "vm/core/strings/String.h"
#include "vm/core/toplevel/Toplevel.h"

#include <cmath>
#include <numbers>
#include <string>

namespace qorex::scriptblocks::lab {

namespace {

using ::lab::liquid::number;
using ::lab::script::blockClass;
using ::lab::script::textAtom;
using script::Env;
using script::Literal;

using namespace ::lab::script::display;

constexpr double kPi = std::numbers::pi;
constexpr double kFilterSpeed_ = 0.2; // the filter's own rate, when it states none
// Shaking of this strength or more stops pourOut from letting anything leave.
constexpr double kHardShake = 2;

ClassClosure* pairing(Env env) { return blockClass(env, classes::ZivUru::names::self); }

std::string text(String* s) { return ::lab::script::utf8(s); }
// The script's own conversion writes the number, so 5 becomes "5" and not "5.000000".
std::string numberText(Env env, double value) { return ::lab::script::utf8(script::toString(env, number(env, value))); }

// The masses poured since they were last remembered, the chemicals, their
// temperatures and the time in milliseconds.
String* pourMessage(Env env, OxmObject* self)
{
    // A Date constructed without arguments holds the current time, so the stamp is the moment the
    // message is built.
    Atom now = script::construct(env, env.toplevel()->getBuiltinClass(BuiltinClassId::Date)->atom());
    // Four fields joined by a caret, in fixed order: masses, chemicals, temperatures, time. The
    // receiver can tell them apart only by position, so the order must stay.
    const std::string message = text(LiquidBodies::getAllChemVolume(env, self)) + "^" + text(LiquidBodies::getAllChem(env, self)) + "^" + text(LiquidBodies::getAllChemTemp(env, self)) + "^" + numberText(env, script::toNumber(env, script::getProperty(env, now, called::time)));
    return ::lab::script::newText(env, message);
}

// Adding and removing the frame listener both fetch it from this one property, so that the removal
// names the listener that was added.
Atom trafficListener(Env env, OxmObject* self) { return script::getProperty(env, self->atom(), classes::Liquid::names::pourTraffic); }

// The filter drips at its own rate; one that states no usable rate drips at 0.2.
double filterSpeed(Env env)
{
    Atom filter = mainStaticSlots::get_MainFilter(::lab::liquid::mainClass(env));
    if (!isObjectAtom(filter))
        return kFilterSpeed_;
    const double speed = script::toNumber(env, script::getProperty(env, filter, called::filterSpeed));
    // A missing property converts to NaN and fails the finite test; zero, negative and infinite
    // rates are refused too, so the result is always a positive finite amount.
    return std::isfinite(speed) && speed > 0 ? speed : kFilterSpeed_;
}

double frameOf(Env env, OxmObject* clip) { return script::toNumber(env, script::getProperty(env, atomOrNull(clip), called::currentFrame)); }

} // namespace

// Lets one portion leave the vessel. The surface code calls this again on each frame that liquid
// runs out, so the first call opens the pour and later ones only remove volume and keep the sound
// going; pourStop closes it.
void LiquidBodies::pourOut(Env env, OxmObject* self, double amount)
{
    const double volume = LiquidSlots::get_realVolume(self);
    // The negated comparisons also turn away NaN, for the volume as well as for the shaking. A lid
    // in place blocks the pour whatever amount is asked.
    if (!(volume > 0) || ::lab::liquid::capLocked(env) || !(AmeterStaticSlots::get_shaking(::lab::liquid::ameter(env)) < kHardShake))
        return;
    // The filter's rate replaces the caller's amount entirely: a request for 10 or 20 becomes 0.2
    // under a filter that states no rate.
    if (::lab::liquid::filterLocked(env))
        amount = filterSpeed(env);
    // The rushing sound belongs to a vessel emptied in one go: a volume of 30 with an amount of 35
    // qualifies, while 15 with 15 does not because the amount must exceed 20.
    if (volume - amount <= 0 && amount > 20) {
        if (volume > 5 && volume < 50)
            ::lab::liquid::playSound(env, classes::Au_Pour_fast::names::self, 0.6);
        else if (volume > 50 && volume < 100)
            ::lab::liquid::playSound(env, classes::Au_Pour_fast_large::names::self, 0.8);
        else if (volume > 100)
            ::lab::liquid::playSound(env, classes::Au_Pour_fast_small::names::self, 0.8);
    }
    // The flag makes the opening steps run once per pour. Without it every frame would announce a
    // new start to the paired device and reset the remembered masses.
    if (!LiquidSlots::get_isPouring(self)) {
        LiquidSlots::set_isPouring(self, true);
        script::callProperty(env, self->atom(), called::addEventListener,
            {textAtom(env, "enterFrame"), trafficListener(env, self), kFalseAtom, script::toAtom(env, int32_t(0)), kFalseAtom});
        // The baseline is taken before any volume is removed below, so the first report includes
        // this first portion.
        rememberAllChemVolume(env, self);
        ZivUruBodies::static_PourStart(env, pairing(env));
    }
    // A negative amount takes liquid out; no chemical is named for it.
    addVolume(env, self, -amount, nullptr, 25);
    ::lab::liquid::streamSound(env, classes::Au_Pour::names::self, amount * 0.5, 0);
}

// Runs on every enterFrame event while pouring and thins the reports out. The counter must exceed
// the threshold: with a threshold of 5, the sixth frame sends a report and the count starts again
// from 0.
void LiquidBodies::pourTraffic(Env env, OxmObject* self, OxmObject*)
{
    LiquidSlots::set_pourTrafficLight(self, LiquidSlots::get_pourTrafficLight(self) + 1);
    if (!(LiquidSlots::get_pourTrafficLight(self) > LiquidSlots::get_pourTrafficGreen(self)))
        return;
    LiquidSlots::set_pourTrafficLight(self, 0);
    ::lab::liquid::sendPourReport(env, self);
    // Moving the baseline after sending keeps each report to the masses lost since the one before;
    // moved earlier, the report would find no difference.
    rememberAllChemVolume(env, self);
}

// Safe to call on frames without a pour, since the flag ends it at once. The last report covers
// what left since the latest periodic one, and it goes out before the stop message so the device
// receives the remainder first.
void LiquidBodies::pourStop(Env env, OxmObject* self)
{
    if (!LiquidSlots::get_isPouring(self))
        return;
    script::callProperty(env, self->atom(), called::removeEventListener, {textAtom(env, "enterFrame"), trafficListener(env, self)});
    LiquidSlots::set_isPouring(self, false);
    ::lab::liquid::sendPourReport(env, self);
    ::lab::liquid::sendPourStop(env);
    ::lab::liquid::stopSound(env, classes::Au_Pour::names::self);
}

void LiquidBodies::StartPourIn(Env env, OxmObject* self)
{
    OxmObject* stream = LiquidSlots::get_LiquidPourIn(self);
    // Frame 1 is the clip's resting frame. Any other frame means the stream is already showing, so
    // repeated calls neither restart the clip nor start the sound again.
    if (!stream || frameOf(env, stream) != 1)
        return;
    ::lab::liquid::streamSound(env, classes::Au_PourIn::names::self, 0.5, 0);
    script::callProperty(env, stream->atom(), called::gotoAndPlay, {script::toAtom(env, int32_t(2))});
    LiquidSlots::set_PourIning(self, true);
}

void LiquidBodies::StopPourIn(Env env, OxmObject* self)
{
    OxmObject* stream = LiquidSlots::get_LiquidPourIn(self);
    if (!stream || frameOf(env, stream) == 1)
        return;
    ::lab::liquid::stopSound(env, classes::Au_PourIn::names::self);
    // The clip jumps to frame 10 and plays on from there instead of vanishing at once.
    script::callProperty(env, stream->atom(), called::gotoAndPlay, {script::toAtom(env, int32_t(10))});
    LiquidSlots::set_PourIning(self, false);
}

// Adds liquid falling at a stage point and shows its effect. A non-zero dropSize makes a visible
// drop with ripples sized by it; zero means liquid put down without a drop, where the amount sets
// the sound, bubble and spread.
void LiquidBodies::addDropLiquid(Env env, OxmObject* self, double x, double y, double dropSize, double amount, OxmObject* chem)
{
    // The point in the surface's own frame: turned back about the surface's middle.
    const ::lab::TurnedPoint turned = ::lab::turnAbout(x, y, LiquidSlots::get_liquidX(self),
        ::lab::liquid::screenY(env, LiquidSlots::get_liquidY(self)), -LiquidSlots::get_angle(self));
    const double px = turned.x, py = turned.y;
    // Must be tested before the volume is added, since afterwards the vessel is no longer empty.
    if (LiquidSlots::get_liquidVolume(self) == 0) {
        // The first liquid sets the surface rocking by up to 15 degrees.
        const double kick = (::lab::liquid::random(env) * 30 - 15) / 180 * kPi;
        LiquidSlots::set_waveAngle(self, kick);
        // The speed has the opposite sign to the angle, so the surface starts back towards level.
        // A draw of 0.75 gives 7.5 degrees, about 0.131 radians, and a speed of about -0.0026
        // times the time factor.
        LiquidSlots::set_waveAngleSpeed(self, kick * -0.02 * ::lab::liquid::macroTW(env));
    }
    addVolume(env, self, amount, chem, 25);
    if (dropSize != 0) {
        createDrop(env, self, px, py, dropSize, 0, false);
        createBubble(env, self, px, py, dropSize);
        startSpread(env, self, px, dropSize * 8);
    } else {
        ::lab::liquid::playSound(env, classes::Au_Putdown_liquid::names::self, amount * 0.5);
        createBubble(env, self, px, py, amount);
        startSpread(env, self, px, amount);
    }
}

bool LiquidBodies::hitTestDrop(Env env, OxmObject* self, double x, double y)
{
    // The surface and body are redrawn only while there is volume, so their shapes are not
    // consulted for an empty vessel.
    if (LiquidSlots::get_realVolume(self) != 0) {
        // The final true argument asks for a test against the drawn shape itself, not its bounding
        // box, which matters when the surface is tilted.
        for (OxmObject* shape : {LiquidSlots::get_Surface(self), LiquidSlots::get_Below(self)})
            if (shape && script::toBoolean(env, script::callProperty(env, shape->atom(), called::hitTestPoint, {number(env, x), number(env, y), kTrueAtom})))
                return true;
    }
    // Below the bottom edge of the screen is inside the vessel.
    return y > ::lab::liquid::screenHeight(env);
}

} // namespace qorex::scriptblocks::lab

namespace lab::liquid {

namespace ids = qorex::scriptblocks::lab;

// Defined here because the message builder and the pairing lookup are local to this source; the
// surrounding pour code reaches it through the shared header.
void sendPourReport(Env env, qorex::OxmObject* liquid)
{
    ids::ZivUruBodies::static_Pour(env, ids::pairing(env), ids::pourMessage(env, liquid));
}

void sendPourStop(Env env) { ids::ZivUruBodies::static_PourStop(env, ids::pairing(env)); }

} // namespace lab::liquid
