// The gas layer on the typed layer: the atmosphere and the gases added to
// it, their heat, the leak of every gas but oxygen and nitrogen while the
// open vessel is turned over, and the full-screen tint of the mixture.

#include "lab/model/support/LabScript.h"
#include "scriptblocks/lab/classes/AverageColor.h"
#include "scriptblocks/lab/classes/Chem.h"
#include "scriptblocks/lab/classes/Gas.h"
#include "scriptblocks/lab/classes/GasMass.h"
#include "scriptblocks/lab/LabCalledNames.h"
#include "scriptblocks/player/ids/ColorTransformIds.h"
#include "scriptblocks/player/ids/SpriteIds.h"

#include "lab/model/liquid/LiquidScript.h"
#include "player/events/bodies/EventBodySupport.h"
#include "vm/core/classes/ClassClosure.h"
#include "vm/core/dispatch/DispatchTable.h"
#include "vm/core/objects/ObjectAtom.h"
#include "vm/core/objects/OxmObject.h"
#include "vm/core/toplevel/Toplevel.h"
#include "vm/core/traits/Traits.h"

#include <cmath>
#include <numbers>

namespace qorex::scriptblocks::lab {

namespace {

using ::lab::liquid::entryAt;
using ::lab::liquid::lengthOf;
using ::lab::liquid::number;
using ::lab::script::blockClass;
using ::lab::script::textAtom;
using script::Env;
using script::Literal;

using namespace ::lab::script::display;

// Keeps a list of gas records and turns it into a faint colour laid over the whole screen.
// Construction makes an empty list and a bare sprite; init then puts in the two starting gases and
// paints the sprite, so it belongs before the first update. Gases and heat arrive through the add
// methods, which change existing records in place. Each update first lets gas escape and then
// mixes the colour from what is left. The opacity on show is carried between updates in talpha, so
// the tint fades instead of jumping.
constexpr double kAtmosphereMass = 99999;
// The share that stays after one leaking update: a mass of 10 goes to 8, then to 6.4.
constexpr double kLeakKept = 0.8;
constexpr double kTintShare = 0.3;
// The share of the remaining gap closed per update. From 0 towards 0.2 the first step is 0.0016.
constexpr double kTintStep = 0.008;
constexpr double kTintBand = 0.001;

ClassClosure* gasMassClass(Env env) { return blockClass(env, classes::GasMass::names::self); }

// Gives null for an entry that is not a gas record, so the loops below can skip it without a cast
// going wrong.
OxmObject* recordAt(Env env, OxmObject* list, uint32_t index)
{
    OxmObject* entry = entryAt(env, list, index);
    if (!entry)
        return nullptr;
    Traits* record = gasMassClass(env)->ivtable()->traits();
    return env.toplevel()->toTraits(entry->atom())->isSubtypeOf(record) ? entry : nullptr;
}

Atom newRecord(Env env, const char* code, double mass, double temp)
{
    return script::construct(env, gasMassClass(env)->atom(), {textAtom(env, code), number(env, mass), number(env, temp)});
}

std::string codeOf(Env env, OxmObject* record) { return ::lab::liquid::codeOfChem(env, GasMassSlots::get_chem(record)); }

} // namespace

void GasBodies::instanceInit(Env env, OxmObject* self)
{
    coreplayer::eventbodies::constructBase(env, self, {});
    GasSlots::set_chemList(self, atomPointer<OxmObject>(script::newArray(env)));
    GasSlots::set_sprite(self, atomPointer<OxmObject>(::lab::script::playerInstance(env, player::classes::Sprite::id)));
}

void GasBodies::init(Env env, OxmObject* self)
{
    Atom atmosphere = script::newArray(env, {newRecord(env, "O2", kAtmosphereMass, 25), newRecord(env, "N2", kAtmosphereMass, 25)});
    GasSlots::set_chemList(self, atomPointer<OxmObject>(atmosphere));
    drawSprite(env, self);
    // The layer covers the screen, so it and its child must let the mouse through to what lies
    // beneath.
    script::setProperty(env, self->atom(), kMouseEnabled, kFalseAtom);
    script::setProperty(env, self->atom(), kMouseChildren, kFalseAtom);
}

void GasBodies::drawSprite(Env env, OxmObject* self)
{
    Atom sprite = atomOrNull(GasSlots::get_sprite(self));
    Atom graphics = ::lab::liquid::graphicsOf(env, sprite);
    // Painted opaque black. The clip's own alpha, set to 0 below, does the fading, and calcColor
    // swaps the black for the mixture's colour.
    script::callProperty(env, graphics, called::beginFill, {number(env, 0), number(env, 1)});
    script::callProperty(env, graphics, called::drawRect,
        {number(env, 0), number(env, 0), number(env, ::lab::liquid::screenWidth(env, 100)),
            number(env, ::lab::liquid::screenHeight(env, 100))});
    script::callProperty(env, graphics, called::endFill);
    script::setProperty(env, self->atom(), kAlpha, number(env, 0));
    GasSlots::set_talpha(self, 0);
    script::callProperty(env, self->atom(), kAddChild, {sprite});
}

void GasBodies::update(Env env, OxmObject* self)
{
    leak(env, self);
    calcColor(env, self);
}

void GasBodies::addGas(Env env, OxmObject* self, OxmObject* chem, double mass)
{
    // Written as a negated test so that a not-a-number mass is turned away too, along with a mass
    // equal to the minimum.
    if (!(mass > ::lab::liquid::minGasMass(env)))
        return;
    const std::string code = ::lab::liquid::codeOfChem(env, chem);
    OxmObject* list = GasSlots::get_chemList(self);
    // Gases are matched by code and not by object, so a second Chem object with the same code adds
    // to the existing record.
    for (uint32_t i = 0; i < lengthOf(env, list); ++i)
        if (OxmObject* record = recordAt(env, list, i); record && codeOf(env, record) == code) {
            GasMassBodies::addMass(env, record, mass);
            return;
        }
    // A new gas holds what was given.
    ::lab::script::push(env, atomOrNull(list),
        script::construct(env, gasMassClass(env)->atom(), {script::toAtom(env, ChemSlots::get_CName(chem)), script::toAtom(env, mass)}));
}

void GasBodies::addThermal(Env env, OxmObject* self, double heat)
{
    // Each record gets the full heat, not a share of it: a heat of 2 gives every record 2000.
    OxmObject* list = GasSlots::get_chemList(self);
    for (uint32_t i = 0; i < lengthOf(env, list); ++i)
        if (OxmObject* record = recordAt(env, list, i))
            GasMassBodies::addThermal(env, record, heat * 1000);
}

void GasBodies::removeChem(Env env, OxmObject* self, Atom component) { ::lab::liquid::removeFrom(env, GasSlots::get_chemList(self), component); }

void GasBodies::leak(Env env, OxmObject* self)
{
    // Gas escapes past a quarter turn to either side, about 1.57 radians: 1.6 leaks, 1.5 does not.
    // A locked cap stops it at any angle.
    const double tilt = ::lab::liquid::tilt(env);
    if (!::lab::liquid::capLocked(env) && (tilt > std::numbers::pi / 2 || tilt < -std::numbers::pi / 2))
        removeOtherGas(env, self);
}

void GasBodies::removeOtherGas(Env env, OxmObject* self)
{
    // The list and its length are read again on each pass, so a list that gets shorter in the loop
    // is not read past its end.
    for (uint32_t i = 0; i < lengthOf(env, GasSlots::get_chemList(self)); ++i) {
        OxmObject* record = recordAt(env, GasSlots::get_chemList(self), i);
        if (!record)
            continue;
        const std::string code = codeOf(env, record);
        if (code != "O2" && code != "N2")
            GasMassBodies::setMass(env, record, GasMassSlots::get_mass(record) * kLeakKept);
    }
}

void GasBodies::calcColor(Env env, OxmObject* self)
{
    ClassClosure* mixer = blockClass(env, classes::AverageColor::names::self);
    OxmObject* list = GasSlots::get_chemList(self);
    GasSlots::set_color(self, AverageColorBodies::static_CalcColorGas(env, mixer, list));
    const double target = AverageColorBodies::static_CalcAlphaGas(env, mixer, list) * kTintShare;
    GasSlots::set_colorAlpha(self, target);
    // With nothing to tint, the sprite keeps its last colour while the opacity eases down to 0, so
    // the fade-out does not change hue.
    if (target > 0) {
        // The colour replaces the sprite's channels; its alpha is the clip's.
        Atom transform = ::lab::script::playerInstance(env, player::classes::ColorTransform::id,
            {number(env, 1), number(env, 1), number(env, 1), number(env, 1), number(env, 0),
                number(env, 0), number(env, 0), number(env, 0)});
        script::setProperty(env, transform, called::color, script::toAtom(env, script::toInt32(env, number(env, GasSlots::get_color(self)))));
        Atom spriteTransform = script::getProperty(env, atomOrNull(GasSlots::get_sprite(self)), called::transform);
        script::setProperty(env, spriteTransform, called::colorTransform, transform);
    }
    // Inside the band the opacity rests where it is, so it can settle up to 0.001 away from the
    // target.
    const double shown = GasSlots::get_talpha(self);
    if (std::fabs(target - shown) > kTintBand)
        GasSlots::set_talpha(self, shown + (target - shown) * kTintStep);
    script::setProperty(env, self->atom(), kAlpha, number(env, GasSlots::get_talpha(self)));
}

} // namespace qorex::scriptblocks::lab
