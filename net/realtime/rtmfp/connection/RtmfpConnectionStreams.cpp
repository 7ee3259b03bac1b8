// The stream records' flows: one sending flow per message kind, opened on
// first need toward the record's peer, back along a peer's control flow or
// along the server's return flow; each message written with its kind's
// limits; a stream sync on every flow of a record with two or more;
// incoming peer flows handed to records; and closing a record's flows.
// Everything here runs on the RTMFP thread except the calls' entry points.

#include "net/realtime/rtmfp/connection/RtmfpConnection.h"

#include "net/realtime/rtmfp/base/RtmfpBuffer.h"
#include "net/realtime/rtmfp/base/RtmfpList.h"
#include "net/realtime/rtmfp/base/RtmfpSocketAddress.h"
#include "net/realtime/rtmfp/connection/RtmfpFlowMessage.h"
#include "net/realtime/rtmfp/connection/RtmfpStreamRecord.h"
#include "net/realtime/rtmfp/crypto/RtmfpEndpointDiscriminator.h"
#include "net/realtime/rtmfp/session/RtmfpInstance.h"
#include "net/realtime/rtmfp/session/RtmfpRecvFlow.h"
#include "net/realtime/rtmfp/session/RtmfpSendFlow.h"
#include "net/realtime/rtmfp/session/RtmfpSession.h"
#include "net/realtime/rtmfp/signature/FlowSignature.h"
#include "net/realtime/rtmfp/signature/FlowSignatureCodec.h"
#include "net/realtime/rtmfp/signature/FlowSyncTable.h"

namespace {

constexpr uint8_t kMetadataOption = 0;

std::string hexOf(const uint8_t* bytes, size_t length)
{
    RtmfpBuffer text;
    text.appendHex(bytes, length);
    return std::string(reinterpret_cast<const char*>(text.data()), text.length());
}

} // namespace

// Returns a flow carrying one reference that the caller must hand to keepFlow or give up with
// close and release. The stream signature goes on as metadata because the receiving side reads the
// stream id from it in readStreamSignature. Returns null if the signature can't be encoded or
// attached, or the listener is refused.
RtmfpSendFlow* RtmfpConnection::newStreamFlow(int kind, bool connectionFlow, uint32_t streamId)
{
    auto* flow = new RtmfpSendFlow(m_instance, rtmfpstream::sendBufferCapacity(kind), rtmfpstream::flowPriority(kind, connectionFlow));
    const FlowSignature signature(false, streamId);
    uint8_t* metadata = nullptr;
    size_t length = 0;
    bool ok = m_codec->encode(&signature, &metadata, &length);
    if (ok) {
        ok = flow->addOption(kMetadataOption, metadata, length);
        m_codec->freeMetadata(metadata);
    }
    if (!ok || !flow->setListener(this)) {
        flow->close();
        flow->release();
        return nullptr;
    }
    return flow;
}

// Takes over the caller's reference whatever the outcome. After true, m_flows keeps the flow
// alive; after false, the flow is closed and the caller must not touch it again.
bool RtmfpConnection::keepFlow(RtmfpSendFlow* flow, RtmfpStreamSubRecord* owner)
{
    const bool kept = m_flows->append(flow) >= 0;
    if (kept) {
        flow->setOwner(owner);
        if (owner)
            owner->setFlow(flow);
        // Comes after the owner is set, since onWritable finds the record through the owner and
        // then asks for that record's queued message.
        flow->notifyWritable();
    } else {
        flow->close();
    }
    flow->release();
    return kept;
}

// Sends the flow back over the session that 'on' arrived by. Naming its flow id as the return
// association lets the far side tie the new flow to its own. A null 'on', or a session that isn't
// open, gives false and leaves the flow to the caller to close.
bool RtmfpConnection::aimAlong(RtmfpSendFlow* flow, RtmfpRecvFlow* on)
{
    RtmfpSession* session = on ? on->session() : nullptr;
    if (!session || session->state() != RtmfpSession::kOpen)
        return false;
    flow->bindSession(session);
    return session->addFlow(flow) && flow->associateReturn(on->flowId());
}

