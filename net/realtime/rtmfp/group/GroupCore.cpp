/*
 * Keeps three views of the same peers in step: m_peers has a lasting record per identity, m_links
 * has the current link per identity, and m_neighbours has the joined links sorted clockwise from
 * the own address. A link enters through ensureLink or, when the peer's flow comes first,
 * attachJoiningFlow; neighborJoined promotes it and linkClosed takes it out, while the record
 * stays with its retry state. Coverage and routing are worked out from m_neighbours, so joining
 * and closing both finish with updateCoverage. close() runs once, and m_closing then turns away
 * new links, sends and coverage reports.
 */
#include "net/realtime/rtmfp/group/GroupCore.h"

#include "net/realtime/rtmfp/base/RtmfpTimer.h"
#include "net/realtime/rtmfp/crypto/RtmfpCryptoAdapter.h"
#include "net/realtime/rtmfp/group/GroupDelegate.h"
#include "net/realtime/rtmfp/group/GroupMemberLink.h"
#include "net/realtime/rtmfp/group/GroupPostings.h"
#include "net/realtime/rtmfp/group/GroupReplication.h"
#include "net/realtime/rtmfp/group/MulticastSwarm.h"
#include "net/realtime/rtmfp/group/GroupRing.h"
#include "net/realtime/rtmfp/group/RtmfpGroupService.h"
#include "net/realtime/rtmfp/session/RtmfpInstance.h"
#include "net/realtime/rtmfp/session/RtmfpRecvFlow.h"
#include "net/realtime/rtmfp/session/RtmfpSendFlow.h"
#include "net/realtime/rtmfp/session/RtmfpSession.h"

#include <algorithm>
#include <cstring>

using namespace rtmfpgroup;

namespace {

// Stands in for a null delegate, so calls through m_delegate need no null check. All groups
// without a delegate share it, which works because it has no state.
GroupDelegate g_baseDelegate;

bool joinedRecord(const GroupPeerRecord* record) { return record->link && record->link->joined(); }

} // namespace

// The duplicate test comes before the limit, so a known endpoint changes nothing and a new one is
// dropped once the list is full; the earliest addresses win.
void GroupPeerRecord::addAddress(const WireAddress& address, size_t limit)
{
    for (const WireAddress& a : addresses)
        if (a.sameEndpoint(address))
            return;
    if (addresses.size() < limit)
        addresses.push_back(address);
}

GroupCore::GroupCore(RtmfpInstance* instance, RtmfpGroupService* service, const GroupBytes& groupId, const GroupBytes& authorizationKey,
                     GroupDelegate* delegate, void* context)
    : m_instance(instance), m_service(service), m_delegate(delegate ? delegate : &g_baseDelegate), m_context(context), m_groupId(groupId),
      m_key(authorizationKey), m_lastMaintenance(instance->now() - 1), m_codec(instance->metadataCodec()), m_postings(new GroupPostings(this)), m_replication(new GroupReplication(this))
{
    // The first coverage (no neighbours: the whole ring), told to nobody.
    nearestCoverage(ownAddress(), nullptr, nullptr, m_coverageFrom, m_coverageTo);
}

// Also covers a group that is destroyed without close(): no timer may fire into a dead group, and
// each entry in m_links carries a reference that has to be given back. After close() the maps may
// already be empty and the loops do nothing.
GroupCore::~GroupCore()
{
    rtmfpStopTimer(m_maintenanceTimer);
    rtmfpStopTimer(m_pruneTimer);
    m_postings->close();
    m_replication->close();
    closeSwarms();
    for (auto& entry : m_links)
        entry.second->release();
    m_postings->release();
    m_replication->release();
}

const RtmfpUInt256& GroupCore::ownAddress() const { return m_service->ownAddress(); }

bool GroupCore::setMetadataCodec(RtmfpFlowMetadataCodec* codec)
{
    if (!codec)
        return false;
    m_codec = codec;
    return true;
}

// True only when both timers were scheduled. After false, one of them may still be running until
// close() or the destructor stops it. The periods differ (15000 and 16381), so the two passes do
// not keep firing together.
bool GroupCore::startTimers()
{
    m_maintenanceTimer =
        rtmfpScheduled(m_instance->timers(), new RtmfpTimer(maintenanceFired, this, false), kMaintenancePeriod, kMaintenancePeriod);
    m_pruneTimer = rtmfpScheduled(m_instance->timers(), new RtmfpTimer(pruneFired, this, false), kPrunePeriod, kPrunePeriod);
    return m_maintenanceTimer && m_pruneTimer;
}

