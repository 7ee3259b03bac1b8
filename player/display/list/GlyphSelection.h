#pragma once
// What the glyph walk hands its visitors, the per-node glyph selection
// table of a static text, and the run information records of its glyphs.

#include "render/raster/primitives/Matrix.h"

#include <cstdint>
#include <string>
#include <vector>

namespace coreplayer {

class MovieCharacter;
class SObject;

struct GlyphInfo {
    SObject* node = nullptr;
    MovieCharacter* font = nullptr;
    uint32_t colour = 0;        // ARGB
    uint32_t glyph = 0;
    int32_t indexInRun = 0;
    int32_t height = 0;         // twips
    int32_t advance = 0;
    render::MATRIX matrix;              // font units to the walk's space
    bool selected = false;
    int32_t position = 0;       // in the whole text, from 0
};

class GlyphVisitor {
public:
    virtual ~GlyphVisitor() = default;
    // 1 goes on; anything else ends the walk.
    virtual int visit(const GlyphInfo& glyph) = 0;
};

struct GlyphSelection {
    static constexpr uint32_t kDefaultColour = 0xFFFFFF00u;   // opaque yellow
    uint32_t colour = kDefaultColour;
    int32_t count = 0;
    std::vector<uint8_t> bytes;   // one per glyph, non-zero selected
    int32_t selected = 0;
};

// One glyph as getTextRunInfo reports it.
struct GlyphRunInfo {
    std::string font;
    uint32_t color = 0;
    int32_t indexInRun = 0;
    double height = 0;            // pixels
    double a = 0, b = 0, c = 0, d = 0;   // times 1024 / height
    double tx = 0, ty = 0;        // pixels
    bool selected = false;
    bool hasCorners = false;
    double corners[8] = {};       // corner0x, corner0y, ... corner3y, pixels
};

} // namespace coreplayer
