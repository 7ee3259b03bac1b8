// What the player sees and hears of a reaction: the effect code played on
// a piece's effect clip (tints, burning loops, explosions in the world,
// drops and bubbles, sounds), the liquid's bubbling, the gas layer's
// explosion, sparks, smoke and the explosion sounds. The detectors call
// DoEffect in every frame in which a reaction goes on; the clip's frame
// decides whether an animation starts (the idle frame 1) or loops back
// (its loop's last frame).
//
// A piece without a body (one a reaction used up, or one not yet formed)
// still gets its clip and its sounds, but nothing is pushed and no drops
// are sprayed: those read the body's position and mass.

#include "base/fixedmath/NumericFunctions.h"
#include "lab/model/support/LabScript.h"
#include "scriptblocks/lab/classes/Au_Burn_small.h"
#include "scriptblocks/lab/classes/Au_Explosion_gas.h"
#include "scriptblocks/lab/classes/Au_Explosion_large.h"
#include "scriptblocks/lab/classes/Au_Explosion_medium.h"
#include "scriptblocks/lab/classes/Au_Explosion_small.h"
#include "scriptblocks/lab/classes/Macro.h"
#include "scriptblocks/lab/classes/main.h"
#include "scriptblocks/lab/classes/Reacter.h"
#include "scriptblocks/lab/classes/Reaction.h"
#include "scriptblocks/lab/classes/Smoke.h"
#include "scriptblocks/lab/classes/Spark.h"
#include "scriptblocks/lab/classes/Viber.h"
#include "scriptblocks/lab/LabCalledNames.h"
#include "scriptblocks/player/ids/PointIds.h"

#include "lab/model/reactions/ReactionScript.h"
#include "vm/core/classes/ClassClosure.h"
#include "vm/core/objects/ObjectAtom.h"
#include "vm/core/objects/OxmObject.h"

#include <cmath>
#include <limits>
#include <string>

