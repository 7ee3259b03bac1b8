#pragma once
// What the reaction detectors, the effects and the dissolver share on the
// typed layer: the vessel's services from the document's registry (a
// missing one raises 1009 at its first use), the catalogue's records read
// by name, the roll's factors and the ways a product is placed.

#include "lab/model/effects/EffectScript.h"

#include <string>

namespace qorex {
class ClassClosure;
class OxmObject;
class String;
}

namespace lab::reactions {

using qorex::Atom;
using qorex::OxmObject;
using qorex::script::Env;
using qorex::script::Literal;

inline constinit Literal kChem {"chem"};
inline constinit Literal kCName {"CName"};
inline constinit Literal kChemList {"chemList"};
inline constinit Literal kGetMass {"getMass"};
inline constinit Literal kSetMass {"setMass"};
inline constinit Literal kAddMass {"addMass"};
inline constinit Literal kSplit {"Split"};
inline constinit Literal kSlowRemove {"SlowRemove"};
inline constinit Literal kAddVolume {"addVolume"};
inline constinit Literal kAddSoloVolume {"addSoloVolume"};
inline constinit Literal kAddThermal {"addThermal"};
inline constinit Literal kAddBubble {"addBubble"};
inline constinit Literal kAddSolution {"addSolution"};
inline constinit Literal kAddGas {"addGas"};
inline constinit Literal kGetWater {"getWater"};
inline constinit Literal kGetLiquidY {"getLiquidY"};
inline constinit Literal kProduceMass {"produceMass"};

// The document's liquid, gas, equation panel and blender (1009 when unset).
Atom liquid(Env env);
Atom gas(Env env);
Atom infoBox(Env env);
Atom blender(Env env);
Atom solid(Env env);

// The chemical a piece or component holds (1009 when it has none), its
// code, and the "<a>_<b>" key of two codes.
Atom chemOf(Env env, Atom holder);
std::string codeOf(Env env, Atom holder);
std::string joinKey(const std::string& a, const std::string& b);
// The catalogue's reaction for the key, or null.
OxmObject* reactionFor(Env env, const std::string& key);
qorex::String* keyText(Env env, const std::string& key);

// Element 'index' of an array value read as a Number (NaN when missing).
double numberAt(Env env, OxmObject* array, uint32_t index);
uint32_t countOf(Env env, OxmObject* array);
// A Chem of the reaction's products; the coefficient of product 'i'.
OxmObject* product(Env env, OxmObject* reaction, uint32_t i);
double productCoefficient(Env env, OxmObject* reaction, uint32_t i);
// c0 and c1, the first two reactants' coefficients.
double reactantCoefficient(Env env, OxmObject* reaction, uint32_t i);

// The dice's factors: the device's shaking, the device factor, the blender's blending.
double shaking(Env env);
double deviceFactor(Env env);
double blending(Env env);

// State.GetState of a chemical (1 solid, 2 liquid, 3 gas); the product
// dissolves (soluble and the liquid holds water).
double stateOf(Env env, OxmObject* chem);
bool dissolving(Env env, OxmObject* chem);
bool isWater(Env env, OxmObject* chem);

// Calls by name on a piece or component: its mass, a number field.
double massOf(Env env, Atom holder);
double numberField(Env env, Atom holder, const Literal& name);

// The liquid's addVolume / addSoloVolume at 25 °C and the gas's addGas.
void addLiquid(Env env, double amount, OxmObject* chem);
void addSolute(Env env, double amount, OxmObject* chem);
void addGas(Env env, OxmObject* chem, double amount);
// main.produceMass(chem, x, y, amount): a new piece.
void producePiece(Env env, OxmObject* chem, double x, double y, double amount);

// The equation panel shows the reaction; the discovery hook hears of it.
void show(Env env, OxmObject* reaction);
void discover(Env env, OxmObject* reaction);

} // namespace lab::reactions
