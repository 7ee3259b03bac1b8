// The group's topology: the desired neighbour set for a point of the ring,
// the links made towards it, the surplus links thinned out and the peer
// table pruned.

#include "net/realtime/rtmfp/group/GroupCore.h"

#include "net/realtime/rtmfp/base/RtmfpTimer.h"
#include "net/realtime/rtmfp/group/GroupMemberLink.h"
#include "net/realtime/rtmfp/group/GroupRing.h"
#include "net/realtime/rtmfp/group/RtmfpGroupService.h"
#include "net/realtime/rtmfp/session/RtmfpInstance.h"
#include "net/realtime/rtmfp/session/RtmfpSendFlow.h"

#include <algorithm>

using namespace rtmfpgroup;

namespace {

// Compared with tick differences: how recently a record without a link must have been heard for
// its member hint to count in dropForeign.
constexpr uint32_t kHintWindow = 300;
constexpr uint32_t kSideCount = 3;
constexpr uint32_t kForeignFill = 6;
constexpr uint32_t kSettleSeconds = 45;
constexpr uint32_t kBootstrapKicks = 2;

bool contains(const std::vector<GroupPeerRecord*>& set, const GroupPeerRecord* record)
{
    return std::find(set.begin(), set.end(), record) != set.end();
}

void addOnce(std::vector<GroupPeerRecord*>& set, GroupPeerRecord* record)
{
    if (!contains(set, record))
        set.push_back(record);
}

bool joinedRecord(const GroupPeerRecord* record) { return record->link && record->link->joined(); }

bool overConnectedPeer(const GroupPeerRecord* record) { return record->link && record->link->has(GroupMemberLink::kPeerOverConnected); }

// Gives 0 when there is no link or no membership flow, so 0 can also mean that nothing was
// measured.
uint32_t srttOf(const GroupPeerRecord* record)
{
    RtmfpSendFlow* flow = record->link ? record->link->membershipFlow() : nullptr;
    return flow ? flow->sessionSrtt() : 0;
}

} // namespace

// Sorts by clockwise distance from the target, so the front is the next record clockwise and the
// back the nearest counter-clockwise. For target 100, addresses 90, 105 and 130 come out as 105,
// 130, 90; a record at the target itself comes first. With joinedOnly the retry back-off is not
// looked at.
std::vector<GroupPeerRecord*> GroupCore::ringOrder(const RtmfpUInt256& target, bool joinedOnly) const
{
    std::vector<GroupPeerRecord*> out;
    for (auto& entry : m_peers) {
        GroupPeerRecord* record = entry.second.get();
        if (joinedOnly ? joinedRecord(record) : !record->inBackoff(tick()))
            out.push_back(record);
    }
    std::stable_sort(out.begin(), out.end(), [&](const GroupPeerRecord* a, const GroupPeerRecord* b) {
        return RtmfpUInt256::lessThan(clockwise(target, a->address), clockwise(target, b->address));
    });
    return out;
}

// A linked record stays whatever its age. One without a link stays only if it was heard less than
// 300 ticks ago and carries the member hint.
void GroupCore::dropForeign(std::vector<GroupPeerRecord*>& records) const
{
    const uint32_t now = tick();
    records.erase(std::remove_if(records.begin(), records.end(),
                                 [&](const GroupPeerRecord* r) {
                                     if (r->link)
                                         return false;
                                     const bool recent = now - r->lastHeard < kHintWindow;
                                     return recent ? bool(r->flags & GroupPeerRecord::kMemberHint) : true;
                                 }),
                  records.end());
}

