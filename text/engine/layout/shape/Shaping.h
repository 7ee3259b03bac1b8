#pragma once
// The shaping driver's parts that the script shapers share: the script
// shapers' table, the OpenType script tags of script codes, the generic
// feature pass over one stretch of uniform formatting (GSUB, metrics, the
// 'kern' table fallback, GPOS, each lookup match filtered glyph by glyph by
// the formatting its feature stands for), and baseline tables.
//
// Metrics are font units until GlyphBuffer::shape scales a stretch; baseline
// values are Fixed11 pixels.

#include "text/engine/layout/buffer/GlyphBuffer.h"

#include <cstdint>

namespace fontengine {
class FontFace;
}

namespace textlayout {

constexpr uint32_t kShapingNoMemory = layoutErrorCode(10, LayoutModule::Shaping, LayoutErrorKind::OutOfMemory);
constexpr uint32_t kShapingBadRange = layoutErrorCode(11, LayoutModule::Shaping, LayoutErrorKind::BadInput);
constexpr uint32_t kShapingNoFace = layoutErrorCode(12, LayoutModule::Shaping, LayoutErrorKind::BadInput);

// The four-letter tag t as a big-endian word.
constexpr uint32_t openTypeTag(const char (&t)[5])
{
    return uint32_t(uint8_t(t[0])) << 24 | uint32_t(uint8_t(t[1])) << 16 | uint32_t(uint8_t(t[2])) << 8 |
           uint8_t(t[3]);
}

// False when the buffer's error word is set, or (recording kind 3) when
// [start, end) is not a range of the buffer.
bool usableRange(GlyphBuffer& buffer, int32_t start, int32_t end);

// Whether a feature may use a match: a glyph predicate holds for every
// matched glyph from the first to the last index; a position predicate for
// every position after the first matched glyph up to the last one.
struct FeatureSpec {
    bool (*predicate)(const GlyphBuffer& buffer, int32_t index, uint8_t parameter) = nullptr;
    bool onPositions = false;
    uint8_t parameter = 0;
    uint8_t condition = 0;  // FeatureConditionMask index, 0 for none
    uint32_t conditionBits = 0;  // the values of that index any of which must occur
};

// Which formatting values occur in a stretch: two words, bit base + value
// of the word its condition index names (see buildFeatureConditionMask).
struct FeatureConditionMask {
    uint32_t words[2] = {0, 0};
};
FeatureConditionMask buildFeatureConditionMask(const GlyphBuffer& buffer, int32_t start, int32_t end);
// Whether some value of 'spec's condition occurs (true without a condition).
bool conditionHolds(const FeatureConditionMask& mask, const FeatureSpec& spec);

// Appends a script's extra features after the standard ones: tags and
// specs for at most 'room' entries; returns how many.
using FeatureExtras = int32_t (*)(uint32_t* tags, FeatureSpec* specs, int32_t room);
// An extras provider's work for features without predicate or condition:
// the first 'count' of 'list' (at most 'room'); returns how many.
int32_t appendPlainExtras(const uint32_t* list, int32_t count, uint32_t* tags, FeatureSpec* specs, int32_t room);

constexpr int32_t kStandardGsubFeatures = 36;
constexpr int32_t kStandardGposFeatures = 6;
constexpr int32_t kMaxGsubExtras = 7;
constexpr int32_t kMaxGposExtras = 3;

// The OpenType script tag of a script code: codes above 64 are DFLT.
uint32_t openTypeScriptTag(int32_t scriptCode);
// The OpenType language system tag of glyph i's locale (the root's without one).
uint32_t languageTagOf(const GlyphBuffer& buffer, int32_t i);

// The generic pass over stretch [start, end) (one face, locale, size):
// returns the new end. Errors land in the buffer's error word.
int32_t applyGenericFeatures(GlyphBuffer& buffer, int32_t start, int32_t end, uint32_t scriptTag,
                             FeatureExtras gsubExtras, FeatureExtras gposExtras, Fixed11 deviceResolution);

// A script's shaper: prepare runs on characters before mapping, shape on
// each stretch of glyphs; both return the new end.
struct ScriptShaper {
    int32_t (*prepare)(GlyphBuffer& buffer, int32_t start, int32_t end);
    int32_t (*shape)(GlyphBuffer& buffer, int32_t start, int32_t end, Fixed11 deviceResolution);
};
// Slot 0 is the default shaper, 1 Arabic, 2 Hebrew, 3 Indic, 4 Khmer,
// 5 Thai and Lao, 6 Tibetan.
int32_t shaperSlotOf(int32_t scriptCode);
const ScriptShaper& scriptShaper(int32_t slot);
extern const ScriptShaper kArabicShaper;
extern const ScriptShaper kHebrewShaper;
extern const ScriptShaper kIndicShaper;
extern const ScriptShaper kKhmerShaper;
extern const ScriptShaper kThaiShaper;
extern const ScriptShaper kTibetanShaper;

// A glyph's joining form (ShapingFlag::ShapingForm).
enum class ArabicForm : uint8_t { Isolated = 0, Initial = 1, Medial = 2, Final = 3, Transparent = 4 };
// The joining form of every glyph of [start, end) from the joining types of
// its characters, in logical order; position end and glyphs that are not
// characters do not join.
void assignArabicForms(GlyphBuffer& buffer, int32_t start, int32_t end);
// The marks on each letter of [start, end) sorted by arabicMarkOrder
// (stable; a mark that starts its cluster stays first); each keeps its text
// offset.
void reorderArabicMarks(GlyphBuffer& buffer, int32_t start, int32_t end);
// The sort key of an Arabic mark: 0 for anything else, 1 and 2 for the
// modifier marks of combining classes 220 and 230 (hamza above and below
// and their kin), 26 for shadda, otherwise the canonical combining class.
int32_t arabicMarkOrder(char32_t c);
// The zero-width bit on exactly the characters of category Mn in [start, end).
void markNonspacingZeroWidth(GlyphBuffer& buffer, int32_t start, int32_t end);

// Words 0-5 of a baseline table: the face's six baselines for the rotation
// scaled to 'size' (Fixed11), each minus the zero baseline's. Words 6 and 7
// are left alone.
void computeBaselineTable(uint32_t* error, fontengine::FontFace* face, Fixed11 size, int32_t zeroBaseline,
                          int32_t rotation, Fixed11* table);

// A glyph's rotation, 0 to 3 (any other value counts as 0).
inline int32_t rotationOf(const GlyphBuffer& b, int32_t i)
{
    const uint32_t r = b.flag(i, GlyphFlag::Rotation);
    return r > 3 ? 0 : int32_t(r);
}

} // namespace textlayout
