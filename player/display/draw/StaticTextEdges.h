#pragma once
// A static text's glyph runs drawn from their fonts' outlines: each run's
// colour (through the colour transform) fills the glyph shapes of its font,
// placed at the pen and scaled to the run's height; a clip layer fills
// every run with one clip-kind source.

namespace coreplayer {

struct NodeDrawRequest;
struct NodeEdges;

// False when the text or a font's glyph data is invalid (an offset with
// its top bit set or past the font, records past the definition, glyph or
// advance fields wider than 32 bits, a glyph shape read error); the caller aborts the content.
bool buildStaticTextEdges(const NodeDrawRequest& request, NodeEdges& out);

} // namespace coreplayer
