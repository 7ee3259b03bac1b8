// The effect clips that move by themselves every frame: rising bubbles
// above the liquid and in it, ice crystals, a dissolving piece's plume or
// streak, smoke and sparks. Each registers its own enter-frame handler in
// init (a spark in its constructor) and, when it ends, unregisters it and
// leaves its parent; the bubbles and the smoke count themselves off the
// main liquid's counters. Every random draw is taken in the order the
// formulas name it.

#include "lab/model/support/LabScript.h"
#include "scriptblocks/lab/classes/AirBubble.h"
#include "scriptblocks/lab/classes/Bubble.h"
#include "scriptblocks/lab/classes/FreezeEffect.h"
#include "scriptblocks/lab/classes/Regular.h"
#include "scriptblocks/lab/classes/Smoke.h"
#include "scriptblocks/lab/classes/SolutionEffect.h"
#include "scriptblocks/lab/classes/Spark.h"
#include "scriptblocks/lab/classes/Tween.h"
#include "scriptblocks/lab/LabCalledNames.h"
#include "scriptblocks/player/ids/PointIds.h"

#include "lab/model/effects/EffectScript.h"
#include "player/events/bodies/EventBodySupport.h"
#include "vm/core/classes/ClassClosure.h"
#include "vm/core/objects/ObjectAtom.h"
#include "vm/core/objects/OxmObject.h"

#include <algorithm>
#include <cmath>
#include <numbers>