// Addresses a peer by identity instead of by a known session: the record's hex peer id is decoded
// to a fingerprint and encoded as an endpoint discriminator. An id that doesn't decode fails
// before the flow is changed.
bool RtmfpConnection::aimAtPeer(RtmfpSendFlow* flow, const RtmfpStreamRecord* record)
{
    RtmfpBuffer fingerprint;
    if (!fingerprint.appendHexDecoded(record->farPeerId.c_str()))
        return false;
    auto* wanted = new RtmfpEndpointDiscriminator;
    RtmfpBuffer identity;
    const bool ok = wanted->setFingerprint(fingerprint.data(), fingerprint.length()) && wanted->encode(&identity);
    wanted->release();
    if (!ok)
        return false;
    flow->setPeerIdentity(identity.data(), identity.length());
    // Through the server, its address is the one candidate: it introduces
    // the peer.
    RtmfpList candidates;
    RtmfpSession* server = m_serverFlow ? m_serverFlow->session() : nullptr;
    if (server) {
        auto* address = new RtmfpSocketAddress;
        address->assign(server->farAddress());
        candidates.append(address);
        address->release();
    }
    // Having a session already is as good as having candidates accepted, so either one counts as
    // aimed.
    return flow->addCandidates(candidates, 0, 0) || flow->session();
}

// Returns the existing flow of this kind or opens one, so callers may ask before every message.
// The returned pointer is borrowed. Without a record the kind is ignored and the result is the
// server flow, which may be null.
RtmfpSendFlow* RtmfpConnection::openFlow(int kind, RtmfpStreamRecord* record)
{
    if (m_state != kRunning)
        return nullptr;
    if (!record)
        return m_serverFlow;
    if (record->closing)
        return nullptr;
    RtmfpStreamSubRecord* sub = record->sub(kind);
    if (sub->flow)
        return sub->flow;
    RtmfpSendFlow* flow = newStreamFlow(kind, false, record->streamId);
    if (!flow)
        return nullptr;
    // The route is chosen in order: a peer's control flow, then the far peer id, then the server's
    // return flow. A record attached to a peer's flow that has since lost its control flow gets no
    // new flow, since the peer is not contacted afresh for it.
    bool aimed = false;
    if (record->control)
        aimed = aimAlong(flow, record->control);
    else if (!record->farPeerId.empty())
        aimed = !record->attachedPeerFlow && aimAtPeer(flow, record);
    else
        aimed = aimAlong(flow, m_serverReturnFlow);
    if (!aimed) {
        flow->close();
        flow->release();
        return nullptr;
    }
    keepRecord(record);
    if (!keepFlow(flow, sub))
        return nullptr;
    // A new flow changes the record's flow count, so the sync is composed again to cover it.
    sendSync(record);
    return flow;
}

// Handles are positive, so a result of 0 or less means absent; the check keeps a record from being
// listed twice when its second flow opens.
void RtmfpConnection::keepRecord(RtmfpStreamRecord* record)
{
    if (m_records->find(record) <= 0)
        m_records->append(record);
}

void RtmfpConnection::sendSync(RtmfpStreamRecord* record)
{
    uint8_t sync[kStreamSyncLength];
    if (!record || !m_syncs.compose(record->flowCount(), sync))
        return;
    // The same bytes go on each open flow, so the receiver meets one sync id and count on all of
    // them.
    for (int kind = 0; kind < RtmfpStreamRecord::kKinds; ++kind) {
        if (RtmfpSendFlow* flow = record->sub(kind)->flow)
            flow->write(sync, sizeof sync);
    }
}

