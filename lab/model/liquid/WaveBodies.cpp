// What excites the liquid's waves and the effect clips the liquid makes:
// a tilt step's slosh, a ripple, the blender's stirring, splash drops,
// bubbles in and above the liquid, smoke, a dissolving piece's plumes, the
// ice crystal and a reagent's splash, and the incoming stream's splashes.
// Live bubbles (both kinds) stay at 200 and live smokes at 80: the clips
// count themselves off when they end. A frozen liquid makes no drops, no
// stirring and, its viscosity being 0, no bubbles. Random draws are taken
// in the order the formulas name them.

#include "lab/model/support/LabScript.h"
#include "scriptblocks/lab/classes/AirBubble.h"
#include "scriptblocks/lab/classes/Au_Drip1.h"
#include "scriptblocks/lab/classes/Au_Drip2.h"
#include "scriptblocks/lab/classes/Au_Drip3.h"
#include "scriptblocks/lab/classes/Au_Drip4.h"
#include "scriptblocks/lab/classes/Au_Freeze.h"
#include "scriptblocks/lab/classes/Au_Shake1.h"
#include "scriptblocks/lab/classes/Au_Shake2.h"
#include "scriptblocks/lab/classes/Au_Shake3.h"
#include "scriptblocks/lab/classes/Au_Waterlap1.h"
#include "scriptblocks/lab/classes/Au_Waterlap2.h"
#include "scriptblocks/lab/classes/Au_Waterlap3.h"
#include "scriptblocks/lab/classes/Bubble.h"
#include "scriptblocks/lab/classes/FreezeEffect.h"
#include "scriptblocks/lab/classes/Leak.h"
#include "scriptblocks/lab/classes/Liquid.h"
#include "scriptblocks/lab/classes/LiquidDrop.h"
#include "scriptblocks/lab/classes/main.h"
#include "scriptblocks/lab/classes/Smoke.h"
#include "scriptblocks/lab/classes/SolutionEffect.h"

#include "lab/model/liquid/LiquidScript.h"
#include "lab/model/support/PointTurn.h"
#include "vm/core/classes/ClassClosure.h"
#include "vm/core/natives/MathNatives.h"
#include "vm/core/objects/ObjectAtom.h"
#include "vm/core/objects/OxmObject.h"

#include <algorithm>
#include <cmath>

