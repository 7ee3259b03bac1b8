#pragma once
// A reaction of the catalogue as the detectors read it, and the keys it is
// found under: one chemical's code alone, or two codes joined by "_" in
// sorted order (plain comparison of the codes).

#include "lab/model/chemistry/Condition.h"

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace lab::chemistry {

// The coefficients are the balanced equation's; 'heat' is what the
// equation as written gives off, in kJ (−ΔH). A dice value w stands for w
// grams of the first reactant per unit of its coefficient, so that the
// equation advances by w / M0 moles and every other participant changes
// by its coefficient times its own molar mass times that: the masses the
// equation conserves. Without molar masses every participant counts w
// grams per unit of its coefficient and the equation w moles.
struct Reaction {
    double speed = 0; // its speed: the dice value's base
    double heat = 0;  // what the equation as written gives off, kJ (0: nothing)
    Condition condition;
    uint32_t reactants = 0;           // how many of 'coefficients' are the reactants'
    std::vector<double> coefficients; // the reactants' first, then the products'
    std::vector<double> molarMasses;  // g/mol, in the order of 'coefficients'; empty when one is unknown

    // The coefficient of reactant or product 'i'; NaN when it has none.
    double reactantCoefficient(uint32_t i) const;
    double productCoefficient(uint32_t i) const;
    // The moles of the equation as written that a dice value w stands for.
    double moles(double w) const;
    // The grams of reactant or product 'i' that w makes or uses.
    double reactantGrams(uint32_t i, double w) const;
    double productGrams(uint32_t i, double w) const;
    // w cut down to what 'held' grams of reactant 'i' allow (a reactant
    // that is used up stops the reaction there, not beyond).
    double heldDice(uint32_t i, double w, double held) const;

private:
    double grams(uint32_t index, double w) const;
};

// "<a>_<b>".
std::string joinKey(std::string_view a, std::string_view b);

// The key of two chemicals met together, and whether 'a' stands for the
// reaction's first reactant: it does unless 'b' sorts before it.
struct PairKey {
    std::string key;
    bool first = true;
};
PairKey pairKey(std::string_view a, std::string_view b);

} // namespace lab::chemistry
