/*
 * Runs the flows between this member and one neighbour for one swarm, and turns the messages on
 * them into calls on the MulticastSwarm. Control goes first: open sends the announcement,
 * adoptControl takes the neighbour's control flow, and ensureDataFlow needs that flow because the
 * data flow is opened as its answer. After close, further flows and messages are refused. The
 * neighbour is retained for the link's life, while the swarm is a bare pointer.
 */
#include "net/realtime/rtmfp/group/SwarmLink.h"

#include "net/realtime/rtmfp/group/GroupFlows.h"
#include "net/realtime/rtmfp/group/GroupMemberLink.h"
#include "net/realtime/rtmfp/group/MulticastSwarm.h"
#include "net/realtime/rtmfp/group/RtmfpGroupService.h"
#include "net/realtime/rtmfp/group/SwarmMessages.h"
#include "net/realtime/rtmfp/session/RtmfpRecvFlow.h"
#include "net/realtime/rtmfp/session/RtmfpSendFlow.h"
#include "net/realtime/rtmfp/session/RtmfpSession.h"

#include "net/realtime/rtmfp/base/RtmfpEncoding.h"

#include <algorithm>

using namespace rtmfpgroup;

SwarmLink::SwarmLink(MulticastSwarm* swarm, GroupMemberLink* neighbour) : m_swarm(swarm), m_neighbour(neighbour) { neighbour->retain(); }

SwarmLink::~SwarmLink()
{
    groupCloseFlow(m_control);
    groupCloseFlow(m_data);
    groupCloseFlow(m_incomingControl);
    groupCloseFlow(m_incomingData);
    m_neighbour->release();
}

bool SwarmLink::open()
{
    if (m_control || m_closed)
        return m_control != nullptr;
    m_control = m_neighbour->openReturnFlow(kTypeSwarmControl, kKindSwarmControl, kPriority);
    if (!m_control)
        return false;
    m_control->setOwner(this);
    const GroupBytes& announcement = m_swarm->announcement();
    return m_control->write(announcement.data(), announcement.size());
}

RtmfpSendFlow* SwarmLink::ensureDataFlow()
{
    if (!m_data && !m_closed && m_incomingControl) {
        m_data = m_neighbour->openReturnFlow(kTypeSwarmData, kKindSwarmData, kPriority, m_incomingControl);
        if (m_data)
            m_data->setOwner(this);
    }
    return m_data;
}

bool SwarmLink::adoptControl(RtmfpRecvFlow* flow)
{
    if (m_closed || m_incomingControl)
        return false;
    flow->retain();
    flow->setOwner(this);
    // The kind must change together with the owner: under the joining kind, RtmfpGroupService
    // would cast this link to a GroupMemberLink.
    flow->setKind(kKindSwarmControl);
    m_incomingControl = flow;
    return true;
}

bool SwarmLink::adoptData(RtmfpRecvFlow* flow)
{
    // The accept comes last, so a second data flow, or one for a closed link, is turned away
    // before it is accepted.
    if (m_closed || m_incomingData || !flow->accept(kDataReceiveBuffer, this, RtmfpRecvFlow::kInOrder))
        return false;
    flow->retain();
    m_incomingData = flow;
    return true;
}

bool SwarmLink::writeControl(const GroupBytes& message, int32_t startWithin, int32_t finishWithin)
{
    return m_control && !m_closed && m_control->write(message.data(), message.size(), startWithin, finishWithin);
}

uint32_t SwarmLink::roundTrip() const
{
    return m_control && m_control->session() ? m_control->session()->rtt().srtt : uint32_t(MulticastSwarm::kNoRoundTrip);
}

uint32_t SwarmLink::retransmitTimeout() const { return m_control && m_control->session() ? m_control->session()->rtt().erto : 3000; }

bool SwarmLink::pushWanted(uint64_t index) const
{
    const size_t bits = m_pushWanted.size() * 8;
    if (!bits)
        return false;
    // The mask repeats over the indexes: with the single byte 0x05, index 10 has residue 2 and is
    // wanted, while index 9 has residue 1 and is not.
    const uint64_t residue = index % bits;
    return m_pushWanted[size_t(residue / 8)] & (1u << (residue % 8));
}

void SwarmLink::onControlMessage(const uint8_t* bytes, size_t length)
{
    if (m_closed || !length)
        return;
    const uint8_t* end = bytes + length;
    uint64_t value = 0;
    // A call into the swarm may drop this link, so it holds a reference to itself until the switch
    // is done.
    retain();
    switch (bytes[0]) {
    case kSwarmAvailability: {
        // A fresh set is filled first, so a malformed message leaves the old one untouched; a good
        // one replaces it whole, and a highest of 0 empties it.
        RtmfpRangeSet indexes;
        if (readAvailability(bytes + 1, end, &value, indexes)) {
            m_peerHas.clear();
            m_peerHas.addAll(indexes);
            m_heardAvailability = true;
            m_swarm->availabilityReceived(this, indexes);
        }
        break;
    }
    case kSwarmPushRequest:
        m_pushWanted.assign(bytes + 1, end);
        break;
    case kSwarmLowWater:
        if (vluDecode(bytes + 1, &value, end)) {
            m_lowWater = value;
            m_lastAnnounced = 0;
            m_swarm->sendAvailability(this);
        }
        break;
    case kSwarmFetch:
        if (vluDecode(bytes + 1, &value, end))
            m_swarm->fetchRequested(this, value);
        break;
    default:
        break;
    }
    release();
}

void SwarmLink::onDataMessage(const uint8_t* bytes, size_t length)
{
    SwarmData data;
    if (m_closed || !readSwarmData(bytes, length, &data))
        return;
    retain();
    // A following count beyond 32 bits is held at the maximum instead of wrapping: 4294967297
    // would otherwise become 1.
    m_swarm->fragmentArrived(this, data.flags, data.index, uint32_t(std::min<uint64_t>(data.following, UINT32_MAX)), data.bytes, data.length);
    release();
}

void SwarmLink::onFlowEnded(RtmfpRecvFlow* flow)
{
    if (flow == m_incomingControl) {
        retain();
        m_swarm->linkClosed(this);
        release();
    } else if (flow == m_incomingData) {
        // Losing the data flow frees its place, so adoptData can take a new one; the end of the
        // control flow ends the link.
        m_incomingData = nullptr;
        flow->setOwner(nullptr);
        flow->release();
    }
}

void SwarmLink::close()
{
    if (m_closed)
        return;
    // Set before the flows go, so a call that comes back during the closing finds the link closed.
    m_closed = true;
    groupCloseFlow(m_control);
    groupCloseFlow(m_data);
    groupCloseFlow(m_incomingControl);
    groupCloseFlow(m_incomingData);
}
