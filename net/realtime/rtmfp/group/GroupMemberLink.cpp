#include "net/realtime/rtmfp/group/GroupMemberLink.h"

#include "net/realtime/rtmfp/base/RtmfpList.h"
#include "net/realtime/rtmfp/base/RtmfpSocketAddress.h"
#include "net/realtime/rtmfp/base/RtmfpTimer.h"
#include "net/realtime/rtmfp/crypto/RtmfpCryptoAdapter.h"
#include "net/realtime/rtmfp/group/GroupCore.h"
#include "net/realtime/rtmfp/group/GroupFlows.h"
#include "net/realtime/rtmfp/group/GroupPostingLink.h"
#include "net/realtime/rtmfp/group/GroupReplication.h"
#include "net/realtime/rtmfp/group/GroupReplicationLink.h"
#include "net/realtime/rtmfp/group/RtmfpGroupService.h"
#include "net/realtime/rtmfp/session/RtmfpFlowMetadataCodec.h"
#include "net/realtime/rtmfp/session/RtmfpInstance.h"
#include "net/realtime/rtmfp/session/RtmfpRecvFlow.h"
#include "net/realtime/rtmfp/session/RtmfpSendFlow.h"
#include "net/realtime/rtmfp/session/RtmfpSession.h"

#include <algorithm>

using namespace rtmfpgroup;

namespace {

constexpr uint8_t kMetadataOption = 0;
constexpr uint8_t kRelayOrigin = 3;
constexpr uint8_t kObservedOrigin = 2;
constexpr int32_t kRelayDelay = 5000;
constexpr uint32_t kSwarmOpeningReceiveBuffer = 130048;

bool wireOf(const RtmfpSocketAddress& address, uint8_t origin, WireAddress* out)
{
    if (!address.family())
        return false;
    RtmfpSocketAddress copy;
    copy.assign(address);
    copy.setOrigin(origin);
    uint8_t bytes[19];
    const int n = copy.encode(bytes);
    return out->read(bytes, bytes + n) != 0;
}

bool bindAlong(RtmfpSendFlow* flow, RtmfpRecvFlow* on)
{
    RtmfpSession* session = on ? on->session() : nullptr;
    if (!session || session->state() != RtmfpSession::kOpen)
        return false;
    flow->bindSession(session);
    return session->addFlow(flow) && flow->associateReturn(on->flowId());
}

} // namespace

GroupMemberLink::GroupMemberLink(GroupCore* group, const GroupBytes& peerId)
    : m_group(group), m_peerId(peerId), m_lastNotNeededSent(group->instance()->secondsTick()), m_joinedAt(group->instance()->secondsTick())
{
}

GroupMemberLink::~GroupMemberLink()
{
    rtmfpStopTimer(m_joinTimer);
    if (m_posting) {
        m_posting->close(false);
        m_posting->release();
    }
    groupCloseFlow(m_membershipFlow);
    groupCloseFlow(m_incomingMembershipFlow);
    groupCloseFlow(m_routingFlow);
    rtmfpRelease(m_replication);
    for (RtmfpRecvFlow* flow : m_pendingSwarmFlows)
        groupCloseFlow(flow);
    for (RtmfpRecvFlow* flow : m_incomingRouting) {
        flow->setOwner(nullptr);
        flow->release();
    }
}

RtmfpSendFlow* GroupMemberLink::newFlow(int type, uint32_t kind, int priority)
{
    RtmfpFlowMetadataCodec* codec = m_group->metadataCodec();
    uint8_t* metadata = nullptr;
    size_t length = 0;
    if (!codec || !codec->metadataForType(type, &metadata, &length))
        return nullptr;
    auto* flow = new RtmfpSendFlow(m_group->instance(), kSendBuffer, priority);
    const bool ok = flow->addOption(kMetadataOption, metadata, length);
    codec->releaseMetadata(metadata);
    if (!ok) {
        flow->close();
        flow->release();
        return nullptr;
    }
    flow->setListener(m_group->service());
    flow->setOwner(this);
    flow->setKind(kind);
    return flow;
}

RtmfpSendFlow* GroupMemberLink::openReturnFlow(int type, uint32_t kind, int priority, RtmfpRecvFlow* along)
{
    if (!along)
        along = m_incomingMembershipFlow;
    if (has(kClosing) || !along)
        return nullptr;
    RtmfpSendFlow* flow = newFlow(type, kind, priority);
    if (flow && !bindAlong(flow, along))
        groupCloseFlow(flow);
    return flow;
}