// Builds the set in stages: application neighbours (own address only), the nearest on each side,
// fingers across the ring, the lowest latencies, then a random sample. Later stages skip what is
// already in the set, so a record appears once. Because of the random draws, two calls with the
// same arguments can give different sets.
bool GroupCore::desiredNeighbours(const RtmfpUInt256& target, bool joinedOnly, std::vector<GroupPeerRecord*>& out)
{
    out.clear();
    const bool own = RtmfpUInt256::equal(target, ownAddress());
    uint32_t fill = kForeignFill;
    if (own) {
        fill = m_fillCount;
        for (auto& entry : m_peers) {
            GroupPeerRecord* record = entry.second.get();
            if (!(record->flags & GroupPeerRecord::kApplicationNeighbour))
                continue;
            // An application neighbour that has a link counts even during back-off, since the
            // back-off only concerns making a new link.
            if (joinedOnly ? joinedRecord(record) : (record->link || !record->inBackoff(tick())))
                addOnce(out, record);
        }
    }
    std::vector<GroupPeerRecord*> ring = ringOrder(target, joinedOnly);
    // For a point other than the own address, unconfirmed records are removed before any stage;
    // for the own address they may still be chosen by position, and only the random sample leaves
    // them out.
    if (!own)
        dropForeign(ring);
    if (ring.empty())
        return true;
    std::vector<GroupPeerRecord*> sample = ring;
    GroupPeerRecord* first = ring.front();

    // The nearest on each side.
    uint32_t taken = 0;
    // A record counts towards the three even if it is in the set already. In a ring of four, this
    // loop takes the first three and the next one, walking back from the end, adds only the
    // fourth.
    for (size_t i = 0; i < ring.size() && taken < kSideCount; ++i) {
        if (RtmfpUInt256::equal(ring[i]->address, target))
            continue;
        addOnce(out, ring[i]);
        ++taken;
    }
    taken = 0;
    for (size_t i = ring.size(); i-- > 0 && taken < kSideCount;) {
        if (RtmfpUInt256::equal(ring[i]->address, target))
            continue;
        addOnce(out, ring[i]);
        ++taken;
    }

    // Fingers at half the ring, a quarter, an eighth ...
    double x = 1;
    for (int i = 0; i < 256; ++i) {
        x /= 2;
        RtmfpUInt256 offset, point;
        RtmfpUInt256::fromFraction(x, offset);
        RtmfpUInt256::add(target, offset, point);
        GroupPeerRecord* finger = closestPeer(point, joinedOnly);
        // Stops when the point's closest record is the front of the ring order, as ever smaller
        // steps only move nearer to the target. Different points may share a finger, which addOnce
        // absorbs.
        if (!finger || finger == first)
            break;
        addOnce(out, finger);
    }

    // The lowest latencies.
    std::vector<GroupPeerRecord*> fast;
    // Taken from the whole peer table and limited to joined links, even when joinedOnly is false,
    // because latency is read from a link's flow.
    for (auto& entry : m_peers)
        if (joinedRecord(entry.second.get()))
            fast.push_back(entry.second.get());
    std::stable_sort(fast.begin(), fast.end(), [&](const GroupPeerRecord* a, const GroupPeerRecord* b) {
        const uint32_t sa = srttOf(a), sb = srttOf(b);
        if (sa != sb)
            return sa < sb;
        RtmfpUInt256 da, db;
        RtmfpUInt256::ringDistance(a->address, target, da);
        RtmfpUInt256::ringDistance(b->address, target, db);
        // The arguments are swapped on purpose of the order: at equal latency the record farther
        // from the target comes first.
        return RtmfpUInt256::lessThan(db, da);
    });
    uint32_t added = 0;
    for (GroupPeerRecord* record : fast) {
        if (added >= fill)
            break;
        if (contains(out, record))
            continue;
        // Over-connected peers are passed over for a foreign point; for the own set each still
        // gets in with a chance of 0.9.
        if (overConnectedPeer(record) && !(own && randomFraction() < 0.9))
            continue;
        out.push_back(record);
        ++added;
    }

    // A random sample of the rest.
    dropForeign(sample);
    const size_t c = sample.size();
    const size_t d = out.size();
    // The sample takes what the latency stage left of the fill, plus one. With fill 6, 4 added, 20
    // in the sample and 11 in the set, n is 3 and each remaining record is drawn with probability
    // 3 / 9. The test c > d also keeps the unsigned difference from wrapping or being zero.
    const int64_t n = int64_t(fill) - int64_t(added) + 1;
    if (c > d && n > 0) {
        const double p = double(n) / double(c - d);
        int64_t chosen = 0;
        for (GroupPeerRecord* record : sample) {
            if (chosen >= n)
                break;
            if (contains(out, record))
                continue;
            const bool take = randomFraction() < p;
            // A drawn peer that is over-connected is dropped without using up a place, so fewer
            // than n may be added.
            if (take && !overConnectedPeer(record)) {
                out.push_back(record);
                ++chosen;
            }
        }
    }
    return true;
}

void GroupCore::connectDesired()
{
    std::vector<GroupPeerRecord*> desired;
    if (m_closing || !desiredNeighbours(ownAddress(), false, desired))
        return;
    // Peer ids are copied first, so the loop that makes links does not depend on record pointers
    // while ensureLink runs.
    std::vector<GroupBytes> wanted;
    for (GroupPeerRecord* record : desired)
        if (!record->link && !RtmfpUInt256::equal(record->address, ownAddress()))
            wanted.push_back(record->peerId);
    for (const GroupBytes& peerId : wanted)
        ensureLink(peerId);
}

// The first two calls look for links at once; later ones only raise the count and leave connecting
// to maintain.
void GroupCore::bootstrapKick()
{
    ++m_bootstrapKicks;
    if (m_bootstrapKicks <= kBootstrapKicks)
        connectDesired();
}

