// The flow events of the adapter's flows, and the server flow (its
// endpoint discriminator made from the URL, opened to the host's resolved
// addresses): the writer's turns on writable flows, the flows the server
// and peers open toward us and the messages read from them, and the loss
// of a flow (the server's: the transport failed; a stream's data flow:
// its other flows go with it). Everything here runs on the RTMFP thread,
// except the server flow's opening, which connect does before the thread
// starts.

#include "net/realtime/rtmfp/connection/RtmfpConnection.h"

#include "net/realtime/rtmfp/base/RtmfpBuffer.h"
#include "net/realtime/rtmfp/base/RtmfpList.h"
#include "net/realtime/rtmfp/connection/RtmfpFlowMessage.h"
#include "net/realtime/rtmfp/connection/RtmfpStreamRecord.h"
#include "net/realtime/rtmfp/crypto/RtmfpEndpointDiscriminator.h"
#include "net/realtime/rtmfp/engine/RtmfpEngine.h"
#include "net/realtime/rtmfp/session/RtmfpInstance.h"
#include "net/realtime/rtmfp/session/RtmfpRecvFlow.h"
#include "net/realtime/rtmfp/session/RtmfpSendFlow.h"
#include "net/realtime/rtmfp/session/RtmfpSession.h"
#include "net/realtime/rtmfp/signature/FlowSignature.h"
#include "net/realtime/rtmfp/signature/FlowSignatureCodec.h"
#include "net/realtime/rtmfp/signature/FlowSyncTable.h"
#include "net/realtime/rtmfp/streamflows/RtmfpStreamFlowRules.h"

#include <netdb.h>
#include <sys/socket.h>

#include <string>

namespace {

constexpr uint8_t kMetadataOption = 0;

RtmfpStreamRecord* recordOf(RtmfpObject* owner) { return owner ? static_cast<RtmfpStreamSubRecord*>(owner)->record : nullptr; }

} // namespace

bool RtmfpConnection::openServerFlow(const std::string& url, const std::string& host, uint16_t port)
{
    addrinfo hints {};
    hints.ai_family = AF_UNSPEC;
    hints.ai_socktype = SOCK_DGRAM;
    addrinfo* resolved = nullptr;
    if (host.empty() || ::getaddrinfo(host.c_str(), std::to_string(port).c_str(), &hints, &resolved) != 0)
        return false;
    RtmfpList* candidates = rtmfpstream::serverCandidates(resolved);
    ::freeaddrinfo(resolved);
    if (!candidates)
        return false;
    // The server is asked for by the URL as ancillary data.
    auto* discriminator = new RtmfpEndpointDiscriminator;
    RtmfpBuffer wanted;
    bool ok = discriminator->setAncillary(reinterpret_cast<const uint8_t*>(url.data()), url.size()) && discriminator->encode(&wanted);
    discriminator->release();
    RtmfpSendFlow* flow = newStreamFlow(rtmfpstream::kData, true, 0);
    ok = ok && flow && candidates->count() > 0;
    if (ok) {
        flow->setPeerIdentity(wanted.data(), wanted.length());
        ok = flow->addCandidates(*candidates, 0, 0);
    }
    candidates->release();
    if (!ok) {
        if (flow) {
            flow->close();
            flow->release();
        }
        return false;
    }
    if (!keepFlow(flow, nullptr))
        return false;
    m_serverFlow = flow;
    return true;
}

bool RtmfpConnection::onWritable(RtmfpSendFlow* flow, RtmfpObject* owner)
{
    m_connected = true;
    if (flow == m_serverFlow && m_farID.empty() && flow->session() && flow->session()->farCertificate()) {
        auto* far = new RtmfpEndpointDiscriminator;
        if (far->setFromCertificate(flow->session()->farCertificate()) && far->peerId())
            m_farID = far->peerId();
        far->release();
    }
    RtmfpStreamRecord* record = recordOf(owner);
    if (!record) {
        flow->setSessionKeepalive(m_serverKeepalive);
        flow->setSessionTimeout(kServerFlowTimeout);
    } else if (record->nearNonce.empty()) {
        fillNonces(record, flow);
    }
    // The writer's turn: one queued message of the connection or record.
    RtmfpStreamMessage message;
    if ((!record && flow != m_serverFlow) || !m_owner->takeOutgoing(record, message))
        return false;
    return send(record, message);
}

void RtmfpConnection::dropFlow(RtmfpSendFlow* flow)
{
    const int32_t handle = m_flows->find(flow);
    if (handle > 0)
        m_flows->remove(handle);
}

void RtmfpConnection::onSendException(RtmfpSendFlow* flow, RtmfpObject* owner, uint32_t)
{
    flow->retain();
    dropFlow(flow);
    if (RtmfpStreamRecord* record = recordOf(owner)) {
        auto* sub = static_cast<RtmfpStreamSubRecord*>(owner);
        // A failing data flow takes the stream's other flows with it.
        if (sub->kind == rtmfpstream::kData) {
            for (int kind : { rtmfpstream::kAudio, rtmfpstream::kVideo, rtmfpstream::kOther })
                closeSubFlow(record, kind);
        }
        if (sub->flow == flow)
            sub->setFlow(nullptr);
        if (!record->flowCount() && !record->closedItself)
            markClosedByPeer(record);
    } else if (flow == m_serverFlow) {
        m_serverFlow = nullptr;
        m_engine->setServerLink(nullptr);
        m_farID.clear();
        // Not while the adapter itself is closing.
        if (m_state == kRunning)
            m_owner->onTransportFailed();
    }
    flow->release();
}

