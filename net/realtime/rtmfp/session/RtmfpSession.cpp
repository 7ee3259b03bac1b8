#include "net/realtime/rtmfp/session/RtmfpSession.h"

#include "net/realtime/rtmfp/base/RtmfpEncoding.h"
#include "net/realtime/rtmfp/base/RtmfpList.h"
#include "net/realtime/rtmfp/crypto/RtmfpCryptoAdapter.h"
#include "net/realtime/rtmfp/session/RtmfpHandshakeChunks.h"
#include "net/realtime/rtmfp/session/RtmfpHandshakeRecords.h"
#include "net/realtime/rtmfp/session/RtmfpInstance.h"
#include "net/realtime/rtmfp/session/StartupSession.h"

namespace {

bool appendWord(uint32_t value, RtmfpBuffer& out)
{
    const uint8_t bytes[4] = { uint8_t(value >> 24), uint8_t(value >> 16), uint8_t(value >> 8), uint8_t(value) };
    return out.append(bytes, 4);
}

bool appendCounted(const uint8_t* bytes, size_t length, RtmfpBuffer& out) { return appendVlu(length, &out) && out.append(bytes, length); }

// RFC 7016's session modes in the flags byte.
constexpr uint32_t kModeInitiator = 1;
constexpr uint32_t kModeResponder = 2;

}

RtmfpSession::RtmfpSession(RtmfpInstance* instance)
    : RtmfpSessionBase(instance), m_crypto(instance->crypto()), m_activityTime(instance->now())
{
    m_crypto->retain();
}

RtmfpSession::~RtmfpSession()
{
    rtmfpRelease(m_tag);
    rtmfpRelease(m_ownComponent);
    if (m_farCertificate)
        m_crypto->releaseCertificate(m_farCertificate);
    if (m_keys)
        m_crypto->releaseSessionCrypto(m_keys);
    m_crypto->release();
}

int RtmfpSession::service(int32_t, int32_t, int) { return kNothingSent; }

RtmfpSessionCrypto* RtmfpSession::encryptionContext()
{
    if (m_state == kOpen && m_keys && m_keys->hasKeys())
        return m_keys;
    return instance()->crypto()->defaultSessionCrypto();
}

bool RtmfpSession::preparePacket(RtmfpPacket& packet)
{
    if ((packet.flags() & RtmfpPacket::kModeMask) != RtmfpPacket::kModeStartup)
        packet.setFlags((packet.flags() & ~RtmfpPacket::kModeMask) | (m_responder ? kModeResponder : kModeInitiator));
    m_activityTime = instance()->now();
    return true;
}

void RtmfpSession::onPacket(const RtmfpSocketAddress& from, uint32_t, int32_t)
{
    RtmfpPacket& packet = instance()->packet();
    m_activityTime = instance()->now();
    uint8_t type = 0;
    uint32_t length = 0;
    while (const uint8_t* value = packet.nextChunk(&type, &length)) {
        bool ok = true;
        if (type == kChunkRIKeying)
            ok = onRIKeying(value, length);
        else if (type == kChunkCookieChange)
            ok = onCookieChange(value, length);
        else if (m_state == kOpen && type == kChunkForwardedIHello)
            ok = onForwardedIHello(value, length);
        else if (m_state == kOpen && type == kChunkPing)
            ++m_pingsReceived;
        if (!ok)
            return;
    }
}

bool RtmfpSession::queueChunk(uint8_t type, const RtmfpBuffer& value, bool startup, bool activity)
{
    return instance()->startupSession()->queueResponse(type, value.data(), value.length(), startup ? nullptr : this,
                                                       startup ? 0 : m_farSessionId, m_slot, m_farAddress, startup, activity);
}

bool RtmfpSession::openTo(const RtmfpBuffer& discriminator, const RtmfpSocketAddress& address, int32_t slot)
{
    if (m_state != kIdle || m_tag)
        return false;
    m_tag = instance()->makeInitiatorTag(this);
    if (!m_tag)
        return false;
    m_farAddress.assign(address);
    m_slot = slot;
    if (!m_discriminator.append(&discriminator) || !appendCounted(discriminator.data(), discriminator.length(), m_hello) ||
        !m_hello.append(m_tag))
        return false;
    m_state = kIHelloSent;
    instance()->setOpeningEndpoint(discriminator, this);
    return queueChunk(kChunkIHello, m_hello, true, true);
}

