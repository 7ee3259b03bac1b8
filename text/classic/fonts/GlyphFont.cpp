/*
 * Ties a glyph to the font it is read from, and picks the size a compact face's outline is made
 * at, with the fixed-point word that stands for that size in a cache key.
 */
#include "text/classic/fonts/GlyphFont.h"

#include "player/display/runner/MovieCharacter.h"
#include "text/classic/fonts/EmbeddedFont.h"
#include "text/classic/fonts/Saffron.h"

#include <cmath>

namespace coreplayer::text {

GlyphFont::GlyphFont(const EmbeddedFont& font) : character(&font.character()), shapes(&font) { }

const FontDefinition& GlyphFont::definition() const { return character->fontDefinition(); }

// The size in 16.16 fixed point, so 12.5 gives 819200; the largest size cffOutlineSize lets
// through, 2000, gives 131072000 and still fits the word.
uint32_t CffOutlineSize::keyWord() const { return uint32_t(std::nearbyint(size * 65536.0)); }

CffOutlineSize cffOutlineSize(int32_t gridFit, double rotation, int32_t quarterPixels, double xScale, double yScale)
{
    CffOutlineSize s;
    if (gridFit != 1 && gridFit != 2)
        return s;
    const int32_t deg = rotationDegrees(rotation);
    if (deg % 180 == 0)
        s.size = quarterPixels * yScale * 0.25;
    else if (deg % 90 == 0)
        s.size = quarterPixels * xScale * 0.25;
    else
        return s;
    // A size the engine cannot scale to (none, or past its 2000 pixels
    // per em) keeps the outline units.
    if (!(s.size > 0) || !std::isfinite(s.size) || s.size > 2000) {
        s.size = 1024;
        return s;
    }
    s.hinted = true;
    return s;
}

} // namespace coreplayer::text