void GroupCore::maintain()
{
    if (m_closing) {
        rtmfpStopTimer(m_maintenanceTimer);
        return;
    }
    const int32_t now = m_instance->now();
    // Despite the name, this is what remains of a full period since the previous run, held between
    // 0 and one period. A run a quarter period after the last leaves three quarters, to which a
    // random part of up to one period is added, so members do not fall into step.
    const int32_t sinceLast = std::min(std::max(m_lastMaintenance - now + kMaintenancePeriod, 0), kMaintenancePeriod);
    if (m_maintenanceTimer)
        m_maintenanceTimer->rescheduleAfter(sinceLast + int32_t(randomFraction() * kMaintenancePeriod));
    m_lastMaintenance = now;
    // The steps below can close links and call out of the group, so a reference is held until they
    // are done.
    retain();
    connectDesired();
    if (neighborCount() > 0) {
        // Picks one joined link at random by its position among the joined ones: with 5 neighbours
        // and a fraction of 0.5, k is 2 and the third joined link gets the report.
        const int k = int(randomFraction() * neighborCount());
        int seen = 0;
        for (auto& entry : m_links) {
            if (!entry.second->joined())
                continue;
            if (seen++ == k) {
                entry.second->sendReport(true);
                break;
            }
        }
    }
    pruneSurplus();
    release();
}

// Compares all links with those the desired set wants, and then either closes a joined surplus
// link or tells its peer that it is not needed.
void GroupCore::pruneSurplus()
{
    std::vector<GroupPeerRecord*> desired;
    if (!desiredNeighbours(ownAddress(), true, desired))
        return;
    std::vector<GroupMemberLink*> wanted;
    for (GroupPeerRecord* record : desired)
        if (record->link)
            wanted.push_back(record->link);
    const SurplusRule rule = surplusRule(m_links.size(), wanted.size());
    m_overConnected = rule.overConnected;
    const double p = rule.dropProbability;
    std::vector<GroupMemberLink*> surplus;
    for (auto& entry : m_links)
        if (entry.second->joined() && std::find(wanted.begin(), wanted.end(), entry.second) == wanted.end()) {
            // Links are retained and gathered before any is closed, so the walk over m_links is
            // finished by the time close can change it.
            entry.second->retain();
            surplus.push_back(entry.second);
        }
    const uint32_t now = tick();
    for (GroupMemberLink* link : surplus) {
        const double x = randomFraction();
        // With a drop probability of 0 this branch is not entered, and surplus links are only sent
        // notices. A link drawn for dropping within 45 seconds of joining is left alone for this
        // pass, without a notice either.
        if (p > x) {
            if (now - link->joinedAt() >= kSettleSeconds) {
                link->close();
                ++m_surplusClosed;
            }
        } else if (now - link->lastNotNeededSent() >= GroupMemberLink::kNotNeededSpacing) {
            if (link->sendNotNeeded())
                ++m_notNeededSent;
        }
        link->release();
    }
}

// The peer's notice is ignored for the first 45 seconds after joining. After that the link closes
// unless the own desired set, worked out afresh, still contains the peer's record.
void GroupCore::onNotNeeded(GroupMemberLink* link)
{
    if (tick() - link->joinedAt() < kSettleSeconds)
        return;
    std::vector<GroupPeerRecord*> desired;
    const bool ok = desiredNeighbours(ownAddress(), true, desired);
    GroupPeerRecord* record = peerRecord(link->peerId(), false);
    if (!ok || !record || !contains(desired, record))
        link->close();
}

void GroupCore::prunePeers()
{
    if (m_closing) {
        rtmfpStopTimer(m_pruneTimer);
        return;
    }
    const uint32_t expiry = expirySeconds();
    std::vector<GroupPeerRecord*> unlinked;
    for (auto& entry : m_peers)
        if (!entry.second->link)
            unlinked.push_back(entry.second.get());
    // The longest unheard come first, with the serial settling ties, so expired records are met
    // before the random removals begin.
    std::stable_sort(unlinked.begin(), unlinked.end(), [](const GroupPeerRecord* a, const GroupPeerRecord* b) {
        return a->lastHeard != b->lastHeard ? a->lastHeard < b->lastHeard : a->serial < b->serial;
    });
    const size_t n = pruneQuota(unlinked.size(), m_links.size());
    const uint32_t now = tick();
    size_t removed = 0;
    std::vector<GroupBytes> gone;
    for (GroupPeerRecord* record : unlinked) {
        if (record->flags & GroupPeerRecord::kApplicationNeighbour)
            continue;
        if (now - record->lastHeard > expiry) {
            gone.push_back(record->peerId);
            ++removed;
            // Expired records go without regard to the quota but do use it up. With 40 unlinked
            // records and 10 links the quota is 5; after 3 expired ones at most 2 more go, each
            // tried with a chance of one in four.
            ++m_prunedExpired;
        } else if (removed < n && double(m_service->randomInt()) < 0.25 * double(RtmfpGroupService::randomRange())) {
            gone.push_back(record->peerId);
            ++removed;
            ++m_prunedAtRandom;
        }
    }
    // Erased only now, by copied id, because the list walked above points at records owned by the
    // table.
    for (const GroupBytes& peerId : gone)
        m_peers.erase(peerId);
}
