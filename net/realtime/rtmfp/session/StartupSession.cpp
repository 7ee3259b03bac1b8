/*
 * Turns queued handshake records into single-chunk packets and passes arriving startup chunks to
 * the instance. On the way out, queueResponse files a record and asks for a turn on its interface;
 * service later picks the first record for that interface, and send builds, seals and transmits
 * it. On the way in, onPacket walks the instance's packet and dispatch decodes each known chunk
 * before handing it on. Building and reading both use the instance's one packet object, so neither
 * may count on its contents afterwards.
 */
#include "net/realtime/rtmfp/session/StartupSession.h"

#include "net/realtime/rtmfp/base/RtmfpList.h"
#include "net/realtime/rtmfp/crypto/RtmfpCryptoAdapter.h"
#include "net/realtime/rtmfp/session/RtmfpHandshakeChunks.h"
#include "net/realtime/rtmfp/session/RtmfpInstance.h"
#include "net/realtime/rtmfp/session/RtmfpInterface.h"
#include "net/realtime/rtmfp/session/RtmfpPlatform.h"

RtmfpHandshakeResponse::RtmfpHandshakeResponse(uint8_t chunkType, const uint8_t* bytes, size_t length, RtmfpSessionBase* owner,
                                               uint32_t farSessionId, int32_t interfaceSlot, const RtmfpSocketAddress& destination,
                                               bool startup, bool activity)
    : chunkType(chunkType), farSessionId(farSessionId), owner(owner), interfaceSlot(interfaceSlot), startup(startup), activity(activity)
{
    // Paired with the release in the destructor, so the owner is still there to seal the packet
    // when the record's turn comes.
    rtmfpRetain(owner);
    this->destination.assign(destination);
    payload.append(bytes, length);
}

RtmfpHandshakeResponse::~RtmfpHandshakeResponse() { rtmfpRelease(owner); }

StartupSession::StartupSession(RtmfpInstance* instance) : RtmfpSessionBase(instance), m_queue(new RtmfpList) {}

StartupSession::~StartupSession() { m_queue->release(); }

int32_t StartupSession::queuedCount() const { return m_queue->count(); }

RtmfpSessionCrypto* StartupSession::encryptionContext() { return instance()->crypto()->defaultSessionCrypto(); }

bool StartupSession::queueOne(uint8_t chunkType, const uint8_t* payload, size_t length, RtmfpSessionBase* owner, uint32_t farSessionId,
                              int32_t slot, const RtmfpSocketAddress& destination, bool startup, bool activity)
{
    // Three bytes of the limit are kept back for the chunk's type byte and two-byte length.
    if (!instance()->hasInterface(slot) || length > RtmfpPacket::kStartupLimit - 3)
        return false;
    auto* record = new RtmfpHandshakeResponse(chunkType, payload, length, owner, farSessionId, slot, destination, startup, activity);
    // The constructor cannot report a failed append, so a payload shorter than asked for is found
    // here and not queued.
    const bool queued = record->payload.length() == length && m_queue->append(record) > 0;
    record->release();
    return queued && instance()->requestTurn(slot, this, RtmfpInstance::kResponsePriority);
}

bool StartupSession::queueResponse(uint8_t chunkType, const uint8_t* payload, size_t length, RtmfpSessionBase* owner, uint32_t farSessionId,
                                   int32_t interfaceSlot, const RtmfpSocketAddress& destination, bool startup, bool activity)
{
    if (interfaceSlot >= 0)
        return queueOne(chunkType, payload, length, owner, farSessionId, interfaceSlot, destination, startup, activity);
    const RtmfpList& interfaces = instance()->interfaces();
    bool queued = false;
    // Every interface is tried even after one refuses, and a single success is enough for true.
    for (int32_t slot = interfaces.next(0); slot > 0; slot = interfaces.next(slot))
        queued |= queueOne(chunkType, payload, length, owner, farSessionId, slot, destination, startup, activity);
    return queued;
}

