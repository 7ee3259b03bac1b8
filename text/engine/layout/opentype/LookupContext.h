#pragma once
// What the lookup driver and the GSUB and GPOS handlers share: the context
// of one driver call (copied for nested lookups), the result of a subtable,
// the skip test by lookup flag and the list of matched positions.

#include "text/engine/fonts/tables/FontTableReader.h"
#include "text/engine/layout/opentype/GlyphRun.h"
#include "text/engine/layout/opentype/OpenTypeLayout.h"

#include <algorithm>
#include <cstdint>

namespace textlayout::opentype {

struct LookupContext {
    GlyphRun* run = nullptr;
    const LookupFilter* filter = nullptr;
    bool gsub = true;
    FontTableReader* table = nullptr;
    uint32_t* error = nullptr;
    FontTableReader* gdef = nullptr;
    const GdefClassCache* cache = nullptr;
    CompatibilityHook hook = nullptr;
    void* hookData = nullptr;
    int32_t position = 0;
    uint16_t coverage = kNotCovered;  // of the current glyph in the subtable's coverage
    int32_t lowerBound = 0;
    int32_t upperBound = 0;
    int32_t first = 0;
    int32_t end = 0;
    uint32_t subtable = 0;
    uint16_t lookupFlag = 0;
    uint16_t markFilteringSet = 0;
    const uint16_t* ordinals = nullptr;
    int32_t groupSize = 0;
    LayoutHost* host = nullptr;
    int32_t depth = 0;             // nesting of contextual lookups
    int32_t maxGlyphs = 0;         // no substitution grows the run past this
    int64_t* budget = nullptr;     // table steps left for the whole call
    TableAnswers* answers = nullptr;

    uint16_t u16(uint32_t offset) const { return table->readU16(error, offset); }
    int16_t s16(uint32_t offset) const { return table->readS16(error, offset); }
    uint32_t u32(uint32_t offset) const { return table->readU32(error, offset); }
    uint16_t glyph(int32_t p) const { return run->glyphAt(p); }
    // The table's coverage index and class of a glyph, through the answers.
    uint16_t coverageOf(uint32_t offset, uint16_t g) const { return coverageIndex(table, error, answers, offset, g); }
    uint16_t classIn(uint32_t offset, uint16_t g) const { return classOf(table, error, answers, offset, g); }
    uint16_t gdefClass(int32_t p) const { return gdef ? glyphClass(gdef, cache, error, glyph(p)) : 0; }
    // One step of work; false once the call's budget is spent.
    bool spend(int64_t steps = 1) const
    {
        if (*budget <= 0)
            return false;
        *budget -= steps;
        return true;
    }
    // The filter reads the buffer itself: the matched glyphs first leave
    // the edit gap behind them.
    bool accepts(const int32_t* positions, int32_t count) const
    {
        if (!filter || !filter->accept)
            return true;
        if (count > 0)
            run->exposeThrough(std::max(positions[0], positions[count - 1]));
        return filter->accept(filter->user, run, positions, count, ordinals, groupSize);
    }
};

struct SubtableResult {
    bool applied = false;
    int32_t next = 0;
    int32_t change = 0;
};

inline SubtableResult applied(int32_t next, int32_t change) { return {true, next, change}; }
constexpr SubtableResult kNotApplied {};

// Whether the lookup flag of the context skips the glyph at p (GDEF classes,
// the mark filtering set, the mark attachment class).
bool isSkipped(const LookupContext& c, int32_t p);
// The next position after p (before p) that the flag does not skip, below
// limit (at or above limit), or -1.
int32_t nextUnskipped(const LookupContext& c, int32_t p, int32_t limit);
int32_t previousUnskipped(const LookupContext& c, int32_t p, int32_t limit);

// Matched positions: 64 in place, more from the host (kind 1 when that
// fails; the list then reports !ok()).
class PositionList {
public:
    explicit PositionList(LayoutHost* host) : m_host(host) {}
    ~PositionList();
    PositionList(const PositionList&) = delete;
    PositionList& operator=(const PositionList&) = delete;
    bool reserve(uint32_t* error, int32_t count);
    int32_t* data() { return m_data; }
    int32_t& operator[](int32_t i) { return m_data[i]; }

private:
    LayoutHost* m_host;
    int32_t m_local[64];
    int32_t* m_data = m_local;
    int32_t m_capacity = 64;
};

// Applies one subtable of a lookup of this type (extensions resolved here)
// at the context's position.
SubtableResult applySubtable(LookupContext& c, uint16_t type, uint32_t subtable);
// Applies the lookup records of a matched contextual rule.
SubtableResult applyLookupRecords(LookupContext& c, const int32_t* positions, int32_t count, uint32_t records,
                                  uint32_t recordCount);

// The handlers, by table.
SubtableResult applySubstitution(LookupContext& c, uint16_t type, uint16_t format);
SubtableResult applyPositioning(LookupContext& c, uint16_t type, uint16_t format);
// Context and chained context rules, formats 1 to 3 (GSUB 5 and 6, GPOS 7 and 8).
SubtableResult applyContext(LookupContext& c, uint16_t format);
SubtableResult applyChainedContext(LookupContext& c, uint16_t format);

} // namespace textlayout::opentype
