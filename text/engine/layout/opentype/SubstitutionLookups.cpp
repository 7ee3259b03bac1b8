// GSUB lookup types 1 to 4 and the context and chained context rules that
// GSUB 5 and 6 and GPOS 7 and 8 share.

#include "text/engine/layout/opentype/LookupContext.h"

namespace textlayout::opentype {

using fontengine::setEngineError;

namespace {

// Glyph ids read from a table: 64 in place, more from the host.
class GlyphList {
public:
    // The host is borrowed and must outlive the list, whose destructor returns any larger block to
    // it. Copying is deleted because two lists would free the same block.
    explicit GlyphList(LayoutHost* host) : m_host(host) {}
    ~GlyphList()
    {
        if (m_data != m_local)
            m_host->free(m_host, m_data);
    }
    GlyphList(const GlyphList&) = delete;
    GlyphList& operator=(const GlyphList&) = delete;
    // Returns room for 'count' ids, uninitialised. Call it once per list: growing replaces m_data
    // without freeing a block it already held.
    uint16_t* reserve(uint32_t* error, int32_t count)
    {
        if (count > int32_t(sizeof m_local / sizeof m_local[0])) {
            m_data = static_cast<uint16_t*>(m_host->allocate(m_host, size_t(count) * sizeof(uint16_t)));
            if (!m_data) {
                // Back to the local array, so that the destructor does not pass a null block to
                // the host.
                m_data = m_local;
                setEngineError(error, errors::kNoMemory);
                return nullptr;
            }
        }
        return m_data;
    }

private:
    LayoutHost* m_host;
    uint16_t m_local[64];
    uint16_t* m_data = m_local;
};

// The element of an array of 'count' u16 entries at 'array'; false (kind 7)
// when the index is past the end.
bool arrayEntry(const LookupContext& c, uint32_t array, uint32_t count, uint32_t index, uint16_t* out)
{
    // An index equal to the count is already past the end: with 3 entries, 0 to 2 are valid. The
    // output is left unset on failure, so callers must test the result before using it.
    if (index >= count) {
        setEngineError(c.error, errors::kIndexPastArray);
        return false;
    }
    *out = c.u16(array + 2 * index);
    return true;
}

// The table that the current glyph's coverage index selects from the u16
// offsets at +6 (counted at +4) of the subtable, or 0 (kind 7 when the
// index is past them).
uint32_t coveredTable(const LookupContext& c)
{
    uint16_t offset;
    if (!arrayEntry(c, c.subtable + 6, c.u16(c.subtable + 4), c.coverage, &offset))
        return 0;
    return c.subtable + offset;
}

// Format 1 adds a signed delta to the glyph id, wrapping at 16 bits: glyph 10 with delta -20
// becomes 65526. Format 2 looks the replacement up by coverage index.
SubtableResult singleSubstitution(LookupContext& c, uint16_t format)
{
    const uint32_t s = c.subtable;
    uint16_t glyph;
    if (format == 1)
        glyph = uint16_t(c.glyph(c.position) + c.s16(s + 4));
    else if (format == 2) {
        if (!arrayEntry(c, s + 6, c.u16(s + 4), c.coverage, &glyph))
            return kNotApplied;
    } else {
        setEngineError(c.error, errors::kUnknownSubtable);
        return kNotApplied;
    }
    // Acceptance is asked for before the glyph is written, so a refusal leaves the run as it was.
    if (!c.accepts(&c.position, 1))
        return kNotApplied;
    c.run->setGlyph(c.position, glyph);
    return applied(c.position + 1, 0);
}

// Replaces one glyph with a sequence. The ids are copied out of the table first, because the run
// takes them as one array. An empty sequence is reported as an error and does not delete the
// glyph.
SubtableResult multipleSubstitution(LookupContext& c)
{
    const uint32_t sequence = coveredTable(c);
    if (!sequence)
        return kNotApplied;
    const int32_t n = c.u16(sequence);
    if (n == 0) {
        setEngineError(c.error, errors::kEmptySequence);
        return kNotApplied;
    }
    // A growth past the call's limit is refused.
    if (int64_t(c.run->glyphCount()) + n - 1 > c.maxGlyphs)
        return kNotApplied;
    if (!c.accepts(&c.position, 1))
        return kNotApplied;
    GlyphList list(c.host);
    uint16_t* glyphs = list.reserve(c.error, n);
    if (!glyphs)
        return kNotApplied;
    for (int32_t k = 0; k < n; ++k)
        glyphs[k] = c.u16(sequence + 2 + 2 * uint32_t(k));
    if (!c.run->replaceWithSequence(c.position, glyphs, n))
        return kNotApplied;
    // Continues after the inserted glyphs so they are not fed to the same lookup again. Three
    // glyphs put in at position 5 give next position 8 and a growth of 2.
    return applied(c.position + n, n - 1);
}

SubtableResult alternateSubstitution(LookupContext& c)
{
    const uint32_t set = coveredTable(c);
    if (!set)
        return kNotApplied;
    if (c.u16(set) == 0 || !c.accepts(&c.position, 1))
        return kNotApplied;
    // Takes the first alternate in the set; the others are not consulted.
    c.run->setGlyph(c.position, c.u16(set + 2));
    return applied(c.position + 1, 0);
}

// Tries the set's ligatures in table order and applies the first whose components match and are
// accepted, so a longer ligature has to be listed before a shorter one that is its prefix.
SubtableResult ligatureSubstitution(LookupContext& c)
{
    const uint32_t set = coveredTable(c);
    if (!set)
        return kNotApplied;
    const uint32_t ligatureCount = c.u16(set);
    GlyphRun& run = *c.run;
    PositionList positions(c.host);
    for (uint32_t l = 0; l < ligatureCount; ++l) {
        // Each candidate is charged to the call's budget, which bounds the work on a large set.
        // Running out ends the lookup here without a substitution.
        if (!c.spend())
            return kNotApplied;
        const uint32_t ligature = set + c.u16(set + 2 + 2 * l);
        const uint16_t ligatureGlyph = c.u16(ligature);
        const int32_t n = c.u16(ligature + 2);
        if (n == 0)
            continue;
        if (!positions.reserve(c.error, n))
            return kNotApplied;
        // 2. Components 2 to n after the current glyph.
        positions[0] = c.position;
        bool contiguous = true;
        bool matched = true;
        for (int32_t k = 1; k < n && matched; ++k) {
            const int32_t p = nextUnskipped(c, positions[k - 1], c.end);
            // The current glyph is the first component and is covered already, so the table lists
            // only the rest: component k is entry k - 1, at ligature + 4 + 2 * (k - 1).
            matched = p >= 0 && c.glyph(p) == c.u16(ligature + 4 + 2 * uint32_t(k - 1));
            if (matched) {
                // Stays true only while no glyph was skipped between components. It picks the
                // replacement call below, since skipped glyphs must survive the merge.
                contiguous &= p == positions[k - 1] + 1;
                positions[k] = p;
            }
        }
        if (!matched || !c.accepts(positions.data(), n))
            continue;
        // 3. Marks after each component learn which component they follow.
        // Those after the last one are read up to the context's bound: a
        // ligature made inside a contextual rule owns the marks that follow
        // it beyond the rule's match.
        const bool isLigature = c.gdef && glyphClass(c.gdef, c.cache, c.error, ligatureGlyph) == 2;
        // Counts the components held by the glyphs before positions[j]. If the first glyph is
        // already a ligature of 2 and a plain glyph of 1 follows, marks after the second get 2
        // plus their own value, and the total ends at 3.
        uint32_t componentsBefore = 0;
        for (int32_t j = 0; j < n; ++j) {
            if (c.gdef) {
                const int32_t limit = j + 1 < n ? positions[j + 1] : c.end;
                // This has to run before the replacement, while positions still index the old
                // glyphs. The walk ends at the first glyph that is not a mark, even if the limit
                // is further on.
                for (int32_t q = positions[j] + 1; q < limit && c.gdefClass(q) == 3; ++q) {
                    const uint32_t value = isLigature ? componentsBefore + run.ligatureComponent(q) : 0;
                    if (value <= 65534)
                        run.setLigatureComponent(q, uint16_t(value));
                }
            }
            componentsBefore += run.componentCount(positions[j]);
        }
        // 4. The replacement.
        bool merged;
        if (n == 1) {
            // A ligature of one component is a plain exchange, with nothing to remove from the
            // run.
            run.setGlyph(c.position, ligatureGlyph);
            merged = true;
        } else if (contiguous) {
            merged = run.replaceRangeWithLigature(c.position, positions[n - 1] + 1, ligatureGlyph);
        } else {
            merged = run.replaceScatteredWithLigature(positions.data(), n, ligatureGlyph);
        }
        if (!merged)
            return kNotApplied;
        // 5. The characters it stands for.
        const uint32_t components = isLigature ? componentsBefore : 1;
        if (components <= 65534)
            run.setComponentCount(c.position, uint16_t(components));
        // In each branch the ligature stands at the current position, so work resumes right after
        // it, on any skipped glyphs that were kept. Three components give a change of -2.
        return applied(c.position + 1, 1 - n);
    }
    return kNotApplied;
}

// Rule matching.

enum class MatchBy { Glyph, Class, Coverage };

// Compares a rule's value with the glyph at p. The value is a glyph id, a class in classDef, or a
// coverage offset from the subtable, as 'by' says. It holds a reference to the context and must
// not outlive it.
struct Matcher {
    const LookupContext& c;
    MatchBy by;
    uint32_t classDef;  // MatchBy::Class

