/*
 * Keeps sets of 64-bit numbers as lists of closed ranges and edits them in place by widening,
 * splitting and removing ranges. The plain set depends on its ranges being ascending with at least
 * one absent number between neighbours, which addRange restores by merging; lookups and the early
 * exits of the walks rest on that order. The set-to-set operations are built from addRange and
 * removeRange. The counted form splits ranges where an addition begins or ends inside them, and
 * countOver reads its counts against a plain set.
 */
#include "net/realtime/rtmfp/base/RtmfpRangeSet.h"

#include <algorithm>

namespace {

uint64_t after(uint64_t n) { return n == UINT64_MAX ? n : n + 1; }
uint64_t before(uint64_t n) { return n == 0 ? 0 : n - 1; }

}

void RtmfpRange::widen(uint64_t s, uint64_t e)
{
    if (e < s)
        return;
    start = std::min(start, s);
    end = std::max(end, e);
}

// Adjacent counts as touching: 5-9 touches 10-12 because 10 <= after(9). With end at 2^64 - 1, a
// plain end + 1 would wrap to 0 and hide a real overlap.
bool RtmfpRange::touches(uint64_t s, uint64_t e) const { return s <= after(end) && e >= before(start); }

int32_t RtmfpRangeSet::insertNew(uint64_t start, uint64_t end, int32_t handle, bool afterHandle)
{
    auto* range = new RtmfpRange(start, end);
    const int32_t h = m_ranges.insert(range, handle, afterHandle);
    range->release();
    return h;
}

void RtmfpRangeSet::addRange(uint64_t start, uint64_t end)
{
    if (end < start)
        return;
    // The walk runs from the highest range down, so numbers that arrive in rising order are
    // settled at the first step. Adding 4 to {1-3, 5-7, 20-30} passes 20-30, widens 5-7 to 4-7,
    // then absorbs 1-3 to leave {1-7, 20-30}. Ranges already passed did not touch the addition, so
    // only lower ones can need merging.
    for (int32_t h = m_ranges.prev(0); h > 0; h = m_ranges.prev(h)) {
        RtmfpRange* range = at(h);
        if (range->touches(start, end)) {
            range->widen(start, end);
            // Lower neighbours that now touch merge into it.
            for (int32_t lower = m_ranges.prev(h); lower > 0; lower = m_ranges.prev(h)) {
                RtmfpRange* below = at(lower);
                if (!range->touches(below->start, below->end))
                    break;
                range->start = std::min(range->start, below->start);
                m_ranges.remove(lower);
            }
            return;
        }
        if (range->end < before(start)) {
            insertNew(start, end, h, true);
            return;
        }
    }
    insertNew(start, end, 0, true);
}

void RtmfpRangeSet::removeRange(uint64_t start, uint64_t end)
{
    if (end < start)
        return;
    int32_t h = m_ranges.next(0);
    while (h > 0) {
        RtmfpRange* range = at(h);
        // h names no range after the removal below, so the next handle is read first.
        const int32_t next = m_ranges.next(h);
        if (range->start > end)
            return;
        if (range->end < start) {
            h = next;
            continue;
        }
        if (range->start < start) {
            // A hole inside one range splits it: taking 4-6 from 1-10 leaves 1-3 and a new 7-10.
            // Neither start - 1 nor end + 1 can wrap, since the range has numbers on both sides.
            if (range->end > end) {
                const uint64_t oldEnd = range->end;
                range->end = start - 1;
                insertNew(end + 1, oldEnd, h, true);
                return;
            }
            range->end = start - 1;
        } else if (range->end > end) {
            range->start = end + 1;
            return;
        } else {
            m_ranges.remove(h);
        }
        h = next;
    }
}

bool RtmfpRangeSet::contains(uint64_t n) const
{
    for (int32_t h = m_ranges.next(0); h > 0; h = m_ranges.next(h)) {
        const RtmfpRange* range = at(h);
        if (n < range->start)
            return false;
        if (n <= range->end)
            return true;
    }
    return false;
}

void RtmfpRangeSet::addAll(const RtmfpRangeSet& other)
{
    if (&other == this)
        return;
    for (int32_t h = other.m_ranges.next(0); h > 0; h = other.m_ranges.next(h))
        addRange(other.at(h)->start, other.at(h)->end);
}

void RtmfpRangeSet::removeAll(const RtmfpRangeSet& other)
{
    if (&other == this) {
        clear();
        return;
    }
    for (int32_t h = other.m_ranges.next(0); h > 0; h = other.m_ranges.next(h))
        removeRange(other.at(h)->start, other.at(h)->end);
}

void RtmfpRangeSet::addComplement(const RtmfpRangeSet& other)
{
    // Built in a temporary, so other may be this very set, and then united with what the set
    // already holds. With other = {5-9} it adds 0-4 and 10 to 2^64 - 1.
    RtmfpRangeSet complement;
    complement.addRange(0, UINT64_MAX);
    complement.removeAll(other);
    addAll(complement);
}

