#pragma once
// A static text's outline glyphs drawn by the GPU from the rasteriser's
// own edges of them: each glyph's records built into raster edges under
// its em-to-device matrix (points rounded to whole sub-samples as the
// rasteriser rounds them), the glyphs after one colour record one colour
// source, and each source's edges one path filled even-odd as the walk
// reads them (DrawingEdgePaths.h): where a curve turns level at a glyph's
// top the walk leaves out the sub-row it only enters, and glyphs of one
// run that overlap leave their overlap empty, as the rasteriser's one
// even-odd rule for the run's colour does.
//
// The paths are made with the node's translation taken out and drawn
// moved by it: a whole sub-sample move rounds every point by as much, so a
// text that moves keeps its paths while the rest of its matrix stays.

#include "render/raster/primitives/Matrix.h"

#include <cstdint>
#include <memory>
#include <vector>

namespace coreplayer {
struct DefinitionGlyph;
struct TransformState;
class SCharacter;
}

namespace render {
class GpuPathSink;
class RasterHost;
}

namespace render::gpu {

class CachedShapeEntry;
class DefinitionEntry;
class GpuDisplayRenderer;

// The glyphs' paths in sub-samples, less 'node's translation, at
// 'antialias' sub-samples a pixel under the rules of 'host' (null: the
// newest); null when a glyph's records fail or an outline stays open.
std::unique_ptr<CachedShapeEntry> textEdgeShapes(const std::vector<coreplayer::DefinitionGlyph>& glyphs, const MATRIX& node,
    int32_t antialias, const RasterHost* host, GpuPathSink& sink);

// The text's entry for 'renderer' under the node's matrix, kept on the
// text while the matrix stays but for its translation; null when it cannot
// be made.
DefinitionEntry* textEdgeEntry(coreplayer::SCharacter& text, const std::vector<coreplayer::DefinitionGlyph>& glyphs,
    const MATRIX& node, int32_t antialias, const RasterHost* host, GpuDisplayRenderer& renderer);

// Draws the entry moved by the translation of 'state's matrix, through its
// colour transform; false when a path could not be drawn.
bool drawTextEdges(DefinitionEntry& entry, GpuDisplayRenderer& renderer, const coreplayer::TransformState& state);

} // namespace render::gpu
