/*
 * Reads the vessel's live script objects and the catalogue's reactions into plain chemistry
 * values, and passes amounts back to the script, mostly as calls by name. On the way in,
 * reactionFor turns a key into a reaction, and recordOf copies that, with conditionOf's part, into
 * a record of numbers. On the way out, the gram variants convert an amount before handing it to
 * addLiquid or addSolute. No state is kept here: classes and vessel parts are looked up again at
 * each call.
 */
#include "lab/model/reactions/ReactionScript.h"

#include "lab/model/chemistry/Phase.h"

#include "scriptblocks/lab/classes/Ameter.h"
#include "scriptblocks/lab/classes/Chem.h"
#include "scriptblocks/lab/classes/Con.h"
#include "scriptblocks/lab/classes/Collector.h"
#include "scriptblocks/lab/classes/Database.h"
#include "scriptblocks/lab/classes/LiquidMass.h"
#include "scriptblocks/lab/classes/Reaction.h"
#include "scriptblocks/lab/classes/Window.h"
#include "scriptblocks/lab/classes/main.h"
#include "scriptblocks/lab/LabCalledNames.h"

#include "vm/core/classes/ClassClosure.h"
#include "vm/core/objects/ObjectAtom.h"
#include "vm/core/objects/OxmObject.h"

#include <cmath>

