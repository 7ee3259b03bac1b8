// Cluster measurement for line composition (LineMeasure.h).
#include "text/engine/layout/compose/LineMeasure.h"

#include <algorithm>

namespace textlayout {

namespace {

int32_t levelOf(const GlyphBuffer& b, int32_t i) { return int32_t(b.flag(i, GlyphFlag::ResolvedLevel)); }
int32_t paragraphLevelOf(const GlyphBuffer& b, int32_t i) { return int32_t(b.flag(i, GlyphFlag::ParagraphLevel)); }
int32_t classOf(const GlyphBuffer& b, int32_t i) { return int32_t(b.flag(i, GlyphFlag::JustificationClass)); }

// The display order is a tree: at level t, each maximal run of glyphs at
// levels >= t holds its glyphs at level t and its runs at levels >= t + 1 as
// children, shown in logical order at even t and reversed at odd t.
struct LevelWalk {
    const GlyphBuffer& b;
    int32_t a;  // line start
    int32_t e;  // line end

    // Grows backwards over glyphs at level t or higher, but not past the line start, so a run that
    // began on the previous line is cut there.
    int32_t runStart(int32_t i, int32_t t) const
    {
        while (i > a && levelOf(b, i - 1) >= t)
            --i;
        return i;
    }
    int32_t runEnd(int32_t i, int32_t t) const
    {
        while (i < e && levelOf(b, i) >= t)
            ++i;
        return i;
    }
    // The cluster shown first (leftmost) or last in the run [s, x) at level t.
    int32_t edgeCluster(int32_t s, int32_t x, int32_t t, bool leftmost) const
    {
        for (;;) {
            // Even levels show their first glyph leftmost, odd levels their last. For levels 1 1 2
            // 2 the leftmost search looks at glyph 3, finds level 2, narrows to the run [2, 4) and
            // returns glyph 2.
            const int32_t i = ((t & 1) == 0) == leftmost ? s : x - 1;
            if (levelOf(b, i) <= t)
                return clusterStartOf(b, a, i);
            ++t;
            s = runStart(i, t);
            x = runEnd(i, t);
        }
    }
    // The cluster shown next to [s, x) on the right (or left), -1 at the
    // line's visual end.
    int32_t next(int32_t s, int32_t x, bool right, int32_t paragraph) const
    {
        // With levels 0 0 1 1 0 the display order is 0 1 3 2 4. Going right from 1 enters the
        // level 1 run at its last glyph, 3; from 3 the walk steps back to 2; from 2 it leaves the
        // run and finds 4.
        int32_t t = levelOf(b, s);
        for (;;) {
            const bool forward = ((t & 1) == 0) == right;
            const int32_t j = forward ? x : s - 1;
            if (j >= a && j < e && levelOf(b, j) >= t) {
                if (levelOf(b, j) == t)
                    return clusterStartOf(b, a, j);
                // The neighbour lies in a deeper run, which is entered from the side facing [s,
                // x): its leftmost cluster when moving right, its rightmost when moving left.
                return forward ? edgeCluster(j, runEnd(j, t + 1), t + 1, right)
                               : edgeCluster(runStart(j, t + 1), s, t + 1, right);
            }
            // Every level on a line is at least the paragraph's: that run
            // is the whole line.
            if (t <= paragraph || t == 0)
                return -1;
            // Nothing is left at this level in that direction, so the range widens to its whole
            // run and the search goes on one level lower, where that run is a single child.
            s = runStart(s, t);
            x = runEnd(x, t);
            if (s == a && x == e)
                return -1;
            --t;
        }
    }
};

struct Neighbour {
    int32_t index = -1;
    // Pairs at the edge of the line are therefore looked up against the separator class, without a
    // special case in the callers.
    int32_t cls = kClassSeparator;  // a missing neighbour
    Fixed11 size = 0;
    Fixed11 leading = 0;
    Fixed11 trailing = 0;
};

Neighbour neighbourAt(const GlyphBuffer& b, int32_t index)
{
    Neighbour n;
    if (index < 0)
        return n;
    n.index = index;
    n.cls = classOf(b, index);
    n.size = b.size(index);
    n.leading = b.format(index).leadingTracking;
    n.trailing = b.format(index).trailingTracking;
    return n;
}

// Glue of a pair and its tracking, with base 'size' (negative to remove).
void addPair(WidthAccumulator& acc, const LineJustifier& j, int32_t cls, int32_t neighbour, int32_t side,
             Fixed11 glueBase, Fixed11 tracking, Fixed11 trackingBase)
{
    // A negative base takes out exactly what the same call with the positive base put in, so a
    // pair can be withdrawn when a cluster comes between its two sides.
    acc.addGlue(j.pairGlue(&j, cls, neighbour, side), glueBase);
    if (tracking != 0 && j.tracksPair(&j, cls, neighbour, side))
        acc.addWidth(fixedMul(tracking, trackingBase));
}

Fixed11 advancesOf(const GlyphBuffer& b, int32_t first, int32_t end)
{
    // Summed in 64 bits and then clamped, so very large advances saturate and do not wrap.
    int64_t sum = 0;
    for (int32_t i = first; i < end; ++i)
        sum += b.advance(i);
    return Fixed11(std::clamp<int64_t>(sum, INT32_MIN, INT32_MAX));
}

void setTabWidth(GlyphBuffer& b, int32_t tab, Fixed11 width)
{
    // The width is stored both as the advance and as an extent, so the two are changed together
    // while placement and leading extent are kept.
    const GlyphFormat& f = b.format(tab);
    b.setMetrics(tab, f.xPlacement, f.yPlacement, width, f.yAdvance);
    b.setExtents(tab, f.leadingExtent, width);
}

// Decimal-tab sides of the glyphs after the tab: the token 2; before it
// the glyphs that count toward the alignment 1.
void markDecimalSides(GlyphBuffer& b, const LineState& state, int32_t tab, int32_t token, int32_t rangeEnd)
{
    b.setFlag(token, GlyphFlag::DecimalTabSide, 2);
    // m is the lowest level between the token and glyph i, and its parity against the paragraph
    // decides on which side of the token the glyph is shown. In 12.50 with all levels 0, the 1 and
    // 2 get side 1, the point 2, and the 5 and 0 get 0.
    int32_t m = levelOf(b, token);
    for (int32_t i = token - 1; i >= tab; --i) {
        m = std::min(m, levelOf(b, i));
        b.setFlag(i, GlyphFlag::DecimalTabSide, uint32_t((state.paragraphLevel - m - 1) & 1));
    }
    m = levelOf(b, token);
    for (int32_t i = token + 1; i < rangeEnd; ++i) {
        m = std::min(m, levelOf(b, i));
        b.setFlag(i, GlyphFlag::DecimalTabSide, (m - state.paragraphLevel) & 1 ? 1u : 0u);
    }
}

int32_t addTab(GlyphBuffer& b, int32_t first, int32_t end, LineState& state, const LineMeasureContext& c)
{
    const LineJustifier& j = *c.justifier;
    // Clusters held back before the tab now have text after them, so they must be counted before
    // the pen position is used to look for a stop.
    flushClusters(state, j, b);
    // The glyph may still carry a width from an earlier scan; it is zeroed before counting so that
    // this width is not measured again.
    b.setMetrics(first, 0, 0, 0, 0);
    b.setExtents(first, 0, 0);
    countCluster(state, j, b, first, end);

    WidthAccumulator& acc = *state.accumulator;
    TabStop stop;
    const bool found = c.tabs->nextTabStop && c.tabs->nextTabStop(c.tabs, acc.width(), &stop);
    Fixed11 remaining;
    // With the pen at 120 and a line width of 500, a stop at 200 leaves 80 to fill. A stop at 520
    // is not used: the tab fills the remaining 380 and a break after it becomes legal, so the text
    // can continue on the next line.
    if (found && stop.position <= c.width) {
        state.tabKind = stop.kind;
        remaining = stop.position - acc.width();
    } else {
        state.tabKind = TabKind::Start;
        remaining = c.width - acc.width();
        if (b.positionFlag(end, PositionFlag::BreakKind) == kBreakProhibited)
            b.setPositionFlag(end, PositionFlag::BreakKind, kBreakAllowedHere);
    }
    // The pen already stands at or beyond the target, so the tab gets the small minimum if the
    // provider asks for it, otherwise no width.
    if (remaining < 1)
        remaining = c.tabs->minimumTabFlag && c.tabs->minimumTabFlag(c.tabs) ? kFixed11One : 0;
    state.tabPending = true;
    state.tabGlyph = first;
    state.tabRemaining = remaining;
    acc.addWidth(remaining);
    acc.reset();
    setTabWidth(b, first, remaining);

    // Text after a start tab simply begins at the stop, so later clusters take nothing from the
    // tab's width.
    if (state.tabKind == TabKind::Start) {
        state.tabKind = TabKind::None;
    } else if (state.tabKind == TabKind::Decimal) {
        int32_t token = -1;
        for (int32_t i = end; i < c.rangeEnd && token < 0; i = b.atomEnd(i, c.rangeEnd)) {
            const uint32_t offset = GlyphBuffer::textOffset(b.positionWord0(i));
            if (c.decimal && c.decimal->isTokenAt && c.decimal->isTokenAt(c.decimal, offset, stop.decimalToken,
                                                                           stop.tokenLength))
                token = i;
        }
        // Without a token in the rest of the range, the text is aligned by its end, as if all of
        // it stood before the token.
        if (token >= 0)
            markDecimalSides(b, state, first, token, c.rangeEnd);
        else
            state.tabKind = TabKind::End;
    }
    return end;
}

} // namespace

int32_t clusterStartOf(const GlyphBuffer& b, int32_t lineStart, int32_t i)
{
    while (i > lineStart && (b.positionWord0(i) & (kAtomBoundary | kClusterStart)) == 0)
        --i;
    return i;
}

void beginLineState(LineState& state, const GlyphBuffer& buffer, int32_t start, WidthAccumulator* accumulator,
                    bool trackingOn)
{
    state = LineState{};
    state.paragraphLevel = start < buffer.count() ? paragraphLevelOf(buffer, start) : 0;
    state.lineStart = start;
    // One before the line start means that no tab has been seen. start may equal the glyph count,
    // which is why the paragraph level above is read only when a glyph exists.
    state.tabGlyph = start - 1;
    state.accumulator = accumulator;
    state.countedEnd = start;
    state.scannedEnd = start;
    state.trackingOn = trackingOn;
}

VisualNeighbours visualNeighbours(int32_t a, int32_t b, const GlyphBuffer& buffer, int32_t c, int32_t d)
{
    const LevelWalk walk{buffer, a, b};
    const int32_t paragraph = paragraphLevelOf(buffer, c);
    return {walk.next(c, d, false, paragraph), walk.next(c, d, true, paragraph)};
}

void countCluster(LineState& state, const LineJustifier& j, GlyphBuffer& b, int32_t first, int32_t end)
{
    WidthAccumulator& acc = *state.accumulator;
    const Fixed11 before = acc.width();
    const int32_t k = classOf(b, first);
    const Fixed11 s = b.size(first);
    const Fixed11 tl = b.format(first).leadingTracking;
    const Fixed11 tt = b.format(first).trailingTracking;

    if (state.trackingOn) {
        // Neighbours are looked up only among the glyphs up to end. In mixed directions the new
        // cluster can land between two that are already counted, so their old pair has to be
        // withdrawn.
        const VisualNeighbours n = visualNeighbours(state.lineStart, end, b, first, end);
        const Neighbour L = neighbourAt(b, n.left), R = neighbourAt(b, n.right);
        bool sameAsLeft = false;
        if (L.index >= 0) {
            // If the cluster matches its left neighbour in class, size and trailing tracking,
            // removing the neighbour's old pair with R and adding the cluster's own would cancel
            // out, so both are skipped.
            sameAsLeft = L.trailing == tt && L.cls == k && L.size == s;
            if (!sameAsLeft)
                addPair(acc, j, L.cls, R.cls, 0, -L.size, L.trailing, -L.size);
            addPair(acc, j, L.cls, k, 0, L.size, L.trailing, L.size);
        }
        if (R.index >= 0) {
            addPair(acc, j, R.cls, L.cls, 1, -R.size, R.leading, -R.size);
            addPair(acc, j, R.cls, k, 1, R.size, R.leading, L.size);
        }
        addPair(acc, j, k, L.cls, 1, s, tl, s);
        if (!sameAsLeft)
            addPair(acc, j, k, R.cls, 0, s, tt, s);
    }

    const Fixed11 sum = advancesOf(b, first, end);
    // Class glue stands in for the advances, with their sum as its base; other classes add the sum
    // as fixed width.
    if (const GlueSpec* glue = j.classGlue(&j, k))
        acc.addGlue(glue, sum);
    else
        acc.addWidth(sum);
    state.countedEnd = end;
    // flushClusters counts clusters that lie before scannedEnd, so the larger value is kept;
    // lowering it would lose the ones still waiting.
    state.scannedEnd = std::max(state.scannedEnd, end);

    if (state.tabPending && state.tabRemaining > 0 &&
        (state.tabKind == TabKind::Center || state.tabKind == TabKind::Decimal || state.tabKind == TabKind::End)) {
        // The tab gives up room as text arrives. With 80 left and a cluster of 30, an end tab
        // shrinks to 50 and the line does not grow; a centre tab gives 15, keeps 65, and the line
        // grows by 15.
        const Fixed11 d = acc.width() - before;
        Fixed11 e = 0;
        if (state.tabKind == TabKind::Center)
            e = d / 2;
        else if (state.tabKind == TabKind::End)
            e = d;
        else if (b.flag(first, GlyphFlag::DecimalTabSide) == 1)
            e = d;
        else if (b.flag(first, GlyphFlag::DecimalTabSide) == 2)
            e = d / 2;
        // The tab cannot shrink below zero: with 10 left and 30 wanted it gives 10, and the text
        // runs 20 past the stop. tabRemaining is above zero here, so the clamp bounds are in
        // order.
        e = std::clamp(e, 0, state.tabRemaining);
        state.tabRemaining -= e;
        setTabWidth(b, state.tabGlyph, state.tabRemaining);
        acc.addWidth(-e);
    }
}

void flushClusters(LineState& state, const LineJustifier& j, GlyphBuffer& b)
{
    // countCluster moves countedEnd forward each time, which is what ends this loop.
    while (state.countedEnd < state.scannedEnd) {
        const int32_t first = state.countedEnd;
        countCluster(state, j, b, first, b.atomEnd(first, state.scannedEnd));
    }
}

int32_t addCluster(GlyphBuffer& b, int32_t first, LineState& state, const LineMeasureContext& c)
{
    const int32_t end = b.atomEnd(first, c.rangeEnd);
    const int32_t cls = classOf(b, first);
    const LineJustifier& j = *c.justifier;
    if (cls == kClassTab) {
        if (c.tabs)
            return addTab(b, first, end, state, c);
        // Without tab stops a tab takes no room.
        flushClusters(state, j, b);
        b.setMetrics(first, 0, 0, 0, 0);
        b.setExtents(first, 0, 0);
        state.countedEnd = state.scannedEnd = end;
        return end;
    }
    // Only scannedEnd moves, so the cluster hangs without width unless something follows. In "ab
    // c" the space leaves countedEnd at 2 and scannedEnd at 3; the c first flushes the space, then
    // both reach 4.
    if (j.isDeferredClass(&j, cls)) {
        state.scannedEnd = end;
        return end;
    }
    flushClusters(state, j, b);
    countCluster(state, j, b, first, end);
    return end;
}

void distributeJustification(GlyphBuffer& b, const LineState& state, const GlueAdjustment& adjustment,
                             const LineJustifier& j)
{
    // Runs over the counted clusters and asks for the same class and pair glue as countCluster, so
    // the spacing set here corresponds to what was measured. A change to the lookups in one must
    // be made in the other.
    for (int32_t first = state.lineStart; first < state.countedEnd;) {
        const int32_t end = b.atomEnd(first, state.countedEnd);
        const int32_t k = classOf(b, first);
        if (k == kClassTab) {
            first = end;
            continue;
        }
        // Glue up to the last tab is taken at its natural size, since stretching it would push the
        // tab away from its stop.
        const bool natural = state.tabPending && first <= state.tabGlyph;
        const Fixed11 s = b.size(first);
        Fixed11 pair = 0, o = 0;
        if (state.trackingOn) {
            // Looked up again over the whole counted line, because clusters added later can have
            // changed who stands next to this one.
            const VisualNeighbours n = visualNeighbours(state.lineStart, state.countedEnd, b, first, end);
            const int32_t kL = n.left >= 0 ? classOf(b, n.left) : kClassSeparator;
            const int32_t kR = n.right >= 0 ? classOf(b, n.right) : kClassSeparator;
            pair = WidthAccumulator::glueWidth(adjustment, j.pairGlue(&j, k, kL, 1), s, natural);
            if (j.tracksPair(&j, k, kL, 1))
                pair += fixedMul(b.format(first).leadingTracking, s);
            o = WidthAccumulator::glueWidth(adjustment, j.pairGlue(&j, k, kR, 0), s, natural);
            if (j.tracksPair(&j, k, kR, 0))
                o += fixedMul(b.format(first).trailingTracking, s);
        }
        b.setPairSpacing(first, pair);
        // Inner glyphs get no extra, so the cluster stays together and its whole adjustment sits
        // on the last glyph.
        for (int32_t i = first; i + 1 < end; ++i)
            b.setJustificationExtra(i, 0);
        const Fixed11 sum = advancesOf(b, first, end);
        const GlueSpec* glue = j.classGlue(&j, k);
        const Fixed11 x = glue ? WidthAccumulator::glueWidth(adjustment, glue, sum, natural) : 0;
        // Glue width replaces the natural advances, so their sum is subtracted. An advance of 250
        // with glue fitted to 300 and pair space of 10 gives an extra of 60; without class glue
        // the extra is just the 10.
        b.setJustificationExtra(end - 1, glue ? o + x - sum : o + x);
        first = end;
    }
    // The scan may have gone past the chosen break and shrunk the tab further. If the line's
    // snapshot has 50 left and the overflowing word took the glyph down to 20, this sets it back
    // to 50.
    if (state.tabPending && state.tabGlyph >= state.lineStart)
        setTabWidth(b, state.tabGlyph, state.tabRemaining);
}

} // namespace textlayout