void RtmfpRangeSet::intersect(const RtmfpRangeSet& other)
{
    // Keeping the common numbers means removing those absent from other; an empty other therefore
    // empties this set.
    RtmfpRangeSet outside;
    outside.addComplement(other);
    removeAll(outside);
}

uint64_t RtmfpRangeSet::lowest() const { return isEmpty() ? 0 : firstRange()->start; }

uint64_t RtmfpRangeSet::highest() const { return isEmpty() ? 0 : lastRange()->end; }

uint64_t RtmfpRangeSet::cardinality() const
{
    // The full set holds 2^64 numbers, one more than the result can express; end - start + 1 would
    // wrap to 0.
    if (rangeCount() == 1 && firstRange()->start == 0 && firstRange()->end == UINT64_MAX)
        return UINT64_MAX;
    uint64_t total = 0;
    for (int32_t h = m_ranges.next(0); h > 0; h = m_ranges.next(h))
        total += at(h)->end - at(h)->start + 1;
    return total;
}

void RtmfpRangeSet::forEachRange(int (*visit)(uint64_t, uint64_t, void*), void* user) const
{
    for (int32_t h = m_ranges.next(0); h > 0; h = m_ranges.next(h))
        if (visit(at(h)->start, at(h)->end, user) != 1)
            return;
}

void RtmfpRangeSet::forEachNumber(int (*visit)(uint64_t, void*), void* user) const
{
    for (int32_t h = m_ranges.next(0); h > 0; h = m_ranges.next(h)) {
        const RtmfpRange* range = at(h);
        // The end test follows the visit because n <= end would hold forever for a range ending at
        // 2^64 - 1.
        for (uint64_t n = range->start;; ++n) {
            if (!visit(n, user))
                return;
            if (n == range->end)
                break;
        }
    }
}

int32_t RtmfpCountedRangeSet::insertNew(uint64_t start, uint64_t end, int32_t count, int32_t handle, bool afterHandle)
{
    auto* range = new RtmfpCountedRange(start, end, count);
    const int32_t h = m_ranges.insert(range, handle, afterHandle);
    range->release();
    return h;
}

void RtmfpCountedRangeSet::addRange(uint64_t start, uint64_t end)
{
    if (end < start)
        return;
    int32_t h = m_ranges.next(0);
    for (;;) {
        while (h > 0 && at(h)->end < start)
            h = m_ranges.next(h);
        if (h <= 0 || at(h)->start > end) {
            insertNew(start, end, 1, h > 0 ? h : 0, false);
            return;
        }
        // The part of the range before start is split off with its old count, and so is the part
        // after end. Adding 4-6 to a single range 1-10 with count 1 gives 1-3 with 1, 4-6 with 2
        // and 7-10 with 1.
        RtmfpCountedRange* range = at(h);
        if (start < range->start) {
            insertNew(start, range->start - 1, 1, h, false);
        } else if (start > range->start) {
            insertNew(range->start, start - 1, range->count, h, false);
            range->start = start;
        }
        const int32_t old = range->count++;
        if (end < range->end) {
            insertNew(end + 1, range->end, old, h, true);
            range->end = end;
            return;
        }
        if (range->end == UINT64_MAX)
            return;
        start = range->end + 1;
        h = m_ranges.next(h);
    }
}

void RtmfpCountedRangeSet::addAll(const RtmfpRangeSet& set)
{
    for (int32_t h = set.ranges().next(0); h > 0; h = set.ranges().next(h)) {
        const auto* range = static_cast<const RtmfpRange*>(set.ranges().get(h));
        addRange(range->start, range->end);
    }
}

void RtmfpCountedRangeSet::countOver(const RtmfpRangeSet& set, RtmfpList& out) const
{
    auto emit = [&out](uint64_t s, uint64_t e, int32_t count) {
        auto* piece = new RtmfpCountedRange(s, e, count);
        out.append(piece);
        piece->release();
    };
    // cursor is the first number of the wanted range not yet emitted. For wanted 1-10 and one
    // counted range 4-6 with count 2, the pieces are 1-3 with 0, 4-6 with 2 and 7-10 with 0.
    for (int32_t sh = set.ranges().next(0); sh > 0; sh = set.ranges().next(sh)) {
        const auto* wanted = static_cast<const RtmfpRange*>(set.ranges().get(sh));
        uint64_t cursor = wanted->start;
        bool done = false;
        for (int32_t h = m_ranges.next(0); h > 0 && !done; h = m_ranges.next(h)) {
            const RtmfpCountedRange* range = at(h);
            if (range->end < cursor)
                continue;
            if (range->start > wanted->end)
                break;
            if (range->start > cursor) {
                emit(cursor, range->start - 1, 0);
                cursor = range->start;
            }
            const uint64_t pieceEnd = std::min(range->end, wanted->end);
            emit(cursor, pieceEnd, range->count);
            if (pieceEnd == wanted->end)
                done = true;
            else
                cursor = pieceEnd + 1;
        }
        if (!done)
            emit(cursor, wanted->end, 0);
    }
}
