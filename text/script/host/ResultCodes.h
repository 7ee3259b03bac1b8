#pragma once
// Engine result codes as script errors, pixels as engine units, and the
// offsets of points on a rotated line.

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

struct EnginePoint {
    int32_t x;
    int32_t y;
    bool operator==(const EnginePoint&) const = default;
};

// (x, y) moved by the offset (dx, dy) of a line turned by 'rotation'
// quarter turns: 1 gives (x - dy, y + dx), 2 (x - dx, y - dy), 3
// (x + dy, y - dx); any other value leaves the offset unturned. Sums wrap.
EnginePoint addRotatedOffset(int32_t x, int32_t y, int32_t rotation, int32_t dx, int32_t dy);

} // namespace coreplayer::textengine
