#pragma once
// Engine result codes as script errors, and pixels as engine units.

#include <cstdint>

namespace qorex {
class Toplevel;
}

namespace coreplayer::textengine {

// The errors of blocks and lines beside the engine's own (the player's
// message table holds their texts).
constexpr int32_t kTextLineInvalid = 2160;
constexpr int32_t kNullElementFormat = 2175;
constexpr int32_t kUnpairedSurrogate = 2192;

// The low byte decides: 0 returns; 1 raises Error 1000 (out of memory);
// any other value Error 2161 (the layout failed).
void raiseResultCodeError(uint32_t code, qorex::Toplevel* toplevel);

// Pixels as 1/2048 pixel: times 2048 plus one half, truncated toward zero;
// NaN is 0 and values beyond the int range clamp to it.
int32_t engineUnits(double pixels);

} // namespace coreplayer::textengine
