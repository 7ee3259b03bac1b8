#pragma once
// What a piece sent by a paired device must be before it is made: a
// chemical the catalogue knows, a size in [kSmallestPieceSize, largest] and a
// temperature the lab can have (see temperatureRefusal). Anything else is
// refused before a piece exists. A vessel takes such a piece only while it
// holds fewer than kHandOverRoom living pieces: every piece is a body the
// physics world steps each frame and pictures of its own (some 0.4 MB), so
// what a partner (or a relay that floods) hands over cannot make a frame's
// work or the lab's memory grow without end.
//
// And the rule between a piece's form and its body: a piece formed for a
// mass m has a body whose side is kBodyShare of its picture, so the body
// (what getMass reports) weighs kBodyShare squared times m.

#include "lab/model/chemistry/Phase.h"

#include <cmath>
#include <cstdint>

namespace lab::pieces {

inline constexpr double kBodyShare = 0.7; // the body's side, of the picture's height
inline constexpr uint32_t kHandOverRoom = 50; // living pieces past which hand-overs are refused

// Whether a body of 'bodyMass' of a chemical of 'density' is one the
// physics world cannot hold: the body's area grows with its volume (mass
// over density), and a body far smaller than any piece the lab makes is
// refused by the world's shapes, one far larger overflows its
// single-precision numbers. A restored piece outside this range is skipped.
inline constexpr double kSmallestBodyVolume = 1e-5;
inline constexpr double kLargestBodyVolume = 1e12;
inline bool bodyRefusal(double bodyMass, double density)
{
    const double volume = bodyMass / density;
    return !(volume >= kSmallestBodyVolume && volume <= kLargestBodyVolume);
}

// The mass to form a piece with so that its body weighs 'bodyMass'.
inline constexpr double formMassForBody(double bodyMass) { return bodyMass / (kBodyShare * kBodyShare); }

// The smallest side of a piece's picture, in pixels: at the world's 30
// pixels a metre, that of a body of kSmallestBodyVolume.
inline constexpr double kSmallestPieceSize = 0.1;

// The temperatures (degrees) a piece or a liquid component can have in the
// lab: nothing cools below absolute zero, and nothing is hotter than the
// hottest temperature the catalogue names, its highest boiling point
// (10000, above every melting point, where a piece melts, and every
// reaction's range). A piece far hotter than its liquid makes bubbles by
// the tenth of the difference each frame, and the liquid mixes mass times
// temperature, so a temperature past these is refused where it comes in
// from outside: a paired device's hand-over and a stored vessel.
inline constexpr double kColdest = ::lab::chemistry::kAbsoluteZero;
inline constexpr double kHottest = 10000;
inline bool temperatureRefusal(double temperature) { return !(temperature >= kColdest && temperature <= kHottest); }

inline bool transferRefusal(bool knownChemical, double size, double temperature, double largest)
{
    return !knownChemical || !std::isfinite(size) || !(size >= kSmallestPieceSize) || !(size <= largest) || temperatureRefusal(temperature);
}

} // namespace lab::pieces
