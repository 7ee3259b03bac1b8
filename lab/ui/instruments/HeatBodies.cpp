// The burner and the condenser: two-page strips along the bottom edge,
// stowed off screen with a grip showing and open only while resting fully
// in, when the document's frame road applies their heat; each lifts the
// vessel's contents while it comes in and hides the other while open. The
// match: a flame that burns while the heating gesture lasts, heating the
// piece it touches and the liquid or the gas under the finger, tinted with
// the touched piece's flame-test colour.

#include "scriptblocks/lab/classes/Au_CapOff.h"
#include "scriptblocks/lab/classes/Au_CapOn.h"
#include "scriptblocks/lab/classes/Au_Light.h"
#include "scriptblocks/lab/classes/Au_Swipe.h"
#include "scriptblocks/lab/classes/Burner.h"
#include "scriptblocks/lab/classes/BurnerLight.h"
#include "scriptblocks/lab/classes/BurnerLine.h"
#include "scriptblocks/lab/classes/Color.h"
#include "scriptblocks/lab/classes/Cooler.h"
#include "scriptblocks/lab/classes/CoolerLight.h"
#include "scriptblocks/lab/classes/CoolerLine.h"
#include "scriptblocks/lab/classes/Heater.h"
#include "scriptblocks/lab/classes/main.h"
#include "scriptblocks/lab/classes/ScrollerContainer.h"
#include "scriptblocks/lab/LabCalledNames.h"
#include "scriptblocks/player/ids/ColorTransformIds.h"

#include "lab/ui/instruments/InstrumentScript.h"
#include "player/events/bodies/EventBodySupport.h"
#include "vm/core/classes/ClassClosure.h"
#include "vm/core/objects/ObjectAtom.h"
#include "vm/core/objects/OxmObject.h"

#include <array>
#include <cmath>
#include <string>
#include <string_view>

