#include "lab/model/chemistry/Reaction.h"

#include <cmath>

namespace lab::chemistry {

double Reaction::reactantCoefficient(uint32_t i) const { return i < coefficients.size() ? coefficients[i] : NAN; }

double Reaction::productCoefficient(uint32_t i) const { return reactantCoefficient(reactants + i); }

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
