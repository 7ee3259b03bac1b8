#pragma once
// The word tables of the text engine's enumerated properties, and the two
// conversions every native of the package uses: a stored value to its word
// (null outside the table), a word to its value (TypeError 2007 for null,
// ArgumentError 2008 for a word outside the table, both naming the property).

#include "player/vm/toplevel/PlayerToplevel.h"

namespace coreplayer::textengine {

extern const EnumName kBaselineWords[];          // 0-6, with useDominantBaseline
extern const EnumName kDominantBaselineWords[];  // 0-5
extern const EnumName kTypographicCaseWords[];
extern const EnumName kBreakOpportunityWords[];
extern const EnumName kDigitCaseWords[];
extern const EnumName kDigitWidthWords[];
extern const EnumName kLigatureLevelWords[];
extern const EnumName kKerningWords[];
extern const EnumName kTextRotationWords[];      // 0-4, with auto
extern const EnumName kElementRotationWords[];   // 0-3
extern const EnumName kRenderingModeWords[];
extern const EnumName kFontLookupWords[];
extern const EnumName kFontPostureWords[];
extern const EnumName kFontWeightWords[];
extern const EnumName kCffHintingWords[];
extern const EnumName kLineJustificationWords[];
extern const EnumName kJustificationStyleWords[];
extern const EnumName kTabAlignmentWords[];

qorex::String* wordOf(qorex::OxmObject* self, const EnumName* table, int32_t value);
int32_t valueOf(qorex::OxmObject* self, const EnumName* table, const char* name, qorex::String* word);
qorex::String* constantText(qorex::OxmObject* self, const char* text);

} // namespace coreplayer::textengine