void GroupCore::maintenanceFired(RtmfpTimer*, int32_t, RtmfpObject* group) { static_cast<GroupCore*>(group)->maintain(); }

void GroupCore::pruneFired(RtmfpTimer*, int32_t, RtmfpObject* group) { static_cast<GroupCore*>(group)->prunePeers(); }

void GroupCore::close()
{
    if (m_closing)
        return;
    // Set before anything is told or closed: a nested close() returns at once, ensureLink makes no
    // new link, and linkClosed leaves out the neighbour notices while the links go down.
    m_closing = true;
    // Keeps the group alive through the callbacks and forgetGroup, in which other references to it
    // may be dropped; the release at the end pairs with it.
    retain();
    m_delegate->groupClosed(this, m_context);
    // linkClosed erases from m_links and releases the map's reference, so the loop closes a
    // separate list in which every link is held.
    std::vector<GroupMemberLink*> links;
    for (auto& entry : m_links) {
        entry.second->retain();
        links.push_back(entry.second);
    }
    for (GroupMemberLink* link : links) {
        link->close();
        link->release();
    }
    rtmfpStopTimer(m_maintenanceTimer);
    rtmfpStopTimer(m_pruneTimer);
    m_postings->close();
    m_replication->close();
    closeSwarms();
    m_service->forgetGroup(this, m_groupId);
    release();
}

std::vector<MulticastSwarm*> GroupCore::heldSwarms() const
{
    std::vector<MulticastSwarm*> swarms;
    for (auto& entry : m_swarms) {
        entry.second->retain();
        swarms.push_back(entry.second);
    }
    return swarms;
}

// Works on held swarms because forgetSwarm can change m_swarms while a swarm closes; each
// reference from heldSwarms is released here, as every caller must do.
void GroupCore::closeSwarms()
{
    for (MulticastSwarm* swarm : heldSwarms()) {
        swarm->close();
        swarm->release();
    }
}

int GroupCore::post(const uint8_t* bytes, size_t length) { return m_postings->post(bytes, length, nullptr, false); }

uint32_t GroupCore::tick() const { return m_instance->secondsTick(); }

double GroupCore::randomFraction() const { return m_service->randomFraction(); }

double GroupCore::estimatedMemberCount() const
{
    std::vector<RtmfpUInt256> addresses;
    for (GroupMemberLink* link : m_neighbours)
        addresses.push_back(link->address());
    return estimateMemberCount(addresses);
}

// Keeps m_neighbours sorted by clockwise distance from the own address, with no link twice. With
// the own address at 100 and neighbours at 110 and 150, a link at 120 (distance 20) goes between
// them, while one at 90 wraps around the ring and goes last. updateCoverage and sendToNeighbor
// depend on this order.
void GroupCore::insertNeighbour(GroupMemberLink* link)
{
    if (std::find(m_neighbours.begin(), m_neighbours.end(), link) != m_neighbours.end())
        return;
    const RtmfpUInt256 distance = clockwise(ownAddress(), link->address());
    auto at = m_neighbours.begin();
    while (at != m_neighbours.end() && RtmfpUInt256::lessThan(clockwise(ownAddress(), (*at)->address()), distance))
        ++at;
    m_neighbours.insert(at, link);
}

void GroupCore::removeNeighbour(GroupMemberLink* link)
{
    auto at = std::find(m_neighbours.begin(), m_neighbours.end(), link);
    if (at != m_neighbours.end())
        m_neighbours.erase(at);
}

void GroupCore::updateCoverage()
{
    RtmfpUInt256 from, to;
    // In exact mode the arc shrinks to the own address alone, whatever the neighbours are.
    if (m_receiveMode == kExact) {
        from = ownAddress();
        to = ownAddress();
    } else {
        const RtmfpUInt256* successor = nullptr;
        const RtmfpUInt256* predecessor = nullptr;
        // The list is in clockwise order, so the first link that has kPeerNearest is the successor
        // and the last one the predecessor. A single such link is both; with none, both stay null
        // and the arc is the whole ring, as in the constructor.
        for (GroupMemberLink* link : m_neighbours) {
            if (!link->has(GroupMemberLink::kPeerNearest))
                continue;
            if (!successor)
                successor = &link->address();
            predecessor = &link->address();
        }
        nearestCoverage(ownAddress(), successor, predecessor, from, to);
    }
    // An unchanged arc is not reported, so callers may run this after any event without flooding
    // the delegate.
    if (m_closing || (RtmfpUInt256::equal(from, m_coverageFrom) && RtmfpUInt256::equal(to, m_coverageTo)))
        return;
    m_coverageFrom = from;
    m_coverageTo = to;
    m_delegate->localCoverageChanged(this, m_context);
}

