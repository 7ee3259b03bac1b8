#include "net/realtime/rtmfp/group/GroupReplication.h"

#include "net/realtime/rtmfp/group/GroupCore.h"
#include "net/realtime/rtmfp/group/GroupDelegate.h"
#include "net/realtime/rtmfp/group/GroupMemberLink.h"
#include "net/realtime/rtmfp/group/GroupReplicationLink.h"
#include "net/realtime/rtmfp/session/RtmfpInstance.h"
#include "net/realtime/rtmfp/session/RtmfpRecvFlow.h"
#include "net/realtime/rtmfp/session/RtmfpSendFlow.h"

#include <algorithm>

namespace {

// The neighbour links, each held while the walk runs.
std::vector<GroupMemberLink*> heldNeighbours(const GroupCore* group)
{
    std::vector<GroupMemberLink*> links = group->neighbours();
    for (GroupMemberLink* link : links)
        link->retain();
    return links;
}

void releaseAll(std::vector<GroupMemberLink*>& links)
{
    for (GroupMemberLink* link : links)
        link->release();
    links.clear();
}

} // namespace

GroupReplication::GroupReplication(GroupCore* group) : m_group(group) {}

GroupReplication::~GroupReplication() { close(); }

void GroupReplication::wantChanged()
{
    std::vector<GroupMemberLink*> links = heldNeighbours(m_group);
    for (GroupMemberLink* link : links)
        link->replication()->wantChanged();
    releaseAll(links);
}

void GroupReplication::addWantObjects(uint64_t from, uint64_t to)
{
    if (m_closed || to < from)
        return;
    m_want.addRange(from, to);
    m_have.removeRange(from, to);
    wantChanged();
}

void GroupReplication::removeWantObjects(uint64_t from, uint64_t to)
{
    if (m_closed || to < from)
        return;
    m_want.removeRange(from, to);
    wantChanged();
}

void GroupReplication::addHaveObjects(uint64_t from, uint64_t to)
{
    if (m_closed || to < from)
        return;
    m_have.addRange(from, to);
    m_want.removeRange(from, to);
    std::vector<GroupMemberLink*> links = heldNeighbours(m_group);
    for (GroupMemberLink* link : links)
        link->replication()->sendHaveChange(from, to, true);
    releaseAll(links);
}

void GroupReplication::removeHaveObjects(uint64_t from, uint64_t to)
{
    if (m_closed || to < from)
        return;
    m_have.removeRange(from, to);
    std::vector<GroupMemberLink*> links = heldNeighbours(m_group);
    for (GroupMemberLink* link : links)
        link->replication()->sendHaveChange(from, to, false);
    releaseAll(links);
}

void GroupReplication::setStrategy(int strategy)
{
    m_strategy = strategy;
    refreshRarity();
}

void GroupReplication::refreshRarity()
{
    const int32_t now = m_group->instance()->now();
    if (m_strategy != kRarestFirst || (m_rarityEverBuilt && int32_t(uint32_t(now) - uint32_t(m_rarityBuilt)) < kRarityPeriod))
        return;
    m_rarity.clear();
    for (GroupMemberLink* link : m_group->neighbours())
        m_rarity.addAll(link->replication()->peerHaves());
    m_rarityBuilt = now;
    m_rarityEverBuilt = true;
}

uint64_t GroupReplication::pick(const RtmfpRangeSet& candidates)
{
    if (m_strategy == kHighestFirst)
        return candidates.highest();
    if (m_strategy != kRarestFirst)
        return candidates.lowest();
    refreshRarity();
    RtmfpList counted;
    m_rarity.countOver(candidates, counted);
    const RtmfpCountedRange* best = nullptr;
    for (int32_t h = counted.next(0); h > 0; h = counted.next(h)) {
        const auto* r = static_cast<const RtmfpCountedRange*>(counted.get(h));
        // Ascending: the first of the lowest count is the lowest index.
        if (r->count > 0 && (!best || r->count < best->count))
            best = r;
    }
    return best ? best->start : candidates.lowest();
}

bool GroupReplication::fetchSending(uint64_t index)
{
    if (m_closed)
        return false;
    if (m_group->delegate()->objectFetchSending(m_group, m_group->context(), index) == 1) {
        m_fetching.add(index);
        return true;
    }
    removeWantObjects(index, index);
    return false;
}

