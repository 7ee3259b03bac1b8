#pragma once
// What a piece sent by a paired device must be before it is made: a
// chemical the catalogue knows, a size in (0, largest] and a finite
// temperature. Anything else is refused before a piece exists. A vessel
// takes such a piece only while it holds fewer than kHandOverRoom living
// pieces: every piece is a body the physics world steps each frame and
// pictures of its own (some 0.4 MB), so what a partner (or a relay that
// floods) hands over cannot make a frame's work or the lab's memory grow
// without end.
//
// And the rule between a piece's form and its body: a piece formed for a
// mass m has a body whose side is kBodyShare of its picture, so the body
// (what getMass reports) weighs kBodyShare squared times m.

#include <cmath>
#include <cstdint>

namespace lab::pieces {

inline constexpr double kBodyShare = 0.7; // the body's side, of the picture's height
inline constexpr uint32_t kHandOverRoom = 50; // living pieces past which hand-overs are refused

// The mass to form a piece with so that its body weighs 'bodyMass'.
inline constexpr double formMassForBody(double bodyMass) { return bodyMass / (kBodyShare * kBodyShare); }

inline bool transferRefusal(bool knownChemical, double size, double temperature, double largest)
{
    return !knownChemical || !std::isfinite(size) || !(size > 0) || !(size <= largest) || !std::isfinite(temperature);
}

} // namespace lab::pieces
