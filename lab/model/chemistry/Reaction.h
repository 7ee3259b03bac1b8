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

struct Reaction {
    double speed = 0; // its speed: the dice value's base
    double heat = 0;  // what it gives off (0: nothing)
    Condition condition;
    uint32_t reactants = 0;           // how many of 'coefficients' are the reactants'
    std::vector<double> coefficients; // the reactants' first, then the products'

    // The coefficient of reactant or product 'i'; NaN when it has none.
    double reactantCoefficient(uint32_t i) const;
    double productCoefficient(uint32_t i) const;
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
