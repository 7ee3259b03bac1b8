#pragma once
// The records of the distance-field glyph code: the outline the glyph code
// builds from a font glyph, the prepared (normalized) outline the
// rasterizer renders and the outline cache keeps, the render parameters,
// the placement request and its results, and the per-font alignment zones.
//
// Prepared outlines are one allocation (the 80-byte header, then the
// elements) and immutable once made, so one free releases them and any
// number of renders may share one. All coordinates are floats; every
// target builds with -ffp-contract=off and no fast-math, so the same input
// gives the same bytes on every build.

#include <cstddef>
#include <cstdint>

namespace fontengine::distance {

enum class OutlineKind : int32_t { Filled = 0, Stroked = 1 };
enum class ElementType : uint32_t { Move = 0, Line = 1, Quadratic = 2 };

// Five 32-bit words: the type, the end point, and the control point of a
// quadratic (unused otherwise).
struct OutlineElement {
    ElementType type;
    float x, y;
    float cx, cy;
};
static_assert(sizeof(OutlineElement) == 20);

// The per-glyph alignment values as the glyph keeps them: four 16-bit
// floats (each in em units: outline units divided by the em scale) and
// the flags word. Bit 0: value0 and value2 apply (x alignment); bit 1:
// value1 and value3 apply (y alignment).
struct EncodedAlignment {
    uint16_t values[4] = {};
    uint32_t flags = 0;
};

namespace alignmentflags {
constexpr uint32_t kX = 1;
constexpr uint32_t kY = 2;
} // namespace alignmentflags

// The glyph code's outline of one glyph, in outline units (y upwards).
struct GlyphOutline {
    OutlineKind kind = OutlineKind::Filled;
    float strokeWidth = 0;
    float xMin = 0, yMin = 0, xMax = 0, yMax = 0;
    float emScale = 0;  // outline units per em
    int32_t character = 0;
    int32_t elementCount = 0;
    const OutlineElement* elements = nullptr;
    EncodedAlignment alignment;
};

struct DecodedAlignment {
    float values[4];
    uint32_t flags;
};

// The normalized outline: the glyph centred in the unit square with a
// margin of a fifth of its larger side. The elements follow the header in
// the same allocation.
struct PreparedGlyphOutline {
    static constexpr uint32_t kMagic = 0x494D5031;
    static constexpr uint32_t kHeaderSize = 80;

    uint32_t magic;
    uint32_t byteSize;  // kHeaderSize + 20 x elementCount: the outline cache's value size
    uint32_t headerSize;
    uint32_t elementCount;
    int32_t character;
    float scale;        // s: normalized units per outline unit
    float emScale;      // s x the outline's em scale
    OutlineKind kind;
    float strokeWidth;  // s x the outline's stroke width
    float offsetX, offsetY;
    float xMin, yMin, xMax, yMax;  // normalized box (grown by half the stroke for strokes)
    DecodedAlignment alignment;

    const OutlineElement* elements() const { return reinterpret_cast<const OutlineElement*>(this + 1); }
    OutlineElement* elements() { return reinterpret_cast<OutlineElement*>(this + 1); }
};
static_assert(sizeof(PreparedGlyphOutline) == PreparedGlyphOutline::kHeaderSize);

// Sub-pixel modes: 0 grey, 1 and 2 horizontal LCD, 3 and 4 vertical LCD.
// Only 0 and 1 are mapped to pixels; 2 to 4 get a sample grid and stay clear.
constexpr int32_t kSubPixelGrey = 0;
constexpr int32_t kSubPixelHorizontal = 1;

// Alignment modes: 0 off, 1 whole pixels, 2 whole pixels with thirds for
// sub-pixel rendering, 3 outline hinting.
constexpr int32_t kAlignHinting = 3;

// What placement hands rendering. The transform maps normalized outline
// space to sample space, in pixels relative to the image's top left:
// x' = xx x + xy y + x0, y' = yx x + yy y + y0.
struct RenderParameters {
    double xx = 0, xy = 0, x0 = 0;
    double yx = 0, yy = 0, y0 = 0;
    int32_t subPixelMode = 0;
    int32_t alignmentMode = 0;
    float lowCutoff = -0.5f, highCutoff = 0.5f;
    bool fringeFilter = false;
    float lcdSharpness = 0;
    float renderScale = 0;  // S: pixels per normalized unit, for hinting
};

// The glyph code's placement request.
struct PlacementRequest {
    double originX = 0, originY = 0;  // pixels
    double fontSize = 0;
    double dpi = 72;                  // 72 means none
    double xScale = 1, yScale = 1;
    double angle = 0;                 // radians
    double pivotX = 0, pivotY = 0;
    int32_t subPixelMode = 0;
    int32_t alignmentMode = 0;
    float lowCutoff = -0.5f, highCutoff = 0.5f;
    bool fringeFilter = false;
    float lcdSharpness = 0;
};

struct ImagePlacement {
    int32_t x = 0, y = 0;  // left and top in device pixels
    uint16_t width = 0, height = 0;
    int32_t subPixelPhase = 1;
};

// Words 8-11 of the placement record and the snapping shifts.
struct ScalesAndShifts {
    float unalignedScaleX = 0, unalignedScaleY = 0;  // x the normalization scale
    float alignedScaleX = 0, alignedScaleY = 0;      // x the normalization scale
    double xShift = 0, yShift = 0;
};

struct AlignmentShifts {
    double xShift = 0, yShift = 0;
};

namespace placementflags {
constexpr uint32_t kAligned = 1;           // alignment mode 1 or 2
constexpr uint32_t kHorizontalThirdsBox = 2;
constexpr uint32_t kVerticalLcd = 4;
constexpr uint32_t kThirds = 8;            // alignment mode 2
constexpr uint32_t kXApplied = 16;
constexpr uint32_t kYApplied = 32;
} // namespace placementflags

// Twelve words, kept in a cached image's extra words so that the image can
// be placed again at another origin without rendering.
struct PlacementRecord {
    uint32_t flags = 0;
    float stemX = 0, baselineY = 0;   // normalized outline space
    float offsetX = 0, offsetY = 0;
    float alignedScaleX = 0, alignedScaleY = 0, unalignedScaleY = 0;
    float unalignedScaleXN = 0, unalignedScaleYN = 0, alignedScaleXN = 0, alignedScaleYN = 0;
};
static_assert(sizeof(PlacementRecord) == 48);
constexpr uint16_t kPlacementRecordWords = 12;

// One per font, in outline units; made by analyzeFont.
struct FontAlignmentZones {
    float latinBase = 0, arabicBase = 0, devanagariBase = 0, hebrewBase = 0, thaiBase = 0;
    float stemSmall = 0, stemCapital = 0;
    float xHeight = 0, capHeight = 0;
    float devanagariHeight = 0, hebrewHeight = 0, thaiHeight = 0;
    // The analysis grid (100 x 220) and the edge profile (220).
    static constexpr int32_t kGridShort = 100, kGridLong = 220;
    float* grid = nullptr;
    float* profile = nullptr;
};

// The glyph fetch callback returns the outline of a character or null; the
// optional release callback gives it back.
using FetchGlyphOutline = GlyphOutline* (*)(void* font, int32_t character);
using ReleaseGlyphOutline = void (*)(void* font, GlyphOutline* outline);

} // namespace fontengine::distance
