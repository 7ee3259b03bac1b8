/*
 * Cuts a fill group's area into vertical slabs by sweeping its edges from left to right. Each edge
 * puts a start and an end event on a heap. When a popped event moves the whole-number x on, the
 * slab is closed: the active edges get new y values, their order is repaired, and regions are
 * emitted and linked to those of the slab before. Only then does the event change the active list,
 * where new neighbours are tested and a crossing ahead goes onto the heap. The sweep uses up the
 * group's edge list.
 */
#include "render/gpu/tess/EdgeCrossings.h"
#include "base/Saturating.h"
#include "render/gpu/tess/FillGroup.h"
#include "render/gpu/tess/TessArrays.h"
#include "render/gpu/tess/TessellatedShape.h"

#include <cstdlib>

namespace render {

namespace {

struct Direction {
    int64_t dx, dy;
};

// Makes a direction point right, so that a straight edge's end event, which holds the backward
// vector, compares like a forward one. A zero vector counts as (0, 1). The lowest 32-bit value has
// no 32-bit negative, hence the 64-bit fields.
Direction normalised(int32_t dx, int32_t dy)
{
    if (dx == 0 && dy == 0)
        return {0, 1};
    if (dx < 0)
        return {-int64_t(dx), -int64_t(dy)};
    return {dx, dy};
}

int32_t truncated(float x) { return base::saturatingToInt32(x); }

} // namespace

FillGroup::FillGroup(TessellatedShape& shape, uint32_t fillIndex, bool evenOdd)
    : m_shape(shape), m_fillIndex(fillIndex), m_evenOdd(evenOdd)
{
}

int FillGroup::compareEvents(const SweepEvent& a, const SweepEvent& b, bool ignoreX) const
{
    if (!ignoreX && a.x != b.x)
        return a.x > b.x ? 1 : -1;
    if (a.y != b.y)
        return a.y > b.y ? 1 : -1;
    // At one point ends come first, then crossings, then starts, so an edge ending there leaves
    // the active list before a new one is placed.
    if (a.kind != b.kind)
        return a.kind > b.kind ? 1 : -1;
    const Direction da = normalised(a.dx, a.dy), db = normalised(b.dx, b.dy);
    // Compares slopes without dividing: the greater dy / dx comes after. (2, 1) against (1, 1)
    // gives left = 1 * 2 = 2 and right = 1 * 1 = 1, so the flatter first one comes before.
    const __int128 left = __int128(db.dy) * da.dx, right = __int128(db.dx) * da.dy;
    if (left != right)
        return left < right ? 1 : -1;
    // Two vertical directions make both products 0, and their signed dy decides.
    if (left == 0 && da.dy != db.dy)
        return da.dy > db.dy ? 1 : -1;
    // Edges with the same direction are told apart by their bend. The value is positive when the
    // control point's y is less than the mean of the ends' y; such an edge turns towards larger y
    // and comes after a straight one.
    auto curvature = [&](int32_t edgeIndex) -> int64_t {
        const TessEdge& e = m_shape.edges()[size_t(edgeIndex)];
        return e.straight() ? 0 : int64_t(e.y0) + e.y1 - 2 * int64_t(e.cy);
    };
    const int64_t ca = curvature(a.edge), cb = curvature(b.edge);
    if (ca != cb)
        return cb < ca ? 1 : -1;
    return 0;
}

// A small direct-mapped cache: a pair has one slot, and another pair that hashes there overwrites
// it. The hash adds the two identities, so either order of the pair finds the same slot. The
// returned reference describes this pair only until the slot is taken over.
const FillGroup::CrossingSlot& FillGroup::crossingsOf(int32_t edgeA, int32_t edgeB)
{
    const uint32_t a = edgeIdentity(edgeA), b = edgeIdentity(edgeB);
    uint32_t h = (a / 4 + b / 4) * 9;
    h ^= h >> 11;
    h *= 32769;
    CrossingSlot& slot = m_crossings[h & (kCrossingSlots - 1)];
    const bool cached = (slot.first == edgeA && slot.second == edgeB) || (slot.first == edgeB && slot.second == edgeA);
    if (!cached) {
        const auto& edges = m_shape.edges();
        slot.first = edgeA;
        slot.second = edgeB;
        slot.count = intersectEdges(edges[size_t(edgeA)], a, edges[size_t(edgeB)], b, slot.points.data());
    }
    return slot;
}

// One run of the sweep: the event heap, the active list and the slab state.
class FillGroup::Sweep {
public:
    explicit Sweep(FillGroup& group) : m_group(group), m_edges(group.m_shape.edges()) {}

