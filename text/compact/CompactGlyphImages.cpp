#include "text/compact/CompactGlyphImages.h"

#include "player/core/globals/CTGlobals.h"
#include "player/core/player/PlayerFacts.h"
#include "render/raster/glyphs/GlyphImage.h"

namespace coreplayer::text {

CompactGlyphImages* CompactGlyphImages::of(CorePlayer& player)
{
    render::GlyphRasterContext* context = globalsOf(player).glyphRasterContext(nullptr, rootMovieVersionOf(player));
    return dynamic_cast<CompactGlyphImages*>(context);
}

} // namespace coreplayer::text
