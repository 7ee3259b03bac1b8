#pragma once
// Unicode 5.1 character services of the font engine: the property lookups
// over the generated tables, the generic range lookup, mirroring,
// canonical and Hangul composition, case mapping, UTF-16 decoding, the
// cluster machine and the line-break and word-break iterators. All are
// pure functions over constant data: no state, no allocation, no failure.
//
// Range-table entries hold a range's first code point in bits 0-20 and its
// values in the bits above; the last entry starts at 0x110000 and only ends
// the table. Each table comes with two window ends: entries [0, w1] hold
// every code point below 128, [w1, w2] those of 128-255 and [w2, count - 2]
// the rest.

#include <cstdint>

namespace fontengine {

// Classes of the units of a text, by index, supplied by the caller.
struct ClassSource {
    int (*classAt)(const void* context, int32_t index);
    const void* context;

    int at(int32_t index) const { return classAt(context, index); }
};

// Line-break classes, in the order of the pair table.
enum LineBreakClass : int {
    kLbOP, kLbCL, kLbQU, kLbGL, kLbNS, kLbEX, kLbSY, kLbIS, kLbPR, kLbPO, kLbNU, kLbAL, kLbID, kLbIN,
    kLbHY, kLbBA, kLbBB, kLbB2, kLbZW, kLbCM, kLbWJ, kLbH2, kLbH3, kLbJL, kLbJV, kLbJT, kLbCB,
    kLbBK, kLbCR, kLbLF, kLbNL, kLbSP, kLbAI, kLbSA, kLbSG, kLbXX,
    kLineBreakClassCount
};

// Word-break classes.
enum WordBreakClass : int {
    kWbExtendNumLet, kWbFormat, kWbKatakana, kWbALetter, kWbMidLetter, kWbMidNum, kWbNumeric, kWbOther,
    kWbCR, kWbLF, kWbExtend, kWbMidNumLet, kWbNewline,
    kWordBreakClassCount
};

// Bidi classes, alphabetical.
enum BidiClass : int {
    kBidiAL, kBidiAN, kBidiB, kBidiBN, kBidiCS, kBidiEN, kBidiES, kBidiET, kBidiL, kBidiLRE, kBidiLRO,
    kBidiNSM, kBidiON, kBidiPDF, kBidiR, kBidiRLE, kBidiRLO, kBidiS, kBidiWS,
    kBidiClassCount
};

// Grapheme classes of the cluster segmentation.
enum GraphemeClass : int {
    kGcOther, kGcCR, kGcLF, kGcControl, kGcExtend, kGcHangulL, kGcHangulV, kGcHangulT, kGcHangulLV,
    kGcHangulLVT, kGcPrepend, kGcSpacingMark, kGcAdegAdeg, kGcVirama, kGcIndicConsonant,
    kGraphemeClassCount
};

constexpr int kScriptInherited = 125;
constexpr int kScriptCommon = 126;
constexpr int kScriptUnassigned = 127;

// The caller flag of toUpper/toLower that selects Turkic casing.
constexpr int kTurkicCasing = 1;

// Kinds of a line-break position.
constexpr int kBreakMandatory = 1;
constexpr int kBreakAllowed = 2;

struct UnicodeProps {
    // The whole entry covering c, or 0 for c outside 0-0x10FFFF.
    static uint32_t lookupRange(const uint32_t* table, int32_t window1End, int32_t window2End, int32_t count,
        int32_t c);
    // Binary search over entries sorted by (entry & mask): the first entry
    // found whose masked value equals key, else fallback.
    static uint32_t findExact(const uint32_t* table, int32_t count, uint32_t mask, uint32_t key,
        uint32_t fallback);

    // Properties from the generated tables: 0 outside 0-0x10FFFF.
    // General category as 8 x major + minor (Lu 21, Ll 17, Mn 27, ...).
    static int generalCategory(int32_t c);
    static int isNonSpacingMark(int32_t c);
    // Grapheme class 0-14 (kGc...); a precomposed Hangul syllable is 8 (LV)
    // or 9 (LVT).
    static int graphemeClass(int32_t c);
    // Script code with Common, Inherited and unassigned folded into 126.
    static int script(int32_t c);
    // Script code with 125 inherited, 126 common and 127 unassigned apart.
    static int scriptUnfolded(int32_t c);
    // Line-break class (LineBreakClass); Hangul syllables H2 or H3.
    static int lineBreakClass(int32_t c);
    static int wordBreakClass(int32_t c);
    // Bidi class, alphabetical: 0 AL .. 18 WS (BidiClass).
    static int bidiClass(int32_t c);
    // East Asian width: 0 A, 1 F, 2 H, 3 Na, 4 N, 5 W.
    static int eastAsianWidth(int32_t c);
    // Joining type: 0 U, 1 C, 2 T, 3 D, 5 R.
    static int joiningType(int32_t c);
    // The mirrored code point, or c.
    static int32_t mirror(int32_t c);
    static int isWhiteSpace(int32_t c);
    // Default-ignorable code points other than the variation selectors.
    static int isDefaultIgnorable(int32_t c);
    static int isVariationSelector(int32_t c);

    // The one character a base and combining marks (in canonical order)
    // compose to, Hangul syllables included; -1 when there is none.
    static int32_t compose(const int32_t* codePoints, int32_t count);
    // L V, LV T or L V T to a precomposed syllable; -1 otherwise.
    static int32_t composeHangul(const int32_t* codePoints, int32_t count);

    // Case mapping into out (room for 3): the number of code points written,
    // 1 to 3. Flag bit 0 (kTurkicCasing) selects the Turkic and Azeri
    // mappings.
    static int toUpper(int32_t c, int flags, int32_t* out);
    static int toLower(int32_t c, int flags, int32_t* out);

    // The code point at pos, advancing pos; -1 at the end, -2 for a lone
    // surrogate (every trail surrogate directly after it is skipped).
    static int32_t nextCodePointUtf16(const uint16_t* units, int32_t& pos, int32_t count);

    // The text decoder of GlyphBuffer::appendText over UTF-16 text (text is
    // const uint16_t*): one code point, advancing *cursor over its units;
    // -2 for a malformed sequence (or a cursor at the end).
    static int32_t decodeUtf16(const void* text, int32_t* cursor, int32_t end);

    // The end of the cluster that starts at first, over cluster classes 0-12.
    static int32_t findClusterEnd(int32_t first, int32_t end, ClassSource classes);

    // The next break position after the unit at start (a position i breaks
    // before unit i); status gets kBreakMandatory or kBreakAllowed. AI, SA,
    // SG and XX count as AL.
    static int32_t lineBreakIterator(int32_t start, int32_t end, ClassSource lineClasses, int* status);
    // The pair value of two line-break classes (0-26 each): 0 no break,
    // 1 break, 2 break only after spaces, 3 break only without spaces.
    static int linePairValue(int before, int after);

    // The next word boundary after position (at most end).
    static int32_t wordBreakIterator(int32_t position, int32_t end, ClassSource wordClasses);
};

// One table set under both names.
using UnicodeProperties = UnicodeProps;

} // namespace fontengine