GroupMemberLink* GroupMemberLink::create(GroupCore* group, const GroupBytes& peerId, RtmfpRecvFlow* arriving)
{
    auto* link = new GroupMemberLink(group, peerId);
    link->m_posting = new GroupPostingLink(link);
    link->m_replication = new GroupReplicationLink(link);
    if (!group->instance()->crypto()->digestIdentifier(peerId.data(), peerId.size(), &link->m_address) ||
        !(link->m_membershipFlow = link->newFlow(kTypeMembership, kKindMembership, kMembershipPriority))) {
        link->release();
        return nullptr;
    }
    RtmfpSendFlow* flow = link->m_membershipFlow;
    bool ok;
    if (arriving)
        ok = bindAlong(flow, arriving);
    else {
        flow->setPeerIdentity(peerId.data(), peerId.size());
        ok = flow->addCandidates(RtmfpList(), 0, 0) || flow->session() || flow->candidateCount() > 0;
    }
    if (!ok) {
        link->release();
        return nullptr;
    }
    group->service()->addMemberFlow(link, flow);
    link->m_joinTimer = rtmfpScheduled(group->instance()->timers(), new RtmfpTimer(joinLimitFired, link, false), kJoinLimit, 0);
    flow->notifyWritable();
    return link;
}

void GroupMemberLink::joinLimitFired(RtmfpTimer*, int32_t, RtmfpObject* object)
{
    auto* link = static_cast<GroupMemberLink*>(object);
    rtmfpStopTimer(link->m_joinTimer);
    if (!link->joined())
        link->close();
}

void GroupMemberLink::addCandidates(const std::vector<WireAddress>& addresses)
{
    if (!m_membershipFlow || m_membershipFlow->session())
        return;
    RtmfpList direct, relayed;
    for (const WireAddress& wire : addresses) {
        auto* address = new RtmfpSocketAddress;
        if (address->decode(wire.bytes, wire.bytes + wire.length))
            (wire.origin() == kRelayOrigin ? relayed : direct).append(address);
        address->release();
    }
    if (direct.count())
        m_membershipFlow->addCandidates(direct, 0, 0);
    if (relayed.count() && !m_membershipFlow->session())
        m_membershipFlow->addCandidates(relayed, kRelayDelay, 0);
}

bool GroupMemberLink::farAddress(WireAddress* out) const
{
    RtmfpSession* session = m_membershipFlow ? m_membershipFlow->session() : nullptr;
    if (!session && m_incomingMembershipFlow)
        session = m_incomingMembershipFlow->session();
    return session && wireOf(session->farAddress(), kObservedOrigin, out);
}

bool GroupMemberLink::adopt(RtmfpRecvFlow* flow)
{
    if (m_incomingMembershipFlow || has(kClosing))
        return false;
    flow->retain();
    m_incomingMembershipFlow = flow;
    flow->setOwner(this);
    flow->setKind(kKindMembership);
    if (has(kJoinSent))
        sendHelloAndMode();
    return true;
}

bool GroupMemberLink::adoptRouting(RtmfpRecvFlow* flow)
{
    if (!joined() || has(kClosing))
        return false;
    if (!flow->accept(kReceiveBuffer, this, RtmfpRecvFlow::kInOrder))
        return false;
    flow->retain();
    m_incomingRouting.push_back(flow);
    return true;
}

void GroupMemberLink::removeRouting(RtmfpRecvFlow* flow)
{
    auto at = std::find(m_incomingRouting.begin(), m_incomingRouting.end(), flow);
    if (at == m_incomingRouting.end())
        return;
    m_incomingRouting.erase(at);
    flow->setOwner(nullptr);
    flow->release();
}

bool GroupMemberLink::onWritable(RtmfpSendFlow* flow)
{
    if (flow != m_membershipFlow || has(kClosing) || has(kJoinSent))
        return false;
    const GroupBytes& key = m_group->authorizationKey();
    GroupBytes digest;
    if (!key.empty()) {
        uint8_t nonce[32];
        const size_t n = flow->farNonce(nonce, sizeof nonce);
        digest.resize(32);
        if (!n || !m_group->instance()->crypto()->hmac(key.data(), key.size(), nonce, n, digest.data())) {
            retain();
            close();
            release();
            return false;
        }
    }
    GroupBytes message;
    buildJoin(m_group->groupId(), key.empty() ? nullptr : &digest, m_peerId, message);
    if (!flow->write(message.data(), message.size()))
        return false;
    m_flags |= kJoinSent;
    if (m_incomingMembershipFlow)
        sendHelloAndMode();
    return false;
}

