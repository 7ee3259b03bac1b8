#pragma once
// The row rules of lossless bitmap tags: colour tables and the byte order
// of 16- and 32-bit pixel words.

#include "player/loading/bitmaps/RowInflater.h"

#include <cstdint>

namespace coreplayer {

// Colour-table layout of a bitmap core (count, then 256 entries).
using LosslessColorTable = uint32_t[1 + 256];

// Inflates 'count' entries of 3 bytes (red, green, blue; alpha 255) or, with
// 'withAlpha', 4 bytes into 'table'. False on an inflater error.
bool inflateColorTable(RowInflater& inflater, int32_t count, bool withAlpha, LosslessColorTable& table);

// Formats 4 and 5 store big-endian words: each word of the row reversed.
void losslessRowToNative(uint8_t* row, int32_t bytes, int32_t format);

} // namespace coreplayer
