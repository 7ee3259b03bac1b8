#include "net/realtime/rtmfp/group/GroupReplicationLink.h"

#include "net/realtime/rtmfp/base/RtmfpEncoding.h"
#include "net/realtime/rtmfp/base/RtmfpTimer.h"
#include "net/realtime/rtmfp/group/GroupCore.h"
#include "net/realtime/rtmfp/group/GroupFlows.h"
#include "net/realtime/rtmfp/group/GroupIndexLists.h"
#include "net/realtime/rtmfp/group/GroupMemberLink.h"
#include "net/realtime/rtmfp/group/GroupReplication.h"
#include "net/realtime/rtmfp/group/RtmfpGroupService.h"
#include "net/realtime/rtmfp/session/RtmfpInstance.h"
#include "net/realtime/rtmfp/session/RtmfpRecvFlow.h"
#include "net/realtime/rtmfp/session/RtmfpSendFlow.h"

#include <vector>

using namespace rtmfpgroup;

namespace {

constexpr uint32_t kReplicationReceiveBuffer = 16776192;

GroupBytes indexMessage(uint8_t type, uint64_t index)
{
    GroupBytes out { type };
    appendVlu(index, out);
    return out;
}

} // namespace

GroupReplicationLink::GroupReplicationLink(GroupMemberLink* link) : m_link(link) {}

GroupReplicationLink::~GroupReplicationLink()
{
    rtmfpStopTimer(m_lingerTimer);
    groupCloseFlow(m_out);
    groupCloseFlow(m_in);
}

RtmfpSendFlow* GroupReplicationLink::ensureFlow()
{
    if (m_out || m_closed)
        return m_out;
    m_out = m_link->openReturnFlow(kTypeReplication, kKindReplication, GroupMemberLink::kReplicationPriority);
    GroupReplication* group = m_link->group()->replication();
    if (m_out && !group->haveSet().isEmpty()) {
        GroupBytes message { kReplicationHave };
        writeIndexList(group->haveSet(), message);
        m_out->write(message.data(), message.size());
    }
    return m_out;
}

bool GroupReplicationLink::write(const GroupBytes& message) { return ensureFlow() && m_out->write(message.data(), message.size()); }

bool GroupReplicationLink::writeType(uint8_t type) { return write(GroupBytes { type }); }

bool GroupReplicationLink::adopt(RtmfpRecvFlow* flow)
{
    if (m_closed || m_in || !m_link->joined() || m_link->has(GroupMemberLink::kClosing))
        return false;
    if (!flow->accept(kReplicationReceiveBuffer, m_link, RtmfpRecvFlow::kInOrder))
        return false;
    flow->setMeterWindow(uint32_t(kLingerCheck));
    flow->retain();
    m_in = flow;
    return true;
}

void GroupReplicationLink::sendHaveChange(uint64_t first, uint64_t last, bool added)
{
    if (m_closed)
        return;
    // A flow opened now announces the whole set, this change included.
    if (!m_out) {
        if (added)
            ensureFlow();
        return;
    }
    GroupBytes message { added ? kReplicationHave : kReplicationHaveNot };
    writeIndexRange(first, last, message);
    m_out->write(message.data(), message.size());
}

void GroupReplicationLink::setInterest()
{
    RtmfpRangeSet wanted;
    wanted.addAll(m_link->group()->replication()->wantSet());
    wanted.intersect(m_peerHaves);
    const bool interested = !wanted.isEmpty();
    if (interested == m_interested)
        return;
    if (writeType(interested ? kReplicationInterested : kReplicationNotInterested))
        m_interested = interested;
}

void GroupReplicationLink::wantChanged()
{
    if (m_closed)
        return;
    retain();
    setInterest();
    fetch();
    release();
}

