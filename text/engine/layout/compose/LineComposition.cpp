// GlyphBuffer::composeLine (LineComposition.h).
#include "text/engine/layout/compose/LineComposition.h"

#include <algorithm>

namespace textlayout {

namespace {

// A candidate line: a snapshot of the line state with its own accumulator.
struct Candidate {
    // Clearing this flag drops the candidate but leaves its accumulator in place, so the next take
    // can hand it to assign.
    bool set = false;
    LineState state;

    Candidate() = default;
    // The destructor destroys the accumulator, so a copied Candidate would destroy the same one
    // twice.
    Candidate(const Candidate&) = delete;
    Candidate& operator=(const Candidate&) = delete;
    ~Candidate() { WidthAccumulator::destroy(state.accumulator); }

    WidthAccumulator* accumulator() const { return state.accumulator; }
    int32_t lineEnd() const { return state.scannedEnd; }
};

bool take(Candidate& into, const LineState& from, GlyphBuffer& buffer)
{
    WidthAccumulator* kept = into.state.accumulator;
    WidthAccumulator* a = WidthAccumulator::assign(kept, from.accumulator);
    if (!a) {
        buffer.setError(kComposeNoMemory);
        return false;
    }
    // This copy also overwrites the pointer with the source's accumulator, so the candidate's own
    // must be put back right after it. Otherwise the candidate would destroy an accumulator that
    // belongs to someone else.
    into.state = from;
    into.state.accumulator = a;
    into.set = true;
    return true;
}

uint32_t breakKindAt(const GlyphBuffer& b, int32_t p) { return b.positionFlag(p, PositionFlag::BreakKind); }

struct Composer {
    GlyphBuffer& buffer;
    int32_t start;
    // Not constant: replacing or restoring glyphs moves the end of the range, so the differences
    // the buffer returns are added here and composeLine gives the final value to its caller.
    int32_t end;
    Fixed11 width;
    bool fitSomething;
    LineJustifier& justifier;
    TabStopProvider* tabs;
    DecimalTokenMatcher* decimal;
    LineJustification lj;

    Candidate fc, lb, ov;

    LineMeasureContext context() const { return {&justifier, tabs, decimal, width, end}; }

    // Whether a line ending at lineEnd is stretched to the width.
    bool justified(int32_t lineEnd) const
    {
        if (lj == LineJustification::Unjustified || width == kUnlimitedWidth)
            return false;
        if (lj == LineJustification::AllButLast && lineEnd >= end)
            return false;
        if (lj == LineJustification::AllButMandatoryBreak && breakKindAt(buffer, lineEnd) == kBreakMandatoryHere)
            return false;
        return true;
    }

    // One scan from the line start; false on failure.
    bool scan(bool trackingOn)
    {
        fc.set = lb.set = ov.set = false;
        // Replacements from an earlier pass are undone before measuring, and end has to follow at
        // once because the loop below and context() both read it.
        end += buffer.restoreFrom(start);
        WidthAccumulator* acc = WidthAccumulator::create(buffer.host(), buffer.errorWord());
        if (!acc)
            return false;
        LineState state;
        beginLineState(state, buffer, start, acc, trackingOn);
        const LineMeasureContext c = context();
        for (int32_t p = start; p < end && !buffer.error();) {
            p = addCluster(buffer, p, state, c);
            const uint32_t k = breakKindAt(buffer, p);
            // Deferred clusters that are scanned but not yet counted are not in this width. With a
            // line width of 100, a word of 95 and a deferred space of 10, natural stays 95 and the
            // break after the space still goes to lb.
            const Fixed11 natural = acc->width();
            // fc moves forward while clusters fit and no fitting legal break has been seen. With
            // fitSomething, the first cluster start reached is taken even if it is too wide, so a
            // very narrow line still makes progress.
            if ((buffer.positionWord0(p) & kClusterStart) && !lb.set && width != kUnlimitedWidth &&
                (natural <= width || (fitSomething && !fc.set)))
                take(fc, state, buffer);
            if (k == kBreakAllowedHere || k == kBreakMandatoryHere) {
                if (width < natural) {
                    take(ov, state, buffer);
                    break;
                }
                // The result of take is not tested here: a failure sets the buffer's error, which
                // ends the loop and makes scan return false.
                take(lb, state, buffer);
            }
            if (k == kBreakMandatoryHere)
                break;
        }
        WidthAccumulator::destroy(acc);
        return !buffer.error();
    }

    Candidate* choose()
    {
        if (lb.set)
            return &lb;
        // On equal widths ov wins. If fitSomething took a first cluster 120 wide and a legal break
        // follows it directly, both measure 120 and the legal break is used; with fc at 90 and ov
        // at 120, fc is used.
        if (fc.set)
            return !ov.set || fc.accumulator()->width() < ov.accumulator()->width() ? &fc : &ov;
        // Reached for an empty range, when nothing fits and fitSomething is off, or at unlimited
        // width without a legal break. finish then reports an empty line at start.
        return nullptr;
    }

