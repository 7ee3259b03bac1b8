// The liquid's contents and its thermal model on the typed layer: the
// component list and the add operations, heat, the volume with viscosity
// and freezing, the colour's easing, the per-frame relaxation of the
// temperatures with boiling, the surface depth, and the pour accounting.

#include "lab/model/support/LabScript.h"
#include "scriptblocks/lab/classes/Au_Boil.h"
#include "scriptblocks/lab/classes/Au_Pour_fast.h"
#include "scriptblocks/lab/classes/Au_Pour_fast_large.h"
#include "scriptblocks/lab/classes/Au_Pour_fast_small.h"
#include "scriptblocks/lab/classes/AverageColor.h"
#include "scriptblocks/lab/classes/Chem.h"
#include "scriptblocks/lab/classes/ConvertColor.h"
#include "scriptblocks/lab/classes/Database.h"
#include "scriptblocks/lab/classes/Liquid.h"
#include "scriptblocks/lab/classes/LiquidBase.h"
#include "scriptblocks/lab/classes/LiquidMass.h"
#include "scriptblocks/lab/classes/main.h"
#include "scriptblocks/lab/classes/PourIn.h"
#include "scriptblocks/lab/classes/Vortex.h"
#include "scriptblocks/lab/LabCalledNames.h"
#include "scriptblocks/player/ids/SpriteIds.h"

#include "lab/model/liquid/LiquidScript.h"
#include "lab/model/pieces/PieceRegistry.h"
#include "player/events/bodies/EventBodySupport.h"
#include "vm/core/classes/ClassClosure.h"
#include "vm/core/dispatch/DispatchTable.h"
#include "vm/core/natives/MathNatives.h"
#include "vm/core/objects/ObjectAtom.h"
#include "vm/core/objects/OxmObject.h"
#include "vm/core/strings/String.h"
#include "vm/core/toplevel/Toplevel.h"
#include "vm/core/traits/Traits.h"

#include <cmath>
#include <string>

