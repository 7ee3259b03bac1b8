#pragma once
// The outline of an embedded glyph as the distance-field rasterizer takes
// it: the glyph's shape records in units of 1024 per em, y upwards, with
// the font's alignment zones for the glyph when the movie gave any.

#include "text/engine/fonts/distance/DistanceFieldTypes.h"

#include <cstdint>
#include <vector>

namespace coreplayer {
struct FontDefinition;
}

namespace coreplayer::text {

class CompactFontFace;
class EmbeddedFont;

struct BuiltOutline {
    fontengine::distance::GlyphOutline outline;
    std::vector<fontengine::distance::OutlineElement> elements;
};

class GlyphOutlineBuilder {
public:
    static constexpr float kUnits = 1024.0f;
    enum class Result { Made, None, Corrupt };

    // The glyph of 'code': None when the font has no such glyph or its
    // shape has fewer than two points; Corrupt when its offset or records
    // lie outside the data (the caller aborts the content).
    static Result fromShape(const EmbeddedFont& font, uint16_t code, BuiltOutline& out);
    // The character of a DefineFont4 font from its compact face, at
    // 'size' pixels per em (hinted there when asked) and brought back to
    // the 1024 units; slanted by 0.2 when the face needs a synthetic
    // italic. None when the face has no glyph for the code, the engine
    // fails or the outline has fewer than two points.
    static Result fromCffFont(CompactFontFace& face, uint16_t code, double size, bool hinted, BuiltOutline& out);
    // The zones of the outline's character (x: zone 0, y: zone 1), or none.
    static void attachAlignZones(const FontDefinition& font, BuiltOutline& out);
};

} // namespace coreplayer::text