void GroupReplicationLink::fetch()
{
    GroupCore* core = m_link->group();
    GroupReplication* group = core->replication();
    if (m_fetching || m_closed || !m_out || !m_interested || !m_link->has(GroupMemberLink::kGrantedByPeer) ||
        m_outstanding.cardinality() >= kMaxOutstanding)
        return;
    m_fetching = true;
    retain();
    RtmfpRangeSet candidates;
    candidates.addAll(group->wantSet());
    candidates.removeAll(group->fetchingSet());
    candidates.intersect(m_peerHaves);
    while (!candidates.isEmpty() && m_outstanding.cardinality() < kMaxOutstanding && !core->closing() && !m_closed) {
        const uint64_t index = group->pick(candidates);
        candidates.removeRange(index, index);
        if (group->fetchSending(index)) {
            const GroupBytes message = indexMessage(kReplicationRequest, index);
            if (m_out && m_out->write(message.data(), message.size())) {
                m_outstanding.add(index);
                ++m_counters.requestsSent;
            } else {
                m_fetching = false;
                group->fetchFailed(index, m_link);
                break;
            }
        }
        if (!m_interested)
            break;
    }
    m_fetching = false;
    release();
}

void GroupReplicationLink::startServing()
{
    if (m_closed || m_link->has(GroupMemberLink::kGranted))
        return;
    if (writeType(kReplicationServing)) {
        m_link->setFlag(GroupMemberLink::kGranted, true);
        m_denials = 0;
    }
}

void GroupReplicationLink::stopServing()
{
    if (!m_link->has(GroupMemberLink::kGranted))
        return;
    retain();
    writeType(kReplicationNotServing);
    m_link->setFlag(GroupMemberLink::kGranted, false);
    ++m_counters.servingStops;
    m_counters.denialsAtLastStop = m_denials;
    std::deque<uint64_t> queued;
    queued.swap(m_queue);
    for (uint64_t index : queued)
        deny(index);
    m_link->group()->replication()->dropRequestsOf(m_link, true);
    release();
}

void GroupReplicationLink::sendObject(uint64_t index, const uint8_t* bytes, size_t length)
{
    if (m_closed)
        return;
    GroupBytes message = indexMessage(kReplicationObject, index);
    message.insert(message.end(), bytes, bytes + length);
    if (write(message))
        ++m_counters.objectsSent;
    m_link->setFlag(GroupMemberLink::kServing, false);
    if (m_out)
        m_out->notifyWritable();
}

void GroupReplicationLink::deny(uint64_t index)
{
    if (m_closed)
        return;
    retain();
    if (write(indexMessage(kReplicationDenied, index)))
        ++m_counters.denialsSent;
    ++m_denials;
    if (m_denials > kDenialsBeforeStop && m_link->has(GroupMemberLink::kGranted))
        stopServing();
    m_link->setFlag(GroupMemberLink::kServing, false);
    if (m_out)
        m_out->notifyWritable();
    release();
}

bool GroupReplicationLink::onWritable()
{
    serveNext();
    return !m_closed && !m_queue.empty() && !m_link->has(GroupMemberLink::kServing);
}

void GroupReplicationLink::serveNext()
{
    if (m_closed || m_link->has(GroupMemberLink::kServing) || m_queue.empty())
        return;
    const uint64_t index = m_queue.front();
    m_queue.pop_front();
    m_link->setFlag(GroupMemberLink::kServing, true);
    retain();
    m_link->group()->replication()->requestReceived(index, m_link);
    release();
}

