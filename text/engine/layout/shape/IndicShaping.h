#pragma once
// The parts of the Indic, Khmer, Thai and Lao, and Tibetan shapers that
// the tests reach on their own: the category bytes, the syllable analysis,
// the reordering of one syllable, the SARA AM decomposition and the
// positioning by Private Use Area variants for faces without GSUB.

#include "text/engine/layout/buffer/GlyphBuffer.h"

#include <cstdint>

namespace textlayout {

// The category byte of a character: bits 0-2 the class (IndicClass), bit 3
// a two-part vowel sign; on signs, nuktas and modifiers bits 4-5 the
// position (0 before the base, 1 after, 2 above, 3 below) and bit 6 a sign
// attached to the base; on consonants bit 4 a reph-forming RA (bit 5 with
// it: the reph goes after the post-base signs), bits 6-7 the subjoined form
// (1 below-base, 2 post-base, 3 pre-base). U+0020, U+00A0 and U+25CC are
// consonants (1); characters outside the two tables are 0.
enum IndicClass : uint8_t {
    kIndicOther = 0,
    kIndicConsonant = 1,
    kIndicVirama = 2,
    kIndicVowel = 3,
    kIndicVowelSign = 4,
    kIndicNukta = 5,
    kIndicModifier = 6,
};
uint8_t indicCategory(uint32_t c);

// The syllable role of a Khmer register shifter that must go below the base.
constexpr uint8_t kIndicShifterBelow = 53;
// The role of a nukta that follows a non-joiner.
constexpr uint8_t kIndicNuktaAfterNonJoiner = 37;

// Each syllable (cluster) of [start, end): two-part vowel signs split, the
// roles written into the form field, joiners deleted into the ligature
// flags of positions (3 free, 1 after ZWJ, 0 after ZWNJ), reph and
// subjoined pairs marked; separators and other controls as in the control
// step. Returns the new end.
int32_t analyzeIndicSyllables(GlyphBuffer& buffer, int32_t start, int32_t end);
// Every U+17BE, U+17BF, U+17C0, U+17C4 and U+17C5 of [start, end) preceded
// by U+17C1; returns the new end.
int32_t splitKhmerVowels(GlyphBuffer& buffer, int32_t start, int32_t end);
// Glyphs of syllable [s, last), after the first feature stage, into visual
// order by their roles. Every move stays inside the syllable.
void reorderIndicSyllable(GlyphBuffer& buffer, int32_t s, int32_t last);

// A character and the characters that replace it, in order.
struct CharacterParts {
    uint16_t character;
    uint16_t parts[3];
    int32_t count;
};
// Glyph i replaced by its parts when it is a character of the table;
// returns the growth of the buffer (0 otherwise).
int32_t splitIntoParts(GlyphBuffer& buffer, int32_t i, const CharacterParts* table, int32_t n);
// TAB, LF, CR, NEL, LINE SEPARATOR, PARAGRAPH SEPARATOR.
inline bool isLineSeparator(uint32_t c)
{
    return c == 0x09 || c == 0x0A || c == 0x0D || c == 0x85 || c == 0x2028 || c == 0x2029;
}

// The Thai class of a code point (0 other, 1 consonant, 2 ascender,
// 3 descender, 4 removable descender, 5 above vowel or mark, 6 below vowel,
// 7 tone mark).
int32_t thaiClass(uint32_t c);
// SARA AM (Thai and Lao) split into NIKHAHIT and SARA AA, the NIKHAHIT
// moved before the tone marks right before it; returns the new end.
int32_t decomposeSaraAm(GlyphBuffer& buffer, int32_t start, int32_t end);
// For a face without GSUB: Thai marks as the face's Private Use Area
// variants, by the class of the base they sit on (form field = code point
// - U+0E00 of each Thai glyph).
void positionThaiMarksWithoutGsub(GlyphBuffer& buffer, int32_t start, int32_t end);

} // namespace textlayout
