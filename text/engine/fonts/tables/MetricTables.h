#pragma once
// Readers of the tables that give a face its metrics: head, hhea/vhea,
// hmtx/vmtx, OS/2, post, VORG, hdmx, and loca with the glyf headers. Each
// reads through a FontTableReader and reports in the caller's error word;
// version mismatches are kind 7, absent readers kind 3, reads outside a
// table kind 6 (from the reader). Values are in font units.

#include <cstdint>

namespace fontengine {

struct FontEngineContext;
class FontTableReader;

struct HeadValues {
    int32_t flags = 0;
    int32_t unitsPerEm = 0;
    int32_t xMin = 0, yMin = 0, xMax = 0, yMax = 0;
    int32_t macStyle = 0;
    int32_t indexToLocFormat = 0;
};
// majorVersion must be 1.
HeadValues readHead(uint32_t* error, FontTableReader* head);

// hhea or vhea: numberOf(H|V)Metrics; 0 for a bad version (kind 7) or a
// null reader (kind 3).
uint16_t readHheaCount(uint32_t* error, FontTableReader* hhea);
struct LineMetrics {
    int32_t ascender = 0, descender = 0, lineGap = 0;
};
// All 0 when the version is not 1.
LineMetrics readHheaLineMetrics(uint32_t* error, FontTableReader* hhea);

// hmtx with the count from hhea, or vmtx with the one from vhea. Glyphs at
// or beyond the count share the last advance and read their bearing from
// the array that follows the long metrics.
class MetricsTable {
public:
    static MetricsTable* create(FontEngineContext* context, uint32_t* error, FontTableReader* metrics,
                                uint16_t longMetricCount);
    void destroy();
    uint16_t advance(uint32_t* error, uint32_t glyph);
    int16_t sideBearing(uint32_t* error, uint32_t glyph);

private:
    FontEngineContext* m_context = nullptr;
    FontTableReader* m_reader = nullptr;
    uint16_t m_count = 0;
    uint16_t m_lastAdvance = 0;
};

struct Os2Values {
    int32_t version = 0;
    int32_t weightClass = 0;
    int32_t fsType = 0;
    int32_t subscript[4] = {};    // x size, y size, x offset, y offset
    int32_t superscript[4] = {};
    int32_t strikeoutPosition = 0, strikeoutSize = 0;
    int32_t typoAscender = 0, typoDescender = 0, typoLineGap = 0;
    int32_t panoseSerifStyle = 0, panoseContrast = 0;
    int32_t xHeight = 0, capHeight = 0;  // 0 before version 2 or under 96 bytes
};
Os2Values readOs2(uint32_t* error, FontTableReader* os2);

struct PostValues {
    int32_t underlinePosition = 0, underlineThickness = 0;
    int32_t italicAngle = 0;  // the integer part of the 16.16 angle
    uint32_t isFixedPitch = 0;
};
PostValues readPost(uint32_t* error, FontTableReader* post);

// The glyph's VORG origin, else the table's default.
int32_t vertOrigin(uint32_t* error, FontTableReader* vorg, uint32_t glyph);

// The hdmx width byte of 'glyph' at 'ppem', or -1 when the table is
// unusable or has no record for that size. Never reports an error.
int32_t hdmxWidth(FontTableReader* hdmx, uint32_t glyph, uint32_t ppem);

struct GlyphRange {
    uint32_t offset = 0;
    int32_t length = 0;
};
struct GlyphBox {
    int32_t xMin = 0, yMin = 0, xMax = 0, yMax = 0;
};

// loca + glyf: where each glyph's data lies and its header's box.
class GlyphLocator {
public:
    static GlyphLocator* create(FontEngineContext* context, uint32_t* error, FontTableReader* loca,
                                FontTableReader* glyf);
    void destroy();
    GlyphRange glyphRange(uint32_t* error, uint32_t glyph, bool longFormat);
    FontTableReader* glyf() const { return m_glyf; }

private:
    FontEngineContext* m_context = nullptr;
    FontTableReader* m_glyf = nullptr;
    FontTableReader* m_loca = nullptr;
};
// The glyph's glyf header box; zeros for an empty glyph. No locator: kind 3.
GlyphBox glyphBox(uint32_t* error, GlyphLocator* locator, uint32_t glyph, bool longFormat);

} // namespace fontengine