void GroupMemberLink::sendHelloAndMode()
{
    if (has(kHelloSent) || !m_membershipFlow || !has(kJoinSent))
        return;
    const uint8_t hello = kHello;
    if (!m_membershipFlow->write(&hello, 1))
        return;
    m_flags |= kHelloSent;
    sendMode();
}

void GroupMemberLink::sendMode()
{
    if (!m_membershipFlow || !has(kHelloSent))
        return;
    const uint8_t mode = m_group->receiveMode() == GroupCore::kNearest ? kModeNearest : kModeExact;
    m_membershipFlow->write(&mode, 1);
}

void GroupMemberLink::tryJoined()
{
    if (joined() || !m_membershipFlow || !m_incomingMembershipFlow || !has(kJoinSent) || has(kClosing))
        return;
    m_flags |= kJoined;
    m_joinedAt = m_group->instance()->secondsTick();
    rtmfpStopTimer(m_joinTimer);
    m_group->neighborJoined(this);
    sendReport(false);
    if (m_group->replication()->active() && !has(kClosing)) {
        m_replication->ensureFlow();
        m_replication->wantChanged();
    }
}

void GroupMemberLink::onMembershipMessage(const uint8_t* bytes, size_t length)
{
    if (has(kClosing) || !length)
        return;
    retain();
    if (has(kJoinSent)) {
        tryJoined();
        if (GroupPeerRecord* record = m_group->peerRecord(m_peerId, false))
            m_group->markHeard(record, m_group->instance()->secondsTick());
    }
    if (joined() && !has(kClosing)) {
        switch (bytes[0]) {
        case kReport:
            processReport(bytes, length);
            break;
        case kNotNeeded:
            m_group->onNotNeeded(this);
            break;
        case kModeExact:
            m_flags &= uint16_t(~kPeerNearest);
            m_group->updateCoverage();
            break;
        case kModeNearest:
            m_flags |= kPeerNearest;
            m_group->updateCoverage();
            break;
        default:
            break;
        }
    }
    release();
}

void GroupMemberLink::sendReport(bool full)
{
    if (!joined() || has(kClosing) || !m_membershipFlow)
        return;
    std::vector<GroupPeerRecord*> peers;
    if (!m_group->desiredNeighbours(m_address, false, peers))
        return;
    WireAddress observed;
    const bool haveObserved = farAddress(&observed);
    ReportWriter writer(full, m_group->overConnected(), haveObserved ? &observed : nullptr, m_group->ownAddresses());
    const uint32_t tick = m_group->instance()->secondsTick();
    for (GroupPeerRecord* record : peers)
        writer.addPeer(record->peerId.data(), record->peerId.size(), tick - record->lastHeard, record->addresses);
    m_membershipFlow->write(writer.bytes().data(), writer.bytes().size());
}

void GroupMemberLink::processReport(const uint8_t* bytes, size_t length)
{
    ReportReader reader(bytes, length);
    ReportHeader header;
    if (!reader.readHeader(&header))
        return;
    std::vector<WireAddress> senderAddresses;
    WireAddress far;
    if (farAddress(&far))
        senderAddresses.push_back(far);
    m_flags &= uint16_t(~kPeerOverConnected);
    for (const WireAddress& a : header.addresses) {
        bool known = false;
        for (const WireAddress& b : senderAddresses)
            known = known || b.sameEndpoint(a);
        if (!known && senderAddresses.size() < kMaxAddressesPerPeer)
            senderAddresses.push_back(a);
    }
    if (header.hasObserved)
        m_observed = header.observed;
    if (header.overConnected)
        m_flags |= kPeerOverConnected;
    if (GroupPeerRecord* sender = m_group->peerRecord(m_peerId, false)) {
        if (header.hasAddresses)
            sender->addresses = senderAddresses;
        else
            for (const WireAddress& a : senderAddresses)
                sender->addAddress(a);
    }
    const uint32_t expiry = m_group->expirySeconds();
    const uint32_t tick = m_group->instance()->secondsTick();
    const GroupBytes& own = m_group->service()->ownIdentity();
    ReportPeer peer;
    while (reader.nextPeer(&peer)) {
        if (peer.age > expiry)
            continue;
        GroupBytes peerId(peer.identity, peer.identity + peer.identityLength);
        if (peerId == own)
            continue;
        GroupPeerRecord* record = m_group->peerRecord(peerId, false);
        if (!record) {
            // Past the cap, peers the table does not know are ignored.
            if (m_group->peers().size() >= m_group->peerTableCap() || !(record = m_group->peerRecord(peerId, true)))
                continue;
        }
        const uint64_t back = peer.age + 1;
        const uint32_t heard = back >= tick ? 0 : uint32_t(tick - back);
        if (m_group->markHeard(record, heard) && peer.listedAddresses && !peer.addresses.empty())
            record->addresses = peer.addresses;
    }
    if (reader.failed())
        return;
    if (header.full)
        sendReport(false);
    m_group->bootstrapKick();
}

