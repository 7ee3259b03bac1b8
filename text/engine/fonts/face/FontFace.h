#pragma once
// One opened face of an sfnt font (TrueType or CFF outlines, a single font
// or one face of a collection), read through a FontTableSource. Opening
// reads and caches everything that does not depend on a glyph: units per
// em, line metrics with their fallbacks, the OS/2 and post values, the 12
// baselines (six per axis: ideographic top, centre and bottom, roman,
// ascent line, descent line; horizontal first), the glyph ids of the 96
// printable ASCII characters, and the readers of every table the
// per-glyph, scaler and layout operations use. All metrics are font units.
//
// A face is not thread-safe and neither is its source: callers serialise
// through the text engine's lock. The source must outlive the face.

#include <cstdint>

namespace fontengine {

struct FontEngineContext;
struct FontTableSource;
class FontTableReader;
class CmapTable;
class CmapSubtable;
class CmapVariations;
class MetricsTable;
class KernTable;
class GlyphLocator;

// The tables a face keeps, in the order it keeps them.
enum class FaceTable : uint8_t {
    Cmap, Hmtx, Vmtx, Gsub, Gpos, Gdef, Vorg, Kern, Name, Cff, Loca, Glyf, Hdmx, Cvt, Prep, Fpgm, Maxp,
    Count
};

struct FaceStyle {
    const char16_t* familyName = nullptr;
    uint32_t familyNameLength = 0;
    bool bold = false;
    bool italic = false;
};

// Receives a face's family names as UTF-16 units; returns 1 to go on, 0 to
// stop. bold and italic are macStyle bits 0 and 1 of the face.
struct FamilyNameSink {
    int32_t (*deliver)(FamilyNameSink* sink, const char16_t* units, uint32_t count, bool bold, bool italic) = nullptr;
};

struct FaceMetrics4 {
    int32_t v[4];
};

// A table with the face that owns it, for the scaler.
struct OwnedTable {
    class FontFace* owner;
    FontTableReader* table;
};

class FontFace {
public:
    enum Baseline : uint8_t { IdeographicTop, IdeographicCentre, IdeographicBottom, Roman, AscentLine, DescentLine };

    // Null with the first failure in the error word: no source (kind 3), no
    // memory (1), no 'head' (7), no usable cmap subtable (7), or any table
    // failure on the way.
    static FontFace* open(FontEngineContext* context, uint32_t* error, FontTableSource* source, uint32_t faceIndex,
                          const FaceStyle* style = nullptr);
    // Null does nothing.
    static void close(FontFace* face);

    // Calls the previous destroy callback on the previous data first.
    void setUserData(void* data, void (*destroy)(void* data));
    void* userData() const { return m_userData; }

    bool isCFF() const { return table(FaceTable::Cff) != nullptr; }
    int32_t sourceClientValue() const;
    bool isSymbolEncoded() const { return m_symbolCmap; }

    // The glyph of a character, 0 when unmapped; 32-127 from the cache,
    // 128 on through a cache of recent answers.
    uint16_t glyphForChar(uint32_t* error, uint32_t codePoint);
    // The code point to look up: c itself, or for an unmapped c below 256 on
    // a symbol font the first of c | 0xF000, 0xF100, 0xF200 that maps.
    uint32_t glyphForCharWithSymbolFallback(uint32_t* error, uint32_t codePoint);
    // 0 when the face has no variation sequences or none covers the pair.
    uint16_t glyphForVariation(uint32_t* error, uint32_t codePoint, uint32_t selector);

