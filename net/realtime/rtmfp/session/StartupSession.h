#pragma once
// Session id 0: takes every startup-mode packet, decodes its handshake
// chunks and hands each to the instance's responder or to the opening
// session it answers; and owns the single-chunk response queue every
// out-of-band chunk leaves through (handshake replies, IHello and IIKeying,
// RIKeying, a session's Ping). Each record leaves in a packet of its own,
// in queuing order per interface, at priority 3.

#include "net/realtime/rtmfp/base/RtmfpBuffer.h"
#include "net/realtime/rtmfp/base/RtmfpSocketAddress.h"
#include "net/realtime/rtmfp/session/RtmfpSessionBase.h"

#include <cstdint>

class RtmfpList;

// One queued single-chunk packet; holds a reference to its owning session.
class RtmfpHandshakeResponse final : public RtmfpObject {
public:
    RtmfpHandshakeResponse(uint8_t chunkType, const uint8_t* payload, size_t length, RtmfpSessionBase* owner, uint32_t farSessionId,
                           int32_t interfaceSlot, const RtmfpSocketAddress& destination, bool startup, bool activity);
    ~RtmfpHandshakeResponse() override;

    uint8_t chunkType;
    uint32_t farSessionId;
    RtmfpSessionBase* owner;
    int32_t interfaceSlot;
    bool startup;
    // Whether sending it counts as send activity (the idle sweep's own
    // probes do not).
    bool activity;
    RtmfpSocketAddress destination;
    RtmfpBuffer payload;
};

class StartupSession final : public RtmfpSessionBase {
public:
    explicit StartupSession(RtmfpInstance* instance);
    ~StartupSession() override;

    // One record for the interface slot, or one for every interface when
    // the slot is negative; the owner (none for startup packets) seals it.
    bool queueResponse(uint8_t chunkType, const uint8_t* payload, size_t length, RtmfpSessionBase* owner, uint32_t farSessionId,
                       int32_t interfaceSlot, const RtmfpSocketAddress& destination, bool startup, bool activity = true);
    int32_t queuedCount() const;
    bool isIdle() const { return queuedCount() == 0; }

    int service(int32_t interfaceSlot, int32_t interfaceId, int priority) override;
    RtmfpSessionCrypto* encryptionContext() override;
    void onPacket(const RtmfpSocketAddress& from, uint32_t sessionId, int32_t interfaceSlot) override;

private:
    bool queueOne(uint8_t chunkType, const uint8_t* payload, size_t length, RtmfpSessionBase* owner, uint32_t farSessionId, int32_t slot,
                  const RtmfpSocketAddress& destination, bool startup, bool activity);
    bool send(RtmfpHandshakeResponse* record, int32_t interfaceId);
    bool dispatch(uint8_t type, const uint8_t* value, uint32_t length, const RtmfpSocketAddress& from, int32_t slot);

    RtmfpList* m_queue;
};
