#pragma once
// The records handed between the handshake decoders and the asynchronous
// keying steps: each is a job, holds references to what it names and
// releases them when destroyed.

#include "net/realtime/rtmfp/base/RtmfpBuffer.h"
#include "net/realtime/rtmfp/base/RtmfpSocketAddress.h"
#include "net/realtime/rtmfp/session/RtmfpJob.h"

#include <cstdint>

class RtmfpCertificate;
class RtmfpCryptoAdapter;
class RtmfpSession;
class RtmfpSessionCrypto;
struct RtmfpIIKeying;

// An accepted RHello of an opening session, through jobs 1 (the keying
// step: the initiator's key component and the IIKeying payload) and 2 (the
// session takes them and sends the IIKeying).
class RtmfpInitiatorKeyingRecord final : public RtmfpJob {
public:
    RtmfpInitiatorKeyingRecord(RtmfpSession* session, RtmfpCryptoAdapter* crypto, const RtmfpSocketAddress& responder, int32_t slot,
                               const uint8_t* cookie, size_t cookieLength);
    ~RtmfpInitiatorKeyingRecord() override;
    void complete(RtmfpInstance* instance, int type) override;

    RtmfpSession* session() const { return m_session; }
    const RtmfpSocketAddress& responder() const { return m_responder; }
    int32_t interfaceSlot() const { return m_slot; }
    const RtmfpBuffer& cookie() const { return m_cookie; }
    RtmfpBuffer& component() { return m_component; }
    RtmfpBuffer& payload() { return m_payload; }
    // The keying handle, released through the adapter while the record
    // owns it.
    void setKeys(RtmfpSessionCrypto* keys);
    RtmfpSessionCrypto* takeKeys();
    // The responder's certificate from the RHello, released with the
    // record unless the session takes it.
    void setCertificate(RtmfpCertificate* certificate) { m_certificate = certificate; }
    RtmfpCertificate* certificate() const { return m_certificate; }
    RtmfpCertificate* takeCertificate();

private:
    RtmfpSession* m_session;
    RtmfpCryptoAdapter* m_crypto;
    RtmfpCertificate* m_certificate = nullptr;
    RtmfpSocketAddress m_responder;
    int32_t m_slot;
    RtmfpBuffer m_cookie;
    RtmfpBuffer m_component;
    RtmfpBuffer m_payload;
    RtmfpSessionCrypto* m_keys = nullptr;
};

// An accepted IIKeying, through jobs 3 (keying) and 4 (the session).
class RtmfpPendingResponder final : public RtmfpJob {
public:
    // Takes over the certificate (the keying context).
    RtmfpPendingResponder(RtmfpCryptoAdapter* crypto, RtmfpCertificate* farCertificate, const RtmfpIIKeying& keying, const uint8_t* chunk,
                          size_t chunkLength, const RtmfpSocketAddress& from, int32_t slot);
    ~RtmfpPendingResponder() override;
    void complete(RtmfpInstance* instance, int type) override;

    uint32_t initiatorSessionId() const { return m_initiatorSessionId; }
    RtmfpCertificate* farCertificate() const { return m_farCertificate; }
    const RtmfpBuffer& keyComponent() const { return m_keyComponent; }
    // The chunk's value; the signature is its tail.
    const RtmfpBuffer& chunk() const { return m_chunk; }
    size_t signedLength() const { return m_signedLength; }
    const RtmfpSocketAddress& address() const { return m_address; }
    int32_t interfaceSlot() const { return m_slot; }
    // The keying step's results, handed over to the session.
    void setResult(RtmfpSessionCrypto* session, RtmfpBuffer* responderComponent);
    RtmfpSessionCrypto* takeSessionCrypto();
    const RtmfpBuffer* responderComponent() const { return m_responderComponent; }

private:
    RtmfpCryptoAdapter* m_crypto;
    uint32_t m_initiatorSessionId;
    RtmfpCertificate* m_farCertificate;
    RtmfpBuffer m_keyComponent;
    RtmfpBuffer m_chunk;
    size_t m_signedLength;
    RtmfpSocketAddress m_address;
    int32_t m_slot;
    RtmfpSessionCrypto* m_sessionCrypto = nullptr;
    RtmfpBuffer* m_responderComponent = nullptr;
};

// A received RIKeying (events 7, then 8): the signed part, the responder's key
// component and the signature.
class RtmfpRIKeyingRecord final : public RtmfpJob {
public:
    RtmfpRIKeyingRecord(RtmfpSession* session, const uint8_t* value, size_t signedLength, const uint8_t* component, size_t componentLength,
                        const uint8_t* signature, size_t signatureLength);
    ~RtmfpRIKeyingRecord() override;
    void complete(RtmfpInstance* instance, int type) override;

    RtmfpSession* session() const { return m_session; }
    const RtmfpBuffer& signedPart() const { return m_signedPart; }
    const RtmfpBuffer& keyComponent() const { return m_keyComponent; }
    const RtmfpBuffer& signature() const { return m_signature; }

private:
    RtmfpSession* m_session;
    RtmfpBuffer m_signedPart;
    RtmfpBuffer m_keyComponent;
    RtmfpBuffer m_signature;
};

// A step of one session: the responder's RIKeying built (5) and sent (6),
// and the flows told of a moved address (14).
class RtmfpSessionStep final : public RtmfpJob {
public:
    explicit RtmfpSessionStep(RtmfpSession* session);
    ~RtmfpSessionStep() override;
    void complete(RtmfpInstance* instance, int type) override;

    RtmfpSession* session() const { return m_session; }
    RtmfpBuffer& body() { return m_body; }

private:
    RtmfpSession* m_session;
    RtmfpBuffer m_body;
};

// A received Cookie Change (events 9, then 10): the new cookie, and a
// buffer for the rebuilt IIKeying.
class RtmfpCookieChangeRecord final : public RtmfpJob {
public:
    RtmfpCookieChangeRecord(RtmfpSession* session, const uint8_t* cookie, size_t length);
    ~RtmfpCookieChangeRecord() override;
    void complete(RtmfpInstance* instance, int type) override;

    RtmfpSession* session() const { return m_session; }
    const RtmfpBuffer& newCookie() const { return m_newCookie; }
    RtmfpBuffer& keying() { return m_keying; }

private:
    RtmfpSession* m_session;
    RtmfpBuffer m_newCookie;
    RtmfpBuffer m_keying;
};