namespace qorex::scriptblocks::lab {

namespace {

using script::Env;
namespace ui = ::lab::ui;
namespace in = ::lab::ui::instruments;
using namespace ::lab::ui::instruments::prop;

void inert(Env env, Atom object)
{
    script::setProperty(env, object, kMouseEnabled, kFalseAtom);
    script::setProperty(env, object, kMouseChildren, kFalseAtom);
}

// new <artwork>() spread over the strip's open page: at x, W(100) wide and
// H(7.4) high, inert, added as a child.
// The height the burner's flames start from as it lights, of their full height.
constexpr double kLowFlames = 0.25;

OxmObject* stripArt(Env env, OxmObject* self, uint32_t artwork, double x, double alpha)
{
    Atom art = script::construct(env, ::lab::script::blockClass(env, artwork)->atom());
    ui::setNumber(env, art, kX, x);
    inert(env, art);
    ui::setNumber(env, art, kWidth, ui::W(env, 100));
    ui::setNumber(env, art, kHeight, ui::H(env, 7.4));
    ui::setNumber(env, art, kAlpha, alpha);
    script::callProperty(env, self->atom(), kAddChild, {art});
    return atomPointer<OxmObject>(art);
}

// The grip: the strip's artwork comes from the page beside it, so the strip
// reaches W(70) to W(130) of the container, just above its origin.
void drawStrip(Env env, OxmObject* self, uint32_t lineClass, uint32_t lightClass, double artX, OxmObject* grip, OxmObject*& line,
    OxmObject*& light)
{
    script::setProperty(env, self->atom(), kMouseEnabled, kFalseAtom);
    line = stripArt(env, self, lineClass, artX, 1);
    light = stripArt(env, self, lightClass, artX, 0);
    script::callProperty(env, self->atom(), kAddChild, {grip->atom()});
    script::callMethod(env, self, classes::ScrollerContainer::init, {grip->atom()});
}

// The burner's flames (its light's movFlames; the condenser's light has
// none) grow to 'to' of their height over 'seconds'; the light keeps the
// running tween (flameTween) so that it runs to its end.
constinit script::Literal kMovFlames {"movFlames"};
constinit script::Literal kFlameTween {"flameTween"};

void growFlames(Env env, OxmObject* light, double to, double seconds)
{
    Atom flames = script::getProperty(env, light->atom(), kMovFlames);
    if (!isObjectAtom(flames))
        return;
    Atom running = script::getProperty(env, light->atom(), kFlameTween);
    if (isObjectAtom(running))
        ui::stopTween(env, atomPointer<OxmObject>(running));
    OxmObject* tween = in::linearFade(env, flames, "scaleY", ui::numberOf(env, flames, kScaleY), to, seconds);
    script::setProperty(env, light->atom(), kFlameTween, tween->atom());
}

OxmObject* stripGrip(Env env) { return in::gripStrip(env, ui::W(env, 70), -ui::H(env, 10), ui::W(env, 60), ui::H(env, 10)); }

// What the burner and the condenser differ in.
struct StripRule {
    double openX;              // x when fully in
    double lift;               // the vessel's lift at this x, or NaN to leave it
    Atom (*other)(OxmObject*); // the strip hidden while this one is open
};

// Both strips' reaction to a move: the swipe sound, the vessel's lift, and
// opening exactly at the open position, closing anywhere else.
template<typename Slots>
void stripMoved(Env env, OxmObject* self, OxmObject* light, const StripRule& rule)
{
    const double x = in::xOf(env, self);
    double lastx = Slots::get_lastx(self);
    if (in::swipeDue(x, lastx, Slots::get_gap(self))) {
        Slots::set_lastx(self, lastx);
        in::playSound(env, Slots::get_ASwipe(self), 0.6);
    }
    if (!std::isnan(rule.lift))
        in::liftVessel(env, rule.lift);
    Atom other = in::service(env, rule.other(in::mainClass(env)));
    if (x != rule.openX) {
        if (Slots::get_isOpen(self) == 0)
            return;
        Slots::set_isOpen(self, 0);
        in::setVisible(env, other, true);
        ui::playAsset(env, classes::Au_CapOff::names::self);
        ui::stopTween(env, Slots::get_tween1(self));
        Slots::set_tween1(self, in::linearFade(env, light->atom(), "alpha", ui::numberOf(env, light->atom(), kAlpha), 0, 0.1));
        growFlames(env, light, kLowFlames, 0.1);
        return;
    }
    if (Slots::get_isOpen(self) != 0)
        return;
    Slots::set_isOpen(self, 1);
    ui::playAsset(env, classes::Au_CapOn::names::self);
    in::setVisible(env, other, false);
    // The fade-out of a close just before, if any, runs on beside it.
    Slots::set_tween1(self, in::linearFade(env, light->atom(), "alpha", ui::numberOf(env, light->atom(), kAlpha), 1, 1));
    growFlames(env, light, 1, 1);
}

OxmObject* newSwipe(Env env)
{
    return atomPointer<OxmObject>(script::construct(env, ::lab::script::blockClass(env, classes::Au_Swipe::names::self)->atom()));
}

// The flame-test colours, in the order they are looked for in a formula.
struct FlameColour {
    std::string_view symbol;
    uint32_t colour;
};
constexpr std::array<FlameColour, 13> kFlameColours {{
    {"Al", 0xFFFFFF},
    {"Ba", 0x00CC33},
    {"Be", 0xFFFFFF},
    {"Ca", 0xCD3900},
    {"Cu", 0x00D7AA},
    {"Fe", 0xCD9600},
    {"Hg", 0xFF0000},
    {"K", 0xEB005D},
    {"Li", 0xDA0070},
    {"Mn", 0xAEDC00},
    {"Na", 0xFFFF00},
    {"Pb", 0x00B7F6},
    {"Zn", 0x00F9FF},
}};

} // namespace

void BurnerBodies::instanceInit(Env env, OxmObject* self)
{
    BurnerSlots::set_ASwipe(self, newSwipe(env));
    coreplayer::eventbodies::constructBase(env, self, {});
}

void BurnerBodies::draw(Env env, OxmObject* self)
{
    BurnerSlots::set_gap(self, ui::W(env, 5));
    OxmObject *line = nullptr, *light = nullptr;
    drawStrip(env, self, classes::BurnerLine::names::self, classes::BurnerLight::names::self, ui::W(env, 100), addHit(env, self), line, light);
    BurnerSlots::set_theBurnerLine(self, line);
    BurnerSlots::set_theBurner(self, light);
    // Unlit, the flames wait low; lighting grows them to full height.
    Atom flames = script::getProperty(env, light->atom(), kMovFlames);
    if (isObjectAtom(flames))
        ui::setNumber(env, flames, kScaleY, kLowFlames);
}

OxmObject* BurnerBodies::addHit(Env env, OxmObject*) { return stripGrip(env); }

void BurnerBodies::updateContent(Env env, OxmObject* self)
{
    const double x = in::xOf(env, self), screen = ui::W(env, 100);
    const double lift = x < 0 ? -(ui::H(env, 1.7) * std::fabs(x)) / screen : std::nan("");
    stripMoved<BurnerSlots>(env, self, ::lab::script::notNull(env, BurnerSlots::get_theBurner(self)),
        {-screen, lift, &mainStaticSlots::get_MainCooler});
}

void CoolerBodies::instanceInit(Env env, OxmObject* self)
{
    CoolerSlots::set_ASwipe(self, newSwipe(env));
    coreplayer::eventbodies::constructBase(env, self, {});
}

void CoolerBodies::draw(Env env, OxmObject* self)
{
    CoolerSlots::set_gap(self, ui::W(env, 5));
    OxmObject *line = nullptr, *light = nullptr;
    drawStrip(env, self, classes::CoolerLine::names::self, classes::CoolerLight::names::self, 0, addHit(env, self), line, light);
    CoolerSlots::set_theCoolerLine(self, line);
    CoolerSlots::set_theCooler(self, light);
}

OxmObject* CoolerBodies::addHit(Env env, OxmObject*) { return stripGrip(env); }

void CoolerBodies::updateContent(Env env, OxmObject* self)
{
    const double x = in::xOf(env, self), screen = ui::W(env, 100);
    const double lift = x > -screen ? -(ui::H(env, 1.7) * std::fabs(x + screen)) / screen : std::nan("");
    stripMoved<CoolerSlots>(env, self, ::lab::script::notNull(env, CoolerSlots::get_theCooler(self)), {0, lift, &mainStaticSlots::get_MainBurner});
}

void HeaterBodies::instanceInit(Env env, OxmObject* self)
{
    coreplayer::eventbodies::constructBase(env, self, {});
    inert(env, self->atom());
    script::setProperty(env, self->atom(), called::blendMode, ::lab::script::textAtom(env, "screen"));
}

void HeaterBodies::init(Env, OxmObject*) { }

void HeaterBodies::Start(Env env, OxmObject* self)
{
    ClassClosure* main = in::mainClass(env);
    OxmObject* helped = mainStaticSlots::get_helped(main);
    if (helped && script::toNumber(env, ::lab::script::getIndexed(env, helped->atom(), 1u)) == 0
        && ::lab::script::utf8(mainStaticSlots::get_whatHelp(main)).empty())
        (void)in::callMain(env, called::showHelp, {::lab::script::textAtom(env, "Match")});
    script::callProperty(env, ::lab::script::notNull(env, atomOrNull(HeaterSlots::get_movHeater(self))), called::gotoAndStop, {script::toAtom(env, int32_t(2))});
    ui::playAsset(env, classes::Au_Light::names::self);
    HeaterSlots::set_isOpen(self, true);
    ui::listen(env, self->atom(), "enterFrame", ui::method(env, self, classes::Heater::names::update));
}

void HeaterBodies::update(Env env, OxmObject* self, OxmObject*)
{
    (void)in::callMain(env, called::light);
    const double heat = HeaterSlots::get_HEAT(self);
    Atom piece = in::callMain(env, called::heatMass, {ui::number(env, heat)});
    const double colour = isObjectAtom(piece) ? flameColor(env, self, piece) : 0;
    Atom tint;
    if (colour != 0) {
        tint = script::construct(env, ::lab::script::blockClass(env, classes::Color::names::self)->atom());
        ColorBodies::setTint(env, atomPointer<OxmObject>(tint), script::toUint32(env, ui::number(env, colour)), 0.9);
    } else {
        tint = ::lab::script::playerInstance(env, player::classes::ColorTransform::id);
    }
    script::setProperty(env, script::getProperty(env, self->atom(), called::transform), called::colorTransform, tint);
    (void)in::callMain(env, called::heatLiquid, {ui::number(env, heat)});
    (void)in::callMain(env, called::heatGas, {ui::number(env, heat)});
}

double HeaterBodies::flameColor(Env env, OxmObject*, Atom m)
{
    Atom chem = script::getProperty(env, ::lab::script::notNull(env, m), called::chem);
    const std::string name = ::lab::script::utf8(script::toString(env, script::getProperty(env, ::lab::script::notNull(env, chem), called::CName)));
    for (const FlameColour& c : kFlameColours)
        if (name.find(c.symbol) != std::string::npos)
            return c.colour;
    return 0;
}

void HeaterBodies::end(Env env, OxmObject* self)
{
    script::callProperty(env, ::lab::script::notNull(env, atomOrNull(HeaterSlots::get_movHeater(self))), called::gotoAndStop, {script::toAtom(env, int32_t(1))});
    HeaterSlots::set_isOpen(self, false);
    ui::unlisten(env, self->atom(), "enterFrame", ui::method(env, self, classes::Heater::names::update));
}

} // namespace qorex::scriptblocks::lab
