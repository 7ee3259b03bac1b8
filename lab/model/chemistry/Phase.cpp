/*
 * Derives a chemical's state from its melting and boiling points, and sorts codes into metals and
 * non-metals by searching two fixed lists.
 */
#include "lab/model/chemistry/Phase.h"

#include <algorithm>
#include <cmath>
#include <iterator>

namespace lab::chemistry {

namespace {

constexpr std::string_view kMetals[] = {"Ag", "Al", "Au", "Ba", "Cr", "Cs", "Cu", "Fe", "K", "Li", "Mg", "Na", "Pb", "Pt", "Zn", "Ca", "Mn"};
constexpr std::string_view kNonMetals[] = {"C", "S", "P", "As", "I2", "Si"};

template<size_t N>
bool listed(std::string_view code, const std::string_view (&codes)[N])
{
    return std::find(std::begin(codes), std::end(codes), code) != std::end(codes);
}

} // namespace

Phase phaseAt(double melting, double boiling, double t)
{
    if (t < melting)
        return Phase::Solid;
    if (melting <= t && t <= boiling)
        return Phase::Liquid;
    return Phase::Gas;
}

Phase roomPhase(double melting, double boiling)
{
    if (melting > kRoomTemperature)
        return Phase::Solid;
    // A comparison with NaN is false, so an unknown melting point gets past the test above.
    // Without this line, a boiling point of 100 would make such a chemical liquid.
    if (std::isnan(melting))
        return Phase::Gas;
    return boiling >= kRoomTemperature ? Phase::Liquid : Phase::Gas;
}

bool isMetal(std::string_view code) { return listed(code, kMetals); }

bool isNonMetal(std::string_view code) { return listed(code, kNonMetals); }

} // namespace lab::chemistry