void GroupCore::setReceiveMode(int mode)
{
    // Any value other than kExact counts as kNearest, so 7 selects kNearest. A change goes to
    // every link in m_links, also to those that have not joined yet.
    mode = mode == kExact ? kExact : kNearest;
    if (mode != m_receiveMode) {
        m_receiveMode = mode;
        std::vector<GroupMemberLink*> links;
        for (auto& entry : m_links)
            links.push_back(entry.second);
        for (GroupMemberLink* link : links)
            link->sendMode();
    }
    updateCoverage();
}

// The ring address is the digest of the identity, so it needs no exchange with the peer; if the
// digest fails, null is returned and nothing is stored. Records sit behind unique_ptr, so a
// returned pointer stays valid while other peers are added, until its own entry is erased.
GroupPeerRecord* GroupCore::peerRecord(const GroupBytes& peerId, bool create)
{
    auto it = m_peers.find(peerId);
    if (it != m_peers.end())
        return it->second.get();
    if (!create)
        return nullptr;
    auto record = std::make_unique<GroupPeerRecord>();
    if (!m_instance->crypto()->digestIdentifier(peerId.data(), peerId.size(), &record->address))
        return nullptr;
    record->peerId = peerId;
    record->lastHeard = tick();
    // Counts up from 1, so a higher serial means a record made later.
    record->serial = ++m_recordSerial;
    GroupPeerRecord* out = record.get();
    m_peers[peerId] = std::move(record);
    return out;
}

// True when the record changed. The first direct hearing counts even if the time is not newer;
// after that only a later time does. With lastHeard 100 and the flag set, time 100 gives false and
// 101 gives true. Direct hearing also ends the hint state.
bool GroupCore::markHeard(GroupPeerRecord* record, uint32_t time)
{
    if (record->lastHeard >= time && (record->flags & GroupPeerRecord::kHeardDirectly))
        return false;
    record->lastHeard = time;
    record->flags = uint8_t((record->flags | GroupPeerRecord::kHeardDirectly) & ~GroupPeerRecord::kMemberHint);
    return true;
}

GroupMemberLink* GroupCore::linkFor(const GroupBytes& peerId) const
{
    auto it = m_links.find(peerId);
    return it == m_links.end() ? nullptr : it->second;
}

// Returns the present link or makes one, with the peer's known addresses as candidates. The
// reference from create passes to m_links and is released in linkClosed or the destructor;
// record->link is a plain pointer that linkClosed clears.
GroupMemberLink* GroupCore::ensureLink(const GroupBytes& peerId)
{
    if (GroupMemberLink* link = linkFor(peerId))
        return link;
    if (m_closing)
        return nullptr;
    GroupPeerRecord* record = peerRecord(peerId, true);
    GroupMemberLink* link = GroupMemberLink::create(this, peerId, nullptr);
    if (!link || !record) {
        if (link) {
            link->close();
            link->release();
        }
        return nullptr;
    }
    m_links[peerId] = link;
    record->link = link;
    link->addCandidates(record->addresses);
    return link;
}

// A group without a key admits everyone. Otherwise the digest must equal the HMAC of this flow's
// near nonce under the group key, so a digest made for another nonce does not match. A missing
// digest, an absent nonce or a failed HMAC refuses.
bool GroupCore::checkAuthorization(const RtmfpRecvFlow* memberFlow, const GroupBytes* digest) const
{
    if (m_key.empty())
        return true;
    uint8_t nonce[32];
    uint8_t expected[32];
    const size_t n = memberFlow->nearNonce(nonce, sizeof nonce);
    // The length is checked before memcmp, which reads 32 bytes from the digest.
    return digest && n && digest->size() == sizeof expected &&
           m_instance->crypto()->hmac(m_key.data(), m_key.size(), nonce, n, expected) &&
           std::memcmp(expected, digest->data(), sizeof expected) == 0;
}

// The peer's identity comes from the session's certificate and not from anything the joining
// message says. A link made here is registered before the address result is looked at, which is
// why it remains when false is returned for a mismatch.
bool GroupCore::attachJoiningFlow(RtmfpRecvFlow* memberFlow, bool addressMatched)
{
    RtmfpSession* session = memberFlow->session();
    RtmfpBuffer* identity = nullptr;
    if (m_closing || !session || !session->farCertificate() ||
        !m_instance->crypto()->fingerprintDiscriminator(session->farCertificate(), &identity) || !identity)
        return false;
    const GroupBytes peerId(identity->data(), identity->data() + identity->length());
    identity->release();
    GroupMemberLink* link = linkFor(peerId);
    if (!link) {
        GroupPeerRecord* record = peerRecord(peerId, true);
        link = record ? GroupMemberLink::create(this, peerId, memberFlow) : nullptr;
        if (!link)
            return false;
        m_links[peerId] = link;
        record->link = link;
    }
    return addressMatched && link->adopt(memberFlow);
}

