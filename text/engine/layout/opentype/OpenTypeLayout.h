#pragma once
// OpenType layout over a GlyphRun: choosing the features of a script and
// language system (LayoutFeatureSet), turning requested feature tags into
// the ordered lookups to run (LayoutLookupList), and the lookup driver
// (applyLookups) that walks the run lookup by lookup with the GSUB and GPOS
// handlers. Also the shared table readers: coverage, class definitions, the
// GDEF glyph classes (with a one-range cache) and ligature carets.
//
// Tables are read through bounds-checked FontTableReaders: a read past a
// table stores kind 6 in the caller's error word and gives 0, so a broken
// font never reads outside its bytes. Lookup-level inconsistencies (unknown
// formats, empty sequences or rules, bad mark filtering sets) store kind 4
// or 7 and make the subtable not apply; the driver goes on.
//
// Limits that keep hostile fonts bounded (a well-formed font never reaches
// them): nested lookups from contextual rules go at most kMaxNestingDepth
// deep (a record deeper than that does nothing, without an error); a
// substitution that would take the run past max(kMinGrowthLimit,
// kGrowthFactor x its length at the driver's entry) is not applied; and a
// call spends at most a work budget of table steps proportional to its range
// (kind 15 when it runs out, the run kept as it stands).

#include "text/engine/fonts/core/EngineErrors.h"
#include "text/engine/layout/core/LayoutHost.h"

#include <cstdint>

namespace fontengine {
class FontTableReader;
}

namespace textlayout {

class GlyphRun;

namespace opentype {

using fontengine::FontTableReader;

constexpr uint32_t kTagGSUB = 0x47535542;
constexpr uint32_t kTagGPOS = 0x47504F53;
constexpr uint32_t kTagDFLT = 0x44464C54;
constexpr uint32_t kTagDflt = 0x64666C74;  // "dflt", the default language system
constexpr uint32_t kTagVert = 0x76657274;

constexpr uint16_t kNotCovered = 0xFFFF;
constexpr int32_t kMaxNestingDepth = 16;
constexpr int32_t kGrowthFactor = 64;
constexpr int32_t kMinGrowthLimit = 1024;

// Error codes of the OpenType lookups (module OpenType of the layout
// engine; the kinds are the font engine's).
constexpr uint32_t opentypeError(uint32_t site, fontengine::ErrorKind kind)
{
    return site << 16 | uint32_t(LayoutModule::OpenType) << 8 | uint32_t(kind);
}
namespace errors {
using K = fontengine::ErrorKind;
constexpr uint32_t kArguments = opentypeError(10, K::InvalidArgument);
constexpr uint32_t kNoMemory = opentypeError(11, K::OutOfMemory);
constexpr uint32_t kCoverageFormat = opentypeError(20, K::Unsupported);
constexpr uint32_t kClassDefFormat = opentypeError(21, K::Unsupported);
constexpr uint32_t kTooManyFeatures = opentypeError(30, K::MalformedData);
constexpr uint32_t kTooManyLookups = opentypeError(31, K::MalformedData);
constexpr uint32_t kExtensionFormat = opentypeError(40, K::Unsupported);
constexpr uint32_t kUnknownSubtable = opentypeError(41, K::Unsupported);
constexpr uint32_t kMarkFilteringSet = opentypeError(42, K::MalformedData);
constexpr uint32_t kBudgetSpent = opentypeError(43, K::LimitReached);
constexpr uint32_t kEmptySequence = opentypeError(50, K::MalformedData);
constexpr uint32_t kIndexPastArray = opentypeError(51, K::MalformedData);
constexpr uint32_t kEmptyRule = opentypeError(52, K::MalformedData);
constexpr uint32_t kRecordSequenceIndex = opentypeError(53, K::MalformedData);
constexpr uint32_t kAnchorFormat = opentypeError(60, K::MalformedData);
constexpr uint32_t kCaretPointFormat = opentypeError(70, K::Unsupported);
} // namespace errors

// The coverage index of a glyph in the coverage table at 'offset', or
// kNotCovered. Formats other than 1 and 2 are kind 4.
uint16_t coverageIndex(FontTableReader* table, uint32_t* error, uint32_t offset, uint32_t glyph);
// The class of a glyph in the class definition at 'offset'; 0 when the
// glyph is not listed. Formats other than 1 and 2 are kind 4.
uint16_t classOf(FontTableReader* table, uint32_t* error, uint32_t offset, uint32_t glyph);

// Answers of one GSUB or GPOS table's coverage and class tables by the
// table's offset and the glyph, in direct-mapped slots, so that the glyphs a
// text repeats are searched for once. Kept per face and table; answers are
// taken and kept only while the error word is clear and the table's bytes
// are in hand, so that one read afresh would be the same and report nothing.
struct TableAnswers {
    static constexpr uint32_t kSlots = 1024;
    struct Slot {
        uint32_t offset = 0;  // 0: empty
        uint16_t glyph = 0;
        uint16_t value = 0;
    };
    Slot coverage[kSlots];
    Slot classes[kSlots];
};
// coverageIndex and classOf through the answers (without them when null).
uint16_t coverageIndex(FontTableReader* table, uint32_t* error, TableAnswers* answers, uint32_t offset,
                       uint32_t glyph);
uint16_t classOf(FontTableReader* table, uint32_t* error, TableAnswers* answers, uint32_t offset, uint32_t glyph);

// The first range of a format-2 GDEF GlyphClassDef, which answers most
// glyph-class questions of a run without a search; or, made complete, the
// class of every glyph up to the last one the GlyphClassDef lists.
struct GdefClassCache {
    LayoutHost* host = nullptr;
    uint16_t firstGlyph = 0;
    uint16_t lastGlyph = 0;
    uint16_t glyphClass = 0;
    uint8_t* classes = nullptr;  // complete: classCount entries, glyphs past them have class 0
    uint32_t classCount = 0;

