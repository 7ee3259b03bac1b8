#pragma once
// The face's OpenType layout services for the layout engine: whether its
// GSUB or GPOS has a script or selects lookups for features, applying
// features to a GlyphRun, and its ligature carets.

#include "text/engine/layout/opentype/OpenTypeLayout.h"

#include <cstdint>

namespace fontengine {
class FontFace;
}

namespace textlayout {
class GlyphBuffer;
}

namespace textlayout::opentype {

// Whether the ScriptList of GSUB (gsub) or GPOS has a record tagged
// 'script'; false without the table. DFLT is not substituted.
bool hasLayoutScript(uint32_t* error, fontengine::FontFace* face, bool gsub, uint32_t script);

// Whether the features select at least one lookup of the table for the
// script and language. Another table tag or no features: module Face,
// kind 3 (site 887).
bool hasLayoutFeatures(fontengine::FontFace* face, uint32_t* error, uint32_t tableTag, uint32_t script,
                       uint32_t language, const uint32_t* tags, int32_t count);

// Applies the features' lookups of the table to glyphs [first, end) of the
// run and returns the new end (end itself without the table). GSUB asks
// for 'vert' in TrueType faces even where the language system lacks it and
// gives the driver the font-tool test. Errors go to the run's error word
// once the lookups are done, so that one broken subtable does not stop the
// others from editing the run.
int32_t applyLayoutFeatures(fontengine::FontFace* face, uint32_t tableTag, uint32_t script, uint32_t language,
                            const uint32_t* tags, int32_t count, GlyphRun* run, int32_t lowerBound,
                            int32_t upperBound, const LookupFilter* filter, int32_t first, int32_t end);

// The caret count of a ligature glyph (see opentype::ligatureCarets); 0
// without GDEF.
int32_t ligatureCarets(uint32_t* error, fontengine::FontFace* face, uint32_t glyph, int32_t* out, int32_t capacity);

// The OpenType part of shaping one uniform run on its own, for the probes
// and benchmarks that compare it with other shapers: glyphs [0, count) of
// the buffer, characters of one face, become the face's glyphs (at bidi
// level 1 when rightToLeft), then the GSUB features apply, each glyph takes
// its font-unit advance, and the GPOS features apply. The same feature
// tags go to both tables. Returns the buffer's error word.
uint32_t applyFeaturesToCharacters(fontengine::FontFace* face, GlyphBuffer* buffer, uint32_t script, uint32_t language,
                                   const uint32_t* tags, int32_t count, bool rightToLeft);

} // namespace textlayout::opentype