// Promotes a link to neighbour. The link is in m_neighbours before postings, swarms and the
// delegate hear of it, so they already see it in the list.
void GroupCore::neighborJoined(GroupMemberLink* link)
{
    GroupPeerRecord* record = peerRecord(link->peerId(), true);
    if (record) {
        // A completed join resets the back-off, so the next failure starts again from the first
        // interval.
        record->retryInterval = kFirstRetryInterval;
        record->linkedSince = tick();
        markHeard(record, tick());
        // Clears the hint here as well, because markHeard returns early when the peer was already
        // heard directly in this tick.
        record->flags = uint8_t((record->flags | GroupPeerRecord::kJoined) & ~GroupPeerRecord::kMemberHint);
        record->link = link;
    }
    insertNeighbour(link);
    m_postings->linkJoined(link);
    for (MulticastSwarm* swarm : heldSwarms()) {
        swarm->neighbourJoined(link);
        swarm->release();
    }
    if (!m_closing)
        m_delegate->neighborConnected(this, m_context, link->address(), link->peerId());
    updateCoverage();
}

void GroupCore::linkClosed(GroupMemberLink* link, bool wasJoined)
{
    auto it = m_links.find(link->peerId());
    // Another link may be registered under the same identity by now; only the entry that is this
    // very link is erased and its reference released. The record's link pointer is guarded in the
    // same way.
    const bool held = it != m_links.end() && it->second == link;
    if (held)
        m_links.erase(it);
    GroupPeerRecord* record = peerRecord(link->peerId(), false);
    if (record && record->link == link) {
        record->link = nullptr;
        record->flags &= uint8_t(~GroupPeerRecord::kJoined);
    }
    // A link that never joined counts as a failed attempt: the record's interval moves to the next
    // step from the current tick, and closestPeer passes over the peer until the retry is due. A
    // joined link that ends brings no back-off.
    if (!wasJoined) {
        if (record) {
            record->retryInterval = nextRetryInterval(record->retryInterval);
            record->retryAt = tick();
        }
    } else {
        removeNeighbour(link);
        m_postings->linkClosed(link);
        for (MulticastSwarm* swarm : heldSwarms()) {
            swarm->neighbourGone(link);
            swarm->release();
        }
        if (!m_closing)
            m_delegate->neighborDisconnected(this, m_context, link->address(), link->peerId());
    }
    updateCoverage();
    // Released last, since the calls above still use the link and this may be its final reference.
    if (held)
        link->release();
}

// Smallest ring distance to the target among eligible records, or null when there are none. With
// linkedOnly a peer must have joined; otherwise any link, even an unfinished one, or a due retry
// is enough. On equal distances the first in identity order stays.
GroupPeerRecord* GroupCore::closestPeer(const RtmfpUInt256& target, bool linkedOnly) const
{
    GroupPeerRecord* best = nullptr;
    RtmfpUInt256 bestDistance;
    for (auto& entry : m_peers) {
        GroupPeerRecord* record = entry.second.get();
        const bool eligible = linkedOnly ? joinedRecord(record) : (record->link || retryDue(record->retryAt, record->retryInterval, tick()));
        if (!eligible)
            continue;
        RtmfpUInt256 distance;
        RtmfpUInt256::ringDistance(record->address, target, distance);
        if (!best || RtmfpUInt256::lessThan(distance, bestDistance)) {
            best = record;
            bestDistance = distance;
        }
    }
    return best;
}

GroupPeerRecord* GroupCore::noteMember(const GroupBytes& identity, const WireAddress* address, bool neighbour)
{
    GroupPeerRecord* record = peerRecord(identity, true);
    if (!record)
        return nullptr;
    // The address is only a starting point for a peer with neither link nor addresses; it never
    // adds to a list already learned.
    if (address && !record->link && record->addresses.empty())
        record->addAddress(*address);
    const uint8_t hint = GroupPeerRecord::kMemberHint;
    const uint8_t application = GroupPeerRecord::kApplicationNeighbour;
    // Once the peer was heard directly the hint flag is left alone. The application mark below
    // follows the latest call, so addMemberHint after addNeighbor removes it.
    if (!(record->flags & GroupPeerRecord::kHeardDirectly))
        record->flags = uint8_t(neighbour ? record->flags & ~hint : record->flags | hint);
    record->flags = uint8_t(neighbour ? record->flags | application : record->flags & ~application);
    return record;
}