bool RtmfpConnection::send(RtmfpStreamRecord* record, const RtmfpStreamMessage& message)
{
    const int kind = rtmfpstream::messageKind(message.type);
    // Between media and data the record's flows are synchronised.
    const int messageKind = kind == rtmfpstream::kData ? 1 : (kind == rtmfpstream::kOther ? m_lastMessageKind : 2);
    if (m_lastMessageKind && messageKind != m_lastMessageKind)
        sendSync(record);
    m_lastMessageKind = messageKind;
    RtmfpSendFlow* flow = openFlow(kind, record);
    if (!flow)
        return false;
    std::vector<uint8_t> body;
    rtmfpstream::writeFlowMessage(message, record ? record->baseTimeSeconds * 1000 : 0, &body);
    // The connection's own messages always go reliably.
    const rtmfpstream::Reliability reliable = record ? record->reliable : rtmfpstream::Reliability { true, true, true };
    const bool partial = rtmfpstream::sentPartially(kind, message.payload.data(), message.payload.size(), reliable);
    // The time limits depend on the session's current retransmission timeout, so they are worked
    // out for each message.
    const rtmfpstream::MessageLimits limits = rtmfpstream::messageLimits(partial, int32_t(flow->sessionRto()));
    return flow->write(body.data(), body.size(), limits.startWithin, limits.finishWithin);
}

bool RtmfpConnection::sendMessage(RtmfpStreamRecord* record, RtmfpStreamMessage message)
{
    // Marshalled: the record is only ever retained and released on the
    // RTMFP thread, and the caller keeps it while it waits.
    bool sent = false;
    callOnRtmfpThread([&] { sent = send(record, message); });
    return sent;
}

// Empties the record's queue in one go, where onWritable takes a single message per turn. True
// means the loop ran, not that each write succeeded.
bool RtmfpConnection::flushStream(RtmfpStreamRecord* record)
{
    if (!record)
        return false;
    return callOnRtmfpThread([this, record] {
        RtmfpStreamMessage message;
        while (m_owner->takeOutgoing(record, message))
            send(record, message);
    }) == RtmfpCallQueue::Result::Ran;
}

bool RtmfpConnection::openStreamFlows(RtmfpStreamRecord* record)
{
    bool opened = false;
    callOnRtmfpThread([&] { opened = record && openFlow(rtmfpstream::kData, record); });
    return opened;
}

// Each nonce byte becomes two hex digits, so 32 bytes give 64 characters; the buffer limits a
// nonce to 64 bytes.
std::string RtmfpConnection::nonceHex(const RtmfpFlow* flow, bool nearSide)
{
    uint8_t nonce[64];
    const size_t n = nearSide ? flow->nearNonce(nonce, sizeof nonce) : flow->farNonce(nonce, sizeof nonce);
    return hexOf(nonce, n);
}

void RtmfpConnection::fillNonces(RtmfpStreamRecord* record, const RtmfpFlow* flow)
{
    record->nearNonce = nonceHex(flow, true);
    record->farNonce = nonceHex(flow, false);
}

