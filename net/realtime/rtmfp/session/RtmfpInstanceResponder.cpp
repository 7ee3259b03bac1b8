// The responder's side of the handshake: IHello answered with a cookie,
// RHello and Redirect to the opening session of their tag, IIKeying
// accepted only with a valid cookie echo, and the two jobs that turn it
// into a session.

#include "net/realtime/rtmfp/base/RtmfpBuffer.h"
#include "net/realtime/rtmfp/base/RtmfpList.h"
#include "net/realtime/rtmfp/base/RtmfpSkipList.h"
#include "net/realtime/rtmfp/base/RtmfpSocketAddress.h"
#include "net/realtime/rtmfp/crypto/RtmfpCryptoAdapter.h"
#include "net/realtime/rtmfp/session/RtmfpForwardingDelegate.h"
#include "net/realtime/rtmfp/session/RtmfpHandshakeChunks.h"
#include "net/realtime/rtmfp/session/RtmfpHandshakeRecords.h"
#include "net/realtime/rtmfp/session/RtmfpInstance.h"
#include "net/realtime/rtmfp/session/RtmfpSession.h"
#include "net/realtime/rtmfp/session/StartupSession.h"

// Nothing is stored for the sender: the cookie, made from the current tick and its address,
// carries what onIIKeying() checks later. A discriminator our certificate does not satisfy goes to
// the forwarding delegate, or is dropped when forwarded is already set. False means that the
// cookie, the encoding or the queueing failed.
bool RtmfpInstance::onIHello(const RtmfpIHello& hello, const RtmfpSocketAddress& from, int32_t slot, bool forwarded)
{
    if (m_closing)
        return true;
    if (!m_crypto->ownCertificateSatisfies(hello.discriminator.bytes, hello.discriminator.length)) {
        if (!forwarded)
            m_forwardingDelegate->onForeignIHello(hello.discriminator.bytes, hello.discriminator.length, hello.tag.bytes, hello.tag.length, from,
                                                  slot);
        return true;
    }
    uint8_t cookie[RtmfpResponderCookies::kCookieBytes];
    RtmfpBuffer* certificate = m_crypto->copyOwnCertificate();
    RtmfpBuffer payload;
    const bool built = certificate && m_cookies.make(m_secondsTick, 0, from, cookie) &&
                       encodeRHello(hello.tag.bytes, hello.tag.length, cookie, sizeof cookie, *certificate, &payload);
    rtmfpRelease(certificate);
    return built && m_startupSession->queueResponse(kChunkRHello, payload.data(), payload.length(), nullptr, 0, slot, from, true);
}

bool RtmfpInstance::onRHello(const RtmfpRHello& hello, const RtmfpSocketAddress& from, int32_t slot)
{
    if (RtmfpSession* session = findOpeningSession(hello.tag.bytes, hello.tag.length))
    {
        session->onResponderHello(hello.cookie.bytes, hello.cookie.length, hello.certificate.bytes, hello.certificate.length, from, slot);
        return true;
    }
    m_forwardingDelegate->onUnmatchedRHello(hello.tag.bytes, hello.tag.length, hello.cookie.bytes, hello.cookie.length, hello.certificate.bytes,
                                            hello.certificate.length, from);
    return true;
}

bool RtmfpInstance::onRedirect(const RtmfpBytesView& tag, const RtmfpList& destinations, const RtmfpSocketAddress& from)
{
    if (RtmfpSession* session = findOpeningSession(tag.bytes, tag.length))
        session->sendHelloTo(from, destinations);
    else
        m_forwardingDelegate->onUnmatchedRedirect(tag.bytes, tag.length, destinations, from);
    return true;
}

// Returns the stale cookie together with a fresh one for the same address, so that the initiator
// can match the change to its keying. No state is kept here; a repeated IIKeying goes through
// check() like the first.
bool RtmfpInstance::answerCookieChange(const RtmfpIIKeying& keying, const RtmfpSocketAddress& from, int32_t slot)
{
    uint8_t cookie[RtmfpResponderCookies::kCookieBytes];
    RtmfpBuffer payload;
    return m_cookies.make(m_secondsTick, 0, from, cookie) &&
           encodeCookieChange(keying.cookie.bytes, keying.cookie.length, cookie, sizeof cookie, &payload) &&
           // To the initiator's session, whose chunk walk takes it (as it
           // takes the RIKeying); in startup mode under the default key.
           m_startupSession->queueResponse(kChunkCookieChange, payload.data(), payload.length(), nullptr, keying.initiatorSessionId, slot, from,
                                           true);
}

