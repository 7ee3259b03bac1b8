#pragma once
// The readers the TrueType glyph loader fetches one glyph with: maxp's
// limits, the loca lookup, the glyf header, a simple glyph's points, one
// composite component record, the composite instructions and the CVT.
// They return 0 or one of the TrueType scaler's codes below; coordinates
// run in 16 bits and wrap, as the format's arithmetic does.

#include "text/engine/fonts/tables/FontTableReader.h"

#include <cstdint>

namespace fontengine {

namespace ttcodes {
constexpr int32_t kBadBox = 5120;         // min above max (also maxp values beyond the limits)
constexpr int32_t kBadPoints = 5121;      // end points not increasing, beyond the limits, flags left over
constexpr int32_t kBadContours = 5123;    // contour count or total out of range
constexpr int32_t kBadContourCount = 5127;  // numberOfContours below -1
constexpr int32_t kNoBytes = 5128;        // the table gave no bytes
constexpr int32_t kMissingTable = 5129;   // loca or glyf missing (or maxp too short)
constexpr int32_t kPastFragment = 5133;   // data past the glyph's bytes, or shorter than its header
} // namespace ttcodes

// maxp version 1.0: its fourteen limits in file order.
struct MaxpLimits {
    uint32_t version = 0;
    uint16_t numGlyphs = 0, maxPoints = 0, maxContours = 0, maxCompositePoints = 0, maxCompositeContours = 0,
             maxZones = 0, maxTwilightPoints = 0, maxStorage = 0, maxFunctionDefs = 0, maxInstructionDefs = 0,
             maxStackElements = 0, maxSizeOfInstructions = 0, maxComponentElements = 0, maxComponentDepth = 0;
};
// No maxp: kind 5; not exactly 32 bytes or not version 1.0: kind 7.
bool readMaxp(uint32_t* error, FontTableReader* maxp, MaxpLimits& out);

// The scaler context's way to the font's bytes: 'get' hands out 'length'
// bytes of a table at 'offset' (null when it cannot), 'release' gives them
// back.
using GetTableFragment = const uint8_t* (*)(uint32_t tag, uint32_t offset, uint32_t length, void* client);
using ReleaseTableFragment = void (*)(const uint8_t* pointer, void* client);
struct TableFragments {
    GetTableFragment get = nullptr;
    ReleaseTableFragment release = nullptr;
    void* client = nullptr;
};

// One glyph's bytes in glyf, mapped while it is read.
struct GlyphFragment {
    const uint8_t* bytes = nullptr;
    uint32_t position = 0;
    uint32_t end = 0;
    TableMapping mapping;
    bool fromCallback = false;
};

enum class GlyphKind : uint8_t { Empty, Simple, Composite };

struct GlyphHeader {
    GlyphKind kind = GlyphKind::Empty;
    int32_t contours = 0;  // 1 for an empty glyph, 0 for a composite
    int32_t xMin = 0, yMin = 0, xMax = 0, yMax = 0;
};

class TrueTypeGlyphTables {
public:
    // 'loca' and 'glyf' may be null (the readers report 5129).
    TrueTypeGlyphTables(FontTableReader* loca, FontTableReader* glyf, bool longLoca, uint32_t glyphCount)
        : m_loca(loca), m_glyf(glyf), m_longLoca(longLoca), m_glyphCount(glyphCount) {}
    // The same through the fragment callbacks, with the two tables' lengths
    // (0: the table is missing).
    TrueTypeGlyphTables(const TableFragments& fragments, uint32_t locaLength, uint32_t glyfLength, bool longLoca,
                        uint32_t glyphCount)
        : m_fragments(fragments), m_useFragments(true), m_locaLength(locaLength), m_glyfLength(glyfLength),
          m_longLoca(longLoca), m_glyphCount(glyphCount) {}