void GroupReplication::objectReceived(uint64_t index, const uint8_t* bytes, size_t length)
{
    if (m_closed || m_group->closing() || !m_fetching.contains(index))
        return;
    m_fetching.removeRange(index, index);
    m_want.removeRange(index, index);
    retain();
    if (m_group->delegate()->objectReceived(m_group, m_group->context(), index, bytes, length) == 0 && !m_closed)
        m_want.add(index);
    if (!m_closed)
        wantChanged();
    release();
}

void GroupReplication::fetchFailed(uint64_t index, GroupMemberLink* link)
{
    if (m_closed || !m_fetching.contains(index))
        return;
    m_fetching.removeRange(index, index);
    retain();
    link->retain();
    m_group->delegate()->objectFetchFailed(m_group, m_group->context(), index);
    std::vector<GroupMemberLink*> links = heldNeighbours(m_group);
    for (GroupMemberLink* other : links)
        if (other != link && !m_closed)
            other->replication()->fetch();
    releaseAll(links);
    if (!m_closed)
        link->replication()->fetch();
    link->release();
    release();
}

void GroupReplication::requestReceived(uint64_t index, GroupMemberLink* link)
{
    if (m_closed || m_group->closing())
        return;
    if (!m_have.contains(index)) {
        link->replication()->deny(index);
        return;
    }
    size_t slot = 0;
    while (slot < m_used.size() && m_used[slot])
        ++slot;
    if (slot == m_used.size()) {
        m_used.push_back(false);
        m_requests.push_back({});
    }
    link->retain();
    m_requests[slot] = { index, link };
    m_used[slot] = true;
    retain();
    if (!m_group->delegate()->objectRequested(m_group, m_group->context(), index, uint32_t(slot)))
        denyRequestedObject(uint32_t(slot));
    release();
}

bool GroupReplication::takeRequest(uint32_t requestId, Request* out)
{
    if (requestId >= m_used.size() || !m_used[requestId])
        return false;
    *out = m_requests[requestId];
    m_used[requestId] = false;
    m_requests[requestId] = {};
    return true;
}

bool GroupReplication::writeRequestedObject(uint32_t requestId, const uint8_t* bytes, size_t length)
{
    Request request {};
    if (!takeRequest(requestId, &request))
        return false;
    request.link->replication()->sendObject(request.index, bytes, length);
    request.link->release();
    return true;
}

bool GroupReplication::denyRequestedObject(uint32_t requestId)
{
    Request request {};
    if (!takeRequest(requestId, &request))
        return false;
    request.link->replication()->deny(request.index);
    request.link->release();
    return true;
}

void GroupReplication::dropRequestsOf(GroupMemberLink* link, bool deny)
{
    for (uint32_t id = 0; id < m_used.size(); ++id) {
        if (!m_used[id] || m_requests[id].link != link)
            continue;
        if (deny)
            denyRequestedObject(id);
        else {
            Request request {};
            takeRequest(id, &request);
            request.link->release();
        }
    }
}

size_t GroupReplication::pendingRequests() const { return size_t(std::count(m_used.begin(), m_used.end(), true)); }

void GroupReplication::lingerStarted(GroupReplicationLink* link)
{
    link->retain();
    m_lingering.push_back(link);
}

void GroupReplication::lingerEnded(GroupReplicationLink* link)
{
    auto at = std::find(m_lingering.begin(), m_lingering.end(), link);
    if (at == m_lingering.end())
        return;
    m_lingering.erase(at);
    link->release();
}

void GroupReplication::close()
{
    if (m_closed)
        return;
    m_closed = true;
    for (uint32_t id = 0; id < m_used.size(); ++id)
        if (m_used[id]) {
            m_used[id] = false;
            m_requests[id].link->release();
        }
    m_requests.clear();
    m_used.clear();
    while (!m_lingering.empty())
        m_lingering.front()->endLinger();
}

double GroupReplication::sendBytesPerSecond() const
{
    double sum = 0;
    for (GroupMemberLink* link : m_group->neighbours())
        if (link->replication()->flow())
            sum += link->replication()->flow()->bytesPerSecond();
    return sum;
}

double GroupReplication::receiveBytesPerSecond() const
{
    double sum = 0;
    for (GroupMemberLink* link : m_group->neighbours())
        if (link->replication()->incomingFlow())
            sum += link->replication()->incomingFlow()->bytesPerSecond();
    return sum;
}
