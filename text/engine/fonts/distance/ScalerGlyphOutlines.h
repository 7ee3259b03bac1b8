#pragma once
// A face's glyphs as distance-field outlines: unhinted quadratic outlines
// from the glyph scaler at kEmScale units per em, y upwards. Each outline
// is one allocation from the memory record (the record, then its
// elements), freed by freeOutline; fetchGlyph and releaseGlyph are the
// analysis's callbacks over a ScalerGlyphOutlines.

#include "text/engine/fonts/distance/DistanceFieldTypes.h"

#include <cstdint>

namespace fontengine {
class FontFace;
class FontScaler;
struct FontEngineContext;
} // namespace fontengine

namespace fontengine::distance {

class DistanceFieldRasterizer;
struct GlyphImage;

class ScalerGlyphOutlines {
public:
    static constexpr int32_t kEmScale = 1000;

    // Null with the scaler's failure in 'error'.
    static ScalerGlyphOutlines* create(FontEngineContext* memory, uint32_t* error, FontFace* face);
    static void destroy(ScalerGlyphOutlines* outlines);

    // The glyph's outline with 'character' recorded, or null (the scaler's
    // failure in 'error', or no memory).
    GlyphOutline* outlineOfGlyph(uint32_t* error, uint32_t glyph, int32_t character);
    // Null for a character the face does not map.
    GlyphOutline* outlineOfCharacter(uint32_t* error, int32_t character);
    void freeOutline(GlyphOutline* outline);

    // The lowest BMP character the face maps to the glyph, or 0.
    int32_t characterOfGlyph(uint32_t glyph);

    static GlyphOutline* fetchGlyph(void* outlines, int32_t character);
    static void releaseGlyph(void* outlines, GlyphOutline* outline);

    ScalerGlyphOutlines(FontEngineContext* memory, FontFace* face, FontScaler* scaler)
        : m_memory(memory), m_face(face), m_scaler(scaler) {}

private:
    FontEngineContext* m_memory;
    FontFace* m_face;
    FontScaler* m_scaler;
};

// One glyph the way the glyph code draws it: outline, analysis against the
// font's zones (none: no alignment values), preparation, placement,
// rendering into a new image whose 12 extra words hold the placement
// record. No image (null) when the glyph has no outline, its box is empty
// or 1024 pixels or more a side, or memory fails.
struct DistanceGlyph {
    RenderParameters parameters;
    ImagePlacement placement;
    ScalesAndShifts scales;
    PlacementRecord record;
    GlyphImage* image = nullptr;  // the caller destroys it
};
bool drawDistanceGlyph(DistanceFieldRasterizer* rasterizer, ScalerGlyphOutlines* outlines, FontAlignmentZones* zones,
                       uint32_t glyph, const PlacementRequest& request, DistanceGlyph& out, uint32_t* error);

} // namespace fontengine::distance