bool RtmfpSession::isHeadingFor(const RtmfpSocketAddress& address) const
{
    return (m_state == kIHelloSent || m_state == kKeying) && !m_responder && m_farAddress.equals(&address);
}

bool RtmfpSession::onRHello(const uint8_t* cookie, size_t cookieLength, const uint8_t* certificate, size_t certificateLength,
                            const RtmfpSocketAddress& from, int32_t slot)
{
    if (m_state != kIHelloSent)
        return true;
    RtmfpCryptoAdapter* crypto = instance()->crypto();
    RtmfpCertificate* far = crypto->parseCertificate(certificate, certificateLength);
    if (!far)
        return true;
    if (!crypto->certificateSatisfies(far, m_discriminator.data(), m_discriminator.length())) {
        crypto->releaseCertificate(far);
        return true;
    }
    if (m_farCertificate)
        crypto->releaseCertificate(m_farCertificate);
    m_farCertificate = far;
    m_farAddress.assign(from);
    m_slot = slot;
    m_state = kKeying;
    auto* record = new RtmfpInitiatorKeyingRecord(this, crypto, from, slot, cookie, cookieLength);
    instance()->postEvent(kJobInitiatorKeying, record, true);
    record->release();
    return true;
}

void RtmfpSession::runInitiatorKeying(RtmfpInitiatorKeyingRecord* record)
{
    RtmfpSessionCrypto* keys = nullptr;
    RtmfpBuffer* component = nullptr;
    if (m_state != kKeying || m_ownComponent || !m_crypto->makeInitiatorKeyingComponent(m_farCertificate, &keys, &component))
        return;
    record->setKeys(keys);
    const bool built = record->component().append(component) && buildIIKeying(record->cookie(), *component, record->payload());
    component->release();
    if (built)
        instance()->postEvent(kJobInitiatorKeyingDone, record, false);
}

void RtmfpSession::completeInitiatorKeying(RtmfpInitiatorKeyingRecord* record)
{
    if (m_state != kKeying || m_ownComponent)
        return;
    if (m_keys)
        m_crypto->releaseSessionCrypto(m_keys);
    m_keys = record->takeKeys();
    m_ownComponent = new RtmfpBuffer(record->component().data(), record->component().length());
    m_cookie.setLength(0);
    m_cookie.append(&record->cookie());
    m_acceptsCookieChange = true;
    queueChunk(kChunkIIKeying, record->payload(), true, true);
}

bool RtmfpSession::buildIIKeying(const RtmfpBuffer& cookie, const RtmfpBuffer& component, RtmfpBuffer& out) const
{
    RtmfpBuffer* certificate = m_crypto->copyOwnCertificate();
    RtmfpBuffer value;
    bool ok = certificate && appendWord(m_id, value) && appendCounted(cookie.data(), cookie.length(), value) &&
              appendCounted(certificate->data(), certificate->length(), value) && appendCounted(component.data(), component.length(), value);
    rtmfpRelease(certificate);
    RtmfpBuffer signature;
    return ok && m_crypto->sign(value.data(), value.length(), &signature) && value.append(&signature) && out.append(&value);
}

bool RtmfpSession::sendIIKeying()
{
    RtmfpBuffer value;
    return m_ownComponent && buildIIKeying(m_cookie, *m_ownComponent, value) && queueChunk(kChunkIIKeying, value, true, true);
}

void RtmfpSession::onRedirect(const RtmfpList& destinations)
{
    if (m_state != kIHelloSent)
        return;
    for (int32_t h = destinations.next(0); h > 0; h = destinations.next(h))
        instance()->startupSession()->queueResponse(kChunkIHello, m_hello.data(), m_hello.length(), nullptr, 0, m_slot,
                                                    *static_cast<RtmfpSocketAddress*>(destinations.get(h)), true);
}

bool RtmfpSession::onRIKeying(const uint8_t* value, size_t length)
{
    RtmfpRIKeying keying;
    if (m_state != kKeying || m_responder || !decodeRIKeying(value, length, &keying))
        return false;
    m_farSessionId = keying.responderSessionId;
    auto* record = new RtmfpRIKeyingRecord(this, value, keying.signedLength, keying.keyComponent.bytes, keying.keyComponent.length,
                                           keying.signature.bytes, keying.signature.length);
    instance()->postEvent(kJobRIKeying, record, true);
    record->release();
    return true;
}