namespace qorex::scriptblocks::lab {

namespace {

using ::lab::script::blockClass;
using ::lab::script::notNull;
using script::Env;
using script::Literal;
namespace r = ::lab::reactions;
namespace fx = ::lab::effects;

using namespace ::lab::script::display;

constexpr double kNoAlpha = std::numeric_limits<double>::quiet_NaN();
constexpr uint32_t kSmokeCap = 79; // more than this many live smokes: no more
constexpr double kDropSpeed = 20;  // a burning piece faster than this sprays drops

Atom number(Env env, double v) { return script::toAtom(env, v); }
double random(Env env) { return ::lab::liquid::random(env); }
Atom text(Env env, const char* t) { return ::lab::script::textAtom(env, t); }

// The clip's frame, read at each test.
double frameOf(Env env, Atom clip) { return fx::numberOf(env, clip, called::currentFrame); }
void playFrom(Env env, Atom clip, Atom frame) { script::callProperty(env, clip, called::gotoAndPlay, {frame}); }
void playFrom(Env env, Atom clip, const char* label) { playFrom(env, clip, text(env, label)); }
void playFrom(Env env, Atom clip, int32_t frame) { playFrom(env, clip, script::toAtom(env, frame)); }

void tint(Env env, Atom clip, OxmObject* reaction, double multiplier, double alpha = kNoAlpha)
{
    const uint32_t colour = script::toUint32(env, number(env, ReactionSlots::get_EffectColor(reaction)));
    fx::takeColour(env, clip, fx::tint(env, colour, multiplier, alpha));
}

void scale(Env env, Atom clip, double s)
{
    fx::setNumber(env, clip, fx::kScaleX, s);
    fx::setNumber(env, clip, fx::kScaleY, s);
}

// SoundBot.stream(new Au_Burn_small(), volume, 0).
void burnSound(Env env, double volume) { ::lab::liquid::streamSound(env, classes::Au_Burn_small::names::self, volume, 0); }

// A new instance of the sound played once.
void playOnce(Env env, uint32_t soundClass)
{
    Atom sound = script::construct(env, blockClass(env, soundClass)->atom());
    script::callProperty(env, sound, called::play, {script::toAtom(env, int32_t(0)), script::toAtom(env, int32_t(0))});
}

// The vessel's world pushes everything around the point (world units).
void explode(Env env, double x, double y, double radius, double power)
{
    Atom at = ::lab::script::playerInstance(env, player::classes::Point::id, {number(env, x), number(env, y)});
    script::callProperty(env, r::solid(env), called::physExplosion, {at, number(env, radius), number(env, power)});
}

// The piece's body, its position in world units and its mass.
struct Body {
    Atom body = kNullObjectAtom;
    double x = 0, y = 0, mass = 0;
    bool present() const { return isObjectAtom(body); }
};

Body bodyOf(Env env, Atom piece)
{
    Body b;
    b.body = script::getProperty(env, piece, called::body);
    if (!b.present())
        return b;
    Atom at = script::callProperty(env, b.body, called::GetPosition);
    b.x = fx::numberOf(env, at, fx::kX);
    b.y = fx::numberOf(env, at, fx::kY);
    b.mass = script::toNumber(env, script::callProperty(env, b.body, called::GetMass));
    return b;
}

bool inLiquid(Env env, Atom piece)
{
    return script::toBoolean(env, script::callProperty(env, r::liquid(env), called::hitTestDrop, {script::getProperty(env, piece, fx::kX), script::getProperty(env, piece, fx::kY)}));
}

// liquid.addDropLiquid(x, y, strength, 0, no chemical).
void drops(Env env, double x, double y, double strength)
{
    script::callProperty(env, r::liquid(env), called::addDropLiquid, {number(env, x), number(env, y), number(env, strength), number(env, 0.0), kNullObjectAtom});
}

void sprayIfFast(Env env, Atom piece)
{
    const double speed = fx::numberOf(env, piece, called::speed);
    if (speed > kDropSpeed)
        drops(env, fx::numberOf(env, piece, fx::kX), fx::numberOf(env, piece, fx::kY) + 10, (speed - kDropSpeed) / 10);
}

void bubble(Env env, double x, double y, double count, bool above)
{
    script::callProperty(env, r::liquid(env), r::kAddBubble, {number(env, x), number(env, y), number(env, count), script::toAtom(env, above)});
}

// The burning codes in the water: an explosion at an offset of the body,
// where the random numbers are drawn before the liquid is asked.
struct Burn {
    double dx, dy; // offset: dx0 + dxSpan × rnd, dy0 + dySpan × rnd
    double dxSpan, dySpan;
    double radius;
    double power0, powerSpan; // (power0 + powerSpan × rnd) × body mass, at most POWER_MAX
};

void burnInWater(Env env, ClassClosure* self, Atom piece, const Burn& b, bool withDrops)
{
    const double ox = b.dx + b.dxSpan * random(env);
    const double oy = b.dy + (b.dySpan != 0 ? b.dySpan * random(env) : 0);
    const double pr = b.power0 + b.powerSpan * random(env);
    if (!inLiquid(env, piece))
        return;
    const Body body = bodyOf(env, piece);
    if (!body.present())
        return;
    explode(env, body.x + ox, body.y + oy, b.radius, std::fmin(ReacterStaticSlots::get_POWER_MAX(self), pr * body.mass));
    if (withDrops)
        sprayIfFast(env, piece);
    else
        bubble(env, fx::numberOf(env, piece, fx::kX), fx::numberOf(env, piece, fx::kY), 1, false);
}

// How a code animates the piece's effect clip: started from its idle frame
// 1 (tint, alpha, a scale of scale + span × rnd, the label, the burn sound)
// and sent back into its loop at the loop's last frame.
struct Animation {
    const char* code;
    double alpha; // NaN: the alpha multiplier stays
    double scale, scaleSpan;
    const char* label;
    int32_t loopEnd, loopBack; // 0: no loop
    double sound;              // the burn sound's volume, 0 for none
    bool rescaleAtLoop;
};

constexpr double kBurnTint = 0.9;
constexpr Animation kAnimations[] = {
    {"IGNITE2", kNoAlpha, 1.5, 0.3, "LargeBurn", 80, 65, 0.5, true},
    {"IGNITE3", kNoAlpha, 1.5, 0.3, "BigExplosion", 0, 0, 0.3, false},
    {"BURN0", 0.1, 0.5, 0.2, "SmallBurn", 40, 25, 0, false},
    {"BURN1", 0.5, 0.5, 0.2, "SmallBurn", 40, 25, 0.01, false},
    {"BURN2", kNoAlpha, 1, 0.3, "SmallBurn", 40, 25, 0.3, false},
    {"BURN3", kNoAlpha, 3.5, 0.5, "LargeBurn", 80, 65, 0.3, false},
};

} // namespace

void ReacterBodies::static_DoEffect(Env env, ClassClosure* self, Atom piece, OxmObject* reaction)
{
    if (isNullOrUndefinedAtom(piece))
        return;
    script::setProperty(env, piece, called::Reacting, atomOrNull(reaction));
    notNull(env, reaction);
    const std::string code = ::lab::script::utf8(ReactionSlots::get_Effect(reaction));
    Atom clip = notNull(env, script::getProperty(env, piece, called::movEffect));
    const double powerMax = ReacterStaticSlots::get_POWER_MAX(self);

    if (code == "IGNITE3") {
        const double power = std::fmin(powerMax, 1 + 2 * random(env));
        const Body body = bodyOf(env, piece);
        if (body.present())
            explode(env, body.x, body.y, 10, power);
    } else if (code == "BUBBLE") {
        bubble(env, fx::numberOf(env, piece, fx::kX), fx::numberOf(env, piece, fx::kY), 2, true);
        burnSound(env, 0.01);
    } else if (code == "BURN1") {
        burnInWater(env, self, piece, {-1, 0, 2, 0, 10, 1, 3}, false);
    } else if (code == "BURN2") {
        burnInWater(env, self, piece, {-2, 2, 4, 0, 30, 9, 10}, true);
    } else if (code == "BURN3") {
        burnInWater(env, self, piece, {-2, 0, 4, 2, 30, 9, 10}, true);
        if (random(env) < 0.002) {
            const Body body = bodyOf(env, piece);
            if (body.present())
                explode(env, body.x, body.y + 15, 150, body.mass * 80);
            static_explosionSound(env, self);
            playFrom(env, clip, "BigExplosion");
        }
        if (random(env) < 0.3) {
            const double x = fx::numberOf(env, piece, fx::kX), y = fx::numberOf(env, piece, fx::kY);
            static_makeSmoke(env, self, x, y, reaction);
            static_makeSpark(env, self, x, y, reaction);
        }
    } else if (code == "EXPLODE3") {
        // On every call, whatever the clip's frame.
        const double strength = 1 + 3 * random(env);
        const Body body = bodyOf(env, piece);
        const double power = strength * body.mass * 100;
        if (body.present())
            drops(env, fx::numberOf(env, piece, fx::kX), fx::numberOf(env, piece, fx::kY) + 50, power / 10);
        scale(env, clip, 2 + 0.5 * random(env));
        playFrom(env, clip, "BigExplosion");
        static_explosionSound(env, self);
        if (body.present())
            explode(env, body.x, body.y + 15, 150, power);
    }
    // Then the clip, by its frame at each test.
    for (const Animation& a : kAnimations) {
        if (code != a.code)
            continue;
        if (frameOf(env, clip) == 1) {
            tint(env, clip, reaction, kBurnTint, a.alpha);
            scale(env, clip, a.scale + a.scaleSpan * random(env));
            playFrom(env, clip, a.label);
            if (a.sound > 0)
                burnSound(env, a.sound);
        }
        if (a.loopEnd != 0 && frameOf(env, clip) == a.loopEnd) {
            tint(env, clip, reaction, kBurnTint, a.alpha);
            if (a.rescaleAtLoop)
                scale(env, clip, a.scale + a.scaleSpan * random(env));
            playFrom(env, clip, a.loopBack);
            if (a.sound > 0)
                burnSound(env, a.sound);
        }
    }
    // "SMOKE" and codes not listed: nothing.
}

void ReacterBodies::static_DoLiquidEffect(Env env, ClassClosure*, OxmObject* reaction)
{
    const std::string code = ::lab::script::utf8(ReactionSlots::get_Effect(notNull(env, reaction)));
    if (code != "BUBBLE" && code != "BUBBLE3")
        return;
    Atom liquid = r::liquid(env);
    const double ly = script::toNumber(env, script::callProperty(env, liquid, called::getLiquidY));
    const double width = ::lab::liquid::screenWidth(env, 100);
    const double top = ::lab::liquid::screenY(env, ly);
    if (code == "BUBBLE") {
        const double x = width * random(env);
        const double y = top + ly * random(env);
        bubble(env, x, y, ::base::roundHalfUp(5 * random(env)), false);
        return;
    }
    const double x = width * random(env);
    const double y = top + ly * random(env);
    bubble(env, x, y, 1, false);
    if (script::toBoolean(env, script::callProperty(env, liquid, called::getTinter))) {
        const double x2 = width * random(env);
        const double y2 = top + 40 * random(env);
        bubble(env, x2, y2, 1, true);
    }
}

void ReacterBodies::static_DoGasEffect(Env env, ClassClosure*, OxmObject* reaction)
{
    if (::lab::script::utf8(ReactionSlots::get_Effect(notNull(env, reaction))) != "EXPLODE3")
        return;
    Atom clip = notNull(env, mainStaticSlots::get_gasEffect(blockClass(env, classes::main::names::self)));
    if (frameOf(env, clip) != 1)
        return;
    const double unit = MacroStaticSlots::get_SCALE(blockClass(env, classes::Macro::names::self));
    explode(env, ::lab::liquid::screenWidth(env, 50) / unit, ::lab::liquid::screenHeight(env, 95) / unit, 150, 300);
    Atom liquid = r::liquid(env);
    const double x = ::lab::liquid::screenWidth(env, 100 * random(env));
    drops(env, x, ::lab::liquid::screenY(env, script::toNumber(env, script::callProperty(env, liquid, called::getLiquidY))), 50);
    fx::setNumber(env, clip, fx::kX, ::lab::liquid::screenWidth(env, 50));
    fx::setNumber(env, clip, fx::kY, ::lab::liquid::screenHeight(env, 50));
    const double s = 2 + 0.5 * random(env);
    fx::setNumber(env, clip, fx::kScaleY, s);
    fx::setNumber(env, clip, fx::kScaleX, s);
    playFrom(env, clip, "BigExplosion");
    playOnce(env, classes::Au_Explosion_gas::names::self);
}

void ReacterBodies::static_makeSpark(Env env, ClassClosure*, double x, double y, OxmObject* reaction)
{
    Atom spark = script::construct(env, blockClass(env, classes::Spark::names::self)->atom());
    fx::setNumber(env, spark, fx::kX, x);
    fx::setNumber(env, spark, fx::kY, y);
    tint(env, spark, notNull(env, reaction), 0.8);
    script::callProperty(env, notNull(env, atomOrNull(mainStaticSlots::get_EffectPlace(blockClass(env, classes::main::names::self)))), kAddChild,
        {spark});
}

void ReacterBodies::static_makeSmoke(Env env, ClassClosure*, double x, double y, OxmObject* reaction)
{
    Atom liquid = r::liquid(env);
    const uint32_t live = fx::asUint(fx::numberOf(env, liquid, fx::kSmokeNumber));
    if (live > kSmokeCap)
        return;
    fx::setNumber(env, liquid, fx::kSmokeNumber, live + 1);
    notNull(env, reaction);
    Atom smoke = script::construct(env, blockClass(env, classes::Smoke::names::self)->atom());
    fx::setNumber(env, smoke, fx::kX, x);
    fx::setNumber(env, smoke, fx::kY, y);
    script::callProperty(env, smoke, called::init, {number(env, ReactionSlots::get_reactionSpeed(reaction))});
    tint(env, smoke, reaction, 0.3, 0.01);
    script::callProperty(env, notNull(env, atomOrNull(mainStaticSlots::get_EffectPlace(blockClass(env, classes::main::names::self)))), kAddChild,
        {smoke});
}

void ReacterBodies::static_explosionSound(Env env, ClassClosure*)
{
    const double roll = random(env);
    ClassClosure* viber = blockClass(env, classes::Viber::names::self);
    if (roll < 0.3) {
        ViberBodies::static_Vib(env, viber, 100);
        playOnce(env, classes::Au_Explosion_small::names::self);
    } else if (roll < 0.6) {
        ViberBodies::static_Vib(env, viber, 100);
        playOnce(env, classes::Au_Explosion_medium::names::self);
    } else {
        playOnce(env, classes::Au_Explosion_large::names::self);
    }
}

double ReacterBodies::static_getStartFrame(Env env, ClassClosure*, Atom piece)
{
    Atom reacting = notNull(env, script::getProperty(env, notNull(env, piece), called::Reacting));
    const std::string code = ::lab::script::utf8(script::toString(env, script::getProperty(env, reacting, called::Effect)));
    if (code == "IGNITE2" || code == "BURN3")
        return 80;
    if (code == "BURN1" || code == "BURN2")
        return 40;
    return 1;
}

} // namespace qorex::scriptblocks::lab
