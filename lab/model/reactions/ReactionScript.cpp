#include "lab/model/reactions/ReactionScript.h"

#include "scriptblocks/lab/classes/Ameter.h"
#include "scriptblocks/lab/classes/Collector.h"
#include "scriptblocks/lab/classes/Database.h"
#include "scriptblocks/lab/classes/Reaction.h"
#include "scriptblocks/lab/classes/State.h"
#include "scriptblocks/lab/classes/Window.h"
#include "scriptblocks/lab/classes/main.h"

#include "vm/core/classes/ClassClosure.h"
#include "vm/core/objects/ObjectAtom.h"
#include "vm/core/objects/OxmObject.h"

namespace lab::reactions {

namespace ids = qorex::scriptblocks::lab;
namespace script = qorex::script;
using qorex::ClassClosure;

namespace {
constinit Literal kShowReaction {"showReaction"};
constinit Literal kBlending {"blending"};
constinit Literal kSolubility {"Solubility"};

ClassClosure* mainClass(Env env) { return ::lab::script::blockClass(env, ids::classes::main::names::self); }
} // namespace

Atom liquid(Env env) { return ::lab::script::notNull(env, ids::mainStaticSlots::get_MainLiquid(mainClass(env))); }
Atom gas(Env env) { return ::lab::script::notNull(env, ids::mainStaticSlots::get_MainGas(mainClass(env))); }
Atom infoBox(Env env) { return ::lab::script::notNull(env, ids::mainStaticSlots::get_MainInfoBox(mainClass(env))); }
Atom blender(Env env) { return ::lab::script::notNull(env, ids::mainStaticSlots::get_MainBlender(mainClass(env))); }
Atom solid(Env env) { return ::lab::script::notNull(env, ids::mainStaticSlots::get_MainSolid(mainClass(env))); }

Atom chemOf(Env env, Atom holder) { return ::lab::script::notNull(env, script::getProperty(env, ::lab::script::notNull(env, holder), kChem)); }

std::string codeOf(Env env, Atom holder)
{
    return ::lab::script::utf8(script::toString(env, script::getProperty(env, chemOf(env, holder), kCName)));
}

std::string joinKey(const std::string& a, const std::string& b) { return a + "_" + b; }

qorex::String* keyText(Env env, const std::string& key) { return ::lab::script::newText(env, key); }

OxmObject* reactionFor(Env env, const std::string& key)
{
    ClassClosure* database = ::lab::script::blockClass(env, ids::classes::Database::names::self);
    return ids::DatabaseBodies::static_GetMassReaction(env, database, keyText(env, key));
}

uint32_t countOf(Env env, OxmObject* array) { return ::lab::script::arrayLength(env, ::lab::script::notNull(env, qorex::atomOrNull(array))); }

double numberAt(Env env, OxmObject* array, uint32_t index)
{
    return script::toNumber(env, ::lab::script::getIndexed(env, ::lab::script::notNull(env, qorex::atomOrNull(array)), index));
}

OxmObject* product(Env env, OxmObject* reaction, uint32_t i)
{
    Atom chem = ::lab::script::getIndexed(env, qorex::atomOrNull(ids::ReactionSlots::get_Product(reaction)), i);
    return qorex::atomPointer<OxmObject>(::lab::script::notNull(env, chem));
}

double productCoefficient(Env env, OxmObject* reaction, uint32_t i)
{
    const uint32_t reactants = countOf(env, ids::ReactionSlots::get_Reactant(reaction));
    return numberAt(env, ids::ReactionSlots::get_Modulus(reaction), i + reactants);
}

double reactantCoefficient(Env env, OxmObject* reaction, uint32_t i) { return numberAt(env, ids::ReactionSlots::get_Modulus(reaction), i); }

double shaking(Env env) { return ids::AmeterStaticSlots::get_shaking(::lab::script::blockClass(env, ids::classes::Ameter::names::self)); }

double deviceFactor(Env env) { return ids::WindowBodies::static_getDev(env, ::lab::script::blockClass(env, ids::classes::Window::names::self)); }

double blending(Env env) { return script::toNumber(env, script::getProperty(env, blender(env), kBlending)); }

double stateOf(Env env, OxmObject* chem)
{
    return ids::StateBodies::static_GetState(env, ::lab::script::blockClass(env, ids::classes::State::names::self), chem);
}

bool dissolving(Env env, OxmObject* chem)
{
    return script::toNumber(env, script::getProperty(env, chem->atom(), kSolubility)) > 0
        && script::toBoolean(env, script::callProperty(env, liquid(env), kGetWater));
}

bool isWater(Env env, OxmObject* chem)
{
    return ::lab::script::utf8(script::toString(env, script::getProperty(env, chem->atom(), kCName))) == "H2O";
}

double massOf(Env env, Atom holder) { return script::toNumber(env, script::callProperty(env, ::lab::script::notNull(env, holder), kGetMass)); }

double numberField(Env env, Atom holder, const Literal& name)
{
    return script::toNumber(env, script::getProperty(env, ::lab::script::notNull(env, holder), name));
}

void addLiquid(Env env, double amount, OxmObject* chem)
{
    script::callProperty(env, liquid(env), kAddVolume, {script::toAtom(env, amount), chem->atom(), script::toAtom(env, int32_t(25))});
}

void addSolute(Env env, double amount, OxmObject* chem)
{
    script::callProperty(env, liquid(env), kAddSoloVolume, {script::toAtom(env, amount), chem->atom(), script::toAtom(env, int32_t(25))});
}

void addGas(Env env, OxmObject* chem, double amount) { script::callProperty(env, gas(env), kAddGas, {chem->atom(), script::toAtom(env, amount)}); }

void producePiece(Env env, OxmObject* chem, double x, double y, double amount)
{
    script::callProperty(env, mainClass(env)->atom(), kProduceMass,
                         {chem->atom(), script::toAtom(env, x), script::toAtom(env, y), script::toAtom(env, amount)});
}

void show(Env env, OxmObject* reaction) { script::callProperty(env, infoBox(env), kShowReaction, {reaction->atom()}); }

void discover(Env env, OxmObject* reaction)
{
    ids::CollectorBodies::static_Test(env, ::lab::script::blockClass(env, ids::classes::Collector::names::self), reaction);
}

} // namespace lab::reactions
