#pragma once
// Distance-field glyph rendering. For every sample the rasterizer measures
// the distance to the outline, signs it (positive inside, by the non-zero
// winding rule) and maps it to coverage through the low and high cutoffs;
// horizontal-LCD images take three samples a pixel with a luminance-keeping
// limit on colour fringes. Placement decides where a glyph lands in device
// pixels and, with alignment on, scales and shifts it so that its stems,
// baseline and top zone fall on the pixel grid; the values it aligns come
// from a per-font and a per-glyph analysis of sampled distance fields.
//
// Life cycle: create (with the memory record and the host's pointer),
// prepare outlines (immutable, shareable; free them through the memory
// record or the outline cache), place and render any number of times,
// destroy. Rendering keeps no state between calls: each render allocates
// its grids and frees them before returning, and any failure (memory, a
// wrong magic, an image of 1024 pixels or more a side) leaves the image
// clear. Not thread-safe for the analysis (the zones' scratch grid); the
// rest may run on several threads with one context.

#include "text/engine/fonts/distance/DistanceFieldTypes.h"

namespace fontengine {
struct FontEngineContext;
}

namespace fontengine::distance {

struct GlyphImage;

class DistanceFieldRasterizer {
public:
    // Null when the context's memory fails.
    static DistanceFieldRasterizer* create(FontEngineContext* memory, void* host);
    // Null does nothing.
    static void destroy(DistanceFieldRasterizer* context);
    // Null for a null context.
    static void* hostPointer(const DistanceFieldRasterizer* context);

    FontEngineContext* memory() const { return m_memory; }

    // The normalized outline with its decoded alignment values, or null
    // (null input, an element count below 0 or past the limit, no memory).
    PreparedGlyphOutline* prepareOutline(const GlyphOutline* outline);
    // Frees what prepareOutline made; null does nothing.
    void freePrepared(PreparedGlyphOutline* prepared);

    // Clears the image and renders the outline into it (format 0 images for
    // grey, format 1 for sub-pixel modes; a mismatch stays clear).
    void render(const PreparedGlyphOutline* prepared, const RenderParameters& parameters, GlyphImage* image);

    // The signed distance grid of the outline over the whole normalized
    // unit box, 'columns' x 'rows' samples, row 0 at the bottom; samples
    // farther than 'band' from the outline hold -1000 (outside) or 1000
    // (inside). Returns false (buffer untouched) when the outline is
    // refused or memory fails.
    bool sampleOutline(const PreparedGlyphOutline* prepared, float band, float* samples, int32_t columns, int32_t rows);

    // Placement of a prepared outline. 'record' may be null.
    void placeGlyph(const PreparedGlyphOutline* prepared, const PlacementRequest& request, RenderParameters& parameters,
                    ImagePlacement& placement, ScalesAndShifts& scales, PlacementRecord* record, bool pixelCentre);
    // The same on an unprepared outline: scale, offsets and alignment
    // values as preparation derives them, nothing kept. False for a null
    // outline.
    bool placeOutline(const GlyphOutline* outline, const PlacementRequest& request, RenderParameters& parameters,
                      ImagePlacement& placement, ScalesAndShifts& scales, PlacementRecord* record, bool pixelCentre);
    // Where an already rendered image goes at the request's origin.
    void replaceGlyph(const PlacementRequest& request, const PlacementRecord& record, ImagePlacement& placement,
                      AlignmentShifts& shifts, bool pixelCentre);

    // The font's alignment zones measured on its reference glyphs, or null
    // when memory fails. 'release' may be null.
    FontAlignmentZones* analyzeFont(void* font, FetchGlyphOutline fetch, ReleaseGlyphOutline release);
    // Null does nothing.
    void freeFontZones(FontAlignmentZones* zones);
    // Stores the glyph's alignment values into the outline (flags 3), or
    // flags 0 when there are no zones or preparation fails.
    void analyzeGlyph(FontAlignmentZones* zones, GlyphOutline* outline);

    DistanceFieldRasterizer(FontEngineContext* memory, void* host) : m_memory(memory), m_host(host) {}

private:
    FontEngineContext* m_memory;
    void* m_host;
};

} // namespace fontengine::distance
