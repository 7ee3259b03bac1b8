#pragma once
// A session of the instance's table, as far as the handshake takes it: the
// initiator's opening (IHello, the RHello's cookie and certificate, IIKeying,
// the RIKeying's keys), the responder's session made from an accepted
// IIKeying (its RIKeying, kept to answer a repeated IIKeying), the three
// handshake chunks an established session decodes (RIKeying, Cookie
// Change, Forwarded IHello), the empty Ping of a probe, and closing. Flows,
// acknowledgements and the rest of the chunk walk are not here yet.

#include "net/realtime/rtmfp/base/RtmfpBuffer.h"
#include "net/realtime/rtmfp/base/RtmfpSocketAddress.h"
#include "net/realtime/rtmfp/session/RtmfpSessionBase.h"

#include <cstdint>

class RtmfpCertificate;
class RtmfpCryptoAdapter;
class RtmfpCookieChangeRecord;
class RtmfpInitiatorKeyingRecord;
class RtmfpPendingResponder;
class RtmfpRIKeyingRecord;

class RtmfpSession final : public RtmfpSessionBase {
public:
    enum State : int { kIdle = 0, kIHelloSent = 1, kKeying = 2, kOpen = 3, kNearClose = 4, kFarClose = 5, kClosed = 6 };

    explicit RtmfpSession(RtmfpInstance* instance);
    ~RtmfpSession() override;

    uint32_t id() const { return m_id; }
    // The slot the instance's table put the session in.
    void setId(uint32_t id) { m_id = id; }
    int state() const { return m_state; }
    bool isResponder() const { return m_responder; }
    uint32_t farSessionId() const { return m_farSessionId; }
    const RtmfpSocketAddress& farAddress() const { return m_farAddress; }
    int32_t interfaceSlot() const { return m_slot; }
    const RtmfpCertificate* farCertificate() const { return m_farCertificate; }
    RtmfpSessionCrypto* keys() const { return m_keys; }
    const RtmfpBuffer* tag() const { return m_tag; }
    int32_t activityTime() const { return m_activityTime; }
    bool closing() const { return m_state >= kNearClose; }
    int closeReason() const { return m_closeReason; }
    uint32_t pingsReceived() const { return m_pingsReceived; }
    uint32_t probesSent() const { return m_probesSent; }

    int service(int32_t interfaceSlot, int32_t interfaceId, int priority) override;
    RtmfpSessionCrypto* encryptionContext() override;
    bool preparePacket(RtmfpPacket& packet) override;
    void onPacket(const RtmfpSocketAddress& from, uint32_t sessionId, int32_t interfaceSlot) override;

    // Initiator: an IHello for the discriminator to the address, on one
    // interface (-1: every interface).
    bool openTo(const RtmfpBuffer& discriminator, const RtmfpSocketAddress& address, int32_t slot);
    bool isHeadingFor(const RtmfpSocketAddress& address) const;
    // The RHello for this session's tag: IIKeying with the cookie echo.
    bool onRHello(const uint8_t* cookie, size_t cookieLength, const uint8_t* certificate, size_t certificateLength,
                  const RtmfpSocketAddress& from, int32_t slot);
    // While the IHello is unanswered, the IHello goes to each destination
    // too.
    void onRedirect(const RtmfpList& destinations);
    const RtmfpBuffer& cookie() const { return m_cookie; }
    // Event 1, 2, 7 and 9 completions.
    void runInitiatorKeying(RtmfpInitiatorKeyingRecord* record);
    void completeInitiatorKeying(RtmfpInitiatorKeyingRecord* record);
    void completeRIKeying(RtmfpRIKeyingRecord* record);
    void completeCookieChange(RtmfpCookieChangeRecord* record);

    // Responder: takes over the accepted IIKeying's keys and answers with
    // RIKeying.
    bool openAsResponder(RtmfpPendingResponder* job);
    bool recognisesKeying(const uint8_t* chunk, size_t length) const;
    bool resendResponderKeying();

    // The session-side handshake decoders; false for a malformed chunk.
    bool onRIKeying(const uint8_t* value, size_t length);
    bool onCookieChange(const uint8_t* value, size_t length);
    bool onForwardedIHello(const uint8_t* value, size_t length);

    // An empty Ping through the startup session; 'activity' says whether
    // sending it postpones the idle sweep.
    bool probe(bool activity = true);
    void close(int reason);

private:
    bool queueChunk(uint8_t type, const RtmfpBuffer& value, bool startup, bool activity);
    bool buildIIKeying(const RtmfpBuffer& cookie, const RtmfpBuffer& component, RtmfpBuffer& out) const;
    bool sendIIKeying();
    void forget();

    RtmfpCryptoAdapter* m_crypto;
    uint32_t m_id = 0;
    int m_state = kIdle;
    bool m_responder = false;
    bool m_acceptsCookieChange = false;
    uint32_t m_farSessionId = 0;
    RtmfpSocketAddress m_farAddress;
    int32_t m_slot = -1;
    RtmfpBuffer* m_tag = nullptr;
    RtmfpBuffer m_discriminator;
    RtmfpBuffer m_hello;
    RtmfpBuffer m_cookie;
    RtmfpCertificate* m_farCertificate = nullptr;
    RtmfpSessionCrypto* m_keys = nullptr;
    RtmfpBuffer* m_ownComponent = nullptr;
    RtmfpBuffer m_keyingChunk;
    RtmfpBuffer m_responderKeying;
    int32_t m_activityTime = 0;
    int m_closeReason = 0;
    uint32_t m_pingsReceived = 0;
    uint32_t m_probesSent = 0;
    bool m_addressMapped = false;
};
