/*
 * Converts a dice value into moles and grams by the equation's coefficients and molar masses, and
 * builds the sorted keys reactions are stored under. The public gram methods all go through grams,
 * which indexes reactants and products as one sequence.
 */
#include "lab/model/chemistry/Reaction.h"

#include <cmath>

namespace lab::chemistry {

double Reaction::reactantCoefficient(uint32_t i) const { return i < coefficients.size() ? coefficients[i] : NAN; }

double Reaction::productCoefficient(uint32_t i) const { return reactantCoefficient(reactants + i); }

double Reaction::moles(double w) const { return molarMasses.empty() ? w : w / molarMasses[0]; }

double Reaction::grams(uint32_t index, double w) const
{
    const double c = reactantCoefficient(index);
    if (molarMasses.empty())
        return w * c;
    return index < molarMasses.size() ? moles(w) * c * molarMasses[index] : NAN;
}

double Reaction::reactantGrams(uint32_t i, double w) const { return grams(i, w); }

double Reaction::productGrams(uint32_t i, double w) const { return grams(reactants + i, w); }

double Reaction::heldDice(uint32_t i, double w, double held) const
{
    const double perUnit = grams(i, 1);
    // Both tests are negated so that a NaN or zero amount per unit leaves w as it is.
    if (!(perUnit > 0) || !(held < perUnit * w))
        return w;
    // With 2 g per unit, w = 0.5 needs 1 g; 0.6 g held cuts w to 0.3.
    return std::fmax(0, held / perUnit);
}

std::string joinKey(std::string_view a, std::string_view b)
{
    std::string key;
    key.reserve(a.size() + 1 + b.size());
    key.append(a).append("_").append(b);
    return key;
}

PairKey pairKey(std::string_view a, std::string_view b)
{
    const bool first = !(b < a);
    return {first ? joinKey(a, b) : joinKey(b, a), first};
}

} // namespace lab::chemistry
