#pragma once
// The arithmetic of the members' ring (256-bit group addresses modulo
// 2^256) that the group's decisions rest on: the local coverage, the
// choice of the nearest member for a routed message, the estimate of the
// group's size, the retry back-off of failed links and the ordering of
// grant candidates. Pure functions, so that each rule is tested alone.

#include "net/realtime/rtmfp/base/RtmfpUInt256.h"

#include <cstddef>
#include <cstdint>
#include <vector>

namespace rtmfpgroup {

// r - t: how far clockwise r lies from t.
RtmfpUInt256 clockwise(const RtmfpUInt256& from, const RtmfpUInt256& to);

// The coverage in nearest mode from the nearest nearest-mode neighbour
// clockwise (successor) and counter-clockwise (predecessor); null for none
// (both are needed): the whole ring, from own + 2^255 to own + 2^255 - 1.
void nearestCoverage(const RtmfpUInt256& own, const RtmfpUInt256* successor, const RtmfpUInt256* predecessor, RtmfpUInt256& from,
                     RtmfpUInt256& to);

// A candidate for a routed message.
struct RouteCandidate {
    RtmfpUInt256 address;
    bool nearestMode = true;
};
// The winner for a message to 'target' inside [arcFrom, arcTo]: -1 the own
// member, a candidate's index, or -2 for none. The own member takes part
// when the target lies on the arc and either 'ownNearest' or the target is
// the own address; a candidate when its address is on the arc and it is in
// nearest mode or sits at the target. The strictly nearest wins; the own
// member keeps ties, and the earlier candidate a tie between candidates.
int chooseRoute(const RtmfpUInt256& own, bool ownNearest, const RtmfpUInt256& target, const RtmfpUInt256& arcFrom, const RtmfpUInt256& arcTo,
                const std::vector<RouteCandidate>& candidates);

// From the neighbours' addresses in clockwise order from the own address.
double estimateMemberCount(const std::vector<RtmfpUInt256>& clockwiseNeighbours);

constexpr uint32_t kFirstRetryInterval = 64;
constexpr uint32_t kLongestRetryInterval = 900;
inline uint32_t nextRetryInterval(uint32_t interval)
{
    const uint64_t doubled = uint64_t(interval) * 2;
    return doubled > kLongestRetryInterval ? kLongestRetryInterval : uint32_t(doubled);
}
// Whether a record without a link may be tried again at 'tick'.
inline bool retryDue(uint32_t retryAt, uint32_t retryInterval, uint32_t tick)
{
    return retryAt == 0 || uint64_t(tick) >= uint64_t(retryAt) + retryInterval;
}

// One link asking for objects in a grant cycle.
struct GrantCandidate {
    double score = 0;
    uint32_t lottery = 0;
};
// Marks the granted ones: the 'regular' lowest scores (equal scores in
// their given order), then the 'extra' smallest lottery values (unsigned)
// among the rest. Returns how many were chosen.
int chooseGrants(const std::vector<GrantCandidate>& candidates, uint32_t regular, uint32_t extra, std::vector<bool>& granted);

// Surplus links: a group is over-connected past 2.5 links for each link of
// its desired set, and drops surplus links with probability 0.1 past 3.
struct SurplusRule {
    bool overConnected = false;
    double dropProbability = 0;
};
SurplusRule surplusRule(size_t links, size_t desiredLinks);

// How many unlinked records one prune pass may take at random (besides the
// expired ones): an eighth, and none while there are fewer than 20 or fewer
// than twice the links.
inline size_t pruneQuota(size_t unlinked, size_t links) { return unlinked < 20 || unlinked < 2 * links ? 0 : unlinked / 8; }

} // namespace rtmfpgroup