namespace qorex::scriptblocks::lab {

namespace {

using namespace ::lab::effects;
using ::lab::liquid::random;
using ::lab::liquid::screenHeight;
using ::lab::liquid::screenWidth;

constexpr double kPi = std::numbers::pi;

using namespace ::lab::script::display;

double tw(Env env) { return ::lab::liquid::macroTW(env); }
double deviceAngle(Env env) { return ::lab::liquid::tilt(env); }

void noTouches(Env env, Atom clip) { script::setProperty(env, clip, kMouseEnabled, kFalseAtom); }

// The main liquid's colour as the clips read it (0 without a liquid).
uint32_t liquidColour(Env env, Atom liquid)
{
    if (!isObjectAtom(liquid))
        return 0;
    return asUint(script::toNumber(env, script::callProperty(env, liquid, called::getColor)));
}

// The main liquid's surface angle in degrees.
double liquidDegrees(Env env) { return numberOf(env, ::lab::script::notNull(env, mainLiquid(env)), called::angle) * 180 / kPi; }

Atom handler(Env env, OxmObject* self, uint32_t name) { return script::getProperty(env, self->atom(), name); }

} // namespace

// ---- AirBubble: up along the tilt above the liquid, slowing ----

void AirBubbleBodies::init(Env env, OxmObject* self)
{
    Atom me = self->atom();
    noTouches(env, me);
    const uint32_t colour = liquidColour(env, mainLiquid(env));
    const double alpha = 0.1 + random(env) * 0.3;
    takeColour(env, me, tint(env, colour, 0.8, alpha));
    AirBubbleSlots::set_sp(self, 5 + random(env) * 4);
    setNumber(env, me, kWidth, 2 + random(env) * 15);
    AirBubbleSlots::set_yth(self, random(env) * -400 - screenHeight(env, 50));
    setNumber(env, me, kHeight, numberOf(env, me, kWidth));
    listen(env, me, handler(env, self, classes::AirBubble::names::enterFrameHandler));
    setNumber(env, me, kRotation, random(env) * 360);
}

void AirBubbleBodies::enterFrameHandler(Env env, OxmObject* self, OxmObject*)
{
    Atom me = self->atom();
    const double sp = AirBubbleSlots::get_sp(self);
    if (numberOf(env, me, kY) <= AirBubbleSlots::get_yth(self) || numberOf(env, me, kAlpha) <= 0 || sp <= 1) {
        Die(env, self);
        return;
    }
    add(env, me, kScaleX, 0.001);
    add(env, me, kScaleY, 0.001);
    const double a = deviceAngle(env);
    setNumber(env, me, kY, numberOf(env, me, kY) - sp * std::cos(a) * tw(env));
    setNumber(env, me, kX, numberOf(env, me, kX) + sp * std::sin(a) * tw(env));
    AirBubbleSlots::set_sp(self, sp * 0.994);
}

void AirBubbleBodies::Die(Env env, OxmObject* self)
{
    decreaseCounter(env, kBubbleTotal);
    unlisten(env, self->atom(), handler(env, self, classes::AirBubble::names::enterFrameHandler));
    leaveParent(env, self->atom());
}

// ---- Bubble: straight up in the liquid, then along the surface until it pops ----

void BubbleBodies::init(Env env, OxmObject* self)
{
    Atom me = self->atom();
    noTouches(env, me);
    script::callProperty(env, me, called::gotoAndStop, {script::toAtom(env, int32_t(1))});
    setNumber(env, me, kWidth, 8 + random(env) * 8);
    BubbleSlots::set_yth(self, random(env) * 20 - 5);
    setNumber(env, me, kHeight, numberOf(env, me, kWidth));
    setNumber(env, me, kAlpha, 0.2 + random(env) * 0.3);
    listen(env, me, handler(env, self, classes::Bubble::names::enterFrameHandler));
    setNumber(env, me, kRotation, random(env) * 30 - 15);
}

void BubbleBodies::enterFrameHandler(Env env, OxmObject* self, OxmObject*)
{
    Atom me = self->atom();
    const double w = screenWidth(env, 1);
    const double r = random(env);
    if (BubbleSlots::get_ysp(self) < screenHeight(env, 1))
        BubbleSlots::set_ysp(self, BubbleSlots::get_ysp(self) + screenHeight(env, 0.05));
    const double yth = BubbleSlots::get_yth(self);
    if (numberOf(env, me, kY) <= yth) {
        // At the surface it drifts down the tilt and pops at 3 % a frame.
        setNumber(env, me, kY, yth - 4);
        setNumber(env, me, kX, numberOf(env, me, kX) + (deviceAngle(env) * -2 / kPi) * w * r * tw(env));
        if (random(env) < 0.03)
            Die(env, self);
    } else {
        setNumber(env, me, kY, numberOf(env, me, kY) - BubbleSlots::get_ysp(self) * tw(env));
    }
}

void BubbleBodies::Die(Env env, OxmObject* self)
{
    decreaseCounter(env, kBubbleTotal);
    unlisten(env, self->atom(), handler(env, self, classes::Bubble::names::enterFrameHandler));
    leaveParent(env, self->atom());
}

// ---- FreezeEffect: an ice crystal fading in while the liquid is frozen ----

void FreezeEffectBodies::init(Env env, OxmObject* self, OxmObject* liquid)
{
    Atom me = self->atom();
    noTouches(env, me);
    const double w = screenWidth(env, 10 + random(env) * 20);
    takeColour(env, me, tint(env, liquidColour(env, atomOrNull(::lab::script::notNull(env, liquid))), 0.5, std::nan("")));
    setNumber(env, me, kWidth, w);
    setNumber(env, me, kHeight, numberOf(env, me, kWidth) * (random(env) + 0.5));
    setNumber(env, me, kAlpha, 0);
    listen(env, me, handler(env, self, classes::FreezeEffect::names::enterFrameHandler));
    FreezeEffectSlots::set_ysp(self, random(env) * 2 + 1);
    FreezeEffectSlots::set_xsp(self, random(env) * 2 - 1);
    script::setProperty(env, me, called::blendMode, ::lab::script::textAtom(env, "screen"));
    setNumber(env, me, kRotation, liquidDegrees(env));
}

void FreezeEffectBodies::enterFrameHandler(Env env, OxmObject* self, OxmObject*)
{
    Atom me = self->atom();
    if (numberOf(env, me, kAlpha) <= 0.1) {
        const double ysp = FreezeEffectSlots::get_ysp(self), t = tw(env);
        add(env, me, kAlpha, std::fabs(ysp) / 150 * t);
        add(env, me, kY, ysp * 10 * t);
        add(env, me, kX, FreezeEffectSlots::get_xsp(self) / 7 * t);
        add(env, me, kScaleX, std::fabs(ysp) * t);
        add(env, me, kScaleY, std::fabs(ysp) * t);
    }
    Atom liquid = mainLiquid(env);
    if (!isObjectAtom(liquid) || !script::toBoolean(env, script::getProperty(env, liquid, called::isFrozen)))
        Die(env, self);
}

void FreezeEffectBodies::Die(Env env, OxmObject* self)
{
    unlisten(env, self->atom(), handler(env, self, classes::FreezeEffect::names::enterFrameHandler));
    leaveParent(env, self->atom());
}

// ---- SolutionEffect: a dissolving piece's plume above, or streak inside, the liquid ----

void SolutionEffectBodies::init(Env env, OxmObject* self, Atom mass, bool isDown)
{
    Atom me = self->atom();
    SolutionEffectSlots::set_isDown(self, isDown);
    noTouches(env, me);
    double w = numberOf(env, script::getProperty(env, ::lab::script::notNull(env, mass), called::que0), kWidth);
    if (isDown) {
        // A streak starts only inside the liquid's body.
        Atom below = script::getProperty(env, ::lab::script::notNull(env, mainLiquid(env)), called::Below);
        const bool inside = script::toBoolean(env, script::callProperty(env, below, called::hitTestPoint, {script::toAtom(env, numberOf(env, me, kX)), script::toAtom(env, numberOf(env, me, kY)), kTrueAtom}));
        if (!inside) {
            leaveParent(env, me);
            return;
        }
        w = std::max(w, 15.0);
    }
    const double colour = numberOf(env, script::getProperty(env, mass, called::chem), called::Color1);
    takeColour(env, me, tint(env, asUint(colour), 0.5, std::nan("")));
    w = isDown ? w + w * random(env) * 0.5 : w * random(env);
    setNumber(env, me, kWidth, w);
    if (numberOf(env, me, kWidth) < 10)
        setNumber(env, me, kWidth, 10);
    setNumber(env, me, kHeight, numberOf(env, me, kWidth) * (random(env) + 0.5));
    if (isDown)
        setNumber(env, me, kAlpha, random(env) * 0.3);
    else
        setNumber(env, me, kAlpha, 0.2 + random(env) * numberOf(env, mass, kAlpha) * 0.3);
    listen(env, me, handler(env, self, classes::SolutionEffect::names::enterFrameHandler));
    const double ysp = 2 + random(env) * 5;
    SolutionEffectSlots::set_ysp(self, isDown ? ysp * -1.1 : ysp);
    SolutionEffectSlots::set_xsp(self, random(env) * 2 - 1);
    if (!isDown)
        setNumber(env, me, kY, numberOf(env, me, kY) - numberOf(env, me, kHeight) * 0.5);
    setNumber(env, me, kRotation, liquidDegrees(env));
}

void SolutionEffectBodies::enterFrameHandler(Env env, OxmObject* self, OxmObject*)
{
    Atom me = self->atom();
    const bool down = SolutionEffectSlots::get_isDown(self);
    const double k1 = down ? 1400 : 300, k2 = down ? 50 : 500;
    const double ysp = SolutionEffectSlots::get_ysp(self), t = tw(env);
    add(env, me, kAlpha, -std::fabs(ysp) / k1 * t);
    add(env, me, kY, -ysp / (down ? 10 : 1.5) * t);
    add(env, me, kX, SolutionEffectSlots::get_xsp(self) / 7 * t);
    add(env, me, kScaleX, down ? -0.002 : std::fabs(ysp) / k2 * t);
    add(env, me, kScaleY, std::fabs(ysp) / k2 * t);
    if (numberOf(env, me, kAlpha) <= 0)
        Die(env, self);
}

void SolutionEffectBodies::Die(Env env, OxmObject* self)
{
    unlisten(env, self->atom(), handler(env, self, classes::SolutionEffect::names::enterFrameHandler));
    leaveParent(env, self->atom());
}

// ---- Smoke: up along the tilt, growing, fading in and out by tweens ----

namespace {

Atom alphaTween(Env env, OxmObject* self, uint32_t easing, double begin, double finish, double seconds)
{
    ClassClosure* regular = ::lab::script::blockClass(env, classes::Regular::names::self);
    return script::construct(env, ::lab::script::blockClass(env, classes::Tween::names::self)->atom(),
        {self->atom(), ::lab::script::textAtom(env, "alpha"), script::getProperty(env, regular->atom(), easing),
            script::toAtom(env, begin), script::toAtom(env, finish), script::toAtom(env, seconds), kTrueAtom});
}

} // namespace

void SmokeBodies::init(Env env, OxmObject* self, double speed)
{
    Atom me = self->atom();
    noTouches(env, me);
    setNumber(env, atomOrNull(SmokeSlots::get_g(self)), kRotation, random(env) * 360);
    setNumber(env, me, kWidth, random(env) * screenWidth(env, 50) + screenWidth(env, 80));
    setNumber(env, me, kHeight, random(env) * screenHeight(env, 25) + screenHeight(env, 25));
    const double sp = speed > 0.15 ? 0.15 : speed;
    SmokeSlots::set_sp(self, sp);
    setNumber(env, me, kAlpha, 0.01);
    listen(env, me, handler(env, self, classes::Smoke::names::update));
    const double seconds = sp * 8 + random(env) * 0.5;
    Atom fadeIn = alphaTween(env, self, classes::Regular::names::easeIn, 0.01, sp * 0.4, seconds);
    SmokeSlots::set_tween2(self, atomPointer<OxmObject>(fadeIn));
    script::callProperty(env, fadeIn, called::addEventListener, {::lab::script::textAtom(env, "motionFinish"), handler(env, self, classes::Smoke::names::end)});
}

void SmokeBodies::end(Env env, OxmObject* self, OxmObject*)
{
    const double sp = SmokeSlots::get_sp(self);
    const double seconds = sp * 18 + random(env) * 0.5;
    SmokeSlots::set_tween2(self, atomPointer<OxmObject>(alphaTween(env, self, classes::Regular::names::easeOut, sp * 0.4, 0, seconds)));
}

void SmokeBodies::update(Env env, OxmObject* self, OxmObject*)
{
    Atom me = self->atom();
    const double sp = SmokeSlots::get_sp(self), t = tw(env), a = deviceAngle(env);
    add(env, me, kScaleY, sp / 5 * t);
    // Under a closed lid, smoke above the top of the stage stops rising.
    Atom origin = ::lab::script::playerInstance(env, player::classes::Point::id, {script::toAtom(env, 0.0), script::toAtom(env, 0.0)});
    Atom onStage = script::callProperty(env, me, called::localToGlobal, {origin});
    if (!(::lab::liquid::capLocked(env) && numberOf(env, onStage, kY) < 0))
        add(env, me, kY, -sp * std::cos(a) * 150 * t);
    add(env, me, kX, sp * std::sin(a) * 150 * t);
    if (numberOf(env, me, kAlpha) <= 0) {
        decreaseCounter(env, kSmokeNumber);
        unlisten(env, me, handler(env, self, classes::Smoke::names::update));
        leaveParent(env, me);
    }
}

// ---- Spark: flies up and sideways in screen space, fading ----

void SparkBodies::instanceInit(Env env, OxmObject* self)
{
    coreplayer::eventbodies::constructBase(env, self, {});
    Atom me = self->atom();
    const double s = 5 + random(env) * 5;
    setNumber(env, me, kHeight, s);
    setNumber(env, me, kWidth, s);
    setNumber(env, me, kRotation, random(env) * 360);
    setNumber(env, me, kAlpha, random(env));
    listen(env, me, handler(env, self, classes::Spark::names::update));
    SparkSlots::set_sp(self, 25 + random(env) * 50);
    SparkSlots::set_sp2(self, random(env) * 50 - 25);
}

void SparkBodies::update(Env env, OxmObject* self, OxmObject*)
{
    Atom me = self->atom();
    const double sp = SparkSlots::get_sp(self), t = tw(env);
    add(env, me, kY, -sp * t);
    add(env, me, kX, -SparkSlots::get_sp2(self) * t);
    add(env, me, kAlpha, -sp / 600);
    if (numberOf(env, me, kAlpha) <= 0) {
        unlisten(env, me, handler(env, self, classes::Spark::names::update));
        leaveParent(env, me);
    }
}

} // namespace qorex::scriptblocks::lab