    // Null (without an error) unless the GlyphClassDef is format 2 with at
    // least one range; kind 1 when allocation fails.
    static GdefClassCache* create(LayoutHost* host, uint32_t* error, FontTableReader* gdef);
    // Null (without an error) unless the GlyphClassDef is format 1 or 2 and
    // reads without an error; kind 1 when allocation fails.
    static GdefClassCache* createComplete(LayoutHost* host, uint32_t* error, FontTableReader* gdef);
    static void destroy(GdefClassCache* cache);
};
// The GDEF class of a glyph (1 base, 2 ligature, 3 mark, 4 component; 0 none).
uint16_t glyphClass(FontTableReader* gdef, const GdefClassCache* cache, uint32_t* error, uint32_t glyph);

// The caret coordinates of a ligature glyph from GDEF's LigCaretList: the
// caret count (written to out only when it fits in capacity), 0 when the
// glyph has none, -1 when the error word is set. Contour-point carets
// (format 2) are kind 4 and give 0.
int32_t ligatureCarets(FontTableReader* gdef, uint32_t* error, uint32_t glyph, int32_t* out, int32_t capacity);

// The offset of the script table tagged 'script' in the ScriptList, 0 when
// there is none (no fallback).
uint32_t findScript(FontTableReader* table, uint32_t* error, uint32_t script);

struct LayoutFeature {
    uint32_t tag;
    uint32_t lookupCount;
    uint16_t* lookups;  // ascending
};

// The features of one script and language system of a GSUB or GPOS table.
class LayoutFeatureSet {
public:
    // The script's record, else DFLT's, else an empty set; the language
    // system by tag, else the script's default (dflt asks for the default).
    // With addVertical, a 'vert' feature missing from the language system is
    // taken from the FeatureList. Null arguments are kind 3, allocation
    // failures kind 1 (null).
    static LayoutFeatureSet* create(LayoutHost* host, uint32_t* error, FontTableReader* table, uint32_t script,
                                    uint32_t language, bool addVertical);
    static void destroy(LayoutFeatureSet* set);

    uint32_t script() const { return m_script; }
    uint32_t language() const { return m_language; }
    uint32_t lookupListOffset() const { return m_lookupList; }
    uint32_t featureCount() const { return m_count; }
    const LayoutFeature& feature(uint32_t i) const { return m_features[i]; }
    // The first feature with this tag, or null.
    const LayoutFeature* find(uint32_t tag) const;

private:
    LayoutFeatureSet() = default;
    bool append(uint32_t* error, FontTableReader* table, uint32_t featureList, uint32_t featureIndex);

    LayoutHost* m_host = nullptr;
    uint32_t m_script = 0;
    uint32_t m_language = 0;
    uint32_t m_lookupList = 0;
    uint32_t m_count = 0;
    uint32_t m_capacity = 0;
    uint32_t m_totalLookups = 0;
    LayoutFeature* m_features = nullptr;
};

// The lookups of the requested features, in lookup-list order, each with
// the ordinal of the requested feature it came from.
class LayoutLookupList {
public:
    // Tags of 0 are skipped. Allocation failures are kind 1 (null).
    static LayoutLookupList* create(LayoutHost* host, uint32_t* error, FontTableReader* table,
                                    const LayoutFeatureSet* features, const uint32_t* tags, int32_t count);
    static void destroy(LayoutLookupList* list);

