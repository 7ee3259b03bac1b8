#pragma once
// A glyph outline of the glyph scaler as the records of a glyph shape (the
// form a font's glyphs take in a movie): one fill, moves and edges in
// twips, so that the shape edge builder draws an embedded glyph exactly as
// it draws any shape of the same points.
//
// Outline points are 16.16 pixels, y downwards; a point becomes twips as a
// font character's outline point does: ((v >> 8) * 20 + 128) >> 8. The
// glyph is then turned by its rotation code (quarter turns, as the line's
// offsets turn) about its origin.

#include <cstdint>
#include <vector>

namespace coreplayer::textengine {

// 16.16 pixels to twips, rounded.
int32_t outlineTwips(int32_t fixedPixels);

// Appends the glyph shape of the outline words (1 move, 2 line, 3
// quadratic curve, then their points) to 'out' (cleared first); every
// contour is closed. False (nothing usable in 'out') for malformed words
// or an empty outline.
bool glyphShapeRecords(const uint32_t* words, uint32_t count, int32_t rotation, std::vector<uint8_t>& out);

} // namespace coreplayer::textengine
