#pragma once
// A device-font glyph run handed to the frame's run textures (gpu mode):
// keyed by its face, size, letter spacing and the baseline's fraction, and
// rendered, when the frame has no texture for it, as the target would
// draw it, into coverage bytes.

#include "render/raster/primitives/SRect.h"

#include <cstdint>

namespace coreplayer { class DeviceTextRuns; }

namespace coreplayer::text {

class DeviceFont;

// Glyphs of one face with their pens (the first on a whole pixel) on the
// baseline, 'width' pixels from the first pen to the pen after the run,
// in 'argb' cut to 'clip' (store pixels). False when the runs did not take
// it: the caller draws it into its target.
bool drawRunThroughTextures(DeviceTextRuns& runs, const DeviceFont& face, const uint32_t* glyphs, const double* pens,
    int32_t count, double width, int32_t spacing, double baseline, uint32_t argb, const render::SRECT& clip);

} // namespace coreplayer::text
