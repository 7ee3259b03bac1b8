#pragma once
// Device-font glyphs as raster edges, where a field's device text cannot be
// drawn into a pixel target (inside a cached surface, or under a colour
// transform that makes the display code ask for outlines): FreeType's
// unhinted outlines of the face at its size, placed at their pens on the
// baseline in layout pixels and mapped to the raster by 'toDevice'.
// Conics become one quadratic each; cubics are split into quadratics fine
// enough to stay within a quarter of a sub-sample of the curve.

#include "render/raster/primitives/Matrix.h"

#include <cstdint>

struct FT_FaceRec_;

namespace render { class EdgeBuilder; }

namespace platform::fontdraw {

// 'scale' enlarges the face's outlines (sizes above what the face is set
// to). The builder's colour and fill rule are the caller's. False when a
// glyph could not be loaded (the others are still added).
bool addGlyphOutlines(FT_FaceRec_* face, double scale, const uint32_t* glyphs, const double* penX, int32_t count,
    double baselineY, const render::MATRIX& toDevice, render::EdgeBuilder& builder);

} // namespace platform::fontdraw