bool StartupSession::send(RtmfpHandshakeResponse* record, int32_t interfaceId)
{
    RtmfpPacket& packet = instance()->packet();
    // A record without an owner is sealed by this session, with the default session crypto.
    RtmfpSessionBase* sealer = record->owner ? record->owner : this;
    packet.beginPacket(RtmfpPacket::kStartupLimit, record->startup);
    if (!packet.startChunk(record->chunkType) || !packet.appendToChunk(record->payload.data(), record->payload.length()) ||
        !sealer->preparePacket(packet) ||
        !packet.finishPacket(instance()->crypto(), sealer->encryptionContext(), record->farSessionId, instance()->now()))
        return false;
    if (record->activity)
        instance()->noteSendActivity();
    return instance()->platform()->sendDatagram(interfaceId, record->destination, packet.datagram(), packet.datagramLength());
}

int StartupSession::service(int32_t interfaceSlot, int32_t interfaceId, int)
{
    int result = kNothingSent;
    int32_t handle = m_queue->next(0);
    while (handle > 0) {
        auto* record = static_cast<RtmfpHandshakeResponse*>(m_queue->get(handle));
        // No turn would ever come for a record whose interface is gone, so it is removed. The walk
        // starts again from the head because the removed handle can no longer be followed.
        if (!instance()->hasInterface(record->interfaceSlot)) {
            m_queue->remove(handle);
            handle = m_queue->next(0);
            continue;
        }
        if (record->interfaceSlot != interfaceSlot) {
            handle = m_queue->next(handle);
            continue;
        }
        // Read before the removal, while the handle still has a successor to ask for.
        const int32_t after = m_queue->next(handle);
        // Held across the send, because removal gives up the queue's hold on the record.
        record->retain();
        m_queue->remove(handle);
        // A record that cannot be built or sealed is dropped; the next goes.
        const bool sent = send(record, interfaceId);
        record->release();
        if (sent) {
            // The count covers all interfaces, so kSentMore can also mean that the remaining
            // records wait for another one.
            result = m_queue->count() ? kSentMore : kSentDone;
            break;
        }
        handle = after;
    }
    // An empty queue may be the last thing a closing instance waits for, so it is told to look
    // again.
    if (instance()->isClosing() && !m_queue->count())
        instance()->checkCloseFinished();
    return result;
}

bool StartupSession::dispatch(uint8_t type, const uint8_t* value, uint32_t length, const RtmfpSocketAddress& from, int32_t slot)
{
    switch (type) {
    case kChunkIHello: {
        RtmfpIHello hello;
        return decodeIHello(value, length, &hello) && instance()->onIHello(hello, from, slot, false);
    }
    case kChunkRHello: {
        RtmfpRHello hello;
        return decodeRHello(value, length, &hello) && instance()->onRHello(hello, from, slot);
    }
    case kChunkIIKeying: {
        RtmfpIIKeying keying;
        return decodeIIKeying(value, length, &keying) && instance()->onIIKeying(keying, value, length, from, slot);
    }
    case kChunkRedirect: {
        RtmfpBytesView tag;
        RtmfpList destinations;
        return decodeRedirect(value, length, &tag, &destinations) && instance()->onRedirect(tag, destinations, from);
    }
    // True lets the walk go on past an unknown type; a failed decode or a refusal by the instance
    // ends it.
    default:
        return true;
    }
}

void StartupSession::onPacket(const RtmfpSocketAddress& from, uint32_t, int32_t interfaceSlot)
{
    RtmfpPacket& packet = instance()->packet();
    if (packet.mode() != RtmfpPacket::kModeStartup)
        return;
    uint8_t type = 0;
    uint32_t length = 0;
    while (const uint8_t* value = packet.nextChunk(&type, &length))
        if (!dispatch(type, value, length, from, interfaceSlot))
            return;
}
