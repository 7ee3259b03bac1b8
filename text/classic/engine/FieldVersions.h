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
// The device matrix is joined in float form with its translation snapped;
// a negative line leading is reported negative.
inline bool snapsDeviceTranslation(int32_t v) { return v >= 10; }
// A selection set by script records every pair it makes.
inline bool recordsScriptSelections(int32_t v) { return v >= 11; }
// Character boxes count line tops from the first visible line.
inline bool boxesFollowScroll(int32_t v) { return v >= 13; }
// Pasted lone carriage returns become line feeds.
inline bool pastesLineFeeds(int32_t v) { return v >= 13; }

// The version of a field that has neither an owner nor a player, and of a
// device without an owner.
constexpr int32_t kUnownedFieldVersion = 32;
constexpr int32_t kUnownedDeviceVersion = 12;

} // namespace coreplayer::text::versions