    bool matches(uint16_t value, int32_t p) const
    {
        switch (by) {
        case MatchBy::Glyph:
            return c.glyph(p) == value;
        case MatchBy::Class:
            return c.classIn(classDef, c.glyph(p)) == value;
        case MatchBy::Coverage:
            return c.coverageOf(c.subtable + value, c.glyph(p)) != kNotCovered;
        }
        return false;
    }
};

// Input values 1..count-1 (u16 each from 'values') forward from the current
// glyph below the range end; positions[0] is the current glyph.
bool matchInput(const LookupContext& c, const Matcher& m, uint32_t values, int32_t count, int32_t* positions)
{
    // The first glyph is taken as given: coverage or the rule set's class has settled it, or the
    // caller has tested it. 'positions' needs room for 'count' entries, and 'count' must be at
    // least 1.
    positions[0] = c.position;
    for (int32_t k = 1; k < count; ++k) {
        const int32_t p = nextUnskipped(c, positions[k - 1], c.end);
        if (p < 0 || !m.matches(c.u16(values + 2 * uint32_t(k - 1)), p))
            return false;
        positions[k] = p;
    }
    return true;
}

// Values are stored nearest first: value 0 belongs to the closest unskipped glyph before the
// current one. The walk may pass the start of the match but not lowerBound.
bool matchBacktrack(const LookupContext& c, const Matcher& m, uint32_t values, uint32_t count)
{
    int32_t p = c.position;
    for (uint32_t i = 0; i < count; ++i) {
        p = previousUnskipped(c, p, c.lowerBound);
        if (p < 0 || !m.matches(c.u16(values + 2 * i), p))
            return false;
    }
    return true;
}

// The backtrack of a coverage-based chained rule in a font of the tool
// chain the face recognises: coverage i is tested at index (count - walking
// index), the walking index stepping back past skipped glyphs.
bool matchBacktrackCompatible(const LookupContext& c, const Matcher& m, uint32_t values, uint32_t count)
{
    int32_t walk = c.position;
    for (uint32_t i = 0; i < count; ++i) {
        walk = previousUnskipped(c, walk, c.lowerBound);
        if (walk < 0)
            return false;
        // The index falls as the walk goes back less far. At position 2 with two coverages and
        // nothing skipped, the walk visits 1 then 0, and the indices tested are 1 then 2. At
        // position 5 the first index is -2 and the rule fails.
        const int64_t index = int64_t(count) - walk;
        if (index < c.lowerBound || index >= c.run->glyphCount() || !m.matches(c.u16(values + 2 * i), int32_t(index)))
            return false;
    }
    return true;
}

// Starts from the last input glyph and is bounded by upperBound, not by the range end that limits
// the input, so it can see context beyond the range.
bool matchLookahead(const LookupContext& c, const Matcher& m, uint32_t values, uint32_t count, int32_t last)
{
    int32_t p = last;
    for (uint32_t i = 0; i < count; ++i) {
        p = nextUnskipped(c, p, c.upperBound);
        if (p < 0 || !m.matches(c.u16(values + 2 * i), p))
            return false;
    }
    return true;
}

// The rule set of formats 1 and 2 at the current glyph, 0 when none.
uint32_t ruleSet(const LookupContext& c, uint16_t format, uint32_t classDef, uint32_t countAt)
{
    const uint32_t s = c.subtable;
    const uint32_t index = format == 1 ? c.coverage : c.classIn(classDef, c.glyph(c.position));
    // A class or coverage index without a set is an ordinary miss, so no error is set, unlike in
    // arrayEntry. A zero offset likewise means that no rules exist for that index.
    if (index >= c.u16(s + countAt))
        return 0;
    const uint32_t offset = c.u16(s + countAt + 2 + 2 * index);
    return offset ? s + offset : 0;
}

} // namespace

SubtableResult applySubstitution(LookupContext& c, uint16_t type, uint16_t format)
{
    // Single substitution has two formats and checks them itself; types 2 to 4 have format 1
    // alone, and anything else is reported as unknown.
    if (type == 1)
        return singleSubstitution(c, format);
    if (format == 1) {
        switch (type) {
        case 2:
            return multipleSubstitution(c);
        case 3:
            return alternateSubstitution(c);
        case 4:
            return ligatureSubstitution(c);
        default:
            break;
        }
    }
    setEngineError(c.error, errors::kUnknownSubtable);
    return kNotApplied;
}

SubtableResult applyContext(LookupContext& c, uint16_t format)
{
    const uint32_t s = c.subtable;
    PositionList positions(c.host);
    if (format == 3) {
        const int32_t count = c.u16(s + 2);
        const uint32_t records = c.u16(s + 4);
        if (count == 0) {
            setEngineError(c.error, errors::kEmptyRule);
            return kNotApplied;
        }
        const Matcher m {c, MatchBy::Coverage, 0};
        // The first coverage, at s + 6, is tested here because matchInput starts with the second
        // glyph, hence s + 8. With three glyphs the coverages end at s + 10 and the records begin
        // at s + 12.
        if (!positions.reserve(c.error, count) || !m.matches(c.u16(s + 6), c.position)
            || !matchInput(c, m, s + 8, count, positions.data()) || !c.accepts(positions.data(), count))
            return kNotApplied;
        return applyLookupRecords(c, positions.data(), count, s + 6 + 2 * uint32_t(count), records);
    }
    if (format != 1 && format != 2) {
        setEngineError(c.error, errors::kUnknownSubtable);
        return kNotApplied;
    }
    const uint32_t classDef = format == 2 ? s + c.u16(s + 4) : 0;
    // The set count follows the coverage offset in format 1 (+4) and the class definition offset
    // as well in format 2 (+6).
    const uint32_t set = ruleSet(c, format, classDef, format == 1 ? 4 : 6);
    if (!set)
        return kNotApplied;
    const Matcher m {c, format == 1 ? MatchBy::Glyph : MatchBy::Class, classDef};
    const uint32_t ruleCount = c.u16(set);
    for (uint32_t r = 0; r < ruleCount; ++r) {
        if (!c.spend())
            return kNotApplied;
        const uint32_t rule = set + c.u16(set + 2 + 2 * r);
        const int32_t count = c.u16(rule);
        const uint32_t records = c.u16(rule + 2);
        if (count == 0) {
            setEngineError(c.error, errors::kEmptyRule);
            return kNotApplied;
        }
        if (!positions.reserve(c.error, count))
            return kNotApplied;
        // The first rule that matches and is accepted decides the result; later rules are not
        // tried, whatever its records do. With a count of 3 the values are at rule + 4 and + 6 and
        // the records at rule + 8.
        if (matchInput(c, m, rule + 4, count, positions.data()) && c.accepts(positions.data(), count))
            return applyLookupRecords(c, positions.data(), count, rule + 4 + 2 * uint32_t(count - 1), records);
    }
    return kNotApplied;
}

SubtableResult applyChainedContext(LookupContext& c, uint16_t format)
{
    const uint32_t s = c.subtable;
    PositionList positions(c.host);
    if (format == 3) {
        // o walks from count to count, as each array's length fixes where the next begins. With 1
        // backtrack, 2 input and 1 lookahead coverage, the counts are at s + 2, + 6 and + 12, the
        // record count at s + 16 and the records at s + 18.
        uint32_t o = s + 2;
        const uint32_t backtrackCount = c.u16(o);
        const uint32_t backtrack = o + 2;
        o += 2 + 2 * backtrackCount;
        const int32_t inputCount = c.u16(o);
        const uint32_t input = o + 2;
        o += 2 + 2 * uint32_t(inputCount);
        const uint32_t lookaheadCount = c.u16(o);
        const uint32_t lookahead = o + 2;
        o += 2 + 2 * lookaheadCount;
        const uint32_t records = c.u16(o);
        if (inputCount == 0) {
            setEngineError(c.error, errors::kEmptyRule);
            return kNotApplied;
        }
        const Matcher m {c, MatchBy::Coverage, 0};
        if (!positions.reserve(c.error, inputCount) || !m.matches(c.u16(input), c.position)
            || !matchInput(c, m, input + 2, inputCount, positions.data()))
            return kNotApplied;
        // The hook is asked last, and only for GSUB rules with at least two backtrack coverages
        // whose input has already matched.
        const bool compatible = backtrackCount >= 2 && c.gsub && c.hook && c.hook(c.hookData);
        if (!(compatible ? matchBacktrackCompatible(c, m, backtrack, backtrackCount)
                         : matchBacktrack(c, m, backtrack, backtrackCount))
            || !c.accepts(positions.data(), inputCount)
            || !matchLookahead(c, m, lookahead, lookaheadCount, positions[inputCount - 1]))
            return kNotApplied;
        return applyLookupRecords(c, positions.data(), inputCount, o + 2, records);
    }
    if (format != 1 && format != 2) {
        setEngineError(c.error, errors::kUnknownSubtable);
        return kNotApplied;
    }
    const uint32_t backtrackClasses = format == 2 ? s + c.u16(s + 4) : 0;
    const uint32_t inputClasses = format == 2 ? s + c.u16(s + 6) : 0;
    const uint32_t lookaheadClasses = format == 2 ? s + c.u16(s + 8) : 0;
    // Backtrack, input and lookahead each have their own class definition, which puts the format 2
    // set count at +10. The input classes choose the set, because the current glyph is an input
    // glyph.
    const uint32_t set = ruleSet(c, format, inputClasses, format == 1 ? 4 : 10);
    if (!set)
        return kNotApplied;
    const MatchBy by = format == 1 ? MatchBy::Glyph : MatchBy::Class;
    const Matcher backtrackMatcher {c, by, backtrackClasses};
    const Matcher inputMatcher {c, by, inputClasses};
    const Matcher lookaheadMatcher {c, by, lookaheadClasses};
    const uint32_t ruleCount = c.u16(set);
    for (uint32_t r = 0; r < ruleCount; ++r) {
        if (!c.spend())
            return kNotApplied;
        uint32_t o = set + c.u16(set + 2 + 2 * r);
        const uint32_t backtrackCount = c.u16(o);
        const uint32_t backtrack = o + 2;
        o += 2 + 2 * backtrackCount;
        const int32_t inputCount = c.u16(o);
        // Tested before inputCount - 1 is used below, which would wrap as an unsigned number for
        // an empty input.
        if (inputCount == 0) {
            setEngineError(c.error, errors::kEmptyRule);
            return kNotApplied;
        }
        const uint32_t input = o + 2;
        o += 2 + 2 * uint32_t(inputCount - 1);
        const uint32_t lookaheadCount = c.u16(o);
        const uint32_t lookahead = o + 2;
        o += 2 + 2 * lookaheadCount;
        const uint32_t records = c.u16(o);
        if (!positions.reserve(c.error, inputCount))
            return kNotApplied;
        // Input goes first because it fills positions, whose last entry is where the lookahead
        // starts.
        if (matchInput(c, inputMatcher, input, inputCount, positions.data())
            && matchBacktrack(c, backtrackMatcher, backtrack, backtrackCount)
            && matchLookahead(c, lookaheadMatcher, lookahead, lookaheadCount, positions[inputCount - 1])
            && c.accepts(positions.data(), inputCount))
            return applyLookupRecords(c, positions.data(), inputCount, o + 2, records);
    }
    return kNotApplied;
}

} // namespace textlayout::opentype
