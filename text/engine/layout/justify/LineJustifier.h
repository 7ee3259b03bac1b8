#pragma once
// The line justifier: the record through which break preparation and line
// composition ask every script- and locale-specific question — the
// half-width placement of a character, the justification class of each
// cluster, which classes hang at a line end, the glue of a class and of a
// pair of neighbouring classes, whether tracking applies between two
// classes, and which of two candidate line ends to take.
//
// Two kinds exist, both made here: the space justifier (word spaces,
// French spacing rules, letter spacing for Thai and Lao) and the East Asian
// justifier (half-width punctuation, the class-pair glue table, hanging
// ideographic spaces, the three line-end styles). A record is plain memory
// from its host, freed through it by destroy.
//
// Justification classes both kinds share: 0 other, 1 tab, 2 line or
// paragraph separator; the engine gives 3 to inline boxes and 4 to nested
// groups. Placement codes: 0 set the left half, 1 the middle, 2 the right
// half, 3 keep the full width.

#include "text/engine/layout/core/Fixed11.h"
#include "text/engine/layout/core/LayoutHost.h"
#include "text/engine/layout/justify/WidthAccumulator.h"

#include <cstddef>
#include <cstdint>

namespace textlayout {

class GlyphBuffer;

constexpr int32_t kClassOther = 0;
constexpr int32_t kClassTab = 1;
constexpr int32_t kClassSeparator = 2;
constexpr int32_t kClassInlineBox = 3;
constexpr int32_t kClassGroup = 4;
constexpr int32_t kPlacementFullWidth = 3;

// The line justification of composition.
enum class LineJustification : int32_t {
    Unjustified = 0,
    AllButLast = 1,
    AllIncludingLast = 2,
    AllButMandatoryBreak = 3,
};

enum class JustifierKind : int32_t { Space = 0, EastAsian = 1 };

// East Asian line-end styles.
enum class EastAsianStyle : int32_t { PushInKinsoku = 0, PushOutOnly = 1, PrioritizeLeastAdjustment = 2 };

struct LineJustifier {
    LayoutHost* host;
    JustifierKind kind;
    LineJustification lineJustification;
    // A per-character line-break class to use in place of the Unicode one;
    // null in both kinds.
    int (*breakClassOverride)(const LineJustifier* justifier, int32_t codePoint);
    // Null means every character keeps its full width (code 3).
    int (*characterPlacement)(const LineJustifier* justifier, int32_t codePoint, bool vertical);
    // Classes for a run of character glyphs [start, end); may prohibit
    // breaks (kind 1) at positions still unset.
    void (*assignClasses)(const LineJustifier* justifier, GlyphBuffer* buffer, int32_t start, int32_t end);
    bool (*isDeferredClass)(const LineJustifier* justifier, int32_t justificationClass);
    const GlueSpec* (*classGlue)(const LineJustifier* justifier, int32_t justificationClass);
    // side 1: the neighbour is on the left (visually), 0: on the right.
    const GlueSpec* (*pairGlue)(const LineJustifier* justifier, int32_t justificationClass, int32_t neighbour,
        int32_t side);
    bool (*needsTrackingFlag)(const LineJustifier* justifier);
    bool (*hasNoWordGlue)(const LineJustifier* justifier, const WidthAccumulator* accumulator);
    bool (*tracksPair)(const LineJustifier* justifier, int32_t justificationClass, int32_t neighbour, int32_t side);
    // A = the last legal break that fits, B = the first that overflows;
    // *choice 1 takes A, 0 takes B.
    void (*chooseLineEnd)(const LineJustifier* justifier, const WidthAccumulator* a, int32_t positionA,
        const WidthAccumulator* b, int32_t positionB, Fixed11 width, const GlyphBuffer* buffer, int32_t* choice,
        int32_t* extra);

    // The space justifier for a locale name ("fr", "th", "fr-CA", ...; may
    // be empty). French rules for exactly "fr"; letter spacing up to 1.0 em
    // for exactly "th" and "lo". Null with kind 1 when memory runs out.
    static LineJustifier* createSpace(LayoutHost* host, uint32_t* error, const char* locale, size_t localeLength);
    // Style 0, trailing ideographic spaces not composed, option 1 from the
    // host. Null with kind 1 when memory runs out.
    static LineJustifier* createEastAsian(LayoutHost* host, uint32_t* error);
    // Frees the record through its host; null does nothing.
    static void destroy(LineJustifier* justifier);
};

// Settings of the space justifier (they do nothing to the other kind). Spacing values are factors of the
// space's advance (1.0 = the advance), stored as value * 2048 + 0.5.
void setSpaceWordSpacing(LineJustifier* justifier, double minimum, double optimum, double maximum);
// On: letter spacing may stretch each pair by up to 1.0 em; off: back to
// the locale's default (0, or 1.0 for Thai and Lao).
void setSpaceLetterSpacing(LineJustifier* justifier, bool on);
bool spaceIsFrench(const LineJustifier* justifier);
// The letter-spacing glue (of a space justifier only).
const GlueSpec& spaceLetterSpacingGlue(const LineJustifier* justifier);

// Settings of the East Asian justifier (they do nothing to the other kind).
void setEastAsianStyle(LineJustifier* justifier, EastAsianStyle style);
EastAsianStyle eastAsianStyle(const LineJustifier* justifier);
void setComposeTrailingIdeographicSpaces(LineJustifier* justifier, bool compose);
bool composesTrailingIdeographicSpaces(const LineJustifier* justifier);

// The East Asian tables (EastAsianTables.cpp).
namespace eastasian {
constexpr int32_t kRangeCount = 184;  // the transcribed ranges (EastAsianTables.cpp)
constexpr int32_t kGroupCount = 17;
constexpr int32_t kClassCount = 39;
constexpr int32_t kPairGlueCount = 7;
constexpr int32_t kDefaultClass = 30;
// The class of a code point in horizontal or vertical text (U+2013 aside,
// which the justifier settles itself).
int32_t characterClass(int32_t codePoint, bool vertical);
// The pair-table group of a class (0 for a class outside 0..38).
int32_t classGroup(int32_t justificationClass);
// The pair table's byte for (left group, right group).
uint8_t pairByte(int32_t leftGroup, int32_t rightGroup);
// Pair glue 1..7.
const GlueSpec& pairGlue(int32_t index);
int32_t placementCode(int32_t codePoint, bool vertical);
int32_t tableRangeCount();
} // namespace eastasian

} // namespace textlayout