// The result tells whether the member was recorded, not whether a link exists: 1 is also returned
// when ensureLink gives null, as it does for an unlinked peer while closing.
int GroupCore::addNeighbor(const GroupBytes& identity, const WireAddress* address)
{
    if (!noteMember(identity, address, true))
        return 0;
    GroupMemberLink* link = ensureLink(identity);
    // Needed for a link that already existed, because noteMember does not store the address then.
    if (link && address)
        link->addCandidates({ *address });
    return 1;
}

int GroupCore::addMemberHint(const GroupBytes& identity, const WireAddress* address) { return noteMember(identity, address, false) ? 1 : 0; }

int GroupCore::sendToNearest(const RtmfpUInt256& target, const RtmfpUInt256& arcFrom, const RtmfpUInt256& arcTo, const uint8_t* bytes,
                             size_t length, int32_t deadline)
{
    if (m_closing)
        return kError;
    // Built in the order of m_neighbours, since chooseRoute answers with an index into this list:
    // 0 and up picks that neighbour, -1 means this member is the destination, -2 that there is no
    // route.
    std::vector<RouteCandidate> candidates;
    for (GroupMemberLink* link : m_neighbours)
        candidates.push_back({ link->address(), link->has(GroupMemberLink::kPeerNearest) });
    const int chosen = chooseRoute(ownAddress(), m_receiveMode == kNearest, target, arcFrom, arcTo, candidates);
    if (chosen == -2)
        return kNoRoute;
    if (chosen == -1) {
        m_delegate->messageArrived(this, m_context, ownAddress(), true, bytes, length);
        return kDeliveredLocally;
    }
    return m_neighbours[size_t(chosen)]->sendRouted(bytes, length, deadline) ? kSent : kError;
}

int GroupCore::sendToNeighbor(int which, const uint8_t* bytes, size_t length, int32_t deadline)
{
    if (m_closing)
        return kError;
    if (which == kAllNeighbours) {
        bool any = false;
        const std::vector<GroupMemberLink*> links = m_neighbours;
        // The send stands left of the ||, so every link is tried; the other way round, the first
        // success would skip the rest. kNoRoute covers both no neighbours and no send accepted.
        for (GroupMemberLink* link : links)
            any = link->sendRouted(bytes, length, deadline) || any;
        return any ? kSent : kNoRoute;
    }
    if (m_neighbours.empty() || (which != kNextIncreasing && which != kNextDecreasing))
        return kNoRoute;
    // By the sort order, front is the next member clockwise and back the next one
    // counterclockwise. With a single neighbour both directions reach it.
    GroupMemberLink* link = which == kNextIncreasing ? m_neighbours.front() : m_neighbours.back();
    return link->sendRouted(bytes, length, deadline) ? kSent : kError;
}

void GroupCore::routedMessage(GroupMemberLink* from, const uint8_t* bytes, size_t length)
{
    if (!m_closing)
        m_delegate->messageArrived(this, m_context, from->address(), false, bytes, length);
}

double GroupCore::routingSendBytesPerSecond() const
{
    double sum = 0;
    for (auto& entry : m_links)
        if (entry.second->routingFlow())
            sum += entry.second->routingFlow()->bytesPerSecond();
    return sum;
}

double GroupCore::routingReceiveBytesPerSecond() const
{
    double sum = 0;
    for (auto& entry : m_links)
        for (RtmfpRecvFlow* flow : entry.second->incomingRoutingFlows())
            sum += flow->bytesPerSecond();
    return sum;
}

// Lists what the neighbours observed first, then the extra addresses. Empty addresses are skipped
// and each endpoint appears once, however many neighbours report it.
std::vector<WireAddress> GroupCore::ownAddresses() const
{
    std::vector<WireAddress> out;
    auto add = [&](const WireAddress& a) {
        if (!a.length)
            return;
        for (const WireAddress& b : out)
            if (b.sameEndpoint(a))
                return;
        out.push_back(a);
    };
    for (GroupMemberLink* link : m_neighbours)
        add(link->observedAddress());
    for (const WireAddress& a : m_extraAddresses)
        add(a);
    return out;
}

void GroupCore::addExtraAddress(const WireAddress& address)
{
    for (const WireAddress& a : m_extraAddresses)
        if (a.sameEndpoint(address))
            return;
    m_extraAddresses.push_back(address);
}
