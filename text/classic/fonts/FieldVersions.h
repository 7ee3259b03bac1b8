#pragma once
// The content-version rules of a text field, each a named test of the
// field's movie version (or of the player's content version for the
// matrix forms).

#include <cstdint>

namespace coreplayer::text::versions {

// Text below this version is 8-bit (double-byte codes) and inserted
// without events; missing glyphs of script text are dropped below it.
inline bool usesUnicodeText(int32_t v) { return v >= 6; }
// Small-text fonts round advances and snap the run start.
inline bool roundsSmallText(int32_t v) { return v >= 7; }
// Reflow starts one line above an insertion and keeps no trailing lines.
inline bool reflowsFromLineBefore(int32_t v) { return v >= 7; }
// Kerning, letter spacing, empty insertions and float layout matrices.
inline bool appliesVersion8Rules(int32_t v) { return v >= 8; }
// Image positions shift with insertions and images are placed again.
inline bool replacesImagesOnInsert(int32_t v) { return v >= 9; }
// The device matrix is joined in float form with its translation snapped.
inline bool snapsDeviceTranslation(int32_t v) { return v >= 10; }
// A negative line leading is reported negative (older fields report its size).
inline bool reportsNegativeLeading(int32_t v) { return v >= 10; }
// A line may break after any character a letter could follow: the
// character after it is not asked.
inline bool breaksWithoutNextCharacter(int32_t v) { return v >= 10; }
// Ideographic and kana glyphs asked for pixel grid fitting fit to the subpixel grid.
inline bool fitsIdeographsToSubpixels(int32_t v) { return v >= 10; }
// A selection set by script records every pair it makes.
inline bool recordsScriptSelections(int32_t v) { return v >= 11; }
// Character boxes count line tops from the first visible line.
inline bool boxesFollowScroll(int32_t v) { return v >= 13; }
// Pasted lone carriage returns become line feeds.
inline bool pastesLineFeeds(int32_t v) { return v >= 13; }
// A restriction set by a pattern applies even when the pattern allows
// nothing; a restriction cleared by script leaves an empty one in place.
inline bool keepsEmptyRestriction(int32_t v) { return v >= 9; }
// The insertion formats come from the character before the caret while
// nothing is selected or a drag runs (not at a line's start); at version 8
// only during a drag.
inline bool caretFormatFromCharBefore(int32_t v) { return v >= 9; }
inline bool dragFormatFromCharBefore(int32_t v) { return v == 8; }
// The character before the caret gives the paragraph format of an insertion too.
inline bool caretGivesParagraphFormat(int32_t v) { return v >= 9; }
// A field of embedded fonts may draw its glyphs from distance fields.
inline bool drawsDistanceFields(int32_t v) { return v >= 8; }
// Fonts missing from the system fall back by the field's language (older
// fields to one serif or gothic face).
inline bool fallsBackByLanguage(int32_t v) { return v >= 6; }
// "Advanced from version 8" anti-aliasing is advanced for the field.
inline bool defaultsToAdvancedAntiAlias(int32_t v) { return v > 7; }
// Font sizes are not capped (without the script's compatibility flag).
inline bool unlimitedFontSizes(int32_t v) { return v >= 12; }
// Setting embedFonts re-measures the field's bounds.
inline bool embedFontsChangesBounds(int32_t v) { return v >= 18; }
// Text set by script into a field without the text focus replaces the
// last non-empty selection and keeps the current one.
inline bool unfocusedTextKeepsSelection(int32_t v) { return v >= 15; }

// ---- HTML text ----
// A break or paragraph end inserts a line feed into a single-line field too.
inline bool breaksSingleLineFields(int32_t v) { return v < 7; }
// Image tags place images.
inline bool placesHtmlImages(int32_t v) { return v >= 7; }
// White space between tags is skipped.
inline bool skipsWhiteBetweenTags(int32_t v) { return v == 6 || v == 7; }
// The definition's formats apply even when it carries no text data.
inline bool appliesDefinitionFormatAlways(int32_t v) { return v <= 7; }

// ---- The player's content version ----
// Word wrap's estimated break moves past a space that follows it.
inline bool wrapEstimateTakesFollowingSpace(int32_t contentVersion) { return contentVersion > 27; }

// The version of a field that has neither an owner nor a player, and of a
// device without an owner.
constexpr int32_t kUnownedFieldVersion = 32;
constexpr int32_t kUnownedDeviceVersion = 12;

} // namespace coreplayer::text::versions
