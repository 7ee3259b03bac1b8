// LiquidMass and GasMass on the typed layer: a chemical's amount and
// temperature in the vessel's liquid or in the gas above it.

#include "scriptblocks/lab/classes/Chem.h"
#include "scriptblocks/lab/classes/Database.h"
#include "scriptblocks/lab/classes/GasMass.h"
#include "scriptblocks/lab/classes/LiquidMass.h"
#include "scriptblocks/lab/classes/Macro.h"
#include "scriptblocks/lab/classes/None.h"
#include "scriptblocks/lab/classes/Tween.h"
#include "scriptblocks/lab/classes/main.h"
#include "scriptblocks/lab/LabCalledNames.h"

#include "lab/model/chemistry/Phase.h"
#include "lab/model/support/LabScript.h"
#include "vm/core/classes/ClassClosure.h"
#include "vm/core/objects/ObjectAtom.h"
#include "vm/core/objects/OxmObject.h"
#include "vm/core/strings/String.h"

namespace qorex::scriptblocks::lab {

namespace {

using ::lab::script::blockClass;
using ::lab::script::notNull;
using ::lab::script::textAtom;
using script::Env;
using script::Literal;

constexpr double kBoilStep = 0.002;       // grams a boiling component loses per check
constexpr double kSoluteVolumeShare = 5;  // a solute takes a fifth of its volume

ClassClosure* macro(Env env) { return blockClass(env, classes::Macro::names::self); }
double minLiquidMass(Env env) { return MacroStaticSlots::get_MIN_LIQUID_MASS(macro(env)); }
double maxTempChange(Env env) { return MacroStaticSlots::get_MAX_TEMP_CHANGE(macro(env)); }

Atom mainLiquid(Env env) { return mainStaticSlots::get_MainLiquid(blockClass(env, classes::main::names::self)); }
Atom mainGas(Env env) { return mainStaticSlots::get_MainGas(blockClass(env, classes::main::names::self)); }

OxmObject* chemOf(Env env, OxmObject* liquidMass) { return notNull(env, LiquidMassSlots::get_chem(liquidMass)); }

// The atmosphere's oxygen and nitrogen keep their amounts.
bool isAtmosphere(Env env, OxmObject* gasMass)
{
    String* code = ChemSlots::get_CName(notNull(env, GasMassSlots::get_chem(gasMass)));
    const std::string text = ::lab::script::utf8(code);
    return text == "O2" || text == "N2";
}

} // namespace

// ---- LiquidMass ----

void LiquidMassBodies::instanceInit(Env, OxmObject* self, OxmObject* chem, double mass, double temp, bool soluted)
{
    LiquidMassSlots::set_mass(self, mass);
    LiquidMassSlots::set_tomass(self, mass);
    LiquidMassSlots::set_temp(self, temp);
    LiquidMassSlots::set_chem(self, chem);
    LiquidMassSlots::set_soluted(self, soluted);
}

void LiquidMassBodies::massCheck(Env env, OxmObject* self)
{
    if (LiquidMassSlots::get_mass(self) < minLiquidMass(env)) {
        LiquidMassSlots::set_mass(self, 0);
        LiquidMassSlots::set_Life(self, false);
        Destroy(env, self);
    }
}

double LiquidMassBodies::getMol(Env env, OxmObject* self) { return LiquidMassSlots::get_mass(self) / ChemSlots::get_Mm(chemOf(env, self)); }

void LiquidMassBodies::doClear(Env, OxmObject* self)
{
    LiquidMassSlots::set_mass(self, 0);
    LiquidMassSlots::set_Life(self, false);
}

void LiquidMassBodies::setMass(Env env, OxmObject* self, double m)
{
    LiquidMassSlots::set_mass(self, m);
    massCheck(env, self);
}

void LiquidMassBodies::addMass(Env env, OxmObject* self, double d)
{
    LiquidMassSlots::set_mass(self, LiquidMassSlots::get_mass(self) + d);
    LiquidMassSlots::set_tomass(self, LiquidMassSlots::get_mass(self));
    massCheck(env, self);
}

void LiquidMassBodies::addVolume(Env env, OxmObject* self, double v)
{
    // The density of the chemical's state at the component's temperature.
    const double density = ChemBodies::getDensity(env, chemOf(env, self), LiquidMassSlots::get_temp(self));
    LiquidMassSlots::set_mass(self, LiquidMassSlots::get_mass(self) + v * density);
    LiquidMassSlots::set_tomass(self, LiquidMassSlots::get_mass(self));
    massCheck(env, self);
}

void LiquidMassBodies::addToVolume(Env env, OxmObject* self, double v, double duration)
{
    LiquidMassSlots::set_tomass(self, LiquidMassSlots::get_tomass(self) + v * ChemSlots::get_Density2(chemOf(env, self)));
    if (OxmObject* running = LiquidMassSlots::get_tween1(self))
        script::callProperty(env, running->atom(), called::stop);
    // "mass" moves linearly from where it is to tomass, timed in seconds.
    Atom ease = script::getProperty(env, blockClass(env, classes::None::names::self)->atom(), classes::None::names::easeNone);
    Atom tween = script::construct(env, blockClass(env, classes::Tween::names::self)->atom(),
        {self->atom(), textAtom(env, "mass"), ease, script::toAtom(env, LiquidMassSlots::get_mass(self)),
            script::toAtom(env, LiquidMassSlots::get_tomass(self)), script::toAtom(env, duration), kTrueAtom});
    LiquidMassSlots::set_tween1(self, atomPointer<OxmObject>(tween));
    script::callProperty(env, tween, called::addEventListener,
        {textAtom(env, "motionFinish"), script::getProperty(env, self->atom(), classes::LiquidMass::names::addend)});
    massCheck(env, self);
}

void LiquidMassBodies::addend(Env env, OxmObject*, OxmObject*) { script::callProperty(env, mainLiquid(env), called::StopPourIn); }

double LiquidMassBodies::getVolume(Env env, OxmObject* self)
{
    const double volume = LiquidMassSlots::get_mass(self) / ChemSlots::get_Density2(chemOf(env, self));
    return LiquidMassSlots::get_soluted(self) ? volume / kSoluteVolumeShare : volume;
}

double LiquidMassBodies::getMoler(Env env, OxmObject* self)
{
    const double totalVolume = script::toNumber(env, script::callProperty(env, mainLiquid(env), called::getTotalVolume));
    return getMol(env, self) / (totalVolume / 1000);
}

double LiquidMassBodies::getDensity(Env env, OxmObject* self) { return ChemSlots::get_Density2(chemOf(env, self)); }

double LiquidMassBodies::getMass(Env, OxmObject* self) { return LiquidMassSlots::get_mass(self); }

double LiquidMassBodies::getTemp(Env, OxmObject* self) { return LiquidMassSlots::get_temp(self); }

bool LiquidMassBodies::isSolute(Env, OxmObject* self) { return LiquidMassSlots::get_soluted(self); }

void LiquidMassBodies::setTemp(Env, OxmObject* self, double t) { LiquidMassSlots::set_temp(self, t); }

void LiquidMassBodies::mergeTemp(Env env, OxmObject* self, double m2, double t2)
{
    const double m = getMass(env, self);
    LiquidMassSlots::set_temp(self, (m * LiquidMassSlots::get_temp(self) + m2 * t2) / (m + m2));
    tempCheck(env, self);
}

void LiquidMassBodies::addThermal(Env env, OxmObject* self, double q)
{
    // A rise is limited to one step; a fall is not, down to absolute zero.
    // The liquid hands every component the whole heat of a cooling reaction
    // or dissolving, which on a component of a few hundredths of a gram is
    // hundreds of degrees a frame.
    double dt = q / ChemSlots::get_KH(chemOf(env, self)) / getMass(env, self);
    if (dt > maxTempChange(env))
        dt = maxTempChange(env);
    const double temp = LiquidMassSlots::get_temp(self) + dt;
    LiquidMassSlots::set_temp(self, temp < ::lab::chemistry::kAbsoluteZero ? ::lab::chemistry::kAbsoluteZero : temp);
    tempCheck(env, self);
}

void LiquidMassBodies::tempCheck(Env env, OxmObject* self)
{
    // Solutes are never clamped; every comparison with NaN is false.
    OxmObject* chem = chemOf(env, self);
    const double temp = LiquidMassSlots::get_temp(self);
    const bool solute = LiquidMassSlots::get_soluted(self);
    if (temp <= ChemSlots::get_MP(chem) && !solute) {
        LiquidMassSlots::set_temp(self, ChemSlots::get_MP(chem));
    } else if (temp > ChemSlots::get_BP(chem) && !solute) {
        LiquidMassSlots::set_temp(self, ChemSlots::get_BP(chem));
        addMass(env, self, -kBoilStep);
    }
}

void LiquidMassBodies::Destroy(Env env, OxmObject* self) { script::callProperty(env, mainLiquid(env), called::removeChem, {self->atom()}); }

// ---- GasMass ----

void GasMassBodies::instanceInit(Env env, OxmObject* self, String* name, double mass, double temp)
{
    ClassClosure* database = blockClass(env, classes::Database::names::self);
    GasMassSlots::set_chem(self, DatabaseBodies::static_GetChem(env, database, name));
    GasMassSlots::set_mass(self, mass);
    GasMassSlots::set_temp(self, temp);
}

void GasMassBodies::addMass(Env env, OxmObject* self, double d)
{
    if (isAtmosphere(env, self))
        return;
    GasMassSlots::set_mass(self, GasMassSlots::get_mass(self) + d);
    massCheck(env, self);
}

double GasMassBodies::getMass(Env, OxmObject* self) { return GasMassSlots::get_mass(self); }

double GasMassBodies::getTemp(Env, OxmObject* self) { return GasMassSlots::get_temp(self); }

void GasMassBodies::setMass(Env env, OxmObject* self, double m)
{
    if (isAtmosphere(env, self))
        return;
    GasMassSlots::set_mass(self, m);
    massCheck(env, self);
}

void GasMassBodies::addThermal(Env env, OxmObject* self, double q)
{
    OxmObject* chem = notNull(env, GasMassSlots::get_chem(self));
    double dt = q * 1000 / ChemSlots::get_KH(chem) / getMass(env, self);
    if (dt > maxTempChange(env))
        dt = maxTempChange(env);
    GasMassSlots::set_temp(self, GasMassSlots::get_temp(self) + dt);
}

void GasMassBodies::massCheck(Env env, OxmObject* self)
{
    if (GasMassSlots::get_mass(self) < minLiquidMass(env)) {
        GasMassSlots::set_mass(self, 0);
        GasMassSlots::set_Life(self, false);
        Destroy(env, self);
    }
}

void GasMassBodies::Destroy(Env env, OxmObject* self) { script::callProperty(env, mainGas(env), called::removeChem, {self->atom()}); }

} // namespace qorex::scriptblocks::lab
