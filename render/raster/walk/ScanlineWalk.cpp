// The row-by-row walk: activation of edges, their x order, the fill rules
// at each edge, the depth-sorted list of active colours and the emission of
// spans whenever the visible stack changes.

#include "render/raster/context/RasterContext.h"
#include "render/raster/context/StackChange.h"

#include "render/raster/walk/EdgeStep.h"
#include "render/raster/context/PixelRun.h"

#include <algorithm>

namespace render {

namespace {

bool isClipMask(const RColor& c) { return c.kind == ColorKind::ClipMask && c.clipValue != 0; }

// A colour gated by a mask that is not inside here, or a mask itself.
bool isClippedOut(const RColor& c)
{
    if (isClipMask(c))
        return true;
    uintptr_t v = c.clipValue;
    for (int depth = 0; v > 1 && depth < 64; ++depth) {
        const RColor* mask = reinterpret_cast<const RColor*>(v);
        if (mask->inState == 0)
            return true;
        v = mask->clipValue;
    }
    return false;
}

// Whether a colour hides what lies below it.
bool hidesBelow(const RColor& c) { return c.seeThrough == 0 && !c.layerStack && !isClippedOut(c); }

bool isMasked(const RColor& c) { return c.clipValue != 0 || c.kind == ColorKind::ClipMask; }

// A masked colour that hides what lies below it where its mask is inside.
bool hidesInsideMask(const RColor& c) { return c.kind != ColorKind::ClipMask && c.seeThrough == 0 && !c.layerStack; }

// A colour that hides what lies below it whatever the masks do: not masked
// itself, so isClippedOut is false for it.
bool alwaysHidesBelow(const RColor& c) { return !isMasked(c) && c.seeThrough == 0 && !c.layerStack; }

bool isMultipleOf(int32_t v, int32_t size) { return (v & (size - 1)) == 0; }

uint32_t changeSlot(const StackRecord* from, uintptr_t key)
{
    uint64_t h = (uint64_t(reinterpret_cast<uintptr_t>(from)) ^ (uint64_t(key) << 7)) * 0x9e3779b97f4a7c15ull;
    return uint32_t(h >> 52) & (RasterContext::kStackChangeTableSize - 1);
}

// The fill rule an edge applies: even-odd, non-zero, or (any other rule)
// the toggling of both its colours.
uint8_t ruleClass(uint8_t rule)
{
    return rule == REdge::kRuleEvenOdd || rule == REdge::kRuleNonZero ? rule : REdge::kRuleTwoColour;
}

bool sharesLayerOrder(const RColor& c)
{
    return (c.activePrevious && c.activePrevious->layerOrder == c.layerOrder)
        || (c.activeNext && c.activeNext->layerOrder == c.layerOrder);
}

} // namespace

// ---- Activation

void RasterContext::activateEdges(int32_t y) { activateBucketAt(y, y); }

void RasterContext::activateBucketAt(int32_t bucketRow, int32_t y)
{
    int64_t k = int64_t(bucketRow) - m_target.clip.ymin;
    if (!m_edges.buckets || k < 0 || k >= m_edges.bucketCount)
        return;
    lastActivated = nullptr;
    bool antialiased = paintSize > 1;
    for (const REdge* e = m_edges.buckets[k]; e; e = e->bucketNext) {
        if (e->bottom() <= y || !e->color1->isBuilt())
            continue;
        void* memory = activeEdgePool.allocate(sizeof(ActiveEdge));
        if (!memory)
            return;
        ActiveEdge* a = new (memory) ActiveEdge;
        if (y > std::max(e->top(), 0) && !e->isLine) {
            // A band or a clip starts below the row a paint of the whole
            // target starts the curve in (its top, or the target's first
            // row): positioned at the row above and stepped once, so that
            // its x is that paint's. The steps taken do not depend on where
            // stepping starts; the crossing without anti-aliasing follows
            // the chord from the row above.
            startActiveEdge(*e, y - 1, floatStepping, antialiased, *a);
            advanceActiveEdge(*a, y - 1);
        } else {
            startActiveEdge(*e, y, floatStepping, antialiased, *a);
        }
        // The walk reads the rule's class (its loops are made per class).
        a->rule = ruleClass(a->rule);
        a->color1 = e->color1->forWorker(m_workerIndex);
        a->color2 = e->color2 ? e->color2->forWorker(m_workerIndex) : nullptr;
        // The row class: 2 needs sub-samples, 1 is pixel-aligned, 0 a mask.
        auto inside = [&](int32_t v) { return v > m_target.clip.ymin && v < m_target.clip.ymax; };
        bool aligned = e->isLine && e->anchor1.x == e->anchor2.x && isMultipleOf(e->anchor1.x, paintSize)
            && !(inside(e->top()) && !isMultipleOf(e->top(), paintSize))
            && !(inside(e->bottom()) && !isMultipleOf(e->bottom(), paintSize));
        a->rowClass = !aligned ? 2 : a->color1->kind == ColorKind::ClipMask ? 0 : 1;
        ++activeEdgeCounts[a->rowClass];
        ++activeRuleCounts[a->rule];
        insertActiveEdge(*a);
    }
}

void RasterContext::insertActiveEdge(ActiveEdge& a)
{
    if (!activeEdges) {
        a.next = a.previous = nullptr;
        activeEdges = &a;
        lastActivated = &a;
        return;
    }
    ActiveEdge* s = lastActivated ? lastActivated : activeEdges;
    if (s->x < a.x) {
        while (s->x < a.x && s->next)
            s = s->next;
    } else {
        while (s->x > a.x && s->previous)
            s = s->previous;
    }
    if (s->x <= a.x) {
        a.previous = s;
        a.next = s->next;
        if (s->next)
            s->next->previous = &a;
        s->next = &a;
    } else {
        a.next = s;
        a.previous = s->previous;
        if (s->previous)
            s->previous->next = &a;
        else
            activeEdges = &a;
        s->previous = &a;
    }
    lastActivated = &a;
}

void RasterContext::removeActiveEdge(ActiveEdge& a)
{
    if (a.previous)
        a.previous->next = a.next;
    else
        activeEdges = a.next;
    if (a.next)
        a.next->previous = a.previous;
    --activeEdgeCounts[a.rowClass];
    --activeRuleCounts[a.rule];
}

void RasterContext::sortActiveEdges()
{
    if (!needsResort)
        return;
    needsResort = false;
    // A stable insertion sort of the doubly linked list.
    ActiveEdge* sorted = nullptr;
    ActiveEdge* tail = nullptr;
    for (ActiveEdge* a = activeEdges; a;) {
        ActiveEdge* next = a->next;
        ActiveEdge* at = tail;
        while (at && at->x > a->x)
            at = at->previous;
        a->previous = at;
        a->next = at ? at->next : sorted;
        if (a->next)
            a->next->previous = a;
        else
            tail = a;
        if (at)
            at->next = a;
        else
            sorted = a;
        a = next;
    }
    activeEdges = sorted;
}

// ---- The shown stack (see ShownStack.cpp)

// Inline in enterColor and leaveColor: it runs at every change.
[[gnu::always_inline]] inline void RasterContext::followShownStack(const RColor& c, bool leaving)
{
    const StackRecord* from = shownRecord;
    shownRecord = nullptr;
    if (isMasked(c)) {
        if (hidesInsideMask(c))
            maskedHidersActive += leaving ? -1 : 1;
        // A mask shows or hides the colours it gates: the next span reads.
        if (c.kind == ColorKind::ClipMask)
            return;
        // A gated colour outside its mask is not in any shown stack.
        if (isClippedOut(c)) {
            shownRecord = from;
            return;
        }
    }
    // Otherwise the next span reads the active colours.
    if (!from || from->count >= stackLimit || m_settings.antialias == 1)
        return;
    if (leaving ? c.seeThrough == 0 : sharesLayerOrder(c))
        return;
    uintptr_t key = reinterpret_cast<uintptr_t>(&c) | uintptr_t(leaving);
    StackChange& known = stackChanges[changeSlot(from, key)];
    if (known.from == from && known.key == key && known.band == stackChangeBand)
        shownRecord = known.to;
    else
        learnStackChange(known, from, key);
}

// ---- Spans of the shown stack

// Inline in enterColor and leaveColor: a span of a followed stack is only
// recorded; the rest reads the active colours (emitReadSpan).
[[gnu::always_inline]] inline void RasterContext::emitSpan(int32_t x)
{
    int32_t x0 = previousSpanEnd;
    previousSpanEnd = x;
    if (m_settings.antialias != 1 && shownRecord) {
        // Known from the changes since the active colours were last read.
        if (shownRecord->count)
            if (PixelRun* r = spans.runAt(x0))
                spans.write(r, x0, x, *shownRecord);
        return;
    }
    emitReadSpan(x0, x);
}

// ---- The active colours

void RasterContext::clearActiveColors()
{
    for (RColor* c = firstActiveColor; c;) {
        RColor* next = c->activeNext;
        c->inState = 0;
        c->activeNext = c->activePrevious = nullptr;
        c = next;
    }
    forgetActiveColors();
    shownRecord = m_settings.followShownStacks ? emptyStack : nullptr;
    maskedHidersActive = 0;
}

// Inline in enterColor and leaveColor.
[[gnu::always_inline]] inline bool RasterContext::showsThrough(const RColor* stop) const
{
    // The list runs by falling layer order, and the top hider (unmasked,
    // opaque) hides whatever the masks do: below it nothing shows through.
    // Without masked colours that hide inside their masks (masks and masked
    // see-through colours never hide), nothing else hides either, so what
    // shows through at 'stop' follows from where the top hider lies (equal
    // orders are read). The reading walk (followShownStacks off) reads
    // every colour.
    if (m_settings.followShownStacks) {
        if (topHider && (!stop || topHider->layerOrder > stop->layerOrder))
            return false;
        if (maskedHidersActive == 0 && (!topHider || topHider == stop || topHider->layerOrder != stop->layerOrder))
            return true;
    }
    for (const RColor* c = firstActiveColor; c && c != stop; c = c->activeNext)
        if (hidesBelow(*c))
            return false;
    return true;
}

void RasterContext::enterColor(RColor& c, int32_t x)
{
    // The position: after every colour of a higher order.
    RColor* after = nullptr;
    // Appended, the colour lies below every colour of its order; otherwise
    // above them all.
    bool appended = lastActiveColor && c.layerOrder <= lastActiveColor->layerOrder;
    if (appended) {
        after = lastActiveColor;
    } else {
        RColor* hint = c.insertionHint;
        if (hint && hint->inState != 0 && hint->context == c.context && hint->layerOrder > c.layerOrder)
            after = hint;
        RColor* next = after ? after->activeNext : firstActiveColor;
        while (next && next->layerOrder > c.layerOrder) {
            after = next;
            next = next->activeNext;
        }
    }
    int32_t end = std::clamp(x, m_target.clip.xmin, m_target.clip.xmax);
    if (end > previousSpanEnd && (isClipMask(c) || showsThrough(after ? after->activeNext : firstActiveColor)))
        emitSpan(end);
    c.activePrevious = after;
    c.activeNext = after ? after->activeNext : firstActiveColor;
    if (c.activeNext)
        c.activeNext->activePrevious = &c;
    else
        lastActiveColor = &c;
    if (after)
        after->activeNext = &c;
    else
        firstActiveColor = &c;
    c.insertionHint = after;
    // The top hider stays where it lies above the colour: a higher order, or
    // the same order with the colour appended below it.
    if (alwaysHidesBelow(c)
        && !(topHider
            && (topHider->layerOrder != c.layerOrder ? topHider->layerOrder > c.layerOrder : appended)))
        topHider = &c;
    followShownStack(c, false);
}

void RasterContext::leaveColor(RColor& c, int32_t x)
{
    int32_t end = std::clamp(x, m_target.clip.xmin, m_target.clip.xmax);
    if (end > previousSpanEnd && (isClipMask(c) || showsThrough(&c)))
        emitSpan(end);
    if (c.activePrevious)
        c.activePrevious->activeNext = c.activeNext;
    else
        firstActiveColor = c.activeNext;
    if (c.activeNext)
        c.activeNext->activePrevious = c.activePrevious;
    else
        lastActiveColor = c.activePrevious;
    if (topHider == &c) {
        topHider = nullptr;
        for (const RColor* below = c.activeNext; below; below = below->activeNext)
            if (alwaysHidesBelow(*below)) {
                topHider = below;
                break;
            }
    }
    c.activeNext = c.activePrevious = nullptr;
    followShownStack(c, true);
}

// Inline in the sub-row's loop (through the rules below): it runs at every
// edge.
[[gnu::always_inline]] inline void RasterContext::setColorState(RColor& c, int8_t state, int32_t x)
{
    int8_t before = c.inState;
    if (before == state)
        return;
    if (before == 0) {
        enterColor(c, x);
        c.inState = state;
    } else if (state == 0) {
        leaveColor(c, x);
        c.inState = 0;
    } else {
        c.inState = state;
    }
}

[[gnu::always_inline]] inline void RasterContext::toggleColor(ActiveEdge& a) { setColorState(*a.color1, int8_t(a.color1->inState ^ 1), a.x); }

[[gnu::always_inline]] inline void RasterContext::toggleTwoColors(ActiveEdge& a)
{
    setColorState(*a.color1, int8_t(a.color1->inState ^ 1), a.x);
    if (a.color2)
        setColorState(*a.color2, int8_t(a.color2->inState ^ 1), a.x);
}

[[gnu::always_inline]] inline void RasterContext::windColor(ActiveEdge& a) { setColorState(*a.color1, int8_t(a.color1->inState + a.direction), a.x); }

// Inline in the sub-row's loop over the active edges, which is made for
// each rule that all its edges apply (no test of the rule per edge) and for
// a mixture (kAnyRule).
template<uint8_t Rule>
[[gnu::always_inline]] inline void RasterContext::applyRule(ActiveEdge& a)
{
    switch (Rule == kAnyRule ? a.rule : Rule) {
    case REdge::kRuleEvenOdd:
        toggleColor(a);
        break;
    case REdge::kRuleNonZero:
        windColor(a);
        break;
    default:
        toggleTwoColors(a);
        break;
    }
}

// ---- Spans

int32_t RasterContext::visibleStack(RColor** stack) const
{
    // Top down, ending after the first opaque colour.
    int32_t n = 0;
    for (RColor* c = firstActiveColor; c; c = c->activeNext) {
        if (isClippedOut(*c))
            continue;
        if (n < stackLimit)
            stack[n++] = c;
        else
            stack[stackLimit - 1] = c;
        if (c->seeThrough == 0)
            break;
    }
    return n;
}

void RasterContext::emitReadSpan(int32_t x0, int32_t x)
{
    RColor* stack[256];
    int32_t n = visibleStack(stack);
    if (n == 0) {
        if (m_settings.antialias != 1)
            showStack(emptyStack);
        return;
    }
    if (m_settings.antialias == 1) {
        int32_t px0 = std::max(x0 >> antialiasShift, m_target.pixelClip.xmin);
        int32_t px1 = std::min(x >> antialiasShift, m_target.pixelClip.xmax);
        if (px0 >= px1)
            return;
        if (n == 1 && stack[0]->seeThrough == 0)
            stack[0]->fill(*stack[0], px0, px1, true);
        else
            paintSpanStack(px0, px1, stack, n);
        return;
    }
    PixelRun* r = spans.runAt(x0);
    if (!r)
        return;
    const StackRecord* record = stackRecordAt(*r, stack, n);
    if (!record)
        return;
    showStack(record);
    spans.write(r, x0, x, *record);
}

void RasterContext::stepSubRow()
{
    int32_t y = currentSubsampleRow;
    if (m_settings.antialias == 1) {
        setRow(y);
    } else {
        if (isMultipleOf(y, paintSize))
            startRuns();
        spans.startSubRow();
    }
    clearActiveColors();
    previousSpanEnd = m_target.clip.xmin;
    int32_t edges = activeEdgeCounts[0] + activeEdgeCounts[1] + activeEdgeCounts[2];
    if (activeRuleCounts[REdge::kRuleEvenOdd] == edges)
        walkSubRow<REdge::kRuleEvenOdd>(y);
    else if (activeRuleCounts[REdge::kRuleNonZero] == edges)
        walkSubRow<REdge::kRuleNonZero>(y);
    else
        walkSubRow<kAnyRule>(y);
    clearActiveColors();
}

template<uint8_t Rule>
void RasterContext::walkSubRow(int32_t y)
{
    // The list is in x order here; it needs sorting for the next sub-row
    // only where a stepped edge falls behind the one before it (the stable
    // sort of an ordered list leaves it as it is).
    int32_t previousX = INT32_MIN;
    for (ActiveEdge* a = activeEdges; a;) {
        ActiveEdge* next = a->next;
        applyRule<Rule>(*a);
        if (a->bottom <= y + 1) {
            removeActiveEdge(*a);
        } else {
            advanceActiveEdge(*a, y);
            if (a->x < previousX)
                needsResort = true;
            previousX = a->x;
        }
        a = next;
    }
}

void RasterContext::paintRowAtPixelRate(bool applyRules, int32_t endRow)
{
    if (applyRules) {
        clearActiveColors();
        previousSpanEnd = m_target.clip.xmin;
        for (ActiveEdge* a = activeEdges; a; a = a->next)
            applyRule<kAnyRule>(*a);
        clearActiveColors();
    }
    for (ActiveEdge* a = activeEdges; a;) {
        ActiveEdge* next = a->next;
        if (a->bottom <= endRow)
            removeActiveEdge(*a);
        a = next;
    }
}

} // namespace render