void GroupReplicationLink::onMessage(const uint8_t* bytes, size_t length)
{
    if (m_closed || !length || !m_link->joined())
        return;
    GroupReplication* group = m_link->group()->replication();
    const uint8_t* end = bytes + length;
    uint64_t index = 0;
    const bool indexed = vluDecode(bytes + 1, &index, end) != 0;
    retain();
    switch (bytes[0]) {
    case kReplicationHave:
    case kReplicationHaveNot: {
        RtmfpRangeSet list;
        if (!readIndexList(bytes + 1, end, list))
            break;
        if (bytes[0] == kReplicationHave)
            m_peerHaves.addAll(list);
        else
            m_peerHaves.removeAll(list);
        wantChanged();
        break;
    }
    case kReplicationInterested:
    case kReplicationNotInterested:
        m_link->setFlag(GroupMemberLink::kPeerInterested, bytes[0] == kReplicationInterested);
        break;
    case kReplicationNotServing:
        m_link->setFlag(GroupMemberLink::kGrantedByPeer, false);
        break;
    case kReplicationServing:
        m_link->setFlag(GroupMemberLink::kGrantedByPeer, true);
        fetch();
        break;
    case kReplicationObject:
        if (indexed && m_outstanding.contains(index)) {
            const int n = vluDecode(bytes + 1, &index, end);
            m_outstanding.removeRange(index, index);
            ++m_counters.objectsHeard;
            group->objectReceived(index, bytes + 1 + n, length - 1 - size_t(n));
            fetch();
        }
        break;
    case kReplicationDenied:
        if (indexed && m_outstanding.contains(index)) {
            m_outstanding.removeRange(index, index);
            ++m_counters.denialsHeard;
            group->fetchFailed(index, m_link);
        }
        break;
    case kReplicationRequest:
        if (!indexed)
            break;
        ++m_counters.requestsHeard;
        if (!m_link->has(GroupMemberLink::kGranted))
            deny(index);
        else {
            m_queue.push_back(index);
            if (!m_link->has(GroupMemberLink::kServing) && ensureFlow())
                m_out->notifyWritable();
        }
        break;
    default:
        break;
    }
    release();
}

void GroupReplicationLink::failOutstanding()
{
    m_link->setFlag(GroupMemberLink::kGrantedByPeer, false);
    const std::vector<uint64_t> indexes = numbersOf(m_outstanding);
    m_outstanding.clear();
    GroupReplication* group = m_link->group()->replication();
    for (uint64_t index : indexes)
        group->fetchFailed(index, m_link);
}

void GroupReplicationLink::onFlowEnded(RtmfpRecvFlow* flow)
{
    if (flow != m_in)
        return;
    retain();
    m_in = nullptr;
    flow->setOwner(nullptr);
    flow->release();
    failOutstanding();
    if (m_lingerTimer)
        endLinger();
    release();
}

void GroupReplicationLink::close()
{
    if (m_closed)
        return;
    m_closed = true;
    retain();
    groupCloseFlow(m_out);
    m_queue.clear();
    m_link->group()->replication()->dropRequestsOf(m_link, false);
    if (m_in && !m_outstanding.isEmpty() && !m_link->group()->closing()) {
        m_link->retain();
        m_holdsLink = true;
        m_link->group()->replication()->lingerStarted(this);
        m_lingerTimer = rtmfpScheduled(m_link->group()->instance()->timers(), new RtmfpTimer(lingerFired, this, false), kLingerCheck, 0);
        if (!m_lingerTimer)
            endLinger();
    } else {
        groupCloseFlow(m_in);
        failOutstanding();
    }
    release();
}

void GroupReplicationLink::lingerFired(RtmfpTimer*, int32_t, RtmfpObject* object)
{
    auto* self = static_cast<GroupReplicationLink*>(object);
    rtmfpStopTimer(self->m_lingerTimer);
    if (self->m_in && self->m_in->bytesPerSecond() >= kLingerRate && !self->m_outstanding.isEmpty()) {
        self->m_lingerTimer =
            rtmfpScheduled(self->m_link->group()->instance()->timers(), new RtmfpTimer(lingerFired, self, false), kLingerCheck, 0);
        if (self->m_lingerTimer)
            return;
    }
    self->endLinger();
}

void GroupReplicationLink::endLinger()
{
    retain();
    rtmfpStopTimer(m_lingerTimer);
    groupCloseFlow(m_in);
    failOutstanding();
    GroupMemberLink* link = m_link;
    link->group()->replication()->lingerEnded(this);
    if (m_holdsLink) {
        m_holdsLink = false;
        link->release();
    }
    release();
}
