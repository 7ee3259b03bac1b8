/*
 * Adds up the natural width of a line together with the room its glue has to stretch and shrink,
 * then finds how far that glue must move to reach a target width. The room is kept in two linked
 * lists laid along an axis of levels, where a lower level is used up before the next one starts.
 * Adding glue spreads amounts over the lists, fitting walks one of them to a position on the axis,
 * and glueWidth turns that position back into the width of a single glue. Each accumulator owns
 * its nodes, which come from the host.
 */
#include "text/engine/layout/justify/WidthAccumulator.h"

#include <algorithm>
#include <cstdlib>

namespace textlayout {

namespace {

// Sums are formed in 64 bits and clamped, so an extreme line sticks at the limit instead of
// wrapping round to the opposite sign.
Fixed11 saturate(int64_t v) { return Fixed11(std::clamp<int64_t>(v, INT32_MIN, INT32_MAX)); }
Fixed11 add(Fixed11 a, Fixed11 b) { return saturate(int64_t(a) + b); }
Fixed11 sub(Fixed11 a, Fixed11 b) { return saturate(int64_t(a) - b); }
Fixed11 magnitude(Fixed11 v) { return saturate(std::abs(int64_t(v))); }

// A level outside 0..kMaxGlueLevel is moved to the nearest end of that range.
Fixed11 levelStart(int32_t level) { return std::clamp(level, 0, kMaxGlueLevel) * kLevelLength; }

// A level-list walk: each node with the level position where it starts.
template<typename F>
void eachNode(LevelNode* list, F&& f)
{
    Fixed11 start = 0;
    for (LevelNode* n = list; n; n = n->next) {
        f(n, start);
        start += n->length;
    }
}

// The factor of a glue at a distance p >= 0 along the level axis: the
// optimum up to the level's start, the limit from its end, in between the
// optimum moved toward the limit by fixedMul(p - start, |limit - optimum|).
Fixed11 factorAt(Fixed11 p, int32_t level, Fixed11 optimum, Fixed11 limit, bool shrinking)
{
    const Fixed11 start = levelStart(level);
    // A glue whose level has not been reached keeps its optimum, which is what makes higher levels
    // wait for lower ones.
    if (p <= start)
        return optimum;
    if (p >= start + kLevelLength)
        return limit;
    return shrinking ? sub(optimum, fixedMul(p - start, sub(optimum, limit)))
                     : add(optimum, fixedMul(p - start, sub(limit, optimum)));
}

} // namespace

WidthAccumulator* WidthAccumulator::create(LayoutHost* host, uint32_t* error)
{
    void* block = host->allocate(host, sizeof(WidthAccumulator));
    if (!block) {
        setLayoutError(error, errors::kAccumulatorNoMemory);
        return nullptr;
    }
    return new (block) WidthAccumulator(host, error);
}

void WidthAccumulator::destroy(WidthAccumulator* accumulator)
{
    if (!accumulator)
        return;
    accumulator->reset();
    // The host pointer is saved first, because the member may not be read once the destructor has
    // run.
    LayoutHost* host = accumulator->m_host;
    accumulator->~WidthAccumulator();
    host->free(host, accumulator);
}

WidthAccumulator* WidthAccumulator::copy(const WidthAccumulator* source)
{
    // The copy shares the source's host and error slot.
    WidthAccumulator* made = create(source->m_host, source->m_error);
    if (!made)
        return nullptr;
    if (!assign(made, source)) {
        destroy(made);
        return nullptr;
    }
    return made;
}

// All or nothing: on failure the nodes already taken are given back and spare is left null, so the
// caller can stop without cleaning up.
bool WidthAccumulator::takeNodes(int32_t count, LevelNode*& spare)
{
    for (int32_t k = 0; k < count; ++k) {
        auto* node = static_cast<LevelNode*>(m_host->allocate(m_host, sizeof(LevelNode)));
        if (!node) {
            freeList(spare);
            return false;
        }
        *node = LevelNode{0, 0, spare};
        spare = node;
    }
    return true;
}

// Overwrites the list's own nodes first, draws on spare only when they run out, and frees what is
// left over.
void WidthAccumulator::copyList(LevelNode*& list, const LevelNode* source, LevelNode*& spare)
{
    LevelNode** link = &list;
    for (const LevelNode* s = source; s; s = s->next) {
        if (!*link) {
            *link = spare;
            spare = spare->next;
            (*link)->next = nullptr;
        }
        (*link)->length = s->length;
        (*link)->amount = s->amount;
        link = &(*link)->next;
    }
    // The link itself is passed by reference, so freeing the surplus also sets it to null and ends
    // the list properly.
    freeList(*link);
}

WidthAccumulator* WidthAccumulator::assign(WidthAccumulator* target, const WidthAccumulator* source)
{
    if (!target)
        return copy(source);
    if (target == source)
        return target;
    // Every node the copy needs beyond target's own is taken first, so a
    // failure changes nothing.
    auto count = [](const LevelNode* n) {
        int32_t k = 0;
        for (; n; n = n->next)
            ++k;
        return k;
    };
    // The shortfall is counted for each list alone, as surplus nodes of one are not handed to the
    // other. A target with 3 stretch and 0 shrink nodes copying 1 and 2 needs 0 + 2 = 2.
    const int32_t need = std::max(0, count(source->m_stretch) - count(target->m_stretch))
        + std::max(0, count(source->m_shrink) - count(target->m_shrink));
    LevelNode* spare = nullptr;
    if (!target->takeNodes(need, spare)) {
        setLayoutError(target->m_error, errors::kAccumulatorCopyNoMemory);
        return nullptr;
    }
    target->copyList(target->m_stretch, source->m_stretch, spare);
    target->copyList(target->m_shrink, source->m_shrink, spare);
    target->freeList(spare);
    target->m_width = source->m_width;
    target->m_fillPriority = source->m_fillPriority;
    target->m_fillWeight = source->m_fillWeight;
    return target;
}

void WidthAccumulator::freeList(LevelNode*& list)
{
    while (list) {
        // The next pointer must be read before the node goes back to the host.
        LevelNode* next = list->next;
        m_host->free(m_host, list);
        list = next;
    }
}

void WidthAccumulator::reset()
{
    freeList(m_stretch);
    freeList(m_shrink);
    m_fillPriority = kNoFillPriority;
    m_fillWeight = 0;
}

void WidthAccumulator::addWidth(Fixed11 w) { m_width = add(m_width, w); }

// Adds amount evenly over [from, to) of the level axis. All nodes are allocated before the list is
// touched, so running out of memory leaves it as it was.
void WidthAccumulator::addToList(LevelNode*& list, Fixed11 from, Fixed11 to, Fixed11 amount)
{
    // How many nodes the insertion needs: a split where from or to falls
    // inside a node, a zero node up to from and a node up to to past the end.
    int32_t need = 0;
    Fixed11 listEnd = 0;
    eachNode(list, [&](LevelNode* n, Fixed11 start) {
        const Fixed11 end = start + n->length;
        // The comparisons are strict: a boundary that falls on a node's edge needs no split. A
        // node containing both from and to counts twice.
        need += (start < from && from < end) + (start < to && to < end);
        listEnd = end;
    });
    need += (listEnd < from) + (listEnd < to);
    LevelNode* spare = nullptr;
    if (!takeNodes(need, spare)) {
        setLayoutError(m_error, errors::kLevelNodeNoMemory);
        return;
    }
    auto take = [&spare](Fixed11 length, Fixed11 value) {
        LevelNode* node = spare;
        spare = spare->next;
        *node = LevelNode{length, value, nullptr};
        return node;
    };

    // Split the nodes that straddle from or to, in proportion to length.
    Fixed11 start = 0;
    for (LevelNode* n = list; n; n = n->next) {
        const Fixed11 end = start + n->length;
        // from is tried first. A node over [0, 30) with from 10 and to 20 is cut at 10; the walk
        // then reaches the rest, [10, 30), and cuts it at 20. Such cuts arise when a zero node
        // spanning several levels is later filled at one of them.
        const Fixed11 cut = (start < from && from < end) ? from : (start < to && to < end) ? to : -1;
        if (cut >= 0) {
            const Fixed11 first = fixedMulDiv(n->amount, cut - start, n->length);
            // The second part gets the remainder by subtraction, so rounding loses nothing of the
            // node's amount.
            LevelNode* rest = take(end - cut, sub(n->amount, first));
            rest->next = n->next;
            n->next = rest;
            n->length = cut - start;
            n->amount = first;
        }
        start += n->length;
    }

    // Share the amount over the nodes inside [from, to); append what the
    // list does not reach.
    Fixed11 left = amount;
    LevelNode** link = &list;
    start = 0;
    for (; *link; link = &(*link)->next) {
        LevelNode* n = *link;
        const Fixed11 end = start + n->length;
        if (start >= from && end <= to) {
            // The node that ends at to takes whatever is left, so the shares add up to amount
            // despite rounding: 10 over three equal nodes becomes 3, 3 and 4.
            const Fixed11 share = end == to ? left : fixedMulDiv(amount, n->length, to - from);
            n->amount = add(n->amount, share);
            left = sub(left, share);
        }
        start = end;
    }
    if (start < to) {
        // Node positions are implied by the lengths before them, so a gap must be filled with a
        // node of amount 0. Adding at level 2 to an empty list first creates a zero node two
        // levels long.
        if (start < from) {
            *link = take(from - start, 0);
            link = &(*link)->next;
            start = from;
        }
        *link = take(to - start, left);
    }
}

void WidthAccumulator::addGlue(const GlueSpec* glue, Fixed11 base)
{
    if (!glue)
        return;
    m_width = add(m_width, fixedMul(base, glue->optimum));
    // Only the lowest fill priority counts. Base 100 at priority 2 followed by base 50 at priority
    // 0 leaves priority 0 with weight 50, and later glue of priority 2 adds no weight.
    if (glue->fillPriority != kGlueNoFill) {
        if (glue->fillPriority < m_fillPriority) {
            m_fillPriority = glue->fillPriority;
            m_fillWeight = 0;
        }
        if (glue->fillPriority == m_fillPriority)
            m_fillWeight = add(m_fillWeight, base);
    }
    // Glue that cannot stretch adds no nodes; the same holds for shrinking below.
    if (glue->maximum != glue->optimum) {
        const Fixed11 from = levelStart(glue->stretchLevel);
        addToList(m_stretch, from, from + kLevelLength, fixedMul(base, sub(glue->maximum, glue->optimum)));
    }
    if (glue->optimum != glue->minimum) {
        const Fixed11 from = levelStart(glue->shrinkLevel);
        addToList(m_shrink, from, from + kLevelLength, fixedMul(base, sub(glue->optimum, glue->minimum)));
    }
}

// Returns the width actually reached: the target when it can be met, more when the line cannot
// shrink enough, less when it cannot stretch enough and has no fill. For a width of 1000, a target
// of 900 and 250 of shrink at level 0, the position is 100/250 of the level, stored as negative,
// and 900 is returned.
Fixed11 WidthAccumulator::fit(Fixed11 target, GlueAdjustment* adjustment, bool skipOddLevels) const
{
    GlueAdjustment local;
    GlueAdjustment& a = adjustment ? *adjustment : local;
    a = GlueAdjustment{};
    a.fillWeight = m_fillWeight;
    Fixed11 excess = sub(m_width, target);
    if (excess == 0)
        return target;
    const bool shrinking = excess > 0;
    Fixed11 left = shrinking ? excess : magnitude(excess);
    Fixed11 position = 0;
    bool met = false;
    Fixed11 start = 0;
    for (const LevelNode* n = shrinking ? m_shrink : m_stretch; n && !met; n = n->next) {
        // Adding half a level before dividing rounds the node's start to the nearest level number.
        const bool odd = (((start + kLevelLength / 2) / kLevelLength) & 1) != 0;
        start += n->length;
        if (skipOddLevels && odd) {
            // A skipped node absorbs nothing but still advances the position, so later levels keep
            // their place on the axis.
            position += n->length;
        } else if (left < n->amount) {
            position += fixedMulDiv(n->length, left, n->amount);
            left = 0;
            met = true;
        } else {
            position += n->length;
            left = sub(left, n->amount);
        }
    }
    a.levelPosition = shrinking ? -position : position;
    // left can reach 0 with met still false, when the excess exactly uses up the last node; hence
    // both are tested.
    if (shrinking || left == 0 || met)
        return shrinking ? add(target, left) : target;
    if (m_fillPriority == kNoFillPriority)
        return sub(target, left);
    a.fillPriority = m_fillPriority;
    // Fill serves only stretching, and only what the levels could not absorb.
    a.fillShare = fixedDiv(left, m_fillWeight);
    a.fillAmount = left;
    return target;
}

bool WidthAccumulator::skipOddLevels() const { return fontengine::queryOption(m_host, 0, 0) != 0; }

// A line that stays too short still fits; only one that cannot shrink to the target fails.
bool WidthAccumulator::canFit(Fixed11 target) const { return target >= fit(target, nullptr, skipOddLevels()); }

// Grades a fit so that smaller is better: level 0 when glue alone reaches the target, the fill
// priority plus 1 when fill was needed, INT32_MAX when the target was missed. Among misses, a
// short line is graded by its gap and an overfull one gets the worst amount.
FitMeasure WidthAccumulator::fitMeasure(Fixed11 target) const
{
    GlueAdjustment a;
    const Fixed11 reached = fit(target, &a, skipOddLevels());
    if (reached < target)
        return {INT32_MAX, sub(target, reached)};
    if (reached > target)
        return {INT32_MAX, INT32_MAX};
    if (a.fillPriority != kNoFillPriority)
        return {add(a.fillPriority, 1), a.fillShare};
    return {0, magnitude(a.levelPosition)};
}

// The adjustment must come from fitting an accumulator that holds this glue with the same base, or
// the widths will not add up to the fitted line.
Fixed11 WidthAccumulator::glueWidth(const GlueAdjustment& adjustment, const GlueSpec* glue, Fixed11 base, bool natural)
{
    if (!glue)
        return 0;
    if (natural)
        return fixedMul(base, glue->optimum);
    const Fixed11 p = adjustment.levelPosition;
    if (p < 0)
        return fixedMul(base, factorAt(magnitude(p), glue->shrinkLevel, glue->optimum, glue->minimum, true));
    Fixed11 width = fixedMul(base, factorAt(p, glue->stretchLevel, glue->optimum, glue->maximum, false));
    if (glue->fillPriority != kGlueNoFill && glue->fillPriority == adjustment.fillPriority)
        width = add(width, fixedMulDiv(base, adjustment.fillAmount, adjustment.fillWeight));
    return width;
}

int32_t chooseLeastAdjustment(const WidthAccumulator& a, const WidthAccumulator& b, Fixed11 width, int32_t* extra)
{
    const FitMeasure ma = a.fitMeasure(width);
    const FitMeasure mb = b.fitMeasure(width);
    // The lower level wins, then the smaller amount, and a full tie goes to A. If A is too short
    // to reach the width while B meets it by shrinking, B is taken.
    const bool takeA = ma.level < mb.level || (ma.level == mb.level && mb.amount >= ma.amount);
    if (extra)
        *extra = takeA ? ma.level : mb.level;
    return takeA ? 1 : 0;
}

} // namespace textlayout
