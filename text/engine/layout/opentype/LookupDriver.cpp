// The lookup driver: lookups in lookup-list order across the range, the
// skip test by lookup flag, subtable dispatch with extensions, and the
// nested lookups of contextual rules.

#include "text/engine/layout/opentype/LookupContext.h"
#include "text/engine/layout/opentype/ShapePlan.h"

#include <algorithm>

namespace textlayout::opentype {

using fontengine::setEngineError;

namespace {

constexpr uint16_t kFlagIgnoreBase = 0x0002;
constexpr uint16_t kFlagIgnoreLigatures = 0x0004;
constexpr uint16_t kFlagIgnoreMarks = 0x0008;
constexpr uint16_t kFlagMarkFilteringSet = 0x0010;
constexpr uint16_t kFlagSkipMask = 0xFF1E;

bool isMarkAttachment(bool gsub, uint16_t type) { return !gsub && type >= 4 && type <= 6; }
bool isExtension(bool gsub, uint16_t type) { return gsub ? type == 7 : type == 9; }

// The table steps a call may spend: far above what any font needs for its
// range, low enough that random tables finish quickly.
int64_t workBudget(int32_t first, int32_t end)
{
    return (int64_t(1) << 18) + int64_t(4096) * std::max(0, end - first);
}

// The fewest lookups for which the driver keeps the set of glyphs the
// range may hold (the set costs about one walk).
constexpr int32_t kPresentGlyphsFrom = 4;

struct LookupHeader {
    uint16_t type = 0;
    uint16_t flag = 0;
    uint16_t subtableCount = 0;
    uint16_t markFilteringSet = 0;
};

LookupHeader readLookup(const LookupContext& c, uint32_t lookup)
{
    LookupHeader h;
    h.type = c.u16(lookup);
    h.flag = c.u16(lookup + 2);
    h.subtableCount = c.u16(lookup + 4);
    if (h.flag & kFlagMarkFilteringSet)
        h.markFilteringSet = c.u16(lookup + 6 + 2 * uint32_t(h.subtableCount));
    return h;
}

// The type that decides a lookup's handler: an extension's first subtable
// tells it.
uint16_t effectiveType(const LookupContext& c, uint32_t lookup, const LookupHeader& h)
{
    if (!isExtension(c.gsub, h.type) || h.subtableCount == 0)
        return h.type;
    return c.u16(lookup + c.u16(lookup + 6) + 2);
}

// A subtable whose type, format and start coverage (0: none, for the
// coverage-based contexts) are known, at the context's position.
SubtableResult dispatchSubtable(LookupContext& c, uint16_t type, uint16_t format, uint32_t subtable,
                                uint32_t coverage)
{
    c.subtable = subtable;
    c.coverage = kNotCovered;
    const bool contextual = c.gsub ? (type == 5 || type == 6) : (type == 7 || type == 8);
    if (!(contextual && format == 3)) {
        c.coverage = c.coverageOf(coverage, c.glyph(c.position));
        if (c.coverage == kNotCovered)
            return kNotApplied;
    }
    if (contextual)
        return (type == 5 || type == 7) ? applyContext(c, format) : applyChainedContext(c, format);
    return c.gsub ? applySubstitution(c, type, format) : applyPositioning(c, type, format);
}

// The subtables of a planned lookup in order at the context's position.
SubtableResult applyPlannedAt(LookupContext& c, const PlannedLookup& planned)
{
    for (uint32_t k = 0; k < planned.subtableCount; ++k) {
        if (!c.spend())
            return kNotApplied;
        const PlannedSubtable& s = planned.subtables[k];
        SubtableResult r = dispatchSubtable(c, s.type, s.format, s.offset, s.coverage);
        if (r.applied)
            return r;
    }
    return kNotApplied;
}

// Tries the lookup's subtables in order at the context's position.
SubtableResult applyLookupAt(LookupContext& c, uint32_t lookup, const LookupHeader& h)
{
    for (uint32_t k = 0; k < h.subtableCount; ++k) {
        if (!c.spend())
            return kNotApplied;
        SubtableResult r = applySubtable(c, h.type, lookup + c.u16(lookup + 6 + 2 * k));
        if (r.applied)
            return r;
    }
    return kNotApplied;
}

} // namespace

bool isSkipped(const LookupContext& c, int32_t p)
{
    const uint16_t flag = c.lookupFlag;
    if (!c.gdef || !(flag & kFlagSkipMask))
        return false;
    const uint16_t glyphClass = c.gdefClass(p);
    if (glyphClass == 2)
        return flag & kFlagIgnoreLigatures;
    if (glyphClass == 1)
        return flag & kFlagIgnoreBase;
    if (glyphClass != 3)
        return false;
    if (flag & kFlagIgnoreMarks)
        return true;
    FontTableReader* gdef = c.gdef;
    if (flag & kFlagMarkFilteringSet) {
        const uint32_t sets = gdef->readU16(c.error, 12);
        if (!sets)
            return true;
        if (gdef->readU16(c.error, sets) != 1 || gdef->readU16(c.error, sets + 2) <= c.markFilteringSet) {
            setEngineError(c.error, errors::kMarkFilteringSet);
            return true;
        }
        const uint32_t coverage = sets + gdef->readU32(c.error, sets + 4 + 4 * uint32_t(c.markFilteringSet));
        if (coverageIndex(gdef, c.error, coverage, c.glyph(p)) == kNotCovered)
            return true;
    }
    const uint16_t attachType = flag >> 8;
    if (attachType) {
        const uint32_t classDef = gdef->readU16(c.error, 10);
        if (!classDef || classOf(gdef, c.error, classDef, c.glyph(p)) != attachType)
            return true;
    }
    return false;
}

int32_t nextUnskipped(const LookupContext& c, int32_t p, int32_t limit)
{
    for (int32_t q = p + 1; q < limit; ++q) {
        if (!c.spend())
            return -1;
        if (!isSkipped(c, q))
            return q;
    }
    return -1;
}

int32_t previousUnskipped(const LookupContext& c, int32_t p, int32_t limit)
{
    for (int32_t q = p - 1; q >= limit && q >= 0; --q) {
        if (!c.spend())
            return -1;
        if (!isSkipped(c, q))
            return q;
    }
    return -1;
}

PositionList::~PositionList()
{
    if (m_data != m_local)
        m_host->free(m_host, m_data);
}

bool PositionList::reserve(uint32_t* error, int32_t count)
{
    if (count <= m_capacity)
        return true;
    const size_t bytes = size_t(count) * sizeof(int32_t);
    int32_t* grown = static_cast<int32_t*>(m_data == m_local ? m_host->allocate(m_host, bytes)
                                                                : m_host->reallocate(m_host, m_data, bytes));
    if (!grown) {
        setEngineError(error, errors::kNoMemory);
        return false;
    }
    if (m_data == m_local)
        std::copy(m_local, m_local + m_capacity, grown);
    m_data = grown;
    m_capacity = count;
    return true;
}

SubtableResult applySubtable(LookupContext& c, uint16_t type, uint32_t subtable)
{
    uint16_t format = c.u16(subtable);
    if (isExtension(c.gsub, type)) {
        if (format != 1) {
            setEngineError(c.error, errors::kExtensionFormat);
            return kNotApplied;
        }
        type = c.u16(subtable + 2);
        if (isExtension(c.gsub, type)) {
            setEngineError(c.error, errors::kUnknownSubtable);
            return kNotApplied;
        }
        subtable += c.u32(subtable + 4);
        format = c.u16(subtable);
    }
    // Every handler but the coverage-based contexts starts from the current
    // glyph's index in the coverage at +2.
    const bool contextual = c.gsub ? (type == 5 || type == 6) : (type == 7 || type == 8);
    const uint32_t coverage = contextual && format == 3 ? 0 : subtable + c.u16(subtable + 2);
    return dispatchSubtable(c, type, format, subtable, coverage);
}

SubtableResult applyLookupRecords(LookupContext& c, const int32_t* positions, int32_t count, uint32_t records,
                                  uint32_t recordCount)
{
    int32_t matchEnd = positions[count - 1] + 1;
    int32_t upper = c.upperBound;
    int32_t total = 0;
    if (c.depth >= kMaxNestingDepth)
        return applied(matchEnd, 0);  // too deep: the records do nothing
    const uint32_t lookupList = c.u16(8);
    const uint32_t lookupCount = c.u16(lookupList);
    for (uint32_t r = 0; r < recordCount; ++r) {
        const uint32_t sequenceIndex = c.u16(records + 4 * r);
        const uint32_t lookupIndex = c.u16(records + 4 * r + 2);
        if (sequenceIndex >= uint32_t(count)) {
            setEngineError(c.error, errors::kRecordSequenceIndex);
            break;
        }
        if (lookupIndex >= lookupCount)
            continue;
        const uint32_t lookup = lookupList + c.u16(lookupList + 2 + 2 * lookupIndex);
        const LookupHeader h = readLookup(c, lookup);
        LookupContext nested = c;
        nested.lookupFlag = h.flag;
        nested.markFilteringSet = h.markFilteringSet;
        nested.position = positions[sequenceIndex];
        nested.first = positions[0];
        nested.end = upper;
        nested.upperBound = upper;
        nested.depth = c.depth + 1;
        if (nested.position >= matchEnd || nested.position >= c.run->glyphCount() || isSkipped(nested, nested.position))
            continue;
        const SubtableResult s = applyLookupAt(nested, lookup, h);
        if (!s.applied)
            continue;
        matchEnd += s.change;
        upper += s.change;
        total += s.change;
        if (s.change > 0 && (*c.error || c.run->error()))
            break;
    }
    return applied(std::max(matchEnd, positions[0] + 1), total);
}

int32_t applyLookups(LayoutHost* host, uint32_t* error, GlyphRun* run, uint32_t tableTag, FontTableReader* table,
                     FontTableReader* gdef, const GdefClassCache* cache, const LayoutLookupList* lookups,
                     int32_t lowerBound, int32_t upperBound, int32_t first, int32_t end, const LookupFilter* filter,
                     CompatibilityHook hook, void* hookData, const GlyphDigest* digests, TableAnswers* answers,
                     const PlannedLookup* planned)
{
    if (!error)
        return end;
    if (!host || !run || !table || !lookups || (tableTag != kTagGSUB && tableTag != kTagGPOS)) {
        setEngineError(error, errors::kArguments);
        return end;
    }
    const int32_t count = run->glyphCount();
    if (first < 0 || end > count || first >= end)
        return end;
    int64_t budget = workBudget(first, end);
    LookupContext c;
    c.run = run;
    c.filter = filter;
    c.gsub = tableTag == kTagGSUB;
    c.table = table;
    c.error = error;
    c.gdef = gdef;
    c.cache = cache;
    c.hook = hook;
    c.hookData = hookData;
    c.lowerBound = std::max(0, lowerBound);
    c.upperBound = std::min(upperBound, count);
    c.first = first;
    c.end = end;
    c.host = host;
    c.budget = &budget;
    c.answers = answers;
    c.maxGlyphs = int32_t(std::min<int64_t>(0x7FFFFFF, std::max<int64_t>(kMinGrowthLimit, int64_t(count) * kGrowthFactor)));

    // Ligatures leave an edit gap in the buffer (GlyphRun.h): closed after
    // each lookup, and on every way out.
    // The glyphs the range may hold, its own and those the lookups give it,
    // when there are lookups enough to repay the pass that reads them.
    GlyphDigest present;
    const bool keepPresent = digests && lookups->count() >= kPresentGlyphsFrom;
    if (keepPresent) {
        for (int32_t p = c.first; p < c.end; ++p)
            present.add(run->glyphAt(p));
        run->keepWrittenGlyphs(&present);
    }
    struct GapCloser {
        GlyphRun* run;
        ~GapCloser()
        {
            run->closeGap();
            run->keepWrittenGlyphs(nullptr);
        }
    } closer {run};
    bool markScanDone = false;
    bool skipMarkAttachment = false;
    for (int32_t i = 0; i < lookups->count();) {
        // 1. Entries naming the same lookup form one group, applied once.
        int32_t j = i + 1;
        while (j < lookups->count() && lookups->lookupOffset(j) == lookups->lookupOffset(i))
            ++j;
        const uint32_t lookup = lookups->lookupOffset(i);
        const GlyphDigest* digest = digests ? digests + i : nullptr;
        const PlannedLookup* plan = planned && planned[i].resolved ? planned + i : nullptr;
        c.ordinals = lookups->ordinals() + i;
        c.groupSize = j - i;
        i = j;
        // 2. The lookup's header, from the plan when it was read there.
        LookupHeader h;
        uint16_t type = 0;
        if (plan) {
            h.flag = plan->flag;
            h.markFilteringSet = plan->markFilteringSet;
            type = plan->type;
        } else {
            h = readLookup(c, lookup);
            type = effectiveType(c, lookup, h);
        }
        c.lookupFlag = h.flag;
        c.markFilteringSet = h.markFilteringSet;
        const bool refusesByGlyph = filter && filter->refusesAt && filter->refusesByGlyph &&
                                    filter->refusesByGlyph(filter->user, c.ordinals, c.groupSize);
        // 3. Mark attachment needs at least one glyph that may take marks.
        if (isMarkAttachment(c.gsub, type)) {
            if (!markScanDone) {
                markScanDone = true;
                skipMarkAttachment = true;
                for (int32_t p = c.first; p < c.end; ++p)
                    if (!(run->characterFlags(p) & kNoMarkAttachment)) {
                        skipMarkAttachment = false;
                        break;
                    }
            }
            if (skipMarkAttachment)
                continue;
        }
        // 4. The walk, in one step when no glyph of the range can start the
        // lookup (it would pass each of them, a step each).
        if (keepPresent && digest && !digest->mayShare(present)) {
            const int32_t steps = std::min(c.end, run->glyphCount()) - c.first;
            if (steps > 0 && budget < steps) {
                setEngineError(error, errors::kBudgetSpent);
                return c.end;
            }
            budget -= std::max(0, steps);
            continue;
        }
        for (int32_t p = c.first; p < c.end && p < run->glyphCount();) {
            if (digest) {
                // The glyphs outside the digest in one pass, a step each.
                const int32_t limit = std::min(c.end, run->glyphCount());
                int32_t q = p;
                while (q < limit && !digest->mayHave(c.glyph(q)))
                    ++q;
                if (budget < q - p) {
                    setEngineError(error, errors::kBudgetSpent);
                    return c.end;
                }
                budget -= q - p;
                p = q;
                if (p == limit)
                    break;
            }
            if (!c.spend()) {
                setEngineError(error, errors::kBudgetSpent);
                return c.end;
            }
            // A glyph here is in the digest: the pass above stopped at it.
            if (isSkipped(c, p) ||
                (refusesByGlyph && filter->refusesAt(filter->user, run, p, c.ordinals, c.groupSize))) {
                ++p;
                continue;
            }
            c.position = p;
            const SubtableResult r = plan ? applyPlannedAt(c, *plan) : applyLookupAt(c, lookup, h);
            if (!r.applied) {
                ++p;
                continue;
            }
            c.end += r.change;
            c.upperBound += r.change;
            if (r.change > 0 && (*error || run->error()))
                return c.end;
            p = std::max(r.next, p + 1);
        }
        run->closeGap();
    }
    return c.end;
}

} // namespace textlayout::opentype