    bool wantsLetterSpacing(const Candidate* line) const
    {
        if (!line || !justified(line->lineEnd()))
            return false;
        const bool lineHasNone = justifier.hasNoWordGlue(&justifier, line->accumulator());
        // ov counts too, because composeLine may still let the justifier pick it as the line.
        return lineHasNone || (ov.set && justifier.hasNoWordGlue(&justifier, ov.accumulator()));
    }

    // The glyph index at or after 'from' whose position has this text offset
    // (fallback when none does).
    int32_t positionOfOffset(int32_t from, uint32_t offset, int32_t fallback) const
    {
        // Position end is included, since a replaced word may reach the end of the range. The flag
        // test skips positions inside a cluster.
        for (int32_t p = from; p <= end; ++p)
            if (GlyphBuffer::textOffset(buffer.positionWord0(p)) == offset &&
                (buffer.positionWord0(p) & (kAtomBoundary | kClusterStart)))
                return p;
        return fallback;
    }

    // The line measured over a hyphenated word: the current line's state
    // with the clusters from its end up to the first break after them.
    bool measureHyphenated(const Candidate& line, Candidate& out)
    {
        if (!take(out, line.state, buffer))
            return false;
        const LineMeasureContext c = context();
        for (int32_t p = line.lineEnd(); p < end && !buffer.error();) {
            p = addCluster(buffer, p, out.state, c);
            if (breakKindAt(buffer, p) != kBreakProhibited)
                break;
        }
        return !buffer.error();
    }

    // Tries the hyphenation points of the overflowing word in order; each
    // one chooseLineEnd takes becomes the line, and the first one it does
    // not take ends the search, its replacement undone at once.
    void hyphenate(HyphenationProvider* provider, Candidate*& line, Candidate& hyphenated, Candidate& spare)
    {
        // Each attempt replaces glyphs from this same position, so the glyphs before it, which
        // base has already measured, stay as they are.
        const int32_t first = line->lineEnd();
        const int32_t wordEnd = ov.state.countedEnd;
        const uint32_t textStart = GlyphBuffer::textOffset(buffer.positionWord0(first));
        const uint32_t textEnd = GlyphBuffer::textOffset(buffer.positionWord0(wordEnd));
        HyphenationCursor* cursor = provider->begin(provider, buffer.errorWord(), textStart, textEnd);
        if (!cursor || buffer.error())
            return;
        // line is repointed as hyphenations are taken, but this reference stays on the entry
        // candidate. Measuring from a taken hyphenation instead would count the start of the word
        // twice.
        const Candidate& base = *line;  // the line before any hyphenation
        GlyphBuffer* kept = nullptr;    // the replacement of the line's candidate
        int32_t keptEnd = 0;          // the word's end before it was replaced
        Candidate* current = &hyphenated;
        Candidate* trial = &spare;
        while (!buffer.error() && cursor->hasCandidate(cursor)) {
            uint32_t sourceStart = 0, sourceEnd = 0;
            GlyphBuffer* r = cursor->replacement(cursor, buffer.errorWord(), &sourceStart, &sourceEnd);
            if (buffer.error() || !r) {
                if (r)
                    cursor->release(cursor, r);
                break;
            }
            // The taken replacement comes out first, so that wordEnd and the source offsets are
            // looked up in the original glyphs.
            if (kept)
                end += buffer.restoreReplacements(first, true);
            const int32_t replacedEnd = positionOfOffset(first + 1, sourceEnd, wordEnd);
            end += buffer.replaceRange(first, replacedEnd, r, 0, r->count());
            bool taken = false;
            if (measureHyphenated(base, *trial)) {
                // A choice of 1 means the first candidate passed, here the trial; starting at 0
                // keeps the current line if the callback writes nothing.
                int32_t choice = 0, extra = 0;
                justifier.chooseLineEnd(&justifier, trial->accumulator(), trial->lineEnd(), line->accumulator(),
                                        line->lineEnd(), width, &buffer, &choice, &extra);
                // A line that ends at a prohibited break was cut inside a word, so a hyphenation
                // that can fit replaces it even if the justifier did not choose it.
                taken = choice == 1 || (breakKindAt(buffer, line->lineEnd()) == kBreakProhibited &&
                                        trial->accumulator()->canFit(width));
            }
            if (!taken || buffer.error()) {
                // The rejected glyphs leave the buffer before r is released; then the kept
                // replacement, if there is one, goes back in so that the buffer matches line
                // again.
                end += buffer.restoreReplacements(first, true);
                cursor->release(cursor, r);
                if (kept)
                    end += buffer.replaceRange(first, keptEnd, kept, 0, kept->count());
                break;
            }
            if (kept)
                cursor->release(cursor, kept);
            kept = r;
            keptEnd = replacedEnd;
            // The two candidates trade roles, so the next measurement overwrites the older one and
            // not the state that line points to.
            std::swap(current, trial);
            line = current;
            cursor->next(cursor);
        }
        if (kept)
            cursor->release(cursor, kept);
        provider->end(provider, buffer.errorWord(), cursor);
    }

