#pragma once
// Shape plans: what applying a request of features to a face needs that
// does not depend on the run, worked out once per face, table, script,
// language system and feature tags and kept with the face (its layout
// cache, destroyed with it, in the face's memory). A plan holds the chosen features, the lookups
// to apply in order and, per lookup, a digest of the glyphs at which one of
// its subtables can apply (the union of their first coverage tables), so
// that the driver passes every other glyph without reading a subtable; the
// face's cache also holds GDEF's glyph classes as one array and the
// answers of the tables' coverage and class searches.
//
// A request whose selection reports an error is not kept: it is worked out
// again each time, so the error reaches every caller.

#include "text/engine/layout/opentype/OpenTypeLayout.h"

#include <cstdint>

namespace fontengine {
class FontFace;
}

namespace textlayout::opentype {

// A subtable of a planned lookup: its offset with any extension resolved,
// the type that decides its handler, its format, and the coverage the
// driver looks the current glyph up in first (0 for the coverage-based
// contexts, whose handlers read their own).
struct PlannedSubtable {
    uint32_t offset = 0;
    uint32_t coverage = 0;
    uint16_t type = 0;
    uint16_t format = 0;
};

// A lookup's header and subtables as the driver would read them, read once
// with the plan. A lookup whose reading fails anywhere, or whose
// extensions the driver refuses, is not resolved: the driver reads it
// itself and reports what it meets.
struct PlannedLookup {
    bool resolved = false;
    uint16_t flag = 0;
    uint16_t markFilteringSet = 0;
    uint16_t type = 0;  // the type deciding the handler (an extension's first subtable's)
    uint32_t subtableCount = 0;
    const PlannedSubtable* subtables = nullptr;  // into the plan's array
};

struct ShapePlan {
    LayoutFeatureSet* features = nullptr;
    LayoutLookupList* lookups = nullptr;
    GlyphDigest* digests = nullptr;     // one per entry of lookups
    PlannedLookup* planned = nullptr;   // one per entry of lookups
    PlannedSubtable* subtables = nullptr;
};

// The lookup at this offset read as the driver reads it (unresolved when
// the reader cannot answer, or an extension is refused); its subtables go
// to 'subtables' from 'used' on, at most 'room' in all.
PlannedLookup planLookup(FontTableReader* table, bool gsub, uint32_t lookup, PlannedSubtable* subtables,
                         uint32_t room, uint32_t* used);

// The glyphs at which some subtable of a planned lookup of a GSUB (gsub) or
// GPOS table can apply: the union of the start coverages, or of the first
// input coverages of format-3 contexts. An unresolved lookup, or a
// coverage the reader cannot answer exactly (a read past the table, an
// unknown format), makes the digest take every glyph, so that the driver
// reaches the subtable and reports what the subtable reports.
GlyphDigest lookupDigest(FontTableReader* table, bool gsub, const PlannedLookup& planned);

// The face's plan for the request (null: no plan could be kept, with the
// error, if any, in the error word). The plan lives as long as the face.
const ShapePlan* shapePlan(fontengine::FontFace* face, uint32_t* error, uint32_t tableTag, uint32_t script,
                           uint32_t language, const uint32_t* tags, int32_t count);
// Whether two scripts select the same features of the face's GSUB or GPOS
// table under this language system: the same tags in the same order, each
// with the same lookups (a table the face lacks selects nothing for
// either). Text of the two scripts then shapes alike under either, so it
// may be shaped as one stretch. Remembered per face; false with the error
// word set when the sets cannot be read.
bool sameFeatures(fontengine::FontFace* face, uint32_t* error, uint32_t tableTag, uint32_t scriptA, uint32_t scriptB,
                  uint32_t language);
// The face's GDEF glyph classes, read once (null without GDEF).
const GdefClassCache* gdefClasses(fontengine::FontFace* face, uint32_t* error);
// The face's remembered coverage and class answers of its GSUB or GPOS
// table (null, kind 1, when they cannot be allocated).
TableAnswers* tableAnswers(fontengine::FontFace* face, uint32_t* error, uint32_t tableTag);

} // namespace textlayout::opentype