    void run()
    {
        const std::vector<uint16_t>& list = m_group.m_edges;
        // Start and end events take two slots an edge; crossings may want more,
        // and the heap grows for them.
        tessReserve(m_heap, list.size() * 8);
        tessReserve(m_active, 256);
        for (uint16_t index : list)
            pushEdgeEvents(index);
        if (m_heap.empty())
            return;
        m_slabX = m_heap.front().x;
        while (!m_heap.empty()) {
            const SweepEvent event = pop();
            if (event.kind == SweepEvent::kCrossing)
                dropRepeatsOf(event);
            const int32_t x = truncated(event.x);
            // Events whose x truncates to the same whole number share a slab side: 10.2 and 10.7
            // both give 10, so no slab lies between them. The slab is closed before the event is
            // applied because its regions belong to the edges active up to this x.
            if (x != truncated(m_slabX))
                closeSlab(event.x);
            apply(event);
            if (m_group.m_regions.size() >= FillRegion::kNone) {
                // Past what 16-bit links can name: the group gives up, and
                // with it the shape.
                m_group.m_overflowed = true;
                return;
            }
        }
    }

private:
    void pushEdgeEvents(uint16_t index)
    {
        const TessEdge& e = m_edges[index];
        SweepEvent start;
        start.x = float(e.x0);
        start.y = e.y0;
        start.kind = SweepEvent::kStart;
        start.edge = index;
        SweepEvent end = start;
        end.x = float(e.x1);
        end.y = e.y1;
        end.kind = SweepEvent::kEnd;
        if (e.straight()) {
            start.dx = e.x1 - e.x0;
            start.dy = e.y1 - e.y0;
            end.dx = e.x0 - e.x1;
            end.dy = e.y0 - e.y1;
        } else {
            const TessPoint d = e.startDirection();
            start.dx = d.x;
            start.dy = d.y;
            end.dx = e.x1 - e.cx;
            end.dy = e.y1 - e.cy;
        }
        push(start);
        push(end);
    }

    // The min-heap of events: children of slot k at 2k + 1 and 2k + 2.
    bool before(const SweepEvent& a, const SweepEvent& b) const { return m_group.compareEvents(a, b, false) < 0; }

    void push(const SweepEvent& event)
    {
        tessPush(m_heap, event);
        size_t k = m_heap.size() - 1;
        while (k > 0) {
            const size_t parent = (k - 1) / 2;
            if (!before(m_heap[k], m_heap[parent]))
                break;
            std::swap(m_heap[k], m_heap[parent]);
            k = parent;
        }
    }

    // The last slot moves to the root and sinks while a child comes before it. The heap must not
    // be empty.
    SweepEvent pop()
    {
        const SweepEvent top = m_heap.front();
        m_heap.front() = m_heap.back();
        m_heap.pop_back();
        size_t k = 0;
        const size_t n = m_heap.size();
        for (;;) {
            const size_t left = 2 * k + 1, right = left + 1;
            if (left >= n)
                break;
            const size_t child = (right < n && before(m_heap[right], m_heap[left])) ? right : left;
            if (!before(m_heap[child], m_heap[k]))
                break;
            std::swap(m_heap[k], m_heap[child]);
            k = child;
        }
        return top;
    }

    static bool samePair(const SweepEvent& a, const SweepEvent& b)
    {
        return (a.edge == b.edge && a.other == b.other) || (a.edge == b.other && a.other == b.edge);
    }

    // Several neighbour tests can schedule the same crossing. A repeat that names the edges the
    // other way round would pass the order check in apply() and swap the pair back, so repeats at
    // the front of the heap are removed.
    void dropRepeatsOf(const SweepEvent& event)
    {
        while (!m_heap.empty()) {
            const SweepEvent& next = m_heap.front();
            if (next.kind != event.kind || next.x != event.x || next.y != event.y || next.dx != event.dx
                || next.dy != event.dy || !samePair(next, event))
                break;
            pop();
        }
    }

