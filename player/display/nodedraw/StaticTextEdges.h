#pragma once
// A static text's glyph runs drawn from their fonts' outlines: each run's
// colour (through the colour transform) fills the glyph shapes of its font,
// placed at the pen and scaled to the run's height; a clip layer fills
// every run with one clip-kind source.

#include "render/raster/primitives/Matrix.h"

#include <cstdint>

namespace render { class RColor; }

namespace coreplayer {

class ScriptPlayer;
struct NodeDrawRequest;
struct NodeEdges;

// The glyph shape in [start, end) of 'data' (a font's glyph records, or
// records made alike) through 'device', filled by 'colour', its edges put
// before the node's; false when the records do not read (the edges made
// so far are kept). 'movie' gives the content version (may be null).
bool addGlyphShapeEdges(const NodeDrawRequest& request, NodeEdges& out, ScriptPlayer* movie, const uint8_t* data,
    int32_t start, int32_t end, const render::MATRIX& device, render::RColor* colour);

// False when the text or a font's glyph data is invalid (an offset with
// its top bit set or past the font, records past the definition, glyph or
// advance fields wider than 32 bits, a glyph shape read error); the caller aborts the content.
bool buildStaticTextEdges(const NodeDrawRequest& request, NodeEdges& out);

} // namespace coreplayer