namespace qorex::scriptblocks::lab {

namespace {

using ::lab::liquid::number;
using ::lab::liquid::random;
using ::lab::liquid::screenHeight;
using ::lab::liquid::screenWidth;
using ::lab::liquid::screenY;
using ::lab::script::blockClass;
using script::Env;
using script::Literal;

using namespace ::lab::script::display;

// 0 and not-a-number both stand for an absent coordinate.
bool given(double v) { return v != 0 && !std::isnan(v); }

// The value goes through script number conversion, so a property that reads as undefined comes
// back as not-a-number, which given() treats as absent.
double numberOf(Env env, Atom object, const Literal& name) { return script::toNumber(env, script::getProperty(env, object, name)); }
void place(Env env, Atom clip, double x, double y)
{
    script::setProperty(env, clip, kX, number(env, x));
    script::setProperty(env, clip, kY, number(env, y));
}
void addTo(Env env, Atom layer, Atom clip) { script::callProperty(env, ::lab::script::notNull(env, layer), kAddChild, {clip}); }

// Constructs the block class with no arguments. The clip is not yet positioned, initialised or on
// any layer; each caller does those three steps itself, and their order differs between clips.
OxmObject* make(Env env, uint32_t name) { return atomPointer<OxmObject>(script::construct(env, blockClass(env, name)->atom())); }

// The sound of a set of three picked by k = floor(random × 3): 1, 2, and 0 for the third.
uint32_t ofThree(int k, uint32_t first, uint32_t second, uint32_t third) { return k == 1 ? first : k == 2 ? second
                                                                                                          : third; }

ClassClosure* document(Env env) { return ::lab::liquid::mainClass(env); }

} // namespace

// The wave's height grows with the tilt step and its speed with the square of the step, always
// with the opposite sign to the height. With visco 1 and force 20 the wave is screenWidth(20) and
// the speed is -0.1 of that. Earlier wave values are overwritten, not added to. At visco 0 both
// are zero and neither chance below can succeed, so nothing sounds.
Atom LiquidBodies::startWave(Env env, OxmObject* self, double force)
{
    const double visco = LiquidSlots::get_visco(self);
    const double wave = screenWidth(env, force) * visco;
    LiquidSlots::set_wave(self, wave);
    LiquidSlots::set_waveSpeed(self, -(wave * std::fabs(force / 200)));
    // Drawn on every call, even when no sound follows. Moving it into the branches would change
    // which random number each later test receives.
    const int k = int(std::floor(random(env) * 3));
    if (std::fabs(force) < 26) {
        // A small slosh laps against a wall just outside the screen.
        if (random(env) < visco * 0.5) {
            const double x = random(env) < 0.5 ? screenWidth(env, 104) : screenWidth(env, -4);
            // The drop is silent because the lap sound is played right after it. Colour 0 makes
            // createDrop use the liquid's own colour.
            createDrop(env, self, x, screenHeight(env), force * 0.5, 0, true);
            ::lab::liquid::playSound(env, ofThree(k, classes::Au_Waterlap1::names::self, classes::Au_Waterlap2::names::self, classes::Au_Waterlap3::names::self),
                std::fabs(force * 0.5));
        }
    } else if (random(env) < visco * 0.2) {
        ::lab::liquid::playSound(env, ofThree(k, classes::Au_Shake1::names::self, classes::Au_Shake2::names::self, classes::Au_Shake3::names::self),
            std::fabs(force / 10));
    }
    return kUndefinedAtom;
}

// A ripple at x sends the wave to the side x lies on: negative in the left half and at the exact
// middle, positive in the right. Viscosity enters the speed twice, once through wave and once
// directly, so halving visco quarters the speed. For size 10, a draw of 0.5, visco 1 and x on the
// left, v is -15 and the speed is +0.2 of screenWidth(15).
Atom LiquidBodies::startSpread(Env env, OxmObject* self, double x, double size)
{
    // The cap applies before the random factor of 1 to 2, so v can still approach twice the
    // threshold.
    size = std::min(size, LiquidSlots::get_spreadThreshold(self));
    double v = size * (random(env) + 1);
    if (x <= screenWidth(env) / 2)
        v = -v;
    const double visco = LiquidSlots::get_visco(self);
    const double wave = screenWidth(env, v) * visco;
    LiquidSlots::set_wave(self, wave);
    LiquidSlots::set_waveSpeed(self, -(wave * std::fabs(size / 50) * visco));
    return kUndefinedAtom;
}

// Stirring scales with f, the empty share of the vessel. Half full, with x 100 and power 1, f is
// 0.5, the wave 10 and the speed 0.25; a full vessel gives zero for both, while ct is set from
// power alone.
Atom LiquidBodies::startBlendWave(Env env, OxmObject* self, double x, double y, double power)
{
    // Written as a negated test so that a not-a-number volume also stops here.
    if (!(LiquidSlots::get_liquidVolume(self) > 0) || LiquidSlots::get_isFrozen(self))
        return kUndefinedAtom;
    if (random(env) < power * 0.4)
        createBubble(env, self, x, y - screenHeight(env, 7), 1);
    // The emptier the vessel, the stronger the stirring.
    const double f = 1 - LiquidSlots::get_realVolume(self) / getCapVolume(env, self);
    LiquidSlots::set_wave(self, f * x * 0.2);
    LiquidSlots::set_waveSpeed(self, power * 0.5 * f);
    LiquidSlots::set_ct(self, screenHeight(env, 3) * power);
    const int k = int(std::floor(random(env) * 3));
    if (power > random(env))
        ::lab::liquid::playSound(env, ofThree(k, classes::Au_Waterlap1::names::self, classes::Au_Waterlap2::names::self, classes::Au_Waterlap3::names::self),
            0.8);
    return kUndefinedAtom;
}

// x and y are in the space the layer itself is positioned in; the layer's offset is subtracted to
// make them local, so its x and y must be current. A colour of 0 means the liquid's own.
void LiquidBodies::createDrop(Env env, OxmObject* self, double x, double y, double size, double color, bool silent)
{
    if (LiquidSlots::get_isFrozen(self))
        return;
    if (!silent) {
        // The index draw happens only for audible drops, so the silent flag also changes how many
        // random numbers are used. The clamp keeps the index inside the four-entry table.
        const uint32_t drips[] = {classes::Au_Drip1::names::self, classes::Au_Drip2::names::self, classes::Au_Drip3::names::self,
            classes::Au_Drip4::names::self};
        ::lab::liquid::playSound(env, drips[std::clamp(int(std::floor(random(env) * 4)), 0, 3)], size * 2);
    }
    OxmObject* drop = make(env, classes::LiquidDrop::names::self);
    Atom layer = atomOrNull(LiquidSlots::get_DropPlace(self));
    // A drop never starts deeper than the near edge of the surface ellipse.
    place(env, drop->atom(), x - numberOf(env, layer, kX), std::min(y - numberOf(env, layer, kY), LiquidSlots::get_depth(self) * 0.5));
    // With zero opacity the drop would be invisible, so it becomes white at 0.3, whatever colour
    // was passed in.
    const double opacity = getBelowAlpha(env, self);
    if (opacity == 0)
        LiquidDropBodies::init(env, drop, size, 0xFFFFFF, 0.3);
    else
        LiquidDropBodies::init(env, drop, size, given(color) ? color : LiquidSlots::get_color(self), opacity);
    addTo(env, layer, drop->atom());
}

// The product b sets both how many bubbles appear and how far they scatter sideways. With visco 1
// and scale 2, two bubbles land within half a width unit of x; with visco 0.4 and scale 1, b
// rounds to 0 and none are made.
void LiquidBodies::createBubble(Env env, OxmObject* self, double x, double y, double scale)
{
    const double b = LiquidSlots::get_visco(self) * scale;
    const double passes = MathNatives::round(b);
    Atom layer = atomOrNull(LiquidSlots::get_BubblePlace(self));
    for (double i = 0; i < passes; ++i) {
        // Tested on each pass, since one call can add several bubbles. A total of 199 still admits
        // one more, which makes 200.
        if (LiquidSlots::get_bubbleTotal(self) > 199)
            break;
        OxmObject* bubble = make(env, classes::Bubble::names::self);
        // A given coordinate is converted to the layer's space, while an absent one is drawn
        // directly in it. Separate statements for bx and by fix the order of the random draws; as
        // arguments of one call their order would be unspecified.
        const double bx = given(x) ? screenWidth(env, b * random(env) * 0.5 - b * 0.25) + x - numberOf(env, layer, kX)
                                   : screenWidth(env, random(env) * 100 - 50);
        const double by = given(y) ? screenHeight(env, random(env) * 4 - 2) + y - numberOf(env, layer, kY) : screenHeight(env, random(env) * 10);
        place(env, bubble->atom(), bx, by);
        BubbleBodies::init(env, bubble);
        addTo(env, layer, bubble->atom());
        LiquidSlots::set_bubbleTotal(self, LiquidSlots::get_bubbleTotal(self) + 1);
    }
}

void LiquidBodies::createAirBubble(Env env, OxmObject* self, double x, double y, double count)
{
    for (double i = 0; i < count; ++i) {
        if (LiquidSlots::get_bubbleTotal(self) > 199)
            break;
        OxmObject* bubble = make(env, classes::AirBubble::names::self);
        place(env, bubble->atom(), x, y);
        AirBubbleBodies::init(env, bubble);
        addTo(env, atomOrNull(mainStaticSlots::get_EffectPlaceUp(document(env))), bubble->atom());
        LiquidSlots::set_bubbleTotal(self, LiquidSlots::get_bubbleTotal(self) + 1);
    }
}

void LiquidBodies::createSmoke(Env env, OxmObject* self, double power, double x, double y)
{
    // The chance is power × 0.02: power 10 gives one call in five, and above 50 it is certain. The
    // draw comes before the limit test, so a random number is used even when no more smoke is
    // allowed.
    if (!(random(env) < power * 0.02) || LiquidSlots::get_smokeNumber(self) >= 80)
        return;
    LiquidSlots::set_smokeNumber(self, LiquidSlots::get_smokeNumber(self) + 1);
    OxmObject* smoke = make(env, classes::Smoke::names::self);
    const double sx = given(x) ? x : screenWidth(env, random(env) * 20 - 10);
    const double sy = given(y) ? y : screenHeight(env, random(env) * 10 - 10);
    place(env, smoke->atom(), sx, sy);
    SmokeBodies::init(env, smoke, power);
    addTo(env, atomOrNull(LiquidSlots::get_SmokePlace(self)), smoke->atom());
}

// Here the plume joins its layer before init runs, the reverse of createDrop and createBubble.
void LiquidBodies::createSolution(Env env, OxmObject*, double x, double y, Atom mass, bool isDown)
{
    OxmObject* plume = make(env, classes::SolutionEffect::names::self);
    place(env, plume->atom(), x, y);
    addTo(env, atomOrNull(mainStaticSlots::get_EffectPlace(document(env))), plume->atom());
    SolutionEffectBodies::init(env, plume, mass, isDown);
}

void LiquidBodies::createFreeze(Env env, OxmObject*, OxmObject* liquid)
{
    liquid = ::lab::script::notNull(env, liquid);
    ::lab::liquid::streamSound(env, classes::Au_Freeze::names::self, 0.1, 0);
    OxmObject* crystal = make(env, classes::FreezeEffect::names::self);
    // liquidY is measured upwards from the bottom of the screen, hence the subtraction; the last
    // term moves the crystal a little below that surface.
    place(env, crystal->atom(), getLiquidX(env, liquid), screenHeight(env) - getLiquidY(env, liquid) + screenHeight(env, 5));
    addTo(env, atomOrNull(mainStaticSlots::get_EffectPlace(document(env))), crystal->atom());
    FreezeEffectBodies::init(env, crystal, liquid);
}

void LiquidBodies::addLeak(Env env, OxmObject*, double x, double y, OxmObject* chem)
{
    OxmObject* splash = make(env, classes::Leak::names::self);
    Atom me = splash->atom();
    place(env, me, x, y);
    // Setting the height changes the clip's scaleY, and the next line copies that to scaleX to
    // keep the proportions. Reversed, the copy would take the old scale and stretch the splash.
    script::setProperty(env, me, kHeight, number(env, screenHeight(env, 20)));
    script::setProperty(env, me, kScaleX, number(env, numberOf(env, me, kScaleY)));
    LeakBodies::init(env, splash, chem);
    addTo(env, atomOrNull(mainStaticSlots::get_EffectPlace(document(env))), me);
}

// spread is both the number of plumes and the half-width of the square they fall in: 5 makes five
// plumes within 5 of x and y. Each plume receives the same mass value; it is not divided among
// them.
void LiquidBodies::addSolution(Env env, OxmObject* self, double x, double y, Atom mass, double spread, bool isDown)
{
    for (double i = 0; i < spread; ++i) {
        const double px = random(env) * spread * 2 + x - spread;
        const double py = random(env) * spread * 2 + y - spread;
        createSolution(env, self, px, py, mass, isDown);
    }
}

// The point is turned about the liquid's surface point, by the tilt angle for bubbles above and by
// its negative for those inside. amount means different things on the two paths: 3 gives three air
// bubbles, but inside a liquid of visco 0.5 it gives round(1.5), which is two.
void LiquidBodies::addBubble(Env env, OxmObject* self, double x, double y, double amount, bool above)
{
    const double angle = LiquidSlots::get_angle(self);
    const ::lab::TurnedPoint turned
        = ::lab::turnAbout(x, y, LiquidSlots::get_liquidX(self), screenY(env, LiquidSlots::get_liquidY(self)), above ? angle : -angle);
    if (!given(amount))
        return;
    const double px = turned.x, py = turned.y;
    if (above)
        createAirBubble(env, self, px, py, amount);
    else
        createBubble(env, self, px, py, amount);
}

// While the stream runs, about one call in five makes a splash. When it does not, the test stops
// before the draw and uses no random number.
void LiquidBodies::drawPourin(Env env, OxmObject* self)
{
    if (!LiquidSlots::get_PourIning(self) || !(random(env) < 0.2))
        return;
    // Where the stream meets the surface: a drop, bubbles and a ripple.
    const double surface = screenY(env, LiquidSlots::get_liquidY(self));
    createDrop(env, self, screenWidth(env) / 2, surface, 2, 0, false);
    const double bx = screenWidth(env, 45 + random(env) * 10);
    const double by = surface + random(env) * 30;
    createBubble(env, self, bx, by, 2);
    // Drawn afresh, not reused from bx. It falls on either side of the middle, so startSpread
    // sends the ripple left or right by chance.
    const double sx = screenWidth(env, 45 + random(env) * 10);
    startSpread(env, self, sx, screenWidth(env, random(env) * 4));
}

} // namespace qorex::scriptblocks::lab
