#pragma once
// The base of the two session kinds of an instance: the startup session
// (id 0, the handshake) and the sessions of the table. The interfaces'
// queues ask a session for a packet with service; the instance hands it the
// packets that arrive for its id.

#include "net/realtime/rtmfp/base/RtmfpObject.h"

#include <cstddef>
#include <cstdint>

class RtmfpInstance;
class RtmfpPacket;
class RtmfpSessionCrypto;
class RtmfpSocketAddress;

class RtmfpSessionBase : public RtmfpObject {
public:
    enum ServiceResult : int { kNothingSent = 0, kSentDone = 1, kSentMore = 2 };

    explicit RtmfpSessionBase(RtmfpInstance* instance) : m_instance(instance) {}

    // Writes and sends what is due on the interface at that priority.
    virtual int service(int32_t interfaceSlot, int32_t interfaceId, int priority) = 0;
    // The key context outgoing packets are sealed with and arriving ones
    // opened with.
    virtual RtmfpSessionCrypto* encryptionContext() = 0;
    // Run before a packet is sealed (mode bits, timestamp echo).
    virtual bool preparePacket(RtmfpPacket& packet) { return true; }
    // A decrypted packet in the instance's packet state.
    virtual void onPacket(const RtmfpSocketAddress& from, uint32_t sessionId, int32_t interfaceSlot) = 0;
    // A datagram that did not decrypt (it may have come before the keys).
    virtual void holdEarlyPacket(const RtmfpSocketAddress& from, int32_t interfaceSlot, const uint8_t* datagram, size_t length) {}

    RtmfpInstance* instance() const { return m_instance; }

private:
    RtmfpInstance* m_instance;
};