// Gives a peer's held flow to a record, or refuses it when the record is null. True only if the
// flow was still usable and is now the record's control flow.
bool RtmfpConnection::attachIncomingFlow(RtmfpStreamRecord* record, int32_t pending)
{
    bool attached = false;
    callOnRtmfpThread([&] {
        auto at = std::find_if(m_pending.begin(), m_pending.end(), [&](const auto& p) { return p.first == pending; });
        if (at == m_pending.end())
            return;
        PendingFlow entry = at->second;
        // Removed before anything is decided, so a pending id works once. The copied entry still
        // carries the reference onNewRecvFlow took, and each path below releases it.
        m_pending.erase(at);
        RtmfpRecvFlow* flow = entry.flow;
        if (!record) {
            // Handed to no stream: the peer hears its flow refused.
            flow->reject();
            flow->release();
            return;
        }
        uint32_t streamId = 0;
        bool flag = false;
        if (!entry.ended && flow->isOpen() && rtmfpstream::readStreamSignature(m_codec, flow, &streamId, &flag)) {
            record->streamId = entry.streamId;
            record->incoming.append(flow);
            // From here openFlow sends the record's flows back along this one instead of
            // contacting the peer by id.
            record->control = flow;
            auto* far = new RtmfpEndpointDiscriminator;
            RtmfpSession* session = flow->session();
            if (session && session->farCertificate() && far->setFromCertificate(session->farCertificate()) && far->peerId())
                record->farPeerId = far->peerId();
            far->release();
            record->attachedPeerFlow = true;
            // Owning it through the data sub-record lets onMessage find the record, and lets
            // onRecvFlowEnded treat the end of this flow as a possible end of the stream.
            flow->setOwner(record->sub(rtmfpstream::kData));
            flow->setDeliveryMode(rtmfpstream::deliveryModeOf(flag));
            fillNonces(record, flow);
            keepRecord(record);
            ++m_peerStreams;
            attached = true;
        }
        flow->release();
    });
    return attached;
}

void RtmfpConnection::closeSubFlow(RtmfpStreamRecord* record, int kind)
{
    RtmfpStreamSubRecord* sub = record->sub(kind);
    RtmfpSendFlow* flow = sub->flow;
    if (!flow)
        return;
    // The extra reference keeps the flow alive while the sub-record and m_flows let go of it,
    // until close has run.
    flow->retain();
    sub->setFlow(nullptr);
    dropFlow(flow);
    flow->close();
    flow->release();
}

// Acts once per record, so m_peerStreams drops by one at most here; closeStream tests closedByPeer
// to avoid counting the same stream again. Setting 'closing' stops openFlow from opening more
// flows.
void RtmfpConnection::markClosedByPeer(RtmfpStreamRecord* record)
{
    if (record->closedByPeer)
        return;
    record->closedByPeer = true;
    record->closing = true;
    if (record->attachedPeerFlow)
        --m_peerStreams;
}

void RtmfpConnection::closeRecordFlows(RtmfpStreamRecord* record)
{
    rtmfpRelease(record->syncs);
    record->syncs = nullptr;
    // Set before the flows close, so that their ending isn't taken for the peer closing the
    // stream.
    record->closedItself = true;
    record->control = nullptr;
    while (auto* flow = static_cast<RtmfpRecvFlow*>(record->incoming.first())) {
        flow->retain();
        // Leaves the list before it is closed, so the loop always advances and a later end event
        // finds nothing to remove.
        record->incoming.removeFirst();
        flow->close();
        flow->release();
    }
    for (int kind = 0; kind < RtmfpStreamRecord::kKinds; ++kind)
        closeSubFlow(record, kind);
}

bool RtmfpConnection::closeStreamFlow(RtmfpStreamSubRecord* sub)
{
    bool closed = false;
    callOnRtmfpThread([&] {
        // A null sub stands for the connection's own server flow. The result tells whether there
        // was a flow to close.
        if (sub) {
            closed = sub->flow != nullptr;
            closeSubFlow(sub->record, sub->kind);
            return;
        }
        RtmfpSendFlow* flow = m_serverFlow;
        if (!flow)
            return;
        m_serverFlow = nullptr;
        dropFlow(flow);
        flow->close();
        closed = true;
    });
    return closed;
}

bool RtmfpConnection::closeStream(RtmfpStreamRecord* record)
{
    if (!record)
        return false;
    return callOnRtmfpThread([this, record] {
        closeRecordFlows(record);
        if (record->attachedPeerFlow && !record->closedByPeer)
            --m_peerStreams;
        record->closing = true;
        // The list entry goes last, after the final use of the record's fields.
        const int32_t handle = m_records->find(record);
        if (handle > 0)
            m_records->remove(handle);
    }) == RtmfpCallQueue::Result::Ran;
}
