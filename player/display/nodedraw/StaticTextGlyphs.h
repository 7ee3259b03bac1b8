#pragma once
// A static text's glyphs in the order of its records: each glyph of a run
// whose font has outlines, with its records in the font's data and the
// matrix from the font's em square to the node's device space (the run's
// height and pen, the text's matrix, the node's), and each colour a record
// gives. The software's edges and the GPU renderer's glyph draws both come
// from this walk.

#include "render/raster/primitives/Matrix.h"

#include <cstdint>

namespace coreplayer {

class MovieCharacter;
class SCharacter;

struct StaticTextGlyph {
    MovieCharacter* font = nullptr;
    uint32_t index = 0;           // in the font's glyph table
    int32_t start = 0, end = 0;   // its records in the font's data
    render::MATRIX device;
    // Among every glyph of the text, drawn or not (the selection's index).
    int32_t position = 0;
};

class StaticTextSteps {
public:
    virtual ~StaticTextSteps() = default;
    // A record's colour (0xAARRGGBB, not premultiplied); false ends the
    // walk there as a whole text.
    virtual bool colour(uint32_t argb) = 0;
    // False fails the walk.
    virtual bool glyph(const StaticTextGlyph& glyph) = 0;
};

// False when the text or a font's glyph data is invalid (an offset with
// its top bit set or past the font, records past the definition, glyph or
// advance fields wider than 32 bits) or a step failed.
bool walkStaticText(const SCharacter& text, const render::MATRIX& node, StaticTextSteps& steps);

} // namespace coreplayer
