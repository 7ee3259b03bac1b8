#include "text/compact/CompactGlyphImages.h"

#include "player/core/globals/CTGlobals.h"
#include "player/core/player/CorePlayer.h"
#include "render/raster/glyphs/GlyphImage.h"

namespace coreplayer::text {

CompactGlyphImages* CompactGlyphImages::of(CorePlayer& player)
{
    render::GlyphRasterContext* context = player.globals().glyphRasterContext(nullptr, player.rootMovie().version);
    return dynamic_cast<CompactGlyphImages*>(context);
}

} // namespace coreplayer::text