    void finish(const Candidate* line, LineResult& result)
    {
        if (!line) {
            result = LineResult{};
            result.contentEnd = result.lineEnd = start;
            return;
        }
        const int32_t lineEnd = line->lineEnd();
        // The other positions are cleared as well, so a flag from an earlier, shorter composition
        // does not remain inside the line.
        for (int32_t p = start + 1; p <= lineEnd; ++p)
            buffer.setPositionFlag(p, PositionFlag::LineEnd, p == lineEnd ? 1 : 0);
        WidthAccumulator* acc = line->accumulator();
        const Fixed11 natural = acc->width();
        // An unjustified line is squeezed but not stretched: at width 100, a natural width of 90
        // stays 90 and one of 103 is fitted to 100.
        const Fixed11 target = justified(lineEnd) ? width : std::min(width, natural);
        GlueAdjustment adjustment;
        const Fixed11 reached = acc->fit(target, &adjustment, false);
        distributeJustification(buffer, line->state, adjustment, justifier);
        // Hanging clusters keep their natural advances.
        for (int32_t i = line->state.countedEnd; i < lineEnd; ++i) {
            if (buffer.justificationExtra(i) != 0)
                buffer.setJustificationExtra(i, 0);
            if (buffer.format(i).pairSpacing != 0)
                buffer.setPairSpacing(i, 0);
        }
        result = LineResult{};
        result.contentEnd = line->state.countedEnd;
        result.lineEnd = lineEnd;
        result.naturalWidth = natural;
        result.justifiedWidth = reached;
        result.tabPending = line->state.tabPending;
    }
};

} // namespace

int32_t GlyphBuffer::composeLine(int32_t start, int32_t end, Fixed11 width, bool fitSomething,
                                 LineJustifier* justifier, TabStopProvider* tabs, DecimalTokenMatcher* decimal,
                                 HyphenationProvider* hyphenation, LineResult* result)
{
    if (m_error)
        return end;
    if (!justifier || !result || start < 0 || start > end || end > m_count) {
        setError(kComposeArguments);
        return end;
    }
    Composer c{*this, start, end, width, fitSomething, *justifier, tabs, decimal, justifier->lineJustification, {},
               {}, {}};
    // If the justifier asks for the tracking flag and the buffer has no tracking, the first scan
    // leaves out the pair work between neighbours.
    const bool trackingOn = justifier->needsTrackingFlag(justifier) ? m_hasTracking : true;
    if (!c.scan(trackingOn))
        return c.end;
    Candidate* line = c.choose();
    // The second scan clears and refills the candidates, so line has to be chosen again
    // afterwards.
    if (!trackingOn && c.wantsLetterSpacing(line)) {
        if (!c.scan(true))
            return c.end;
        line = c.choose();
    }
    if (c.lj != LineJustification::Unjustified && c.ov.set && line && line != &c.ov) {
        // Here ov is the second candidate, so 0 selects it; starting at 1 keeps the line if the
        // callback writes nothing.
        int32_t choice = 1, extra = 0;
        justifier->chooseLineEnd(justifier, line->accumulator(), line->lineEnd(), c.ov.accumulator(),
                                 c.ov.lineEnd(), width, this, &choice, &extra);
        if (choice == 0)
            line = &c.ov;
    }
    // line may point into either of these after hyphenate, so they must live until finish has used
    // it.
    Candidate hyphenated, spare;
    if (hyphenation && line && c.ov.set && line != &c.ov && line->lineEnd() < c.ov.state.countedEnd)
        c.hyphenate(hyphenation, line, hyphenated, spare);
    c.finish(line, *result);

    // Nested groups on the line, each at unlimited width.
    const LineJustification saved = justifier->lineJustification;
    justifier->lineJustification = LineJustification::Unjustified;
    for (int32_t i = start; i < result->contentEnd && !m_error; ++i) {
        GlyphBuffer* group = nested(i);
        if (!group)
            continue;
        LineResult inner;
        group->composeLine(0, group->count(), kUnlimitedWidth, true, justifier, tabs, decimal, hyphenation, &inner);
        if (group->error())
            setError(group->error());
    }
    justifier->lineJustification = saved;
    // Callers must go on with this value, as hyphenation may have changed the number of glyphs
    // before the end.
    return c.end;
}

} // namespace textlayout
