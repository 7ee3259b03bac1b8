/*
 * Works out distances and midpoints on a ring of 256-bit addresses and, from these or from plain
 * scores and counts, picks routes, estimates sizes and selects grants. The functions keep no state
 * between calls, so results depend on the arguments alone. Distance in one direction comes from a
 * wrapping subtraction, which the coverage and size estimates build on, while routing compares the
 * shorter way round.
 */
#include "net/realtime/rtmfp/group/GroupRing.h"

#include <algorithm>
#include <numeric>

namespace rtmfpgroup {

// The subtraction wraps modulo 2^256, so no case is needed for crossing zero: from 10 to 3 gives
// 2^256 - 7. Swapping the arguments gives the way round the other side.
RtmfpUInt256 clockwise(const RtmfpUInt256& from, const RtmfpUInt256& to)
{
    RtmfpUInt256 out;
    RtmfpUInt256::subtract(to, from, out);
    return out;
}

void nearestCoverage(const RtmfpUInt256& own, const RtmfpUInt256* successor, const RtmfpUInt256* predecessor, RtmfpUInt256& from,
                     RtmfpUInt256& to)
{
    if (!successor || !predecessor) {
        RtmfpUInt256 half;
        half.setHalf();
        RtmfpUInt256::add(own, half, from);
        RtmfpUInt256 one;
        one.setOne();
        RtmfpUInt256::subtract(from, one, to);
        return;
    }
    // Each bound is the midpoint between the own address and that neighbour. With predecessor 100,
    // own 200 and successor 260 the coverage runs from 150 to 230.
    RtmfpUInt256 back = clockwise(*predecessor, own);
    RtmfpUInt256::shiftRight(back, back);
    RtmfpUInt256::subtract(own, back, from);
    RtmfpUInt256 ahead = clockwise(own, *successor);
    RtmfpUInt256::shiftRight(ahead, ahead);
    RtmfpUInt256::add(own, ahead, to);
}

int chooseRoute(const RtmfpUInt256& own, bool ownNearest, const RtmfpUInt256& target, const RtmfpUInt256& arcFrom, const RtmfpUInt256& arcTo,
                const std::vector<RouteCandidate>& candidates)
{
    int best = -2;
    RtmfpUInt256 bestDistance;
    bestDistance.setMax();
    if (RtmfpUInt256::inClockwiseArc(arcFrom, arcTo, target) && (ownNearest || RtmfpUInt256::equal(target, own))) {
        best = -1;
        RtmfpUInt256::ringDistance(own, target, bestDistance);
    }
    for (size_t i = 0; i < candidates.size(); ++i) {
        const RouteCandidate& c = candidates[i];
        if (!RtmfpUInt256::inClockwiseArc(arcFrom, arcTo, c.address))
            continue;
        if (!c.nearestMode && !RtmfpUInt256::equal(c.address, target))
            continue;
        RtmfpUInt256 distance;
        RtmfpUInt256::ringDistance(c.address, target, distance);
        // The strict comparison keeps ties with the earlier choice. For target 100, own 90 taking
        // part and candidates at 105 and 95, the first wins with distance 5 and the second cannot
        // replace it.
        if (best == -2 || RtmfpUInt256::lessThan(distance, bestDistance)) {
            best = int(i);
            bestDistance = distance;
        }
    }
    return best;
}

double estimateMemberCount(const std::vector<RtmfpUInt256>& n)
{
    const size_t count = n.size();
    if (count <= 3)
        return double(count) + 1;
    // The arc runs from the second neighbour counter-clockwise, through the own address, to the
    // second clockwise, and so spans four gaps. An arc of 1/16 of the ring gives 4 * 16 + 1 = 65.
    // With three neighbours both indexes would be 1 and the arc empty, hence the early return
    // above.
    const double c = clockwise(n[count - 2], n[1]).toFraction();
    return c > 0 ? 4 / c + 1 : double(count) + 1;
}

int chooseGrants(const std::vector<GrantCandidate>& candidates, uint32_t regular, uint32_t extra, std::vector<bool>& granted)
{
    granted.assign(candidates.size(), false);
    // Positions are sorted instead of candidates, so the flags in granted keep the caller's
    // indexes. Scores 5, 1, 3 with lottery values 2, 9, 7, one regular and one extra: index 1 wins
    // by score, then index 0 by lottery.
    std::vector<size_t> order(candidates.size());
    std::iota(order.begin(), order.end(), 0);
    std::stable_sort(order.begin(), order.end(), [&](size_t a, size_t b) { return candidates[a].score < candidates[b].score; });
    int chosen = 0;
    size_t i = 0;
    for (; i < order.size() && i < regular; ++i) {
        granted[order[i]] = true;
        ++chosen;
    }
    std::vector<size_t> rest(order.begin() + long(i), order.end());
    std::stable_sort(rest.begin(), rest.end(), [&](size_t a, size_t b) { return candidates[a].lottery < candidates[b].lottery; });
    for (size_t j = 0; j < rest.size() && j < extra; ++j) {
        granted[rest[j]] = true;
        ++chosen;
    }
    return chosen;
}

SurplusRule surplusRule(size_t links, size_t desiredLinks)
{
    SurplusRule rule;
    // For 10 desired links, 25 are not yet too many and 26 are; the drop probability stays 0 up to
    // 30 and becomes 0.1 at 31.
    rule.overConnected = double(links) > 2.5 * double(desiredLinks);
    rule.dropProbability = double(links) > 3.0 * double(desiredLinks) ? 0.1 : 0;
    return rule;
}

} // namespace rtmfpgroup