    int32_t count() const { return m_count; }
    bool hasLookups() const { return m_count > 0; }
    uint32_t lookupOffset(int32_t i) const { return m_offsets[i]; }
    uint16_t lookupIndex(int32_t i) const { return m_indices[i]; }
    const uint16_t* ordinals() const { return m_ordinals; }

private:
    LayoutLookupList() = default;

    LayoutHost* m_host = nullptr;
    int32_t m_count = 0;
    uint32_t* m_offsets = nullptr;
    uint16_t* m_indices = nullptr;
    uint16_t* m_ordinals = nullptr;
};

// A set of glyph ids as three 64-bit masks of the id shifted by 0, 4 and 9
// bits: no false negatives, few false positives for the clustered ids of a
// coverage table.
struct GlyphDigest {
    uint64_t masks[3] = {0, 0, 0};

    void add(uint32_t glyph)
    {
        masks[0] |= uint64_t(1) << (glyph & 63);
        masks[1] |= uint64_t(1) << (glyph >> 4 & 63);
        masks[2] |= uint64_t(1) << (glyph >> 9 & 63);
    }
    void addRange(uint32_t first, uint32_t last);
    void addAll() { masks[0] = masks[1] = masks[2] = ~uint64_t(0); }
    bool mayHave(uint32_t glyph) const
    {
        return (masks[0] >> (glyph & 63) & 1) && (masks[1] >> (glyph >> 4 & 63) & 1) &&
               (masks[2] >> (glyph >> 9 & 63) & 1);
    }
    // Whether a glyph may be in both sets (one that is sets the same bit of
    // each mask in both).
    bool mayShare(const GlyphDigest& other) const
    {
        return (masks[0] & other.masks[0]) && (masks[1] & other.masks[1]) && (masks[2] & other.masks[2]);
    }
};

// Asked before a lookup changes glyphs: the positions it wants to change
// and the ordinals of the features its lookup came from (a lookup shared by
// several requested features runs once, with all of them). 0 refuses the
// match.
//
// A filter that can tell from one glyph that it refuses every match holding
// that glyph may say so too, and the driver then tries no subtable there:
// refusesByGlyph, asked once a lookup, whether refusesAt can answer yes for
// these features; refusesAt, whether it refuses every match holding run
// glyph p. Both may be null.
struct LookupFilter {
    int32_t (*accept)(void* user, GlyphRun* run, const int32_t* positions, int32_t count, const uint16_t* ordinals,
                      int32_t groupSize) = nullptr;
    bool (*refusesByGlyph)(void* user, const uint16_t* ordinals, int32_t groupSize) = nullptr;
    bool (*refusesAt)(void* user, GlyphRun* run, int32_t p, const uint16_t* ordinals, int32_t groupSize) = nullptr;
    void* user = nullptr;
};

// The face's answer to whether its font came from one particular font tool
// chain (GSUB only); the chained coverage rules read their backtrack
// differently for such fonts.
using CompatibilityHook = bool (*)(void* data);

// Applies the lookups of 'lookups' from 'table' (GSUB or GPOS) to glyphs
// [first, end) of the run, one lookup across the whole range after the
// other. Backtracking stops at lowerBound, lookahead at upperBound. Returns
// the new end. Missing arguments or another tag: kind 3, end unchanged.
// With digests (one per entry of 'lookups', see lookupDigest in
// ShapePlan.h) a lookup passes the glyphs its digest does not have; with
// answers the table's coverage and class searches go through them; with
// planned lookups (one per entry, ShapePlan.h) the headers and subtables
// read when the plan was made are not read again.
struct PlannedLookup;
int32_t applyLookups(LayoutHost* host, uint32_t* error, GlyphRun* run, uint32_t tableTag, FontTableReader* table,
                     FontTableReader* gdef, const GdefClassCache* cache, const LayoutLookupList* lookups,
                     int32_t lowerBound, int32_t upperBound, int32_t first, int32_t end, const LookupFilter* filter,
                     CompatibilityHook hook, void* hookData, const GlyphDigest* digests = nullptr,
                     TableAnswers* answers = nullptr, const PlannedLookup* planned = nullptr);

} // namespace opentype
} // namespace textlayout