void RtmfpSession::completeRIKeying(RtmfpRIKeyingRecord* record)
{
    RtmfpCryptoAdapter* crypto = instance()->crypto();
    if (m_state != kKeying || !m_keys || !m_farCertificate)
        return;
    const RtmfpBuffer& part = record->signedPart();
    const RtmfpBuffer& component = record->keyComponent();
    if (!crypto->verify(m_farCertificate, part.data(), part.length(), record->signature().data(), record->signature().length()) ||
        !crypto->completeKeyAgreement(m_farCertificate, component.data(), component.length(), m_keys))
        return;
    m_state = kOpen;
    instance()->forgetTag(m_tag, this);
    instance()->forgetOpeningEndpoint(m_discriminator, this);
    m_addressMapped = instance()->addAddressSession(this, m_farAddress);
}

bool RtmfpSession::onCookieChange(const uint8_t* value, size_t length)
{
    RtmfpCookieChange change;
    if (m_state != kKeying || !m_cookie.length() || !m_acceptsCookieChange || !decodeCookieChange(value, length, &change))
        return false;
    m_cookie.setLength(0);
    auto* record = new RtmfpCookieChangeRecord(this, change.newCookie.bytes, change.newCookie.length);
    instance()->postEvent(kJobCookieChange, record, true);
    record->release();
    return true;
}

void RtmfpSession::completeCookieChange(RtmfpCookieChangeRecord* record)
{
    if (m_state != kKeying || !m_ownComponent)
        return;
    m_cookie.setLength(0);
    if (m_cookie.append(&record->newCookie()))
        sendIIKeying();
}

bool RtmfpSession::onForwardedIHello(const uint8_t* value, size_t length)
{
    if (m_state != kOpen)
        return true;
    RtmfpIHello hello;
    RtmfpSocketAddress reply;
    return decodeForwardedIHello(value, length, &hello, &reply) && instance()->onIHello(hello, reply, -1, true);
}

bool RtmfpSession::openAsResponder(RtmfpPendingResponder* job)
{
    if (m_state != kIdle || !job->responderComponent())
        return false;
    RtmfpCryptoAdapter* crypto = instance()->crypto();
    m_responder = true;
    m_farSessionId = job->initiatorSessionId();
    m_farAddress.assign(job->address());
    m_slot = job->interfaceSlot();
    m_farCertificate = crypto->parseCertificateBuffer(&job->farCertificate()->bytes());
    m_keys = job->takeSessionCrypto();
    if (!m_farCertificate || !m_keys || !m_keyingChunk.append(&job->chunk()))
        return false;
    const RtmfpBuffer* component = job->responderComponent();
    RtmfpBuffer signature;
    if (!appendWord(m_id, m_responderKeying) || !appendCounted(component->data(), component->length(), m_responderKeying) ||
        !crypto->sign(m_responderKeying.data(), m_responderKeying.length(), &signature) || !m_responderKeying.append(&signature))
        return false;
    m_state = kOpen;
    m_addressMapped = instance()->addAddressSession(this, m_farAddress);
    return resendResponderKeying();
}

bool RtmfpSession::recognisesKeying(const uint8_t* chunk, size_t length) const
{
    return m_responder && m_keyingChunk.length() && m_keyingChunk.equals(chunk, length);
}

bool RtmfpSession::resendResponderKeying()
{
    if (!m_responder || !m_responderKeying.length())
        return false;
    // Startup mode under the default key, to the initiator's session id.
    return instance()->startupSession()->queueResponse(kChunkRIKeying, m_responderKeying.data(), m_responderKeying.length(), nullptr,
                                                       m_farSessionId, m_slot, m_farAddress, true);
}

bool RtmfpSession::probe(bool activity)
{
    if (m_state != kOpen)
        return false;
    ++m_probesSent;
    m_activityTime = instance()->now();
    return queueChunk(kChunkPing, RtmfpBuffer(), false, activity);
}

void RtmfpSession::forget()
{
    if (m_tag)
        instance()->forgetTag(m_tag, this);
    if (m_discriminator.length())
        instance()->forgetOpeningEndpoint(m_discriminator, this);
    if (m_addressMapped)
        instance()->removeAddressSession(this, m_farAddress);
    m_addressMapped = false;
}

void RtmfpSession::close(int reason)
{
    if (m_state == kClosed)
        return;
    retain();
    m_closeReason = reason;
    m_state = kClosed;
    forget();
    instance()->removeSession(m_id);
    release();
}
