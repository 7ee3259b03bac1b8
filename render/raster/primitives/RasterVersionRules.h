#pragma once
// The version rules of the rasterizer, by name. Content versions are the
// raster host's (RasterSettings::contentVersion); movie versions those of
// the drawn node's movie.

#include <cstdint>

namespace render::versions {

// ---- Content versions ----
// Bitmap fills sample at pixel centres (older content at pixel corners).
inline bool samplesAtPixelCentres(int32_t contentVersion) { return contentVersion >= 8; }
// An alpha-only colour transform that keeps full alpha needs no colour table.
inline bool opaqueAlphaNeedsNoTable(int32_t contentVersion) { return contentVersion > 6; }
// Colours keep 24 bits a pixel through the colour tables (older content 12).
inline bool keepsTwentyFourColorBits(int32_t contentVersion) { return contentVersion >= 8; }
// Paint rows step across their pixels in floats.
inline bool stepsPaintInFloats(int32_t contentVersion) { return contentVersion > 12; }

// ---- Movie versions ----
// Drawing paths draw cubic curves and count them in their bounds (older
// content passes the command and its data over).
inline bool drawsCubicCurves(int32_t movieVersion) { return movieVersion > 12; }
// A matrix counts as skewed when it differs from its scale and turn in
// fixed point (later movies allow the float tolerance).
inline bool comparesSkewInFixedPoint(int32_t movieVersion) { return movieVersion < 9; }

} // namespace render::versions
