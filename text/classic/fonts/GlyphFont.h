#pragma once
// The font of a glyph the raster context measures and renders: a
// DefineFont/2/3 font read through its shape records, or a DefineFont4
// font read through its compact face.

#include <cstdint>

namespace coreplayer {
class MovieCharacter;
struct FontDefinition;
}

namespace coreplayer::text {

class CompactFontFace;
class EmbeddedFont;

struct GlyphFont {
    MovieCharacter* character = nullptr;
    const EmbeddedFont* shapes = nullptr;
    CompactFontFace* compact = nullptr;

    GlyphFont(const EmbeddedFont& font);
    GlyphFont(MovieCharacter& font, CompactFontFace& face) : character(&font), compact(&face) { }

    bool defineFont4() const { return compact != nullptr; }
    const FontDefinition& definition() const;
};

// The size a DefineFont4 glyph's outline is made at. Grid fitted (1 or 2)
// at a multiple of 90 degrees it is the glyph's device size across the
// baseline, and the outline is hinted at that size; otherwise the 1024
// outline units, unhinted.
struct CffOutlineSize {
    double size = 1024;
    bool hinted = false;
    uint32_t keyWord() const;
};
CffOutlineSize cffOutlineSize(int32_t gridFit, double rotation, int32_t quarterPixels, double xScale, double yScale);

} // namespace coreplayer::text