bool GroupMemberLink::sendNotNeeded()
{
    if (!joined() || !m_membershipFlow)
        return false;
    const uint8_t message = kNotNeeded;
    if (!m_membershipFlow->write(&message, 1))
        return false;
    m_lastNotNeededSent = m_group->instance()->secondsTick();
    return true;
}

bool GroupMemberLink::sendRouted(const uint8_t* bytes, size_t length, int32_t deadline)
{
    if (!joined() || has(kClosing) || !m_incomingMembershipFlow)
        return false;
    if (!m_routingFlow && !(m_routingFlow = openReturnFlow(kTypeRouting, kKindRouting, kRoutingPriority)))
        return false;
    const int32_t limit = deadline > 0 ? deadline : RtmfpMessageLimits::kNoLimit;
    return m_routingFlow->write(bytes, length, limit, limit);
}

RtmfpSendFlow* GroupMemberLink::replicationFlow() const { return m_replication->flow(); }

RtmfpRecvFlow* GroupMemberLink::incomingReplicationFlow() const { return m_replication->incomingFlow(); }

void GroupMemberLink::grant()
{
    if (!has(kClosing))
        m_replication->startServing();
}

void GroupMemberLink::revoke() { m_replication->stopServing(); }

bool GroupMemberLink::adoptSwarmFlow(RtmfpRecvFlow* flow)
{
    if (!joined() || has(kClosing) || !flow->accept(kSwarmOpeningReceiveBuffer, this, RtmfpRecvFlow::kInOrder))
        return false;
    flow->retain();
    m_pendingSwarmFlows.push_back(flow);
    return true;
}

void GroupMemberLink::onSwarmFlowMessage(RtmfpRecvFlow* flow, const uint8_t* bytes, size_t length)
{
    auto at = std::find(m_pendingSwarmFlows.begin(), m_pendingSwarmFlows.end(), flow);
    if (at == m_pendingSwarmFlows.end())
        return;
    m_pendingSwarmFlows.erase(at);
    retain();
    flow->setOwner(nullptr);
    if (!m_group->swarmFlowOpened(this, flow, bytes, length))
        flow->close();
    flow->release();
    release();
}

void GroupMemberLink::dropSwarmFlow(RtmfpRecvFlow* flow)
{
    auto at = std::find(m_pendingSwarmFlows.begin(), m_pendingSwarmFlows.end(), flow);
    if (at == m_pendingSwarmFlows.end())
        return;
    m_pendingSwarmFlows.erase(at);
    flow->setOwner(nullptr);
    flow->release();
}

void GroupMemberLink::close()
{
    if (has(kClosing))
        return;
    m_flags |= kClosing;
    retain();
    rtmfpStopTimer(m_joinTimer);
    if (m_membershipFlow)
        m_group->service()->removeMemberFlow(this, m_membershipFlow);
    groupCloseFlow(m_membershipFlow);
    groupCloseFlow(m_incomingMembershipFlow);
    groupCloseFlow(m_routingFlow);
    std::vector<RtmfpRecvFlow*> routing;
    routing.swap(m_incomingRouting);
    for (RtmfpRecvFlow* flow : routing)
        groupCloseFlow(flow);
    m_replication->close();
    m_posting->close();
    std::vector<RtmfpRecvFlow*> swarmFlows;
    swarmFlows.swap(m_pendingSwarmFlows);
    for (RtmfpRecvFlow* flow : swarmFlows)
        groupCloseFlow(flow);
    m_group->linkClosed(this, joined());
    release();
}
