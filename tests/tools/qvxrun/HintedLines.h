#pragma once
// The layout of HintedLinesRoot's picture on the 550 x 400 stage: a dark
// ground, then a row of pixel-hinted strokes for each of the thicknesses
// 4, 5 and 6 pixels (thinner axis-aligned sides snap to the grid without
// hinting as well). Cell (column, row) is 100 x 100 pixels from
// (100 column, 100 row): columns 0-3 hold a rectangle outline whose sides
// lie 0, 0.25, 0.5 and 0.75 pixels past whole pixels, column 4 a curve.
// Hinting puts every point on pixel centres (odd thicknesses) or
// boundaries (even), so the rectangles' sides cover whole pixels.

#include <cstdint>

namespace coreplayer::test {

constexpr uint32_t kHintedGround = 0x181818;
constexpr uint32_t kHintedInk = 0xF0F0FF;
constexpr int kHintedRows = 3;
constexpr int kHintedColumns = 5;
constexpr int kHintedRectangles = 4;

inline double hintedThickness(int row) { return row + 4; }

} // namespace coreplayer::test