// The cookie is checked before the certificate is parsed, so a sender that has not shown it
// receives at this address costs little work. Until the job is built, each early return must
// release the parsed certificate itself; after that the job carries it.
bool RtmfpInstance::onIIKeying(const RtmfpIIKeying& keying, const uint8_t* chunk, size_t chunkLength, const RtmfpSocketAddress& from,
                               int32_t slot)
{
    if (m_closing)
        return true;
    switch (m_cookies.check(keying.cookie.bytes, keying.cookie.length, m_secondsTick, from)) {
    case RtmfpResponderCookies::kForeign:
        return true;
    case RtmfpResponderCookies::kStale:
        answerCookieChange(keying, from, slot);
        return true;
    case RtmfpResponderCookies::kValid:
        break;
    }
    RtmfpCertificate* certificate = m_crypto->parseCertificate(keying.certificate.bytes, keying.certificate.length);
    if (!certificate)
        return true;
    // Zero means that the peer presented our own certificate; an instance opens no session with
    // itself.
    if (m_crypto->compareOwnCertificate(certificate) == 0) {
        m_crypto->releaseCertificate(certificate);
        return true;
    }
    // What falls through is the same certificate with different keying. It goes on to a job, and
    // runResponderSession() then replaces the old session.
    if (RtmfpSession* existing = sessionForAddress(from)) {
        // A repeat is answered with the stored RIKeying; an IIKeying for
        // another certificate at that address is ignored.
        if (existing->onRepeatedInitiatorKeying(certificate, keying.initiatorSessionId, keying.keyComponent.bytes, keying.keyComponent.length) ||
            !m_crypto->certificatesEqual(existing->farCertificate(), certificate)) {
            m_crypto->releaseCertificate(certificate);
            return true;
        }
    }
    auto* job = new RtmfpPendingResponder(m_crypto, certificate, keying, chunk, chunkLength, from, slot);
    postEvent(kJobResponderKeying, job, true);
    // Drops only this function's reference; the job lives on with the posted event.
    job->release();
    return true;
}

void RtmfpInstance::runResponderKeying(RtmfpPendingResponder* job)
{
    RtmfpCertificate* certificate = job->farCertificate();
    const RtmfpBuffer& chunk = job->chunk();
    RtmfpSessionCrypto* keys = nullptr;
    RtmfpBuffer* component = nullptr;
    // The order matters: keys are agreed only for an acceptable certificate whose signature over
    // the chunk holds. The chunk splits at signedLength(): of 400 bytes with 272 signed, the last
    // 128 are the signature.
    const bool keyed = m_crypto->acceptsCertificate(certificate) &&
                       m_crypto->verify(certificate, chunk.data(), job->signedLength(), chunk.data() + job->signedLength(),
                                        chunk.length() - job->signedLength()) &&
                       m_crypto->answerInitiatorKeyingComponent(certificate, job->keyComponent().data(), job->keyComponent().length(), &keys,
                                                                &component);
    if (keyed)
        job->setResult(keys, component);
    // The same job goes on with its keys and component, or is merely discarded; a failure sends
    // the initiator nothing.
    postEvent(keyed ? kJobResponderSession : kJobDiscard, job, false);
}

// Looks again at what onIIKeying() already checked, because the job has been through the event
// queue since then: a session for this address may have opened, or closing begun. Each path ends
// in kJobDiscard.
void RtmfpInstance::runResponderSession(RtmfpPendingResponder* job)
{
    RtmfpSession* opened = nullptr;
    RtmfpSession* marked = nullptr;
    RtmfpSession* existing = m_closing ? nullptr : sessionForAddress(job->address());
    bool refused = m_closing;
    if (existing) {
        // A repeat, or another certificate at this address, is refused. The same certificate with
        // new keying replaces the session, so the old one is aborted first.
        if (existing->onRepeatedInitiatorKeying(job->farCertificate(), job->initiatorSessionId(), job->keyComponent().data(),
                                                job->keyComponent().length()) ||
            !m_crypto->certificatesEqual(existing->farCertificate(), job->farCertificate()))
            refused = true;
        else
            existing->close(RtmfpSession::kCloseAbort);
    }
    // A simultaneous open: the greater identity accepts the other's
    // IIKeying and gives up its own opening.
    struct Heading {
        const RtmfpSocketAddress* address;
        RtmfpSession* session = nullptr;
    } heading { &job->address() };
    // In the callback, 1 continues the walk and 0 ends it at the first opening session that is
    // heading for the job's address.
    if (!refused)
        m_openingByTag->forEachPair(
            [](const void*, RtmfpObject* value, void* user) {
                auto* h = static_cast<Heading*>(user);
                auto* session = static_cast<RtmfpSession*>(value);
                if (!session->isHeadingFor(*h->address))
                    return 1;
                h->session = session;
                return 0;
            },
            &heading);
    if (heading.session) {
        // Our own opening is marked only if it has reached kKeying with this same certificate; in
        // another state, or towards another certificate, it is left running.
        if (m_crypto->compareOwnCertificate(job->farCertificate()) <= 0)
            refused = true;
        else if (heading.session->state() == RtmfpSession::kKeying &&
                 m_crypto->certificatesEqual(heading.session->farCertificate(), job->farCertificate()))
            marked = heading.session;
    }
    if (!refused && (opened = createSession()) != nullptr && !opened->openAsResponder(job)) {
        opened->close(RtmfpSession::kCloseAbort);
        opened = nullptr;
    }
    // Our own opening is given up only now that the responder session is open; had
    // openAsResponder() failed, it would still be running.
    if (opened && marked)
        marked->close(RtmfpSession::kCloseAbort);
    postEvent(kJobDiscard, job, false);
}