    void closeSlab(float eventX)
    {
        const int32_t left = truncated(m_slabX), right = truncated(eventX);
        const int32_t middle = truncated((m_slabX + eventX) * 0.5f);
        for (SweepEdge& entry : m_active) {
            const TessEdge& e = m_edges[size_t(entry.start.edge)];
            // The old right side becomes the new left side, so this must come before rightY is
            // overwritten. For an edge added since the last slab, rightY still holds its start y.
            entry.leftY = entry.rightY;
            entry.midY = e.yAtX(middle);
            const TessEdge::YAndDirection at = e.yAndDirectionAtX(right);
            entry.rightY = at.y;
            entry.dx = at.dx;
            entry.dy = at.dy;
        }
        // The order matters: regions are built from neighbours in the list, and link() needs
        // m_previousFirst to mark the slab before. If that slab emitted nothing, its range is
        // empty and strips do not join across the gap.
        reorderByMiddle(eventX);
        const size_t firstNew = m_group.m_regions.size();
        emitRegions(left, right);
        link(firstNew);
        m_previousFirst = firstNew;
        m_slabX = eventX;
    }

    // Restores the order top to bottom by the slab's middle y, testing the
    // new neighbours of every swapped pair for crossings.
    void reorderByMiddle(float threshold)
    {
        size_t i = 0;
        while (i + 1 < m_active.size()) {
            if (m_active[i + 1].midY >= m_active[i].midY) {
                ++i;
                continue;
            }
            std::swap(m_active[i], m_active[i + 1]);
            if (i > 0)
                testCrossing(i - 1, i, threshold);
            if (i + 2 < m_active.size())
                testCrossing(i + 1, i + 2, threshold);
            // Steps back after a swap, because the entry that moved up may also belong above the
            // one before it. Middles 30, 20, 10 become 20, 30, 10, then 20, 10, 30, then 10, 20,
            // 30.
            i = i >= 1 ? i - 1 : i + 1;
        }
    }

    void emitRegions(int32_t left, int32_t right)
    {
        auto emit = [&](const SweepEdge& upper, const SweepEdge& lower) {
            FillRegion r;
            r.xLeft = left;
            r.xRight = right;
            r.yTopLeft = upper.leftY;
            r.yTopRight = upper.rightY;
            r.yBottomLeft = lower.leftY;
            r.yBottomRight = lower.rightY;
            r.topEdge = upper.start.edge;
            r.bottomEdge = lower.start.edge;
            tessPush(m_group.m_regions, r);
        };
        if (m_group.m_evenOdd) {
            // Entry 0 pairs with 1 and 2 with 3; an unpaired last entry emits nothing.
            for (size_t i = 0; i + 1 < m_active.size(); i += 2)
                emit(m_active[i], m_active[i + 1]);
            return;
        }
        // A region runs from the edge where the winding leaves 0 to the one where it returns. Up,
        // up, down, down counts 1, 2, 1, 0 and gives one region from the first edge to the fourth.
        int32_t winding = 0;
        size_t opened = 0;
        for (size_t i = 0; i < m_active.size(); ++i) {
            const bool down = (m_edges[size_t(m_active[i].start.edge)].flags & TessEdge::kWindingDown) != 0;
            const int32_t before = winding;
            winding += down ? -1 : 1;
            if (before == 0)
                opened = i;
            else if (winding == 0)
                emit(m_active[opened], m_active[i]);
        }
    }

    // A side carries on along the same edge, or along a new edge that starts exactly where the old
    // one ended.
    bool continues(int32_t previousEdge, int32_t newEdge) const
    {
        if (previousEdge == newEdge)
            return true;
        const TessEdge& p = m_edges[size_t(previousEdge)];
        const TessEdge& n = m_edges[size_t(newEdge)];
        return n.x0 == p.x1 && n.y0 == p.y1;
    }

    // Links this slab's regions to the previous slab's.
    void link(size_t firstNew)
    {
        std::vector<FillRegion>& regions = m_group.m_regions;
        for (size_t k = firstNew; k < regions.size(); ++k) {
            FillRegion& r = regions[k];
            // A region with no height on its left begins at a point and heads a strip of its own.
            // The index check is needed because one slab can add many regions before run() looks
            // at the count, and k must fit a 16-bit link.
            if (r.yTopLeft == r.yBottomLeft || k >= FillRegion::kNone)
                continue;
            for (size_t p = m_previousFirst; p < firstNew; ++p) {
                FillRegion& q = regions[p];
                if (q.next != FillRegion::kNone || q.yTopRight != r.yTopLeft || q.yBottomRight != r.yBottomLeft)
                    continue;
                if (!continues(q.topEdge, r.topEdge) || !continues(q.bottomEdge, r.bottomEdge))
                    continue;
                q.next = uint16_t(k);
                r.prev = uint16_t(p);
                break;
            }
        }
    }

