#pragma once
// A chemical's state as the catalogue codes it and as the conditions and
// the placing of products read it. The numbers are the catalogue's state
// codes; a liquid component dissolved in the water counts as Solute.

#include <cstdint>
#include <string_view>

namespace lab::chemistry {

enum class Phase : uint8_t { Solid = 1,
    Liquid = 2,
    Gas = 3,
    Solute = 4 };

// The code a script sees (State.GetState, Chem.getState).
constexpr double code(Phase phase) { return double(phase); }

// Room temperature in °C: new substances start at it, and the state a
// product takes when it is made is its state there.
constexpr double kRoomTemperature = 25;

// Absolute zero in °C: no cooling goes below it, and nothing the lab holds
// is colder.
constexpr double kAbsoluteZero = -273.15;

// The state at temperature 't' of a chemical melting at 'melting' and
// boiling at 'boiling' (°C): solid below the melting point, liquid up to
// the boiling point, gas above it (and whenever a comparison is with NaN).
Phase phaseAt(double melting, double boiling, double t);

// The state a product takes when it is made: solid when it melts above
// room temperature, gas when its melting point is unknown (NaN), else
// liquid when it boils at room temperature or above, gas below.
Phase roomPhase(double melting, double boiling);

// The metals and non-metals by their exact, case-sensitive codes.
bool isMetal(std::string_view code);
bool isNonMetal(std::string_view code);

} // namespace lab::chemistry