    // The fragment form reading loca and glyf in place when their whole
    // bytes (of the lengths given) are in memory: the same answers, no
    // mapping per entry and glyph. Null keeps that table's fragments.
    void readInPlace(const uint8_t* loca, const uint8_t* glyf)
    {
        m_locaBytes = loca;
        m_glyfBytes = glyf;
    }

    int32_t locateGlyph(uint32_t glyph, uint32_t* offset, uint32_t* length);
    // Maps the glyph's bytes into 'fragment' (release it with release())
    // and reads its header; the fragment's position is after the header.
    int32_t readGlyphHeader(uint32_t glyph, GlyphFragment& fragment, GlyphHeader& header);
    void release(GlyphFragment& fragment);

private:
    uint32_t locaEntry(uint32_t* error, uint32_t i);
    bool hasLoca() const { return m_useFragments ? m_locaLength > 0 : m_loca != nullptr; }
    bool hasGlyf() const { return m_useFragments ? m_glyfLength > 0 : m_glyf != nullptr; }
    uint32_t glyfLength();

    FontTableReader* m_loca = nullptr;
    FontTableReader* m_glyf = nullptr;
    TableFragments m_fragments;
    bool m_useFragments = false;
    const uint8_t* m_locaBytes = nullptr;
    const uint8_t* m_glyfBytes = nullptr;
    uint32_t m_locaLength = 0, m_glyfLength = 0;
    bool m_longLoca;
    uint32_t m_glyphCount;
};

// Where a simple glyph's points go; the arrays hold 'pointCapacity' points
// and 'contourCapacity' contours (the caller sizes them from maxp).
struct SimpleGlyphOut {
    SimpleGlyphOut() = default;
    SimpleGlyphOut(uint8_t* on, int32_t* x, int32_t* y, int32_t* s, int32_t* e, uint32_t points, uint32_t contours)
        : onCurve(on), xs(x), ys(y), starts(s), ends(e), pointCapacity(points), contourCapacity(contours) {}
    uint8_t* onCurve = nullptr;
    int32_t* xs = nullptr;
    int32_t* ys = nullptr;
    int32_t* starts = nullptr;
    int32_t* ends = nullptr;
    uint32_t pointCapacity = 0, contourCapacity = 0;
    uint32_t points = 0, contours = 0;  // out
    const uint8_t* instructions = nullptr;
    uint32_t instructionLength = 0;
};

// Decodes a simple glyph (an empty or composite header gives one contour
// holding the on-curve point (0, 0), no point counted). The running totals
// of a composite's points and contours are checked against maxp.
int32_t readSimpleGlyph(GlyphFragment& fragment, const GlyphHeader& header, const MaxpLimits& maxp,
                        SimpleGlyphOut& out, uint32_t* pointTotal, uint32_t* contourTotal);

struct ComponentRecord {
    uint16_t flags = 0;
    uint16_t glyph = 0;
    bool offsets = false;        // ARGS_ARE_XY_VALUES; else point matching
    int32_t arg1 = 0, arg2 = 0;  // x, y offsets or parent, child points
    bool roundToGrid = false;
    bool useMyMetrics = false;
    bool hasInstructions = false;
    bool scaledOffsets = false;  // SCALED_COMPONENT_OFFSET without UNSCALED_COMPONENT_OFFSET
    bool hasMatrix = false;
    // The transformation in file order (xscale, scale01, scale10, yscale),
    // 2.14 widened to 16.16.
    int32_t xx = 0x10000, xy = 0, yx = 0, yy = 0x10000;
    bool last = true;
};
int32_t readComponent(GlyphFragment& fragment, ComponentRecord& out);
int32_t readCompositeInstructions(GlyphFragment& fragment, const uint8_t** instructions, uint32_t* length);

// The CVT's FWORDs widened to 32 bits, at most 'capacity' of them; the count
// to '*count'. No table: no entries.
int32_t readCvt(FontTableReader* cvt, int32_t* values, uint32_t capacity, uint32_t* count);

} // namespace fontengine
