#pragma once
// What the reaction detectors, the effects and the dissolver share on the
// typed layer: the vessel's services from the document's registry (a
// missing one raises 1009 at its first use), the catalogue's records as
// the chemistry model reads them, the roll's factors and the ways a
// product is placed.

#include "scriptblocks/lab/LabCalledNames.h"

#include "lab/model/chemistry/Encounter.h"
#include "lab/model/effects/EffectScript.h"

#include <string>

namespace qorex {
class ClassClosure;
class OxmObject;
class String;
} // namespace qorex

namespace lab::reactions {

using qorex::Atom;
using qorex::OxmObject;
using qorex::script::Env;
using qorex::script::Literal;

inline constexpr const qorex::script::Literal& kChem = qorex::scriptblocks::lab::called::chem;
inline constexpr const qorex::script::Literal& kCName = qorex::scriptblocks::lab::called::CName;
inline constexpr const qorex::script::Literal& kChemList = qorex::scriptblocks::lab::called::chemList;
inline constexpr const qorex::script::Literal& kGetMass = qorex::scriptblocks::lab::called::getMass;
inline constexpr const qorex::script::Literal& kSetMass = qorex::scriptblocks::lab::called::setMass;
inline constexpr const qorex::script::Literal& kAddMass = qorex::scriptblocks::lab::called::addMass;
inline constexpr const qorex::script::Literal& kSplit = qorex::scriptblocks::lab::called::Split;
inline constexpr const qorex::script::Literal& kSlowRemove = qorex::scriptblocks::lab::called::SlowRemove;
inline constexpr const qorex::script::Literal& kAddVolume = qorex::scriptblocks::lab::called::addVolume;
inline constexpr const qorex::script::Literal& kAddSoloVolume = qorex::scriptblocks::lab::called::addSoloVolume;
inline constexpr const qorex::script::Literal& kAddThermal = qorex::scriptblocks::lab::called::addThermal;
inline constexpr const qorex::script::Literal& kAddBubble = qorex::scriptblocks::lab::called::addBubble;
inline constexpr const qorex::script::Literal& kAddSolution = qorex::scriptblocks::lab::called::addSolution;
inline constexpr const qorex::script::Literal& kAddGas = qorex::scriptblocks::lab::called::addGas;
inline constexpr const qorex::script::Literal& kGetWater = qorex::scriptblocks::lab::called::getWater;
inline constexpr const qorex::script::Literal& kGetLiquidY = qorex::scriptblocks::lab::called::getLiquidY;
inline constexpr const qorex::script::Literal& kProduceMass = qorex::scriptblocks::lab::called::produceMass;

// The document's liquid, gas, equation panel and blender (1009 when unset).
Atom liquid(Env env);
Atom gas(Env env);
Atom infoBox(Env env);
Atom blender(Env env);
Atom solid(Env env);

// The chemical a piece or component holds (1009 when it has none) and its code.
Atom chemOf(Env env, Atom holder);
std::string codeOf(Env env, Atom holder);
// The catalogue's reaction for the key, or null.
OxmObject* reactionFor(Env env, const std::string& key);

// A reaction and its condition as the chemistry model reads them (1009
// without a condition or its list of states).
::lab::chemistry::Reaction recordOf(Env env, OxmObject* reaction);
::lab::chemistry::Condition conditionOf(Env env, OxmObject* reaction);

// How many products the reaction has, and product 'i' (a Chem).
uint32_t productCount(Env env, OxmObject* reaction);
OxmObject* product(Env env, OxmObject* reaction, uint32_t i);

// The roll's factors of the encounter: the device's shaking, the device
// factor where it counts, the blender's blending.
::lab::chemistry::RollFactors rollFactors(Env env, ::lab::chemistry::Encounter encounter);

// The state a product takes when it is made; whether it dissolves (soluble
// and the liquid holds water).
::lab::chemistry::Phase stateOf(Env env, OxmObject* chem);
bool dissolving(Env env, OxmObject* chem);

// Calls by name on a piece or component: its mass, a number field.
double massOf(Env env, Atom holder);
double numberField(Env env, Atom holder, const Literal& name);

// The liquid's addVolume / addSoloVolume at 25 °C and the gas's addGas.
void addLiquid(Env env, double amount, OxmObject* chem);
void addSolute(Env env, double amount, OxmObject* chem);
// The same of so many grams: the mass of a component the liquid makes, or
// the volume that grows one it holds by them (its density at its temperature).
void addLiquidGrams(Env env, double grams, OxmObject* chem);
void addSoluteGrams(Env env, double grams, OxmObject* chem);
void addGas(Env env, OxmObject* chem, double amount);
// main.produceMass(chem, x, y, amount): a new piece.
void producePiece(Env env, OxmObject* chem, double x, double y, double amount);

// The equation panel shows the reaction; the discovery hook hears of it.
void show(Env env, OxmObject* reaction);
void discover(Env env, OxmObject* reaction);

} // namespace lab::reactions
