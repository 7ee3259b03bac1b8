// Stems of one axis: facing edges paired across ink (or a stroke's centre
// lines), put in position order, kept from sharing a pixel with their
// neighbours, and snapped: the first edge to the nearest pixel boundary,
// the second after it at the rounded width.

#include "text/engine/fonts/distance/HintingWork.h"

#include <algorithm>
#include <cmath>

namespace fontengine::distance::hinting {

namespace {

struct Candidate {
    int32_t first, second;
    double distance;
};

// Each edge with ink on its far side proposes the nearest edge facing it
// (opposite direction, ink towards it, overlapping along the axis, at most
// 'limit' away); the closest proposals are taken first and an edge joins
// one stem at most.
bool pairStems(FontEngineContext* memory, const WorkArray<Edge>& edges, const WorkArray<int32_t>& byPosition,
               double limit, WorkArray<Stem>& stems)
{
    WorkArray<Candidate> candidates(memory);
    if (!candidates.reserve(byPosition.size))
        return false;
    for (uint32_t k = 0; k < byPosition.size; ++k) {
        const Edge& a = edges[uint32_t(byPosition[k])];
        if (a.ink != 1)
            continue;
        for (uint32_t n = k + 1; n < byPosition.size && n <= k + kPartnerScan; ++n) {
            const Edge& b = edges[uint32_t(byPosition[n])];
            const double distance = b.position - a.position;
            if (distance > limit)
                break;
            if (!(distance > 0) || b.ink != -1 || b.direction == a.direction)
                continue;
            if (std::min(a.hi, b.hi) - std::max(a.lo, b.lo) <= 0)
                continue;
            candidates.push({byPosition[k], byPosition[n], distance});
            break;
        }
    }
    std::sort(candidates.data, candidates.data + candidates.size, [](const Candidate& x, const Candidate& y) {
        return x.distance < y.distance || (x.distance == y.distance && x.first < y.first);
    });
    WorkArray<uint8_t> used(memory);
    if (!used.reserve(edges.size))
        return false;
    std::fill(used.data, used.data + edges.size, uint8_t(0));
    for (uint32_t c = 0; c < candidates.size && stems.size < stems.capacity; ++c) {
        const Candidate& p = candidates[c];
        if (used[uint32_t(p.first)] || used[uint32_t(p.second)])
            continue;
        used[uint32_t(p.first)] = used[uint32_t(p.second)] = 1;
        const Edge &a = edges[uint32_t(p.first)], &b = edges[uint32_t(p.second)];
        stems.push({p.first, p.second, a.position, p.distance, std::min(a.lo, b.lo), std::max(a.hi, b.hi), 0});
    }
    return true;
}

// A stroke's straight centre line is a stem of the stroke's width around it.
void strokeStems(const WorkArray<Edge>& edges, const WorkArray<int32_t>& byPosition, double width,
                 WorkArray<Stem>& stems)
{
    for (uint32_t k = 0; k < byPosition.size && stems.size < stems.capacity; ++k) {
        const Edge& e = edges[uint32_t(byPosition[k])];
        stems.push({byPosition[k], byPosition[k], e.position - width / 2, width, e.lo, e.hi, 0});
    }
}

bool before(const Stem& a, const Stem& b) { return a.position < b.position || (a.position == b.position && a.first < b.first); }

// Position order (a selection sort: stems are few), then each stem's
// rounded position; a stem that would land where one of the three before
// it in that order landed, and overlaps it along the axis, moves one pixel
// on. Later stems compare with the moved position, so a run of crowded
// stems spreads out one pixel at a time.
void orderAndKeepApart(WorkArray<Stem>& stems)
{
    for (uint32_t i = 0; i + 1 < stems.size; ++i) {
        uint32_t least = i;
        for (uint32_t j = i + 1; j < stems.size; ++j)
            if (before(stems[j], stems[least]))
                least = j;
        std::swap(stems[i], stems[least]);
    }
    for (uint32_t i = 0; i < stems.size; ++i)
        stems[i].rounded = std::floor(stems[i].position) + 0.5;
    for (uint32_t i = 0; i < stems.size; ++i)
        for (uint32_t j = i + 1; j < stems.size && j <= i + kNeighbourReach; ++j) {
            const Stem &a = stems[i];
            Stem& b = stems[j];
            const bool overlap = std::min(a.hi, b.hi) - std::max(a.lo, b.lo) > -kNeighbourOverlap;
            if (overlap && b.rounded == a.rounded)
                b.rounded += 1;
        }
}

// The width a stem gets: whole pixels from one pixel on; below that,
// f + width x (1 - f), f growing from 0 at a render scale of 14 to 1 at 30.
double snappedWidth(double width, double renderScale)
{
    if (width >= 1)
        return std::floor(width + 0.5);
    const double f = std::clamp(renderScale / 16 - 0.875, 0.0, 1.0);
    return f + width * (1 - f);
}

} // namespace

bool snapStems(FontEngineContext* memory, WorkArray<Edge>& edges, const WorkArray<int32_t>& byPosition, int axis,
               bool stroked, double renderScale, double strokeWidth)
{
    for (uint32_t i = 0; i < edges.size; ++i)
        edges[i].hasShift = false;
    WorkArray<Stem> stems(memory);
    if (!stems.reserve(std::min(byPosition.size, kMaxStems)))
        return false;
    if (stroked)
        strokeStems(edges, byPosition, strokeWidth, stems);
    else if (!pairStems(memory, edges, byPosition, (axis == kAxisX ? kStemLimitX : kStemLimitY) * renderScale, stems))
        return false;
    orderAndKeepApart(stems);
    for (uint32_t i = 0; i < stems.size; ++i) {
        const Stem& s = stems[i];
        const double shift = s.rounded - s.position;
        Edge& first = edges[uint32_t(s.first)];
        first.shift = shift;
        first.hasShift = true;
        if (stroked)
            continue;  // the stroke keeps its width: its centre moves with its first edge
        Edge& second = edges[uint32_t(s.second)];
        second.shift = shift + snappedWidth(s.width, renderScale) - s.width;
        second.hasShift = true;
    }
    return true;
}

} // namespace fontengine::distance::hinting
