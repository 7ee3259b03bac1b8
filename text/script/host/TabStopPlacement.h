#pragma once
// Where a tab placed at a position of a line being made goes: the block's
// first tab stop beyond it, else the next default stop every 48 pixels from
// the line's origin. Positions are engine units (1/2048 pixel) from the
// start of the line; the line's offset is in pixels.

#include <cstddef>
#include <cstdint>

namespace coreplayer::textengine {

struct TabStopEntry {
    int32_t alignment = 0;   // 0 start, 1 center, 2 end, 3 decimal
    double position = 0;     // pixels
    bool present = true;     // false for a null entry of the block's list
};

struct TabStopAnswer {
    int32_t kind = 1;        // 1 start, 2 center, 3 decimal, 4 end
    int32_t position = 0;    // engine units from the start of the line
    int32_t stopIndex = -1;  // the entry taken; -1 for a default stop
};

constexpr double kDefaultTabInterval = 48;

TabStopAnswer nextTabStop(int32_t position, double lineOffset, const TabStopEntry* stops, size_t count);

} // namespace coreplayer::textengine
