#pragma once
// A parsed CFF font program (the 'CFF ' table of an OTTO face): the header,
// the INDEX structures, the Top DICT and the Private DICT, or for CID-keyed
// fonts the FDArray and FDSelect with the Private DICT of the current font
// dictionary loaded on demand. Parsed once per scaler; charstrings are
// interpreted per glyph elsewhere. Every offset is within the table.
// Malformed data is kind 7 (module 45); open frees the font on any error.

#include <cstdint>

namespace fontengine {

struct FontEngineContext;
class FontTableReader;
class CffOperandStack;

struct CffIndex {
    uint32_t count = 0;
    uint32_t offSize = 1;
    uint32_t offsetArray = 0;  // position of offset[0]
    uint32_t dataBase = 0;     // entry i spans dataBase + offset[i] .. dataBase + offset[i+1] - 1
    uint32_t end = 0;          // the first byte after the INDEX
};

struct CffRange {
    uint32_t start = 0;
    uint32_t length = 0;
};

struct CffBlueArray {
    uint32_t count = 0;
    int32_t values[14] = {};  // absolute 16.16 values
};

struct CffTopDict {
    int32_t version = -1, notice = -1, legalNotice = -1, fullName = -1, familyName = -1, weight = -1;
    int32_t isFixedPitch = 0, paintType = 0, uniqueId = 0;
    int32_t italicAngle = 0, underlinePosition = 0, underlineThickness = 0, strokeWidth = 0;  // 16.16
    int32_t fontBBox[4] = {};  // 16.16
    int32_t postScript = -1, baseFontName = -1, fontName = -1;
    uint32_t charStrings = 0;  // 0: absent
    uint32_t privateSize = 0, privateOffset = 0;
    bool hasPrivate = false;
    bool cid = false;
    int32_t registry = 0, ordering = 0, supplement = 0;
    int32_t cidFontVersion = 0, cidFontRevision = 0, cidCount = 8720, uidBase = 0;
    uint32_t fdArray = 0, fdSelect = 0;
};

struct CffPrivateDict {
    CffBlueArray blueValues, otherBlues, familyBlues, familyOtherBlues, stemSnapH, stemSnapV;
    int32_t blueScale = 2597;           // 0.039625 in 16.16
    int32_t blueShift = 7 << 16;
    int32_t blueFuzz = 1 << 16;
    int32_t stdHW = -1, stdVW = -1;     // -1: absent
    int32_t languageGroup = 0;
    int32_t defaultWidthX = 0, nominalWidthX = 0;
    uint32_t subrs = 0;                 // absolute; 0: absent
};

class CffFont {
public:
    // Null with the error word set: kind 1 without memory, kind 7 for
    // malformed or unsupported data.
    static CffFont* open(FontEngineContext* context, uint32_t* error, FontTableReader* cff);
    void release();

    uint32_t glyphCount() const { return m_charStrings.count; }
    // An index at or beyond the count is kind 7 and gives (0, 0).
    CffRange charstring(uint32_t glyph) { return entry(m_charStrings, glyph); }
    CffRange globalSubr(uint32_t i) { return entry(m_globalSubrs, i); }
    CffRange localSubr(uint32_t i) { return entry(m_localSubrs, i); }
    uint32_t globalSubrCount() const { return m_globalSubrs.count; }
    uint32_t localSubrCount() const { return m_localSubrs.count; }

    // CID-keyed fonts: makes the glyph's font dictionary current; true when
    // its Private DICT was loaded (the per-size state must be rebuilt).
    bool selectFontDict(uint32_t glyph);
    // The font dictionary of a glyph (FDSelect); 0 without FDSelect.
    uint32_t fontDictOf(uint32_t glyph);
    int32_t currentFontDict() const { return m_currentDict; }

    const int32_t* fontMatrix() const { return m_fontMatrix; }  // six 2.30 values
    int32_t stdVW() const { return m_private.stdVW; }
    // StdHW positive and StdVW more than twice it.
    bool hasLowContrast() const;
    const CffTopDict& top() const { return m_top; }
    const CffPrivateDict& privateDict() const { return m_private; }
    bool isCid() const { return m_top.cid; }
    uint32_t fontDictCount() const { return m_fdArray.count; }

    uint32_t* errorWord() const { return m_error; }
    FontTableReader* reader() const { return m_reader; }

private:
    friend struct CffDictParser;
    CffIndex readIndex(uint32_t position);
    CffRange entry(const CffIndex& index, uint32_t i);
    uint32_t readOffset(uint32_t position, uint32_t size);
    void parseDict(CffRange range);
    bool loadPrivate();
    void resetPrivate();

    FontEngineContext* m_context = nullptr;
    uint32_t* m_error = nullptr;
    FontTableReader* m_reader = nullptr;
    uint32_t m_major = 0, m_minor = 0, m_headerSize = 0, m_offSize = 0;
    CffIndex m_names, m_topDicts, m_strings, m_globalSubrs, m_charStrings, m_fdArray, m_localSubrs;
    CffTopDict m_top;
    CffPrivateDict m_private;
    int32_t m_fontMatrix[6] = {};
    int32_t m_topFontMatrix[6] = {};
    int32_t m_currentDict = -1;
};

} // namespace fontengine
