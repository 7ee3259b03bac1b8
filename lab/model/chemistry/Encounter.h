#pragma once
// What a reaction does when the things of one encounter meet, after its
// condition has passed: the heat it gives off, the roll, where each
// product goes and how much of it, and what the reactants lose. The roll's
// dice value w, from the reaction's speed and the factors of the moment,
// decides against one draw in [0, 1) whether the reaction fires in this
// frame, and is also the amount that reacts in it; so a reaction proceeds
// a little in each frame in which it fires.

#include "lab/model/chemistry/Phase.h"
#include "lab/model/chemistry/Reaction.h"

#include <cstdint>

namespace lab::chemistry {

enum class Encounter : uint8_t {
    PiecePair,     // two solid pieces touching
    Piece,         // one piece by itself
    PieceInLiquid, // a piece and one liquid component
    PieceInGas,    // a piece and one gas component
    LiquidPair,    // two liquid components
    GasPair,       // two gas components, when the gas is lit
};

// The device's shaking (1 at rest), the device-size factor and the blender's blending (1 unless it runs).
struct RollFactors {
    double shaking = 1;
    double device = 1;
    double blending = 1;
};

// The device factor enters the dice value of a piece in the liquid or the
// gas and of a liquid pair only.
bool usesDeviceFactor(Encounter encounter);
// The dice value, and whether a draw makes the reaction fire.
double diceValue(Encounter encounter, double speed, const RollFactors& factors);
bool fires(Encounter encounter, double w, double draw);

// The heat, in kJ, that w of the reaction gives off when it fires: to the
// liquid, or to the piece in a gas; the equation's heat for the moles that
// reacted. 0 where the encounter gives none.
double heatGiven(Encounter encounter, const Reaction& reaction, double w);

// Where a product goes: dropped (not made), into solution, the liquid, the
// gas, or a new solid piece. 'dissolving' (soluble, and the liquid holds
// water) is asked only where the encounter tests it.
enum class Placement : uint8_t { Dropped,
    Dissolved,
    Liquid,
    Gas,
    Piece };
bool testsDissolving(Encounter encounter);
Placement placement(Encounter encounter, Phase atRoom, bool dissolving);

// The grams of product 'i' made when w reacts, by the equation's molar ratios.
double productAmount(const Reaction& reaction, uint32_t i, double w);

// What two reactants lose when w reacts: the one standing for the
// reaction's first reactant its grams of reactant 0, the other those of reactant 1.
struct Consumed {
    double first = 0;
    double second = 0;
};
Consumed consumed(const Reaction& reaction, double w, bool firstLeads);

// The share of a piece of 'mass' left after 'reacted' of it is gone.
double remainingShare(double mass, double reacted);
// The ratio a piece's Split takes for 'count' pieces that together keep
// 'share' of its mass: Split scales each new piece's side by the ratio
// over the count, so its mass by the square of that. A share of 0 or less
// stays as it is (the piece goes).
double splitRatio(double share, uint32_t count);

} // namespace lab::chemistry
