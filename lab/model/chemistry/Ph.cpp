/*
 * Sums one logarithmic term for each dissolved acid or base into the liquid's pH.
 */
#include "lab/model/chemistry/Ph.h"

#include <cmath>

namespace lab::chemistry {

namespace {
constexpr double kBaseOffset = 14;
}

double phOf(std::span<const DissolvedComponent> components)
{
    double sum = 0;
    bool found = false;
    for (const DissolvedComponent& c : components) {
        const double n = c.moles;
        // The order of these tests matters: a component with several constants set contributes
        // only through the first.
        if (c.weakBase != 0)
            sum += std::log(std::sqrt(n * c.weakBase)) + kBaseOffset;
        else if (c.weakAcid != 0)
            sum -= std::log(std::sqrt(n * c.weakAcid));
        else if (c.strongBase != 0)
            sum += std::log(n * c.strongBase) + kBaseOffset;
        else if (c.strongAcid != 0)
            sum -= std::log(n * c.strongAcid);
        else
            continue;
        // Tells terms that add up to exactly 0 from having no term.
        found = true;
    }
    return found ? sum : kNeutralPh;
}

} // namespace lab::chemistry