    static int32_t unitsPerEm(const FontFace* face) { return face ? face->m_unitsPerEm : 0; }
    int32_t unitsPerEm() const { return m_unitsPerEm; }
    int32_t advanceWidth(uint32_t* error, uint32_t glyph);
    int32_t leftSideBearing(uint32_t* error, uint32_t glyph);
    int32_t verticalAdvance(uint32_t* error, uint32_t glyph);
    int32_t topSideBearing(uint32_t* error, uint32_t glyph);
    int32_t verticalOriginY(uint32_t* error, uint32_t glyph);
    int32_t pixelAdvance(uint32_t* error, uint32_t glyph, uint32_t ppem);
    // Index above 5: kind 3 and 0.
    int32_t baseline(uint32_t* error, uint32_t index, bool vertical);
    // Vertical bottom, horizontal bottom, vertical top, horizontal top.
    FaceMetrics4 ideographicEmBox() const;
    void lineMetrics(int32_t* ascender, int32_t* descender, int32_t* lineGap) const;
    FaceMetrics4 boundingBox() const { return {{m_bbox[0], m_bbox[1], m_bbox[2], m_bbox[3]}}; }
    FaceMetrics4 subscriptMetrics() const { return {{m_subscript[0], m_subscript[1], m_subscript[2], m_subscript[3]}}; }
    FaceMetrics4 superscriptMetrics() const
    {
        return {{m_superscript[0], m_superscript[1], m_superscript[2], m_superscript[3]}};
    }
    void underlineMetrics(int32_t* position, int32_t* thickness) const;
    void strikeoutMetrics(int32_t* position, int32_t* size) const;
    int32_t xHeight() const { return m_xHeight; }
    int32_t capHeight() const { return m_capHeight; }
    int32_t italicAngle() const { return m_italicAngle; }
    int32_t isFixedPitch() const { return m_isFixedPitch; }
    int32_t fsType() const { return m_fsType; }
    int32_t panoseSerifStyle() const { return m_panoseSerifStyle; }
    bool highContrast() const { return m_highContrast; }
    int32_t headFlags() const { return m_headFlags; }
    int32_t macStyle() const { return m_macStyle; }

    bool hasGSUB() const { return table(FaceTable::Gsub) != nullptr; }
    bool hasGPOS() const { return table(FaceTable::Gpos) != nullptr; }
    bool hasKerning() const { return m_kern != nullptr; }
    bool hasVerticalMetrics() const { return table(FaceTable::Vmtx) != nullptr; }
    // x: the sum over the usable kern subtables; y is always 0.
    void kerning(uint32_t* error, uint32_t left, uint32_t right, int32_t* x, int32_t* y);

    int32_t indexToLocFormat() const { return m_indexToLocFormat; }
    bool forcesIntegerPpem() const { return (m_headFlags & 8) != 0; }
    int32_t hheaDescender() const { return m_hheaDescender; }
    int32_t weightClass() const { return m_weightClass; }  // -1 without OS/2
    uint16_t numGlyphs() const { return m_numGlyphs; }     // TrueType outlines only
    bool syntheticBold() const { return m_syntheticBold; }
    bool syntheticItalic() const { return m_syntheticItalic; }
    // The scaler's x and y emboldening.
    int32_t syntheticBoldStrength() const;
    int32_t syntheticBoldContrastStrength() const;
    int32_t builtByFontTool() const { return m_builtByFontTool; }

    // Every family name (name id 1): the Windows Unicode or symbol name in
    // US English first, then the other Windows names in table order, and
    // only when there is none the Macintosh Roman one. Names longer than 512
    // units are skipped. 1 when all were delivered (or there is no name
    // table), 0 when the sink stopped. A sink answer other than 0 or 1 is
    // kind 3 and counts as 1.
    int32_t enumerateFamilyNames(uint32_t* error, FamilyNameSink* sink);
    // Whether the Macintosh version string (name id 5) is that of one
    // particular font tool chain; computed once, then cached.
    bool isBuiltByFontTool();

    FontTableReader* table(FaceTable which) const { return m_tables[int(which)]; }
    OwnedTable ownedTable(FaceTable which) { return {this, table(which)}; }
    GlyphLocator* glyphLocator() const { return m_glyphIndex; }
    FontTableSource* source() const { return m_source; }
    uint32_t faceIndex() const { return m_faceIndex; }

    // Makes every kept reader forget its bytes, then the source drop its
    // cached copies; the face stays usable.
    void purge();

