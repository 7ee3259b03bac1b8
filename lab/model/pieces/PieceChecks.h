#pragma once
// What a piece sent by a paired device must be before it is made: a
// chemical the catalogue knows, a size in (0, largest] and a finite
// temperature. Anything else is refused before a piece exists.

#include <cmath>

namespace lab::pieces {

inline bool transferRefusal(bool knownChemical, double size, double temperature, double largest)
{
    return !knownChemical || !std::isfinite(size) || !(size > 0) || !(size <= largest) || !std::isfinite(temperature);
}

} // namespace lab::pieces
