// The adapter's flows to the server: the server flow (its endpoint
// discriminator made from the URL, opened to the host's resolved
// addresses), the messages written on it when it is writable, the flows
// the server opens back and the messages read from them, and the loss of
// the server flow. Everything here runs on the RTMFP thread, except the
// server flow's opening, which connect does before the thread starts.

#include "net/realtime/rtmfp/connection/RtmfpConnection.h"

#include "net/realtime/rtmfp/base/RtmfpBuffer.h"
#include "net/realtime/rtmfp/base/RtmfpList.h"
#include "net/realtime/rtmfp/crypto/RtmfpEndpointDiscriminator.h"
#include "net/realtime/rtmfp/engine/RtmfpEngine.h"
#include "net/realtime/rtmfp/session/RtmfpInstance.h"
#include "net/realtime/rtmfp/session/RtmfpRecvFlow.h"
#include "net/realtime/rtmfp/session/RtmfpSendFlow.h"
#include "net/realtime/rtmfp/session/RtmfpSession.h"
#include "net/realtime/rtmfp/signature/FlowSignature.h"
#include "net/realtime/rtmfp/signature/FlowSignatureCodec.h"
#include "net/realtime/rtmfp/streamflows/RtmfpStreamFlowRules.h"

#include <netdb.h>
#include <sys/socket.h>

#include <string>

namespace {

constexpr uint8_t kUserControl = 4;
constexpr uint8_t kMetadataOption = 0;

// The stream flow signature of a receiving flow's metadata: false for any
// other kind, or metadata that is no signature.
bool streamSignature(FlowSignatureCodec* codec, const RtmfpRecvFlow* flow, uint32_t* streamId, bool* flag)
{
    FlowSignature* signature = nullptr;
    if (!flow->hasMetadata() || !codec->decode(flow->metadata().data(), flow->metadata().length(), &signature))
        return false;
    const bool stream = signature->kind() == FlowSignature::kStream;
    uint32_t id = 0;
    signature->value(&id);
    *streamId = id;
    *flag = signature->flag();
    codec->releaseSignature(signature);
    return stream;
}

uint32_t readU32(const uint8_t* p) { return uint32_t(p[0]) << 24 | uint32_t(p[1]) << 16 | uint32_t(p[2]) << 8 | p[3]; }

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
    auto* flow = new RtmfpSendFlow(m_instance, rtmfpstream::sendBufferCapacity(rtmfpstream::kData),
                                   rtmfpstream::flowPriority(rtmfpstream::kData, true));
    const FlowSignature signature(false, 0);
    uint8_t* metadata = nullptr;
    size_t metadataLength = 0;
    ok = ok && candidates->count() > 0 && m_codec->encode(&signature, &metadata, &metadataLength);
    if (ok) {
        ok = flow->addOption(kMetadataOption, metadata, metadataLength);
        m_codec->freeMetadata(metadata);
    }
    ok = ok && flow->setListener(this);
    if (ok) {
        flow->setPeerIdentity(wanted.data(), wanted.length());
        ok = flow->addCandidates(*candidates, 0, 0);
    }
    candidates->release();
    // The list holds the adapter's flows.
    ok = ok && m_flows->append(flow) >= 0;
    if (!ok)
        flow->close();
    flow->release();
    if (!ok)
        return false;
    m_serverFlow = flow;
    flow->notifyWritable();
    return true;
}

bool RtmfpConnection::writeMessage(RtmfpSendFlow* flow, const RtmfpStreamMessage& message)
{
    std::vector<uint8_t> body(5 + message.payload.size());
    body[0] = message.type;
    for (int i = 0; i < 4; ++i)
        body[1 + i] = uint8_t(message.timestamp >> (24 - 8 * i));
    std::copy(message.payload.begin(), message.payload.end(), body.begin() + 5);
    // The connection's own messages always go reliably.
    const int kind = rtmfpstream::messageKind(message.type);
    const rtmfpstream::Reliability reliable { true, true, true };
    const bool partial = rtmfpstream::sentPartially(kind, message.payload.data(), message.payload.size(), reliable);
    const rtmfpstream::MessageLimits limits = rtmfpstream::messageLimits(partial, int32_t(flow->sessionRto()));
    return flow->write(body.data(), body.size(), limits.startWithin, limits.finishWithin);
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
    if (!owner) {
        flow->setSessionKeepalive(m_serverKeepalive);
        flow->setSessionTimeout(kServerFlowTimeout);
    }
    RtmfpStreamMessage message;
    if (flow != m_serverFlow || !m_owner->takeOutgoing(message))
        return false;
    writeMessage(flow, message);
    return true;
}

void RtmfpConnection::dropFlow(RtmfpSendFlow* flow)
{
    const int32_t handle = m_flows->find(flow);
    if (handle > 0)
        m_flows->remove(handle);
}

void RtmfpConnection::onSendException(RtmfpSendFlow* flow, RtmfpObject*, uint32_t)
{
    flow->retain();
    dropFlow(flow);
    if (flow == m_serverFlow) {
        m_serverFlow = nullptr;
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
    if (!streamSignature(m_codec, flow, &streamId, &flag))
        return;
    // Without a stream record only the flows returning on the server flow
    // are kept; the first of stream 0 is the server's return flow.
    if (!m_serverFlow || flow->returnFlow() != m_serverFlow)
        return;
    if (!flow->accept(kReceiveCapacity, nullptr, flag ? RtmfpRecvFlow::kWhenComplete : RtmfpRecvFlow::kInOrder))
        return;
    if (streamId == 0 && !m_serverReturnFlow) {
        flow->retain();
        m_serverReturnFlow = flow;
    }
}

void RtmfpConnection::onMessage(RtmfpRecvFlow* flow, RtmfpObject* owner, const uint8_t* bytes, size_t length, uint64_t, uint32_t)
{
    uint32_t streamId = 0;
    bool flag = false;
    if (length < 5 || !streamSignature(m_codec, flow, &streamId, &flag))
        return;
    RtmfpStreamMessage message;
    message.type = bytes[0];
    message.timestamp = readU32(bytes + 1);
    message.streamId = streamId;
    message.payload.assign(bytes + 5, bytes + length);
    const uint8_t* payload = bytes + 5;
    const size_t payloadLength = length - 5;
    if (message.type == kUserControl && payloadLength >= 2 && payload[0] == 0) {
        rtmfpstream::KeepaliveTimers timers {};
        if (payload[1] == 0x29) {
            if (!owner && rtmfpstream::readKeepaliveEvent(payload, payloadLength, &timers)) {
                m_serverKeepalive = timers.server;
                flow->setSessionKeepalive(timers.server);
                m_instance->setKeepalivePeriod(timers.peer);
            }
            return;
        }
        // Stream syncs concern stream records.
        if (payload[1] == 0x22)
            return;
    }
    m_owner->dispatchIncoming(message);
}

void RtmfpConnection::onRecvFlowEnded(RtmfpRecvFlow* flow, RtmfpObject*, int)
{
    if (flow == m_serverReturnFlow) {
        m_serverReturnFlow = nullptr;
        flow->release();
    }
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
    m_engine->start(m_serverReturnFlow);
}

bool RtmfpConnection::wakeFlows()
{
    return post([this] {
        for (int32_t h = m_flows->next(0); h > 0; h = m_flows->next(h))
            static_cast<RtmfpSendFlow*>(m_flows->get(h))->notifyWritable();
    });
}

std::string RtmfpConnection::farID()
{
    std::string id;
    callOnRtmfpThread([&] { id = m_farID; });
    return id;
}