namespace lab::reactions {

namespace called = qorex::scriptblocks::lab::called;

namespace ids = qorex::scriptblocks::lab;
namespace chemistry = ::lab::chemistry;
namespace script = qorex::script;
using qorex::ClassClosure;

namespace {

ClassClosure* mainClass(Env env) { return ::lab::script::blockClass(env, ids::classes::main::names::self); }
} // namespace

// A caller that keeps the returned atom goes on using that object, even if the slot is later set
// to another.
Atom liquid(Env env) { return ::lab::script::notNull(env, ids::mainStaticSlots::get_MainLiquid(mainClass(env))); }
Atom gas(Env env) { return ::lab::script::notNull(env, ids::mainStaticSlots::get_MainGas(mainClass(env))); }
Atom infoBox(Env env) { return ::lab::script::notNull(env, ids::mainStaticSlots::get_MainInfoBox(mainClass(env))); }
Atom blender(Env env) { return ::lab::script::notNull(env, ids::mainStaticSlots::get_MainBlender(mainClass(env))); }
Atom solid(Env env) { return ::lab::script::notNull(env, ids::mainStaticSlots::get_MainSolid(mainClass(env))); }

// Both steps are checked: the holder before its property is read, then the chemical it yields.
Atom chemOf(Env env, Atom holder) { return ::lab::script::notNull(env, script::getProperty(env, ::lab::script::notNull(env, holder), kChem)); }

std::string codeOf(Env env, Atom holder)
{
    return ::lab::script::utf8(script::toString(env, script::getProperty(env, chemOf(env, holder), kCName)));
}

OxmObject* reactionFor(Env env, const std::string& key)
{
    ClassClosure* database = ::lab::script::blockClass(env, ids::classes::Database::names::self);
    // The result is passed on without a null check, so an unknown key must be handled by the
    // caller.
    return ids::DatabaseBodies::static_GetMassReaction(env, database, ::lab::script::newText(env, key));
}

namespace {

Atom arrayOf(Env env, OxmObject* array) { return ::lab::script::notNull(env, qorex::atomOrNull(array)); }

} // namespace

chemistry::Condition conditionOf(Env env, OxmObject* reaction)
{
    OxmObject* con = ::lab::script::notNull(env, ids::ReactionSlots::get_con(::lab::script::notNull(env, reaction)));
    Atom required = arrayOf(env, ids::ConSlots::get_State(con));
    chemistry::Condition condition {ids::ConSlots::get_temp1(con), ids::ConSlots::get_temp2(con)};
    // Exactly two states are read, entries 0 and 1; further entries in the list are ignored.
    for (uint32_t i = 0; i < 2; ++i)
        condition.states[i] = script::toNumber(env, ::lab::script::getIndexed(env, required, i));
    return condition;
}

// The reaction must not be null: speed and heat are read before conditionOf makes its null check.
chemistry::Reaction recordOf(Env env, OxmObject* reaction)
{
    chemistry::Reaction record;
    record.speed = ids::ReactionSlots::get_reactionSpeed(reaction);
    record.heat = ids::ReactionSlots::get_Rek(reaction);
    record.condition = conditionOf(env, reaction);
    // Only the count is kept. It marks where products begin in the molar masses: with 2 reactants
    // and 1 product, entries 0 and 1 are reactants and entry 2 is the product.
    record.reactants = ::lab::script::arrayLength(env, arrayOf(env, ids::ReactionSlots::get_Reactant(reaction)));
    Atom coefficients = arrayOf(env, ids::ReactionSlots::get_Modulus(reaction));
    const uint32_t count = ::lab::script::arrayLength(env, coefficients);
    for (uint32_t i = 0; i < count; ++i)
        record.coefficients.push_back(script::toNumber(env, ::lab::script::getIndexed(env, coefficients, i)));
    // The molar masses, only when every participant has one.
    for (Atom list : {arrayOf(env, ids::ReactionSlots::get_Reactant(reaction)), arrayOf(env, ids::ReactionSlots::get_Product(reaction))}) {
        for (uint32_t i = 0; i < ::lab::script::arrayLength(env, list); ++i) {
            Atom chem = ::lab::script::getIndexed(env, list, i);
            // An entry that is no object becomes NaN, so the test below covers it together with
            // bad masses.
            const double mm = qorex::isObjectAtom(chem) ? ids::ChemSlots::get_Mm(qorex::atomPointer<OxmObject>(chem)) : NAN;
            // The negated comparison also catches NaN, which mm <= 0 would let through; isfinite
            // then rules out infinity.
            if (!(mm > 0) || !std::isfinite(mm)) {
                // A partial list would no longer line up with the participants, so one bad mass
                // empties it. The other fields stay filled.
                record.molarMasses.clear();
                return record;
            }
            record.molarMasses.push_back(mm);
        }
    }
    // Masses and coefficients are matched by position. With 3 masses against 2 coefficients the
    // masses are dropped and the coefficients kept.
    if (record.molarMasses.size() != record.coefficients.size())
        record.molarMasses.clear();
    return record;
}

uint32_t productCount(Env env, OxmObject* reaction) { return ::lab::script::arrayLength(env, arrayOf(env, ids::ReactionSlots::get_Product(reaction))); }

// Expects i below productCount: for two products, 0 or 1.
OxmObject* product(Env env, OxmObject* reaction, uint32_t i)
{
    Atom chem = ::lab::script::getIndexed(env, qorex::atomOrNull(ids::ReactionSlots::get_Product(reaction)), i);
    return qorex::atomPointer<OxmObject>(::lab::script::notNull(env, chem));
}

chemistry::RollFactors rollFactors(Env env, chemistry::Encounter encounter)
{
    chemistry::RollFactors factors;
    factors.shaking = ids::AmeterStaticSlots::get_shaking(::lab::script::blockClass(env, ids::classes::Ameter::names::self));
    // For other encounters getDev is not called and the factor keeps its default from RollFactors.
    if (chemistry::usesDeviceFactor(encounter))
        factors.device = ids::WindowBodies::static_getDev(env, ::lab::script::blockClass(env, ids::classes::Window::names::self));
    factors.blending = script::toNumber(env, script::getProperty(env, blender(env), called::blending));
    return factors;
}

chemistry::Phase stateOf(Env env, OxmObject* chem)
{
    ::lab::script::notNull(env, chem);
    // Judged from the melting and boiling points alone; the vessel's current temperature and the
    // chemical's State slot play no part.
    return chemistry::roomPhase(ids::ChemSlots::get_MP(chem), ids::ChemSlots::get_BP(chem));
}

bool dissolving(Env env, OxmObject* chem)
{
    // Solubility is tested first, so the liquid is asked for water only when the chemical is
    // soluble. A NaN solubility counts as insoluble.
    return script::toNumber(env, script::getProperty(env, chem->atom(), called::Solubility)) > 0
        && script::toBoolean(env, script::callProperty(env, liquid(env), kGetWater));
}

double massOf(Env env, Atom holder) { return script::toNumber(env, script::callProperty(env, ::lab::script::notNull(env, holder), kGetMass)); }

double numberField(Env env, Atom holder, const Literal& name)
{
    return script::toNumber(env, script::getProperty(env, ::lab::script::notNull(env, holder), name));
}

namespace {

// The liquid's add operations take a mass for a component they make and a
// volume for one it holds already: 'grams' as the operation wants them,
// with 'held' the component it would grow (or nothing).
double addedAmount(Env env, OxmObject* chem, Atom held, double grams)
{
    // With no component to grow, the liquid will make one, and that takes the mass unchanged.
    if (!qorex::isObjectAtom(held))
        return grams;
    const double t = ids::LiquidMassSlots::get_temp(qorex::atomPointer<OxmObject>(held));
    const double density = script::toNumber(env, script::callProperty(env, chem->atom(), called::getDensity, {script::toAtom(env, t)}));
    // 50 grams at density 2 become a volume of 25. A zero, negative or NaN density leaves the
    // grams as they are, which also avoids dividing by zero.
    return density > 0 ? grams / density : grams;
}

} // namespace

// The amount goes through unconverted, so the caller must already have chosen between mass and
// volume.
void addLiquid(Env env, double amount, OxmObject* chem)
{
    script::callProperty(env, liquid(env), kAddVolume, {script::toAtom(env, amount), chem->atom(), script::toAtom(env, int32_t(25))});
}

void addSolute(Env env, double amount, OxmObject* chem)
{
    script::callProperty(env, liquid(env), kAddSoloVolume, {script::toAtom(env, amount), chem->atom(), script::toAtom(env, int32_t(25))});
}

// For a solute, held stays null and addedAmount returns the grams undivided, even if the liquid
// already holds the chemical.
void addLiquidGrams(Env env, double grams, OxmObject* chem)
{
    // A solution (state 4) brings its own water by the liquid's rule.
    Atom held = ids::ChemSlots::get_State(chem) == chemistry::code(chemistry::Phase::Solute) ? qorex::kNullObjectAtom : script::callProperty(env, liquid(env), called::getNoSolo, {chem->atom()});
    addLiquid(env, addedAmount(env, chem, held, grams), chem);
}

void addSoluteGrams(Env env, double grams, OxmObject* chem)
{
    // The lookup asks for the dissolved component, the counterpart of getNoSolo above, because the
    // density must be taken at the temperature of the part being grown.
    addSolute(env, addedAmount(env, chem, script::callProperty(env, liquid(env), called::getSolo, {chem->atom()}), grams), chem);
}

// addGas takes the chemical first and the amount second, the reverse of addVolume and
// addSoloVolume.
void addGas(Env env, OxmObject* chem, double amount) { script::callProperty(env, gas(env), kAddGas, {chem->atom(), script::toAtom(env, amount)}); }

void producePiece(Env env, OxmObject* chem, double x, double y, double amount)
{
    // The call goes to the class object itself, not to an instance.
    script::callProperty(env, mainClass(env)->atom(), kProduceMass,
        {chem->atom(), script::toAtom(env, x), script::toAtom(env, y), script::toAtom(env, amount)});
}

void show(Env env, OxmObject* reaction) { script::callProperty(env, infoBox(env), called::showReaction, {reaction->atom()}); }

// Independent of show: neither calls the other, so a caller wanting both the panel and the hook
// must call both.
void discover(Env env, OxmObject* reaction)
{
    ids::CollectorBodies::static_Test(env, ::lab::script::blockClass(env, ids::classes::Collector::names::self), reaction);
}

} // namespace lab::reactions