    // A crossing event for two neighbours when they cross right of 'threshold'.
    void testCrossing(size_t upper, size_t lower, float threshold)
    {
        const int32_t a = m_active[upper].start.edge, b = m_active[lower].start.edge;
        const CrossingSlot& slot = m_group.crossingsOf(a, b);
        for (int32_t k = 0; k < slot.count; ++k) {
            const float px = slot.points[size_t(2 * k)], py = slot.points[size_t(2 * k + 1)];
            // Strictly right, so a crossing just handled is not scheduled again. Only the first
            // match is pushed; a later crossing of the same pair is picked up when apply() tests
            // the pair after its swap.
            if (px > threshold) {
                SweepEvent crossing;
                crossing.x = px;
                crossing.y = truncated(py);
                crossing.dx = 0;
                crossing.dy = -1;
                crossing.kind = SweepEvent::kCrossing;
                crossing.edge = a;
                crossing.other = b;
                push(crossing);
                return;
            }
        }
    }

    static constexpr size_t kMissing = size_t(-1);

    size_t find(int32_t edge) const
    {
        for (size_t i = 0; i < m_active.size(); ++i) {
            if (m_active[i].start.edge == edge)
                return i;
        }
        return kMissing;
    }

    void apply(const SweepEvent& event)
    {
        switch (event.kind) {
        case SweepEvent::kEnd: {
            const size_t i = find(event.edge);
            if (i == kMissing)
                return;
            m_active.erase(m_active.begin() + std::ptrdiff_t(i));
            if (i > 0 && i < m_active.size())
                testCrossing(i - 1, i, event.x);
            return;
        }
        case SweepEvent::kCrossing: {
            const size_t i = find(event.edge), l = find(event.other);
            // Nothing happens when an edge is not in the list or the pair already stands in the
            // other order.
            if (i == kMissing || l == kMissing || i >= l)
                return;
            std::swap(m_active[i], m_active[l]);
            if (i + 1 != l)
                testCrossing(i, i + 1, event.x);
            if (i > 0)
                testCrossing(i - 1, i, event.x);
            if (l + 1 < m_active.size())
                testCrossing(l, l + 1, event.x);
            if (l - 1 != i)
                testCrossing(l - 1, l, event.x);
            // The swapped pair is tested again, since curves can cross more than once.
            testCrossing(i, l, event.x);
            return;
        }
        default:
            insert(event);
        }
    }

    void insert(const SweepEvent& event)
    {
        SweepEdge entry;
        entry.leftY = entry.rightY = event.y;
        entry.dx = event.dx;
        entry.dy = event.dy;
        entry.start = event;
        // The first entry that comes after the new one, by bisection.
        size_t lo = 0, hi = m_active.size();
        while (lo < hi) {
            const size_t mid = (lo + hi) / 2;
            // The active edge is compared by its y and direction at the last closed slab, not by
            // those of its start. On a tie the new entry goes after the ones already there.
            SweepEvent probe = m_active[mid].start;
            probe.y = m_active[mid].rightY;
            probe.dx = m_active[mid].dx;
            probe.dy = m_active[mid].dy;
            if (m_group.compareEvents(probe, event, true) > 0)
                hi = mid;
            else
                lo = mid + 1;
        }
        if (m_active.size() >= kTessMaxElements)
            VMPI_signalObjectTooLarge();
        m_active.insert(m_active.begin() + std::ptrdiff_t(lo), entry);
        if (lo > 0)
            testCrossing(lo - 1, lo, event.x);
        if (lo + 1 < m_active.size())
            testCrossing(lo, lo + 1, event.x);
    }

    FillGroup& m_group;
    // The shape's whole edge array, whereas the group's member of the same name holds indices into
    // it.
    const std::vector<TessEdge>& m_edges;
    std::vector<SweepEvent> m_heap;
    std::vector<SweepEdge> m_active;
    float m_slabX = 0;
    size_t m_previousFirst = 0;
};

// An overflow still returns true but keeps no regions, so the result has to be read together with
// overflowed(). With no edges, earlier regions stay as they are.
bool FillGroup::sweep()
{
    if (m_edges.empty())
        return false;
    m_regions.clear();
    m_overflowed = false;
    Sweep(*this).run();
    if (m_overflowed)
        m_regions.clear();
    m_edges.clear();
    m_edges.shrink_to_fit();
    return true;
}

} // namespace render
