#pragma once
// A static text's outline glyphs drawn by the GPU renderer from their
// entries, when its edges cannot be sent whole (TextEdgePaths.h): one a
// glyph shape kept on its font (DefinitionEntry::ofGlyph),
// so that every run and frame using a glyph takes the one tessellation.
// Each glyph's triangles are placed by its matrix into one array of the
// text, drawn at each change of colour (and when the 16-bit indices are
// used up): the runs' colours in the text's order, through the node's
// colour transform, one draw for many glyphs (on a software GL a draw of
// its own a glyph cost more than the rasteriser's paint).

#include <vector>

namespace coreplayer {
struct DefinitionGlyph;
struct TransformState;
}

namespace render::gpu {

class GpuDisplayRenderer;

// Finds or reads every glyph's entry; false when one cannot be read or its
// shape cannot be drawn (then none should be drawn: the rasteriser takes
// the whole text).
bool readTextGlyphs(const std::vector<coreplayer::DefinitionGlyph>& glyphs, GpuDisplayRenderer& renderer);

// Draws them under each glyph's matrix (sub-samples, as the renderer's
// sample scale says) and the colour transform of 'state'; false when one
// could not be drawn.
bool drawTextGlyphs(const std::vector<coreplayer::DefinitionGlyph>& glyphs, GpuDisplayRenderer& renderer,
    const coreplayer::TransformState& state);

} // namespace render::gpu
