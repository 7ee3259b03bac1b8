#pragma once
// The per-kind data of glyph-run colour sources (kinds 3 and 4): positioned
// glyph images, kept in an index sorted by top row, and per scanline an
// active list of the glyphs that cross it, sorted by their columns. The
// composite loops lay the glyphs' coverage, in the text colour, over span
// buffers of wide pixels.
//
// A band worker paints with its own copy (copyForWorker): it shares the
// records, index and settings, and has its own row state.

#include "render/raster/primitives/Matrix.h"
#include "render/raster/primitives/RPixel.h"

#include <algorithm>
#include <cstdint>

namespace render {

class GlyphRasterContext;
class RColor;
class RasterPool;
struct GlyphImage;

// What the glyph renderer needs to make a missing image; written by the
// producers, read only by the renderer.
struct GlyphRenderParams {
    const void* character = nullptr;
    int32_t rotation = 0;
    int32_t scaleX = 0;
    int32_t scaleY = 0;
    uint8_t options[2] = {};
    uint16_t glyphIndex = 0;
    const void* font = nullptr;
    int32_t x = 0;
    int32_t y = 0;
    int32_t size = 0;
    uint32_t fontHash = 0;
};

struct GlyphRecord {
    int32_t xmin = 0;   // target pixels
    int32_t xmax = 0;   // one past the right column (+1 with a phase)
    int32_t ymin = 0;
    int32_t ymax = 0;
    uint32_t colour = 0;   // ARGB, colour premultiplied
    GlyphImage* image = nullptr;
    GlyphRenderParams render;
    uint16_t settingsIndex = 0;
    uint8_t imageState = 0;   // 1: attached by the producer, never rendered lazily
    uint8_t phase = 0;        // sub-pixel phase in thirds of a pixel
    uint8_t gamma = 0;
    uint8_t luminanceClass = 0;
};

// A record's colour from an ARGB text colour on a software target: the
// channels scaled by (alpha + 1) / 256 below full alpha.
inline uint32_t premultipliedGlyphColour(uint32_t argb)
{
    const uint32_t alpha = argb >> 24;
    if (alpha == 255)
        return argb;
    auto scaled = [alpha](uint32_t channel) { return (channel * (alpha + 1)) >> 8; };
    return alpha << 24 | scaled((argb >> 16) & 0xff) << 16 | scaled((argb >> 8) & 0xff) << 8 | scaled(argb & 0xff);
}

// The ARGB text colour back from a record's premultiplied one (within a
// unit of each channel).
inline uint32_t straightGlyphColour(uint32_t premultiplied)
{
    const uint32_t alpha = premultiplied >> 24;
    if (alpha == 255 || alpha == 0)
        return premultiplied;
    auto unscaled = [alpha](uint32_t channel) { return std::min<uint32_t>(255, ((channel << 8) + alpha) / (alpha + 1)); };
    return alpha << 24 | unscaled((premultiplied >> 16) & 0xff) << 16 | unscaled((premultiplied >> 8) & 0xff) << 8
        | unscaled(premultiplied & 0xff);
}

struct GlyphIndexEntry {
    int32_t key;   // the record's ymin
    GlyphRecord* record;
};

// key = xmin << 16 | (xmax & 0xffff); its low half, signed, is the right end.
struct ActiveGlyphEntry {
    int32_t key;
    GlyphRecord* record;
};

struct OutlineGlyph {
    uint8_t blue = 0, green = 0, red = 0, alpha = 0;
    const void* character = nullptr;
    uint16_t glyphIndex = 0;
    MATRIX matrix;
};

// Distance-field rendering parameters, read by the glyph renderer only.
struct GlyphRenderSettings {
    uint32_t words[7] = {};
    static GlyphRenderSettings defaults();
    // Word by word, the fourth compared as a float.
    bool equals(const GlyphRenderSettings& other) const;
};

class GlyphImageRun {
public:
    static constexpr int32_t kInitialCapacity = 32;
    static constexpr int32_t kRegrowCapacity = 20;
    static constexpr int32_t kInitialActive = 8;
    static constexpr int32_t kInitialSettings = 2;
    static constexpr int32_t kInitialOutlines = 8;
    static constexpr int32_t kMaxRecords = 67108864;
    static constexpr int32_t kMaxOutlines = 107374183;
    static constexpr int32_t kNoRow = 0x7fff;
    static constexpr int32_t kMaxSpanStart = 32766;

    GlyphImageRun();
    virtual ~GlyphImageRun();
    GlyphImageRun(const GlyphImageRun&) = delete;
    GlyphImageRun& operator=(const GlyphImageRun&) = delete;

    // A band worker's copy, in the worker context's temporary pool (its
    // active list grows there too).
    static GlyphImageRun* copyForWorker(RasterPool& pool, const GlyphImageRun& run);

    void reserve(int32_t n) { growRecords(count + n); }
    void growRecords(int32_t newCapacity);
    void addGlyph(const GlyphRecord& record, uint16_t settingsIndex);
    void addGlyphWithSettings(const GlyphRecord& record, const GlyphRenderSettings& settings);
    void addOutlineGlyph(const OutlineGlyph& outline);
    void sortForPainting();
    void prepareRow(int32_t y);
    // The glyphs of the source's row over columns x0..x1-1
    // into 'span' (element 0 is column x0).
    static void compositeSubpixelSpan(RColor& source, int32_t x0, int32_t x1, RPixel* span);
    static void compositeGreySpan(RColor& source, int32_t x0, int32_t x1, RPixel* span);
    // Drops every image reference and empties the run.
    void releaseImages();
    // The colour source's release: images back, every array freed, counts
    // and capacities 0 (they grow again on next use).
    void releaseAll();

    // Field order as the rasteriser's data model gives it.
    RasterPool* pool = nullptr;   // a worker's, for a copy
    const void* ownerKey = nullptr;
    uint8_t sorted = 0;
    int32_t count = 0;
    int32_t capacity = 0;
    GlyphRecord* records = nullptr;
    GlyphIndexEntry* index = nullptr;
    int32_t outlineCount = 0;
    int32_t outlineCapacity = 0;
    OutlineGlyph* outlines = nullptr;
    int32_t currentRow = kNoRow;
    int32_t lowestRow = 0;
    int32_t highestRow = 0;
    int32_t firstIndex = 0;
    int32_t cursor = 0;
    int32_t lastSpanStart = 0;
    int32_t activeLength = 0;
    int32_t activeCapacity = 0;
    ActiveGlyphEntry* active = nullptr;
    GlyphRenderSettings* settings = nullptr;
    uint16_t settingsCount = 0;
    int32_t settingsCapacity = 0;
    GlyphRasterContext* glyphContext = nullptr;

private:
    struct Borrowed { };
    explicit GlyphImageRun(Borrowed);
    void resetIndexMapping();
    // The first active entry to visit for a span from x0.
    int32_t spanStart(int32_t x0);
    bool isCopy = false;
};

} // namespace render
