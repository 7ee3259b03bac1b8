/*
 * Gives the instrument strips and panels their common tools: touch grips, sounds, fades, and
 * access to the vessel's parts. The functions keep no state of their own; what is shared lives in
 * main's static slots, read afresh on each call, while positions and running tweens are held by
 * the caller. An instrument typically reads its x, asks whether a swipe sound is due, then moves,
 * fades or hides other parts through these helpers.
 */
#include "lab/ui/instruments/InstrumentScript.h"

#include "scriptblocks/lab/classes/main.h"
#include "scriptblocks/lab/classes/None.h"
#include "scriptblocks/lab/classes/SoundBot.h"
#include "scriptblocks/lab/LabCalledNames.h"
#include "scriptblocks/player/ids/SpriteIds.h"

#include "vm/core/classes/ClassClosure.h"
#include "vm/core/objects/ObjectAtom.h"
#include "vm/core/objects/OxmObject.h"

#include <cmath>
#include <utility>

namespace lab::ui::instruments {

namespace called = qorex::scriptblocks::lab::called;

namespace {

namespace ids = qorex::scriptblocks::lab;
using namespace prop;

// The two parts of a rim corner that fadeRims changes: the line fades over time, the back switches
// at once.
constinit Literal kMovLine {"movLine"};
constinit Literal kMovBack {"movBack"};

} // namespace

Atom service(Env env, Atom field) { return script::notNull(env, field); }

void setVisible(Env env, Atom object, bool visible) { qorex::script::setProperty(env, object, kVisible, qorex::script::toAtom(env, visible)); }

// Follows the script's truth rules, so undefined, null, 0 and an empty string all read as false.
bool flag(Env env, Atom object, const Literal& name) { return qorex::script::toBoolean(env, qorex::script::getProperty(env, object, name)); }

double xOf(Env env, OxmObject* self) { return numberOf(env, self->atom(), kX); }
double yOf(Env env, OxmObject* self) { return numberOf(env, self->atom(), kY); }

// Draws the rectangle at x, y inside the sprite and leaves the sprite's own position alone. The
// result has no parent yet; the caller adds it.
OxmObject* gripStrip(Env env, double x, double y, double width, double height)
{
    Atom strip = script::playerInstance(env, qorex::scriptblocks::player::classes::Sprite::id);
    Atom graphics = qorex::script::getProperty(env, strip, called::graphics);
    // Thickness 1, black, transparent, no hinting, "normal" scaling, no caps or joints, miter limit 3.
    qorex::script::callProperty(env, graphics, called::lineStyle,
        {number(env, 1), number(env, 0), number(env, 0), qorex::kFalseAtom, script::textAtom(env, "normal"),
            qorex::kNullObjectAtom, qorex::kNullObjectAtom, number(env, 3)});
    // A fill with alpha 0 is invisible but still catches touches, which is what makes the strip a
    // grip; without a fill there would be nothing to hit.
    qorex::script::callProperty(env, graphics, called::beginFill, {number(env, 0xFFFFFF), number(env, 0)});
    qorex::script::callProperty(env, graphics, called::drawRect, {number(env, x), number(env, y), number(env, width), number(env, height)});
    qorex::script::callProperty(env, graphics, called::endFill);
    return qorex::atomPointer<OxmObject>(strip);
}

bool swipeDue(double x, double& lastx, double gap)
{
    // The comparison is strict: with gap 16 and lastx 0, x = 16 gives false, while x = 17 gives
    // true and moves lastx to 17. A NaN distance also gives false.
    if (!(std::fabs(x - lastx) > gap))
        return false;
    lastx = x;
    return true;
}

void playSound(Env env, OxmObject* sound, double volume)
{
    ids::SoundBotBodies::static_play(env, script::blockClass(env, ids::classes::SoundBot::names::self), script::notNull(env, sound), volume);
}

void playThroughBot(Env env, uint32_t soundClass, double volume)
{
    // A new sound object is made for every call, which suits occasional sounds; frequent ones are
    // better kept by the caller and given to playSound.
    Atom sound = qorex::script::construct(env, script::blockClass(env, soundClass)->atom());
    playSound(env, qorex::atomPointer<OxmObject>(sound), volume);
}

OxmObject* linearFade(Env env, Atom target, const char* prop, double from, double to, double seconds)
{
    // The final true makes the duration count in seconds rather than frames, so fades keep their
    // length when the frame rate changes. The property need not be alpha; the burner's flames use
    // this for scaleY.
    return newTween(env, target, prop, easing(env, ids::classes::None::names::self, ids::classes::None::names::easeNone), from, to, seconds, true);
}

RimFades fadeRims(Env env, double from, double to, double backAlpha)
{
    Atom corners = service(env, ids::mainStaticSlots::get_MainCapCorner(mainClass(env)));
    RimFades fades;
    // Each pair ties a corner's property name to the result field its tween goes into, so both
    // sides get identical treatment.
    for (auto [side, out] : {std::pair {&called::movLeftCorner, &fades.left}, std::pair {&called::movRightCorner, &fades.right}}) {
        Atom corner = script::notNull(env, qorex::script::getProperty(env, corners, *side));
        *out = linearFade(env, script::notNull(env, qorex::script::getProperty(env, corner, kMovLine)), "alpha", from, to, 0.3);
        setNumber(env, script::notNull(env, qorex::script::getProperty(env, corner, kMovBack)), kAlpha, backAlpha);
    }
    return fades;
}

// Sets y outright instead of adding to it, so repeated calls during a drag do not build up.
// Negative values raise the contents: the burner halfway in, at x = -W(50), gives -H(1.7) / 2.
void liftVessel(Env env, double lift)
{
    qorex::ClassClosure* main = mainClass(env);
    for (Atom layer : {ids::mainStaticSlots::get_MainLiquid(main), qorex::atomOrNull(ids::mainStaticSlots::get_MassPlace(main)),
             ids::mainStaticSlots::get_MainRoundCorner(main)})
        setNumber(env, service(env, layer), kY, lift);
    // Only the blade inside the blender moves, not the blender itself.
    Atom blade = qorex::script::getProperty(env, service(env, ids::mainStaticSlots::get_MainBlender(main)), called::theBlade);
    setNumber(env, script::notNull(env, blade), kY, lift);
}

Atom callMain(Env env, const Literal& name, qorex::script::Args args)
{
    // The method is looked up by name on the class object itself, so it has to be a static member
    // of main.
    return qorex::script::callProperty(env, mainClass(env)->atom(), name, args);
}

} // namespace lab::ui::instruments
