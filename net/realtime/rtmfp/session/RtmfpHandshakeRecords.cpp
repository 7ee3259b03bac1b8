/*
 * Carries the state of a handshake through steps that run as jobs. A record gathers its inputs
 * when it is built, and complete() then uses the event type to choose the session or instance
 * method that does the work, mostly handing over the record itself so that results can be stored
 * in it or taken out. Records hold references to the session or crypto adapter they need, so these
 * outlive a pending job. Keys and certificates have one owner: the take methods pass them on, and
 * what is left is released with the record.
 */
#include "net/realtime/rtmfp/session/RtmfpHandshakeRecords.h"

#include "net/realtime/rtmfp/crypto/RtmfpCryptoAdapter.h"
#include "net/realtime/rtmfp/session/RtmfpHandshakeChunks.h"
#include "net/realtime/rtmfp/session/RtmfpInstance.h"
#include "net/realtime/rtmfp/session/RtmfpSession.h"

// The address and cookie go into the record's own members, as the job may run after the caller's
// data is gone.
RtmfpInitiatorKeyingRecord::RtmfpInitiatorKeyingRecord(RtmfpSession* session, RtmfpCryptoAdapter* crypto, const RtmfpSocketAddress& responder,
                                                       int32_t slot, const uint8_t* cookie, size_t cookieLength)
    : m_session(session), m_crypto(crypto), m_slot(slot)
{
    session->retain();
    crypto->retain();
    m_responder.assign(responder);
    m_cookie.append(cookie, cookieLength);
}

RtmfpInitiatorKeyingRecord::~RtmfpInitiatorKeyingRecord()
{
    // Keys and certificate are released through the adapter, so this must happen before the
    // adapter's own reference is dropped.
    setKeys(nullptr);
    if (m_certificate)
        m_crypto->releaseCertificate(m_certificate);
    m_session->release();
    m_crypto->release();
}

// One record serves both steps, so what the build step stores in it is there for the send step.
// Other types do nothing.
void RtmfpInitiatorKeyingRecord::complete(RtmfpInstance*, int type)
{
    if (type == kJobInitiatorKeying)
        m_session->buildInitiatorKeying(this);
    else if (type == kJobInitiatorKeyingDone)
        m_session->sendInitiatorKeying(this);
}

// Ownership moves to the caller. Clearing the field stops the destructor from releasing the
// certificate a second time; a second call returns null.
RtmfpCertificate* RtmfpInitiatorKeyingRecord::takeCertificate()
{
    RtmfpCertificate* certificate = m_certificate;
    m_certificate = nullptr;
    return certificate;
}

// Takes ownership of the new keys and releases the old ones first, so the argument must not be the
// set already held. Null just clears.
void RtmfpInitiatorKeyingRecord::setKeys(RtmfpSessionCrypto* keys)
{
    if (m_keys)
        m_crypto->releaseSessionCrypto(m_keys);
    m_keys = keys;
}

RtmfpSessionCrypto* RtmfpInitiatorKeyingRecord::takeKeys()
{
    RtmfpSessionCrypto* keys = m_keys;
    m_keys = nullptr;
    return keys;
}

// Takes over farCertificate without retaining it; the destructor releases it. The signature view
// must point into chunk, since the signed length is the distance between them: a signature that
// starts 201 bytes in gives 201.
RtmfpPendingResponder::RtmfpPendingResponder(RtmfpCryptoAdapter* crypto, RtmfpCertificate* farCertificate, const RtmfpIIKeying& keying,
                                             const uint8_t* chunk, size_t chunkLength, const RtmfpSocketAddress& from, int32_t slot)
    : m_crypto(crypto), m_initiatorSessionId(keying.initiatorSessionId), m_farCertificate(farCertificate),
      m_signedLength(size_t(keying.signature.bytes - chunk)), m_slot(slot)
{
    crypto->retain();
    m_keyComponent.append(keying.keyComponent.bytes, keying.keyComponent.length);
    m_chunk.append(chunk, chunkLength);
    m_address.assign(from);
}

RtmfpPendingResponder::~RtmfpPendingResponder()
{
    m_crypto->releaseCertificate(m_farCertificate);
    if (m_sessionCrypto)
        m_crypto->releaseSessionCrypto(m_sessionCrypto);
    rtmfpRelease(m_responderComponent);
    m_crypto->release();
}

// These steps go to the instance, not to a session, as this record holds none.
void RtmfpPendingResponder::complete(RtmfpInstance* instance, int type)
{
    if (type == kJobResponderKeying)
        instance->runResponderKeying(this);
    else if (type == kJobResponderSession)
        instance->runResponderSession(this);
}

// Takes ownership of both arguments and lets go of an earlier result, so neither may be the object
// already held.
void RtmfpPendingResponder::setResult(RtmfpSessionCrypto* session, RtmfpBuffer* responderComponent)
{
    if (m_sessionCrypto)
        m_crypto->releaseSessionCrypto(m_sessionCrypto);
    rtmfpRelease(m_responderComponent);
    m_sessionCrypto = session;
    m_responderComponent = responderComponent;
}

// Moves only the session crypto out; the responder component stays with the record until it is
// replaced or destroyed.
RtmfpSessionCrypto* RtmfpPendingResponder::takeSessionCrypto()
{
    RtmfpSessionCrypto* session = m_sessionCrypto;
    m_sessionCrypto = nullptr;
    return session;
}

// Keeps the signed bytes apart from the signature, so the signature can still be checked once the
// received packet is gone. The signed part also contains the key component, which is stored again
// on its own.
RtmfpRIKeyingRecord::RtmfpRIKeyingRecord(RtmfpSession* session, const uint8_t* value, size_t signedLength, const uint8_t* component,
                                         size_t componentLength, const uint8_t* signature, size_t signatureLength)
    : m_session(session)
{
    session->retain();
    m_signedPart.append(value, signedLength);
    m_keyComponent.append(component, componentLength);
    m_signature.append(signature, signatureLength);
}

RtmfpRIKeyingRecord::~RtmfpRIKeyingRecord() { m_session->release(); }

void RtmfpRIKeyingRecord::complete(RtmfpInstance*, int type)
{
    if (type == kJobRIKeying)
        m_session->completeInitiatorKeys(this);
    else if (type == kJobOpenAsInitiator)
        m_session->openAsInitiator(this);
}

// Carries no data beyond the session reference, which is enough for steps that find their input in
// the session.
RtmfpSessionStep::RtmfpSessionStep(RtmfpSession* session) : m_session(session) { session->retain(); }

RtmfpSessionStep::~RtmfpSessionStep() { m_session->release(); }

void RtmfpSessionStep::complete(RtmfpInstance*, int type)
{
    if (type == kJobBuildResponderKeying)
        m_session->buildResponderKeying(this);
    else if (type == kJobSendResponderKeying)
        m_session->sendResponderKeying(this);
    else if (type == kJobAddressChanged)
        m_session->notifyAddressChange();
}

// The new cookie travels with the record from the rebuild step to the resend step.
RtmfpCookieChangeRecord::RtmfpCookieChangeRecord(RtmfpSession* session, const uint8_t* cookie, size_t length) : m_session(session)
{
    session->retain();
    m_newCookie.append(cookie, length);
}

RtmfpCookieChangeRecord::~RtmfpCookieChangeRecord() { m_session->release(); }

void RtmfpCookieChangeRecord::complete(RtmfpInstance*, int type)
{
    if (type == kJobCookieChange)
        m_session->rebuildInitiatorKeying(this);
    else if (type == kJobResendInitiatorKeying)
        m_session->resendInitiatorKeying(this);
}