void RtmfpConnection::onNewRecvFlow(RtmfpRecvFlow* flow)
{
    uint32_t streamId = 0;
    bool flag = false;
    if (!rtmfpstream::readStreamSignature(m_codec, flow, &streamId, &flag))
        return;
    RtmfpSendFlow* returning = flow->returnFlow();
    if (!returning) {
        // A peer's own flow: held until a stream record takes it.
        if (!flow->accept(kReceiveCapacity, nullptr, RtmfpRecvFlow::kHold))
            return;
        flow->retain();
        const int32_t id = m_nextPending++;
        m_pending.push_back({ id, PendingFlow { streamId, flow, false } });
        m_owner->onIncomingPeerFlow(id, streamId);
        return;
    }
    if (m_flows->find(returning) <= 0)
        return;
    RtmfpStreamRecord* record = recordOf(returning->owner());
    // Without a stream record only the flows returning on the server flow
    // are kept; the first of stream 0 is the server's return flow.
    if (!record && returning != m_serverFlow)
        return;
    if (!flow->accept(kReceiveCapacity, returning->owner(), rtmfpstream::deliveryModeOf(flag)))
        return;
    if (record) {
        record->incoming.append(flow);
    } else if (streamId == 0 && !m_serverReturnFlow) {
        flow->retain();
        m_serverReturnFlow = flow;
    }
}

void RtmfpConnection::onMessage(RtmfpRecvFlow* flow, RtmfpObject* owner, const uint8_t* bytes, size_t length, uint64_t, uint32_t)
{
    uint32_t streamId = 0;
    bool flag = false;
    if (!rtmfpstream::readStreamSignature(m_codec, flow, &streamId, &flag))
        return;
    RtmfpStreamMessage message;
    rtmfpstream::FlowMessageFacts facts;
    const rtmfpstream::FlowMessage what = rtmfpstream::readFlowMessage(bytes, length, &message, &facts);
    RtmfpStreamRecord* record = recordOf(owner);
    if (record) {
        // Nothing for a stream that has no id yet.
        if (!record->streamId)
            return;
        streamId = record->streamId;
    }
    switch (what) {
    case rtmfpstream::FlowMessage::kDropped:
        return;
    case rtmfpstream::FlowMessage::kKeepalive:
        if (!record && facts.keepaliveRead) {
            m_serverKeepalive = facts.keepalive.server;
            flow->setSessionKeepalive(facts.keepalive.server);
            m_instance->setKeepalivePeriod(facts.keepalive.peer);
        }
        return;
    case rtmfpstream::FlowMessage::kSync:
        if (record && facts.syncRead) {
            if (!record->syncs)
                record->syncs = new FlowSyncTable(m_instance->seed());
            record->syncs->add(flow, facts.syncId, 0, int32_t(facts.syncCount > INT32_MAX ? INT32_MAX : facts.syncCount));
        }
        return;
    case rtmfpstream::FlowMessage::kDispatch:
        break;
    }
    message.streamId = streamId;
    message.record = record;
    m_owner->dispatchIncoming(message);
}

void RtmfpConnection::onRecvFlowEnded(RtmfpRecvFlow* flow, RtmfpObject* owner, int)
{
    if (flow == m_serverReturnFlow) {
        m_serverReturnFlow = nullptr;
        flow->release();
    }
    for (auto& [id, pending] : m_pending)
        pending.ended = pending.ended || pending.flow == flow;
    RtmfpStreamRecord* record = recordOf(owner);
    if (!record)
        return;
    if (record->control == flow)
        record->control = nullptr;
    const int32_t handle = record->incoming.find(flow);
    if (handle > 0)
        record->incoming.remove(handle);
    if (static_cast<RtmfpStreamSubRecord*>(owner)->kind == rtmfpstream::kData && !record->flowCount() && !record->closedItself)
        markClosedByPeer(record);
}

bool RtmfpConnection::serverConnected()
{
    return post([this] {
        if (!m_serverless && !m_groupsReady)
            groupsReady();
    });
}

void RtmfpConnection::groupsReady()
{
    m_groupsReady = true;
    m_owner->onConnectionEvent(kGroupsReadyEvent);
    m_engine->setServerLink(m_serverFlow);
    m_engine->start(m_serverReturnFlow);
}

bool RtmfpConnection::wakeFlows()
{
    if (m_state != kRunning)
        return false;
    m_flowsWake.signal();
    return true;
}

void RtmfpConnection::checkConnectedFlows()
{
    for (int32_t h = m_flows->next(0); h > 0; h = m_flows->next(h))
        static_cast<RtmfpSendFlow*>(m_flows->get(h))->notifyWritable();
}

std::string RtmfpConnection::farID()
{
    std::string id;
    callOnRtmfpThread([&] { id = m_farID; });
    return id;
}

std::string RtmfpConnection::serverNonce(bool nearSide)
{
    std::string text;
    callOnRtmfpThread([&] {
        if (m_serverFlow && m_serverFlow->sessionOpen())
            text = nonceHex(m_serverFlow, nearSide);
    });
    return text;
}