    // The layout engine's answers to "does this table have this feature for
    // this script and language", kept so that a question asked for every
    // stretch walks the tables once. layoutAnswer is -1 when the question
    // was not kept (the last kLayoutAnswers questions are).
    static constexpr int32_t kLayoutAnswers = 8;
    int32_t layoutAnswer(uint32_t table, uint32_t script, uint32_t language, uint32_t feature) const;
    void keepLayoutAnswer(uint32_t table, uint32_t script, uint32_t language, uint32_t feature, bool answer);

    // The layout engine's own cache of the face (its shape plans), which
    // the face only keeps: destroyed with the face, or when another is set.
    void setLayoutCache(void* cache, void (*destroy)(void* cache));
    void* layoutCache() const { return m_layoutCache; }
    // The context the face was opened with (its memory).
    FontEngineContext* context() const { return m_context; }

private:
    FontFace() = default;
    ~FontFace() = default;
    FontTableReader* openTable(uint32_t* error, uint32_t tag);
    void keep(uint32_t* error, FaceTable which, uint32_t tag);
    void readMetricTables(uint32_t* error);
    void readHeadOs2Post(uint32_t* error, FontTableReader* hhea, const FaceStyle* style);
    void openCmap(uint32_t* error);
    void computeBaselines(uint32_t* error);
    void openOutlineTables(uint32_t* error);
    void releaseTable(FaceTable which);
    int32_t emDefault(int32_t units2048) const;

    FontEngineContext* m_context = nullptr;
    FontTableSource* m_source = nullptr;
    uint32_t m_faceIndex = 0;
    bool m_syntheticBold = false;
    bool m_syntheticItalic = false;
    void* m_userData = nullptr;
    void (*m_userDataDestroy)(void*) = nullptr;
    void* m_layoutCache = nullptr;
    void (*m_layoutCacheDestroy)(void*) = nullptr;
    CmapTable* m_cmap = nullptr;
    CmapSubtable* m_unicodeSubtable = nullptr;
    CmapVariations* m_variationSubtable = nullptr;
    uint16_t m_asciiGlyphs[96] = {};
    // Recent answers for characters from 128 on, two a set by the low seven
    // bits, the newer first, so that two characters of one text sharing them
    // do not keep displacing each other (code point 0: empty); used and
    // filled only while the error word is clear.
    struct CachedGlyph {
        uint32_t codePoint = 0;
        uint16_t glyph = 0;
    };
    CachedGlyph m_glyphCache[256] = {};
    bool m_symbolCmap = false;
    MetricsTable* m_hmtx = nullptr;
    MetricsTable* m_vmtx = nullptr;
    KernTable* m_kern = nullptr;
    GlyphLocator* m_glyphIndex = nullptr;
    FontTableReader* m_tables[int(FaceTable::Count)] = {};
    int32_t m_headFlags = 0;
    int32_t m_unitsPerEm = 0;
    int32_t m_bbox[4] = {};
    int32_t m_macStyle = 0;
    int32_t m_indexToLocFormat = 0;
    int32_t m_ascender = 0, m_descender = 0, m_lineGap = 0;
    int32_t m_subscript[4] = {};
    int32_t m_superscript[4] = {};
    int32_t m_underlinePosition = 0, m_underlineThickness = 0;
    int32_t m_strikeoutPosition = 0, m_strikeoutSize = 0;
    int32_t m_xHeight = 0, m_capHeight = 0;
    bool m_highContrast = false;
    int32_t m_hheaDescender = 0;
    int32_t m_weightClass = -1;
    int32_t m_italicAngle = 0;
    int32_t m_isFixedPitch = 0;
    int32_t m_fsType = 0;
    int32_t m_panoseSerifStyle = 0;
    uint16_t m_numGlyphs = 0;
    int32_t m_builtByFontTool = -1;
    struct LayoutAnswer {
        uint32_t table, script, language, feature;
        bool answer;
    };
    LayoutAnswer m_layoutAnswers[kLayoutAnswers] = {};
    int32_t m_layoutAnswerCount = 0;
    int32_t m_layoutAnswerNext = 0;  // the entry the next question replaces once all are used
    int32_t m_baselines[2][6] = {};
};

} // namespace fontengine