namespace qorex::scriptblocks::lab {

namespace {

using ::lab::liquid::entryAt;
using ::lab::liquid::lengthOf;
using ::lab::liquid::number;
using ::lab::liquid::stillAt;
using ::lab::script::blockClass;
using ::lab::script::textAtom;
using script::Env;
using script::Literal;

using namespace ::lab::script::display;

// Holds the liquid as a list of components and works out its volume, temperature, colour and depth
// from that list. The add methods look for an entry with the same chemical code and dissolution
// state, merge into it if there is one, and otherwise append a new one. The calc methods are the
// model's frame steps, and they pass results on through the object's slots: the volume step leaves
// viscosity, the frozen flag and realVolume for the depth, colour and pour code. Heating or
// draining a component can change the list, so loops read it afresh. Emptying the vessel compares
// a remembered set of masses with the current ones to report what flowed out.
constexpr double kSolution = 4;       // a Chem State: a ready-made solution
constexpr double kSolventShare = 0.9; // water that comes with a solution, per unit poured
constexpr double kSoluteShare = 0.5;  // the dissolved part of a solution poured in
constexpr double kDilutionHeat = 10;
constexpr double kUndissolvedHeat = 1000;
constexpr double kCapShare = 0.8;
constexpr double kWaterVisco = 0.7;
constexpr double kColourStep = 0.05;
// A channel this close to its target is left alone: at 100 with a target of 102 it stays at 100.
constexpr double kColourBand = 2;
constexpr double kAlphaBand = 0.01;
constexpr double kSubmergedShare = 0.1;
constexpr const char* kTinters[] = {"Blue", "Mint", "Yellow", "Purple", "Green"};

ClassClosure* liquidMassClass(Env env) { return blockClass(env, classes::LiquidMass::names::self); }

// An entry of the list that is a component; anything else is skipped.
OxmObject* componentAt(Env env, OxmObject* list, uint32_t index)
{
    OxmObject* entry = entryAt(env, list, index);
    if (!entry)
        return nullptr;
    Traits* component = liquidMassClass(env)->ivtable()->traits();
    return env.toplevel()->toTraits(entry->atom())->isSubtypeOf(component) ? entry : nullptr;
}

// Reads the slot on every call, so a loop that uses it follows a list that was replaced or
// shortened meanwhile.
OxmObject* list(OxmObject* self) { return LiquidSlots::get_chemList(self); }
bool living(OxmObject* component) { return LiquidMassSlots::get_Life(component); }
std::string codeOf(Env env, OxmObject* component) { return ::lab::liquid::codeOfChem(env, LiquidMassSlots::get_chem(component)); }

// The first component of the chemical, living or not, in the dissolution state asked for.
OxmObject* findComponent(Env env, OxmObject* self, OxmObject* chem, bool solute)
{
    // The comparison is by code, not by object. The same chemical may be listed twice, once
    // dissolved and once not, and the flag picks between the two.
    const std::string code = ::lab::liquid::codeOfChem(env, chem);
    for (uint32_t i = 0; i < lengthOf(env, list(self)); ++i) {
        OxmObject* c = componentAt(env, list(self), i);
        if (c && codeOf(env, c) == code && LiquidMassBodies::isSolute(env, c) == solute)
            return c;
    }
    return nullptr;
}

void pushComponent(Env env, OxmObject* self, OxmObject* chem, double mass, double temp, bool solute)
{
    Atom component = script::construct(env, liquidMassClass(env)->atom(),
        {atomOrNull(chem), number(env, mass), number(env, temp), script::toAtom(env, solute)});
    ::lab::script::push(env, atomOrNull(list(self)), component);
}

// Fetched from the database by its code, which is also how getWater recognises the component
// later.
OxmObject* water(Env env)
{
    return DatabaseBodies::static_GetChem(env, blockClass(env, classes::Database::names::self), ::lab::script::newText(env, "H2O"));
}

// A solution brings its heat of dilution and its solvent.
void addSolutionParts(Env env, OxmObject* self, OxmObject* chem, double amount)
{
    const double solk = ChemSlots::get_Solk(chem);
    // The sign of Solk is kept, so a negative one cools the liquid. With a Solk of 2 and 3 units
    // poured the heat is 60, and it goes to the components listed at this moment, before the
    // solvent is added.
    if (solk != 0)
        LiquidBodies::addThermal(env, self, solk * amount * kDilutionHeat);
    // This goes back into addVolume, which calls here again for a solution. The chain ends at
    // water as long as water's own State is not kSolution.
    LiquidBodies::addVolume(env, self, amount * kSolventShare, water(env), ::lab::liquid::macroTemp(env));
}

Atom sprite(Env env) { return ::lab::script::playerInstance(env, player::classes::Sprite::id); }
Atom labInstance(Env env, uint32_t name) { return script::construct(env, blockClass(env, name)->atom()); }

void set(Env env, Atom object, const Literal& name, double value) { script::setProperty(env, object, name, number(env, value)); }
void setFlag(Env env, Atom object, const Literal& name, bool value) { script::setProperty(env, object, name, script::toAtom(env, value)); }

// A channel value eased towards its target, outside the dead band, to a
// whole step: rising channels round up as falling ones round down, so each
// frame moves at least one step until the band is reached.
double easeChannel(double current, double target)
{
    if (std::fabs(current - target) <= kColourBand)
        return current;
    // From 100 towards 200 the step gives 105. From 100 towards 103 it gives 100.15, which becomes
    // 101, and towards 97 it gives 99.85, which becomes 99. Plain rounding would leave both short
    // steps at 100 for good.
    const double next = current + (target - current) * kColourStep;
    return target > current ? std::ceil(next) : std::trunc(next);
}

int32_t toInt(Env env, double value) { return script::toInt32(env, number(env, value)); }

// Number text as the runtime writes it.
std::string numberText(Env env, double value) { return ::lab::script::utf8(script::toString(env, number(env, value))); }

// One relaxation step of a component towards 'target'. The step's heat is
// turned into degrees by the component's own heat capacity, so a component
// of a few hundredths of a gram would be thrown far past the target (and
// from there back and forth); the step ends at the target instead.
void relaxTowards(Env env, OxmObject* c, double heat, double target)
{
    const double before = LiquidMassBodies::getTemp(env, c);
    LiquidMassBodies::addThermal(env, c, heat);
    const double after = LiquidMassBodies::getTemp(env, c);
    // A step that stops short of the target is kept. With a target of 25 and a start of 60,
    // landing on 40 stays 40, while landing on 10 is set to 25. A component that starts on the
    // target matches neither case.
    if ((before > target && after < target) || (before < target && after > target))
        LiquidMassBodies::setTemp(env, c, target);
}

} // namespace

// ---- Construction and set-up ----

void LiquidBodies::instanceInit(Env env, OxmObject* self)
{
    coreplayer::eventbodies::constructBase(env, self, {});
    LiquidSlots::set_chemList(self, atomPointer<OxmObject>(script::newArray(env)));
    LiquidSlots::set_Below(self, atomPointer<OxmObject>(sprite(env)));
    LiquidSlots::set_Surface(self, atomPointer<OxmObject>(sprite(env)));
    LiquidSlots::set_BubblePlace(self, atomPointer<OxmObject>(sprite(env)));
    LiquidSlots::set_DropPlace(self, atomPointer<OxmObject>(sprite(env)));
    LiquidSlots::set_SmokePlace(self, atomPointer<OxmObject>(sprite(env)));
    LiquidSlots::set_base(self, atomPointer<OxmObject>(labInstance(env, classes::LiquidBase::names::self)));
    LiquidSlots::set_theVortex(self, atomPointer<OxmObject>(labInstance(env, classes::Vortex::names::self)));
    LiquidSlots::set_color(self, ::lab::liquid::random(env) * 16777215);
    LiquidSlots::set_colorArraySurface(self, atomPointer<OxmObject>(script::newArray(env)));
    LiquidSlots::set_LiquidPourIn(self, atomPointer<OxmObject>(labInstance(env, classes::PourIn::names::self)));
}

void LiquidBodies::init(Env env, OxmObject* self)
{
    Atom base = atomOrNull(LiquidSlots::get_base(self));
    set(env, base, kWidth, ::lab::liquid::screenWidth(env) * 1.4);
    set(env, base, kX, ::lab::liquid::screenWidth(env, 50));
    set(env, base, kY, ::lab::liquid::screenHeight(env, 100));
    setFlag(env, base, kMouseEnabled, false);
    Atom vortex = atomOrNull(LiquidSlots::get_theVortex(self));
    setFlag(env, vortex, kMouseEnabled, false);
    set(env, vortex, kAlpha, 0);
    // The order of adding is the stacking order, later children in front: bubbles lie behind the
    // body, and drops, smoke and the incoming stream lie over the surface.
    for (OxmObject* child : {LiquidSlots::get_BubblePlace(self), LiquidSlots::get_Below(self), LiquidSlots::get_base(self),
             LiquidSlots::get_Surface(self), LiquidSlots::get_DropPlace(self), LiquidSlots::get_SmokePlace(self),
             LiquidSlots::get_LiquidPourIn(self)})
        script::callProperty(env, self->atom(), kAddChild, {atomOrNull(child)});
    Atom smoke = atomOrNull(LiquidSlots::get_SmokePlace(self));
    setFlag(env, smoke, kMouseEnabled, false);
    setFlag(env, smoke, kMouseChildren, false);
    // Screen blending can only lighten what is beneath, so the white surface gradient shows as a
    // sheen and does not cover the liquid.
    script::setProperty(env, atomOrNull(LiquidSlots::get_Surface(self)), called::blendMode, textAtom(env, "screen"));
    setFlag(env, self->atom(), kMouseEnabled, false);
    setFlag(env, self->atom(), kMouseChildren, false);
    // From here on the player calls frameHandler once per frame, and that runs redraw. The slots
    // filled in the constructor must be in place by then.
    script::callProperty(env, self->atom(), called::addEventListener,
        {textAtom(env, "enterFrame"), script::getProperty(env, self->atom(), classes::Liquid::names::frameHandler)});
    calcColor(env, self);
    // The resting position of the surface. calcVolume puts the same values back whenever the
    // vessel is empty.
    LiquidSlots::set_liquidY(self, 0);
    LiquidSlots::set_liquidX(self, ::lab::liquid::screenWidth(env, 50));
}

void LiquidBodies::frameHandler(Env env, OxmObject* self, OxmObject*) { redraw(env, self); }

// ---- Contents ----

void LiquidBodies::addVolume(Env env, OxmObject* self, double amount, OxmObject* chem, double temp)
{
    if (!chem) {
        // Without a chemical every component shares an outflow by its mass.
        // A positive amount without a chemical names nothing to add (a saved
        // record or a report with an unknown code) and is ignored.
        if (!(amount < 0))
            return;
        for (uint32_t i = 0; i < lengthOf(env, list(self)); ++i) {
            OxmObject* c = componentAt(env, list(self), i);
            // Taken again for each component, because an outflow already applied changes the
            // total. The test below keeps an emptied mixture from being divided by zero.
            const double total = getTotalMass(env, self);
            if (c && total > 0)
                LiquidMassBodies::addVolume(env, c, LiquidMassSlots::get_mass(c) / total * amount);
        }
        return;
    }
    // The State also decides which entry counts as a match: a solution merges into the dissolved
    // entry, anything else into the undissolved one.
    const bool solution = ChemSlots::get_State(chem) == kSolution;
    if (OxmObject* found = findComponent(env, self, chem, solution)) {
        // The temperatures are mixed while the component still holds its old amount. With the two
        // calls swapped, the incoming part would be weighed against a mass that already includes
        // it.
        LiquidMassBodies::mergeTemp(env, found, amount, temp);
        LiquidMassBodies::addVolume(env, found, amount);
        if (solution)
            addSolutionParts(env, self, chem, amount);
        return;
    }
    // A new component starts at the surrounding temperature. The temperature passed in counts when
    // there is an entry to merge with.
    const double room = ::lab::liquid::macroTemp(env);
    if (solution) {
        // Ten units of a new solution add 9 of water and then 5 of dissolved chemical. The parts
        // come first, so the heat of dilution does not reach the entry pushed on the next line.
        addSolutionParts(env, self, chem, amount);
        pushComponent(env, self, chem, amount * kSoluteShare, room, true);
    } else {
        pushComponent(env, self, chem, amount, room, false);
    }
}

void LiquidBodies::addSoloVolume(Env env, OxmObject* self, double amount, OxmObject* chem, double temp)
{
    chem = ::lab::script::notNull(env, chem);
    // Works on the dissolved entry whatever the chemical's State, and brings neither solvent nor
    // heat of dilution, unlike a solution that goes through addVolume.
    if (OxmObject* found = findComponent(env, self, chem, true)) {
        LiquidMassBodies::mergeTemp(env, found, amount, temp);
        LiquidMassBodies::addVolume(env, found, amount);
        return;
    }
    pushComponent(env, self, chem, amount, ::lab::liquid::macroTemp(env), true);
}

void LiquidBodies::addToVolume(Env env, OxmObject* self, double amount, OxmObject* chem, double temp, double seconds)
{
    chem = ::lab::script::notNull(env, chem);
    // The duration is handed on when the component already exists. A chemical that is new to the
    // liquid gets its full amount at once.
    if (OxmObject* found = findComponent(env, self, chem, false)) {
        LiquidMassBodies::mergeTemp(env, found, amount, temp);
        LiquidMassBodies::addToVolume(env, found, amount, seconds);
        return;
    }
    pushComponent(env, self, chem, amount, ::lab::liquid::macroTemp(env), false);
}

void LiquidBodies::addToSoloVolume(Env env, OxmObject* self, double amount, OxmObject* chem, double temp, double seconds)
{
    chem = ::lab::script::notNull(env, chem);
    // The dissolved counterpart of addToVolume, with the same rule: the duration matters for an
    // existing entry, not for a new one.
    if (OxmObject* found = findComponent(env, self, chem, true)) {
        LiquidMassBodies::mergeTemp(env, found, amount, temp);
        LiquidMassBodies::addToVolume(env, found, amount, seconds);
        return;
    }
    pushComponent(env, self, chem, amount, ::lab::liquid::macroTemp(env), true);
}

void LiquidBodies::addMeltVolume(Env env, OxmObject* self, double amount, OxmObject* chem, double temp)
{
    chem = ::lab::script::notNull(env, chem);
    if (OxmObject* found = findComponent(env, self, chem, false)) {
        LiquidMassBodies::mergeTemp(env, found, amount, temp);
        // Looks for the very same object again after the merge. If the component has dropped out
        // of the list by then, the amount is not added to an entry the liquid no longer holds.
        bool listed = false;
        for (uint32_t i = 0; i < lengthOf(env, list(self)) && !listed; ++i)
            listed = entryAt(env, list(self), i) == found;
        if (listed)
            LiquidMassBodies::addVolume(env, found, amount);
        return;
    }
    // A melting piece's liquid keeps the piece's temperature.
    pushComponent(env, self, chem, amount, temp, false);
}

void LiquidBodies::addThermal(Env env, OxmObject* self, double heat)
{
    // Every component gets the heat undivided, and an undissolved one gets it a thousandfold: a
    // heat of 2 is 2 for a solute and 2000 for the rest.
    for (uint32_t i = 0; i < lengthOf(env, list(self)); ++i)
        if (OxmObject* c = componentAt(env, list(self), i))
            LiquidMassBodies::addThermal(env, c, LiquidMassBodies::isSolute(env, c) ? heat : heat * kUndissolvedHeat);
    // Cooling and small heats make no smoke. A heat of 50 gives a strength of 0.01.
    if (heat > 10)
        createSmoke(env, self, heat / 5000, 0, 0);
}

void LiquidBodies::mergeTemp(Env env, OxmObject* self, double amount, double temp)
{
    // Each living component is merged with the whole incoming amount, not with a share of it.
    for (uint32_t i = 0; i < lengthOf(env, list(self)); ++i)
        if (OxmObject* c = componentAt(env, list(self), i); c && living(c))
            LiquidMassBodies::mergeTemp(env, c, amount, temp);
}

void LiquidBodies::removeChem(Env env, OxmObject* self, Atom component) { ::lab::liquid::removeFrom(env, list(self), component); }

void LiquidBodies::removeAllChem(Env env, OxmObject* self)
{
    // Living components are cleared one by one before the list is dropped. The new array also
    // discards entries that the loop skipped. No sound is played and no pour is reported here;
    // clearLiquid does that.
    for (uint32_t i = 0; i < lengthOf(env, list(self)); ++i)
        if (OxmObject* c = componentAt(env, list(self), i); c && living(c))
            LiquidMassBodies::doClear(env, c);
    LiquidSlots::set_chemList(self, atomPointer<OxmObject>(script::newArray(env)));
}

// ---- Queries ----

double LiquidBodies::getTotalVolume(Env env, OxmObject* self)
{
    // More than a query: it also refreshes the viscosity and the frozen flag, and it can start
    // freezing. Calling it an extra time in a frame can therefore add smoke.
    double total = 0;
    for (uint32_t i = 0; i < lengthOf(env, list(self)); ++i)
        if (OxmObject* c = componentAt(env, list(self), i); c && living(c))
            total += LiquidMassBodies::getVolume(env, c);
    // Viscosity follows the water's temperature, or the mixture's without water.
    double visco = kWaterVisco;
    // An empty liquid keeps the default viscosity and so counts as not frozen, which resets the
    // flag once the vessel has been emptied.
    if (total > 0) {
        OxmObject* w = getWater(env, self);
        const double t = w ? LiquidMassBodies::getTemp(env, w) : getAvgTemp(env, self);
        // At 25 degrees the result is 0.66 and at 2 degrees 0.2. At 1.25 degrees it is -0.1, which
        // counts as frozen below; the change comes near 1.43 degrees. The test against 1 keeps the
        // division away from zero and from negative temperatures.
        visco = t > 1 ? kWaterVisco - 1 / t : 0;
    }
    if (visco > 0) {
        LiquidSlots::set_visco(self, visco);
        LiquidSlots::set_isFrozen(self, false);
    } else {
        LiquidSlots::set_visco(self, 0);
        // Freeze runs on the change to frozen; later calls while still frozen just add smoke. The
        // flag is set before Freeze, so a volume query made from inside it would not start
        // freezing a second time.
        if (LiquidSlots::get_isFrozen(self)) {
            createSmoke(env, self, 1, 0, 0);
        } else {
            LiquidSlots::set_isFrozen(self, true);
            Freeze(env, self);
        }
    }
    return total;
}

double LiquidBodies::getMassVolume(Env env, OxmObject* self)
{
    // In a frozen liquid the pieces push nothing aside.
    if (LiquidSlots::get_isFrozen(self))
        return 0;
    OxmObject* pieces = mainStaticSlots::get_MassLib(::lab::liquid::mainClass(env));
    if (!pieces)
        return 0;
    // In the registry's number order, so that the sum is the same in every run.
    double total = 0;
    ::lab::pieces::forEachPiece(env, ::lab::liquid::mainClass(env), [&](Atom piece) {
        // Pieces that are not alive or have no body are passed over before their methods are
        // called.
        if (!script::toBoolean(env, script::getProperty(env, piece, called::Life)) || isNullOrUndefinedAtom(script::getProperty(env, piece, called::body)))
            return true;
        // A drawn piece raises the level by a tenth of its volume: one of 50 adds 5.
        if (script::toBoolean(env, script::callProperty(env, piece, called::isDrawn)))
            total += kSubmergedShare * script::toNumber(env, script::callProperty(env, piece, called::getVolume));
        return true;
    });
    return total;
}

double LiquidBodies::getCapVolume(Env env, OxmObject*)
{
    // The screen's area turned into volume units. At 600 by 400 with a screenRes of 1000 it is
    // 240. calcVolume multiplies by the same factor to get back to screen units.
    return ::lab::liquid::screenHeight(env, 100) * ::lab::liquid::screenWidth(env, 100) / ::lab::liquid::screenRes(env);
}

double LiquidBodies::getTotalMass(Env env, OxmObject* self)
{
    double total = 0;
    for (uint32_t i = 0; i < lengthOf(env, list(self)); ++i)
        if (OxmObject* c = componentAt(env, list(self), i); c && living(c))
            total += LiquidMassBodies::getMass(env, c);
    return total;
}

double LiquidBodies::getAvgTemp(Env env, OxmObject* self)
{
    // The mean is weighted by mass: 30 at 20 degrees and 10 at 60 degrees give 1200 / 40, so 30
    // degrees.
    double heat = 0;
    for (uint32_t i = 0; i < lengthOf(env, list(self)); ++i)
        if (OxmObject* c = componentAt(env, list(self), i); c && living(c))
            heat += LiquidMassBodies::getMass(env, c) * LiquidMassBodies::getTemp(env, c);
    // With no living mass this is zero divided by zero, which gives not-a-number. Callers have to
    // allow for it; calcTemp does so through its comparison.
    return heat / getTotalMass(env, self);
}

double LiquidBodies::getDensity(Env env, OxmObject* self)
{
    double weighted = 0;
    double mass = 0;
    for (uint32_t i = 0; i < lengthOf(env, list(self)); ++i)
        if (OxmObject* c = componentAt(env, list(self), i); c && living(c)) {
            weighted += LiquidMassBodies::getMass(env, c) * LiquidMassBodies::getDensity(env, c);
            mass += LiquidMassBodies::getMass(env, c);
        }
    // An empty liquid has density 0, where getAvgTemp gives not-a-number. For 30 of density 1 and
    // 10 of density 2 the result is 50 / 40, so 1.25.
    return mass == 0 ? 0 : weighted / mass;
}

OxmObject* LiquidBodies::getWater(Env env, OxmObject* self)
{
    // The first match counts whether or not it is living or dissolved, unlike in the totals above,
    // which skip what is not living.
    for (uint32_t i = 0; i < lengthOf(env, list(self)); ++i)
        if (OxmObject* c = componentAt(env, list(self), i); c && codeOf(env, c) == "H2O")
            return c;
    return nullptr;
}

OxmObject* LiquidBodies::getTinter(Env env, OxmObject* self)
{
    // The first tinter in the component list wins; the order of kTinters does not matter.
    for (uint32_t i = 0; i < lengthOf(env, list(self)); ++i) {
        OxmObject* c = componentAt(env, list(self), i);
        if (!c)
            continue;
        const std::string code = codeOf(env, c);
        for (const char* tinter : kTinters)
            if (code == tinter)
                return c;
    }
    return nullptr;
}

OxmObject* LiquidBodies::getSolo(Env env, OxmObject* self, OxmObject* chem)
{
    // The same match that findComponent makes, open to other classes. The component need not be
    // living.
    const std::string code = ::lab::liquid::codeOfChem(env, chem);
    for (uint32_t i = 0; i < lengthOf(env, list(self)); ++i)
        if (OxmObject* c = componentAt(env, list(self), i); c && LiquidMassBodies::isSolute(env, c) && codeOf(env, c) == code)
            return c;
    return nullptr;
}

OxmObject* LiquidBodies::getNoSolo(Env env, OxmObject* self, OxmObject* chem)
{
    const std::string code = ::lab::liquid::codeOfChem(env, chem);
    for (uint32_t i = 0; i < lengthOf(env, list(self)); ++i)
        if (OxmObject* c = componentAt(env, list(self), i); c && !LiquidMassBodies::isSolute(env, c) && codeOf(env, c) == code)
            return c;
    return nullptr;
}

// Aqua regia: exactly two components, living or not, of nitric or hydrochloric acid.
bool LiquidBodies::isAquaRegia(Env env, OxmObject* self)
{
    int acids = 0;
    for (uint32_t i = 0; i < lengthOf(env, list(self)); ++i)
        if (OxmObject* c = componentAt(env, list(self), i)) {
            const std::string code = codeOf(env, c);
            acids += code == "HNO3" || code == "HCl";
        }
    // A third matching entry makes the answer false again.
    return acids == 2;
}

double LiquidBodies::getColor(Env, OxmObject* self) { return LiquidSlots::get_color(self); }
// Gives what the last getTotalVolume stored. It is not worked out anew, so it can lag behind a
// change of temperature.
double LiquidBodies::getVisco(Env, OxmObject* self) { return LiquidSlots::get_visco(self); }
double LiquidBodies::getLiquidX(Env, OxmObject* self) { return LiquidSlots::get_liquidX(self); }
double LiquidBodies::getLiquidY(Env, OxmObject* self) { return LiquidSlots::get_liquidY(self); }

double LiquidBodies::getLiquidHeight(Env env, OxmObject* self)
{
    // Measured on the drawn sprite, so it follows the last drawing and not a volume changed since.
    return script::toNumber(env, script::getProperty(env, atomOrNull(LiquidSlots::get_Below(self)), kHeight));
}

double LiquidBodies::getLiquidWidth(Env env, OxmObject* self)
{
    return script::toNumber(env, script::getProperty(env, atomOrNull(LiquidSlots::get_Below(self)), kWidth));
}

// ---- The model's frame steps ----

void LiquidBodies::calcColor(Env env, OxmObject* self)
{
    ClassClosure* mixer = blockClass(env, classes::AverageColor::names::self);
    OxmObject* components = list(self);
    // In an empty vessel the colour is taken over at once, so the first liquid poured in does not
    // fade from the colour of an earlier one. After that each call moves it one step.
    if (LiquidSlots::get_realVolume(self) == 0) {
        LiquidSlots::set_color(self, AverageColorBodies::static_CalcColor(env, mixer, components));
        LiquidSlots::set_colorAlpha(self, AverageColorBodies::static_CalcAlpha(env, mixer, components));
    } else {
        // Unsigned, so the shifts below bring in zeros from the left whatever the top bit is.
        const uint32_t target = uint32_t(toInt(env, AverageColorBodies::static_CalcColor(env, mixer, components)));
        const uint32_t current = uint32_t(toInt(env, LiquidSlots::get_color(self)));
        const double r = easeChannel((current >> 16) & 0xff, (target >> 16) & 0xff);
        const double g = easeChannel((current >> 8) & 0xff, (target >> 8) & 0xff);
        const double b = easeChannel(current & 0xff, target & 0xff);
        ClassClosure* convert = blockClass(env, classes::ConvertColor::names::self);
        LiquidSlots::set_color(self, ConvertColorBodies::static_RGBToHex(env, convert, int32_t(r), int32_t(g), int32_t(b)));
        double alpha = AverageColorBodies::static_CalcAlpha(env, mixer, components);
        // Up to a volume of 3 the target opacity is a tenth, so 0.5 becomes 0.05 and a thin
        // remainder is almost clear.
        if (LiquidSlots::get_realVolume(self) <= 3)
            alpha *= 0.1;
        const double shown = LiquidSlots::get_colorAlpha(self);
        // From 0.2 towards 0.6 one call gives 0.22. Inside the band the opacity rests.
        if (std::fabs(alpha - shown) > kAlphaBand)
            LiquidSlots::set_colorAlpha(self, shown + (alpha - shown) * kColourStep);
    }
    // The body's gradient runs from the colour to its tint; the channels of
    // the tint are not clamped, and a grey keeps its own colour.
    const double colour = LiquidSlots::get_color(self);
    const uint32_t c = uint32_t(toInt(env, colour));
    const int32_t r = int32_t((c >> 16) & 0xff), g = int32_t((c >> 8) & 0xff), b = int32_t(c & 0xff);
    ClassClosure* convert = blockClass(env, classes::ConvertColor::names::self);
    // A colour of 100, 150, 200 gets the tint 90, 166, 230.
    const double tint = r == g && g == b ? colour : double(ConvertColorBodies::static_RGBToHex(env, convert, r - 10, g + 16, b + 30));
    const double alpha = LiquidSlots::get_colorAlpha(self);
    // Two gradient stops, colour and opacity in matching order. The second stop has a tenth of the
    // opacity, so the body thins out towards the tint.
    LiquidSlots::set_colorArray(self, atomPointer<OxmObject>(script::newArray(env, {number(env, colour), number(env, tint)})));
    LiquidSlots::set_alphaArray(self, atomPointer<OxmObject>(script::newArray(env, {number(env, alpha), number(env, alpha * 0.1)})));
    LiquidSlots::set_colorArraySurface(self, atomPointer<OxmObject>(script::newArray(env, {number(env, 0xFFFFFF), number(env, 0xFFFFFF)})));
    LiquidSlots::set_alphaArraySurface(self, atomPointer<OxmObject>(script::newArray(env, {number(env, 0.02), number(env, 0.05)})));
}

void LiquidBodies::calcVolume(Env env, OxmObject* self)
{
    double volume = getTotalVolume(env, self) + getMassVolume(env, self);
    // The level stops at four fifths of the screen. With a capacity of 240 the limit is 192, and a
    // volume of 300 is shown as 192; the components themselves keep their masses.
    const double cap = kCapShare * getCapVolume(env, self);
    if (volume > cap)
        volume = cap;
    LiquidSlots::set_realVolume(self, volume);
    // The same volume in screen units. The two slots must be set together, as the emptying branch
    // below does too.
    LiquidSlots::set_liquidVolume(self, volume * ::lab::liquid::screenRes(env));
    if (volume <= 0) {
        // Visibility doubles as a memory of the last state: pourStop runs on the call that finds
        // the vessel newly empty, not on every empty frame.
        if (script::toBoolean(env, script::getProperty(env, self->atom(), kVisible))) {
            LiquidSlots::set_realVolume(self, 0);
            LiquidSlots::set_liquidVolume(self, 0);
            setFlag(env, self->atom(), kVisible, false);
            pourStop(env, self);
        }
        LiquidSlots::set_liquidY(self, 0);
        LiquidSlots::set_liquidX(self, ::lab::liquid::screenWidth(env, 50));
    } else {
        setFlag(env, self->atom(), kVisible, true);
    }
}

void LiquidBodies::calcTemp(Env env, OxmObject* self)
{
    const double room = ::lab::liquid::macroTemp(env);
    // Each component is handled in two steps, and either may take it out of the list. stillAt
    // checks for that before the component or its index is used again.
    for (uint32_t i = 0; i < lengthOf(env, list(self)); ++i) {
        OxmObject* c = componentAt(env, list(self), i);
        if (!c)
            continue;
        // Towards room temperature, then towards the mixture's average.
        const double d = LiquidMassBodies::getTemp(env, c) - room;
        if (d != 0) {
            // The heat is minus half the distance: a component 40 degrees too warm gets -20, and
            // one 40 degrees too cold gets 20.
            relaxTowards(env, c, d * -0.5, room);
            // The decision uses the excess before the step, the strength the excess after it. A
            // component that is still 20 degrees above room gives 0.5.
            if (d > 15 && stillAt(env, list(self), i, c))
                createSmoke(env, self, (LiquidMassBodies::getTemp(env, c) - room) / 40, 0, 0);
        }
        // The slot may now hold a different component or none, so the second step is skipped.
        if (!stillAt(env, list(self), i, c))
            continue;
        // Taken after the room step and anew for each component, so it includes the changes
        // already made to the ones before it.
        const double average = getAvgTemp(env, self);
        const double e = LiquidMassBodies::getTemp(env, c) - average;
        if (e != 0) {
            relaxTowards(env, c, -e, average);
            if (e > 10 && stillAt(env, list(self), i, c))
                createSmoke(env, self, (LiquidMassBodies::getTemp(env, c) - room) / 40, 0, 0);
        }
    }
    // Boiling: an average above 45 degrees.
    double a = getAvgTemp(env, self) - room;
    // Not-a-number fails this test, so an empty vessel lands in the branch that stops the sound.
    // At 85 degrees in a room of 25 the excess is 60 and the volume 0.05.
    if (a > 20) {
        ::lab::liquid::streamSound(env, classes::Au_Boil::names::self, (a - 20) / 800, 0);
        // The limit comes after the sound, whose volume therefore keeps rising. It holds the value
        // below to 80 at most, which bounds the chances of spreading and bubbling at 0.08 and 0.4
        // per call.
        if (a > 100)
            a = 100;
        const double t = a - 20;
        if (a > 70 && ::lab::liquid::random(env) < t / 1000)
            startSpread(env, self, ::lab::liquid::random(env) * ::lab::liquid::screenWidth(env, 100), t / 10);
        // An excess of 60 gives a chance of 0.2 per call, and the bubble's last argument is then
        // 2. Its height is a random share of the liquid's.
        if (::lab::liquid::random(env) < t / 200) {
            const double y = LiquidSlots::get_liquidY(self);
            createBubble(env, self, 0, ::lab::liquid::screenY(env, y) + y * ::lab::liquid::random(env), MathNatives::round(t / 20));
        }
    } else {
        // Not boiling, or an empty vessel's not-a-number average.
        ::lab::liquid::stopSound(env, classes::Au_Boil::names::self);
    }
}

void LiquidBodies::calcDepth(Env env, OxmObject* self)
{
    const double z = std::fabs(::lab::liquid::tiltZ(env));
    const double h = ::lab::liquid::screenHeight(env, 100);
    const double ratio = LiquidSlots::get_depthRatio(self);
    // A vessel that is nearly level still gets a small depth. With a height of 400 and a ratio of
    // 1, a tilt of 0.1 gives 12 and a tilt of 0.5 gives 200.
    const double target = z > 0.12 ? z * h * ratio : std::fabs(h * 0.03 * ratio);
    LiquidSlots::set_targetDepth(self, target);
    const double depth = LiquidSlots::get_depth(self);
    const double visco = LiquidSlots::get_visco(self);
    // The step grows with the viscosity value and with the gap. At 0.66, a gap of 100 and a height
    // of 400, the share is 0.2772 + 0.165, so the depth moves by about 44. When frozen the value
    // is 0 and the depth stands still.
    LiquidSlots::set_depth(self, depth + (visco * 0.42 + std::fabs(target - depth) / h * visco) * (target - depth));
}

// ---- Pour accounting ----

void LiquidBodies::rememberAllChemVolume(Env env, OxmObject* self)
{
    // Masses are stored under the component's own list index, and getAllChemVolume reads them back
    // by that index. The list must keep its order between the two calls.
    Atom remembered = script::newArray(env);
    for (uint32_t i = 0; i < lengthOf(env, list(self)); ++i)
        if (OxmObject* c = componentAt(env, list(self), i))
            ::lab::script::setIndexed(env, remembered, i, number(env, LiquidMassSlots::get_mass(c)));
    LiquidSlots::set_pourTrafficList(self, atomPointer<OxmObject>(remembered));
}

String* LiquidBodies::getAllChem(Env env, OxmObject* self)
{
    // Every field ends with an underscore, the last one too: "H2O_HCl_". The volume and
    // temperature texts walk the list in the same way, so equal positions in the three texts
    // belong to the same component.
    std::string text;
    for (uint32_t i = 0; i < lengthOf(env, list(self)); ++i)
        if (OxmObject* c = componentAt(env, list(self), i))
            text += codeOf(env, c) + "_";
    return ::lab::script::newText(env, text);
}

String* LiquidBodies::getAllChemVolume(Env env, OxmObject* self)
{
    std::string text;
    OxmObject* remembered = LiquidSlots::get_pourTrafficList(self);
    for (uint32_t i = 0; i < lengthOf(env, list(self)); ++i)
        if (OxmObject* c = componentAt(env, list(self), i)) {
            // Without an earlier rememberAllChemVolume there is nothing to compare with, and
            // not-a-number is written out. With 50 remembered and 42 left the field is 8; the sign
            // is dropped, so a gain reads like a loss.
            const double before = remembered ? script::toNumber(env, ::lab::script::getIndexed(env, remembered->atom(), i)) : NAN;
            text += numberText(env, std::fabs(before - LiquidMassSlots::get_mass(c))) + "_";
        }
    return ::lab::script::newText(env, text);
}

String* LiquidBodies::getAllChemTemp(Env env, OxmObject* self)
{
    std::string text;
    for (uint32_t i = 0; i < lengthOf(env, list(self)); ++i)
        if (OxmObject* c = componentAt(env, list(self), i))
            text += numberText(env, LiquidMassBodies::getTemp(env, c)) + "_";
    return ::lab::script::newText(env, text);
}

void LiquidBodies::clearLiquid(Env env, OxmObject* self)
{
    // Nothing to pour out means no sound and no report either.
    if (lengthOf(env, list(self)) == 0)
        return;
    const double volume = LiquidSlots::get_realVolume(self);
    // A volume of exactly 50 or 150 belongs to the middle range.
    if (volume < 50)
        ::lab::liquid::playSound(env, classes::Au_Pour_fast::names::self, 0.6);
    else if (volume > 150)
        ::lab::liquid::playSound(env, classes::Au_Pour_fast_large::names::self, 0.8);
    else
        ::lab::liquid::playSound(env, classes::Au_Pour_fast_small::names::self, 0.8);
    // Has to come before the clearing, since the amount reported is the difference from these
    // masses.
    rememberAllChemVolume(env, self);
    for (uint32_t i = 0; i < lengthOf(env, list(self)); ++i)
        if (OxmObject* c = componentAt(env, list(self), i); c && living(c))
            LiquidMassBodies::doClear(env, c);
    // The paired device gets all of it: each component's whole mass.
    ::lab::liquid::sendPourReport(env, self);
    ::lab::liquid::sendPourStop(env);
    // Replaced last, because getAllChem, getAllChemVolume and getAllChemTemp read the list and
    // would return empty texts for a new one.
    LiquidSlots::set_chemList(self, atomPointer<OxmObject>(script::newArray(env)));
}

} // namespace qorex::scriptblocks::lab

namespace lab::liquid {

bool wetsGlass(qorex::script::Env env, qorex::OxmObject* liquid)
{
    using namespace qorex::scriptblocks::lab;
    // Both sums take living components alone, so cleared mercury no longer counts.
    double all = 0, mercury = 0;
    for (uint32_t i = 0; i < lengthOf(env, list(liquid)); ++i)
        if (qorex::OxmObject* c = componentAt(env, list(liquid), i); c && living(c)) {
            all += LiquidMassSlots::get_mass(c);
            if (codeOf(env, c) == "Hg")
                mercury += LiquidMassSlots::get_mass(c);
        }
    // Mercury must hold more than half of the mass to keep the glass dry: 60 of 100 gives false,
    // 50 of 100 gives true. An empty liquid gives true as well.
    return !(mercury > all / 2);
}

} // namespace lab::liquid
