// Chem, Con and Reaction on the typed layer. A chemical takes its shown
// name in the interface language (no fallback: an empty column gives an
// empty name); its state at a temperature picks which of its three
// densities, colours and opacities applies.

#include "scriptblocks/lab/classes/Chem.h"
#include "scriptblocks/lab/classes/Con.h"
#include "scriptblocks/lab/classes/Database.h"
#include "scriptblocks/lab/classes/Loc.h"
#include "scriptblocks/lab/classes/Reaction.h"

#include "lab/model/chemistry/Phase.h"
#include "lab/model/support/LabScript.h"
#include "vm/core/classes/ClassClosure.h"
#include "vm/core/objects/ObjectAtom.h"
#include "vm/core/objects/OxmObject.h"

#include <string>

namespace qorex::scriptblocks::lab {

namespace {

using ::lab::script::blockClass;
using script::Env;

uint32_t colourOf(Env env, double value) { return script::toUint32(env, script::toAtom(env, value)); }

double numberOf(Env env, String* text) { return script::toNumber(env, script::toAtom(env, text)); }

// A new Array of the chemicals the codes name (null for an unknown code),
// at the codes' indexes; holes and a null list are walked past.
Atom resolveChems(Env env, OxmObject* codes)
{
    Atom chems = script::newArray(env);
    if (!codes)
        return chems;
    ClassClosure* database = blockClass(env, classes::Database::names::self);
    const uint32_t length = ::lab::script::arrayLength(env, codes->atom());
    for (uint32_t i = 0; i < length; ++i) {
        if (!script::hasProperty(env, codes->atom(), script::toAtom(env, i)))
            continue;
        Atom code = script::toAtom(env, script::toString(env, ::lab::script::getIndexed(env, codes->atom(), i)));
        ::lab::script::setIndexed(env, chems, i, script::callStatic(env, database, classes::Database::static_GetChem, {code}));
    }
    return chems;
}

// The field of the state: ...1 solid, ...2 liquid, ...3 gas.
double ofState(double state, double solid, double liquid, double gas) { return state == 1 ? solid : state == 2 ? liquid
                                                                                                               : gas; }

} // namespace

void ChemBodies::instanceInit(Env env, OxmObject* self, String* Type, double State, double Avaliable, String* Name,
    String* CName, String* DName, double Density1, double Density2, double Density3, double Mm,
    double Solubility, double MP, double BP, double KH, double Color1, double Alpha1,
    double Color2, double Alpha2, double Color3, double Alpha3, double Color4, double Alpha4,
    double friction, double restitution, String* japanese, String* simplified,
    String* traditional, String* korean, double Solk, String* PMOH, String* PKOH, String* PMH,
    String* PKH)
{
    ChemSlots::set_Type(self, Type);
    ChemSlots::set_State(self, State);
    ChemSlots::set_Avaliable(self, Avaliable);
    ChemSlots::set_Name(self, Name);
    ChemSlots::set_CName(self, CName);
    ChemSlots::set_DName(self, DName);
    ChemSlots::set_Density1(self, Density1);
    ChemSlots::set_Density2(self, Density2);
    ChemSlots::set_Density3(self, Density3);
    ChemSlots::set_Mm(self, Mm);
    ChemSlots::set_Solubility(self, Solubility);
    ChemSlots::set_MP(self, MP);
    ChemSlots::set_BP(self, BP);
    ChemSlots::set_KH(self, KH);
    ChemSlots::set_Color1(self, colourOf(env, Color1));
    ChemSlots::set_Color2(self, colourOf(env, Color2));
    ChemSlots::set_Color3(self, colourOf(env, Color3));
    ChemSlots::set_Color4(self, colourOf(env, Color4));
    ChemSlots::set_Alpha1(self, Alpha1);
    ChemSlots::set_Alpha2(self, Alpha2);
    ChemSlots::set_Alpha3(self, Alpha3);
    ChemSlots::set_Alpha4(self, Alpha4);
    ChemSlots::set_friction(self, friction);
    ChemSlots::set_restitution(self, restitution);
    ChemSlots::set_Solk(self, Solk);
    ChemSlots::set_PMOH(self, numberOf(env, PMOH));
    ChemSlots::set_PKOH(self, numberOf(env, PKOH));
    ChemSlots::set_PMH(self, numberOf(env, PMH));
    ChemSlots::set_PKH(self, numberOf(env, PKH));
    const std::string language = ::lab::script::utf8(LocStaticSlots::get_LG(blockClass(env, classes::Loc::names::self)));
    String* shown = Name;
    if (language == "zh")
        shown = simplified;
    else if (language == "tw")
        shown = traditional;
    else if (language == "jp")
        shown = japanese;
    else if (language == "ko")
        shown = korean;
    ChemSlots::set_RName(self, shown);
}

double ChemBodies::getState(Env, OxmObject* self, double T)
{
    return ::lab::chemistry::code(::lab::chemistry::phaseAt(ChemSlots::get_MP(self), ChemSlots::get_BP(self), T));
}

double ChemBodies::getDensity(Env env, OxmObject* self, double T)
{
    return ofState(getState(env, self, T), ChemSlots::get_Density1(self), ChemSlots::get_Density2(self), ChemSlots::get_Density3(self));
}

double ChemBodies::getColor(Env env, OxmObject* self, double T)
{
    return ofState(getState(env, self, T), ChemSlots::get_Color1(self), ChemSlots::get_Color2(self), ChemSlots::get_Color3(self));
}

double ChemBodies::getSolColor(Env, OxmObject* self) { return ChemSlots::get_Color4(self); }

double ChemBodies::getAlpha(Env env, OxmObject* self, double T)
{
    return ofState(getState(env, self, T), ChemSlots::get_Alpha1(self), ChemSlots::get_Alpha2(self), ChemSlots::get_Alpha3(self));
}

double ChemBodies::getSolAlpha(Env, OxmObject* self) { return ChemSlots::get_Alpha4(self); }

void ConBodies::instanceInit(Env env, OxmObject* self, OxmObject* temperatures, OxmObject* states, bool ignite, bool shake)
{
    Atom temps = atomOrNull(temperatures);
    ConSlots::set_temp1(self, script::toNumber(env, ::lab::script::getIndexed(env, temps, 0u)));
    ConSlots::set_temp2(self, script::toNumber(env, ::lab::script::getIndexed(env, temps, 1u)));
    ConSlots::set_State(self, states);
    ConSlots::set_ignite(self, ignite);
    ConSlots::set_shake(self, shake);
}

void ReactionBodies::instanceInit(Env env, OxmObject* self, double speed, OxmObject* reactants, OxmObject* products,
    OxmObject* coefficients, OxmObject* condition, String* effect, double heat,
    double effectColor)
{
    ReactionSlots::set_Reactant(self, atomPointer<OxmObject>(resolveChems(env, reactants)));
    ReactionSlots::set_Product(self, atomPointer<OxmObject>(resolveChems(env, products)));
    ReactionSlots::set_Modulus(self, coefficients);
    ReactionSlots::set_con(self, condition);
    ReactionSlots::set_Effect(self, effect);
    ReactionSlots::set_reactionSpeed(self, speed);
    ReactionSlots::set_Rek(self, heat);
    ReactionSlots::set_EffectColor(self, effectColor);
}

} // namespace qorex::scriptblocks::lab
