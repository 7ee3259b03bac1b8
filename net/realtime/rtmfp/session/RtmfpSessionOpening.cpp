// A session's opening: the initiator's IHello targets and their schedule,
// the RHello's certificate against the endpoint discriminator, IIKeying and
// its resending, the Cookie Change rebuild, the RIKeying's keys; and the
// responder's RIKeying, signed over the initiator's component too.

#include "net/realtime/rtmfp/base/RtmfpEncoding.h"
#include "net/realtime/rtmfp/base/RtmfpList.h"
#include "net/realtime/rtmfp/crypto/RtmfpCryptoAdapter.h"
#include "net/realtime/rtmfp/session/RtmfpHandshakeChunks.h"
#include "net/realtime/rtmfp/session/RtmfpHandshakeRecords.h"
#include "net/realtime/rtmfp/session/RtmfpInstance.h"
#include "net/realtime/rtmfp/session/RtmfpSession.h"
#include "net/realtime/rtmfp/session/RtmfpSessionTimer.h"
#include "net/realtime/rtmfp/session/StartupSession.h"

namespace {

// Most significant byte first: 0x01020304 goes out as 01 02 03 04.
bool appendWord(uint32_t value, RtmfpBuffer& out)
{
    const uint8_t bytes[4] = { uint8_t(value >> 24), uint8_t(value >> 16), uint8_t(value >> 8), uint8_t(value) };
    return out.append(bytes, 4);
}

bool appendCounted(const uint8_t* bytes, size_t length, RtmfpBuffer& out) { return appendVlu(length, &out) && out.append(bytes, length); }

}

// Steps that end, by success or failure, hand their record back through this event instead of just
// dropping it.
void RtmfpSession::discard(RtmfpJob* job) { instance()->postEvent(kJobDiscard, job, false); }

// Replaces what the slot owns. The old buffer is released before the copy is made, so bytes must
// not be the slot's own buffer. A short copy returns false but stays in the slot.
bool RtmfpSession::copyInto(RtmfpBuffer*& slot, const RtmfpBuffer& bytes)
{
    rtmfpRelease(slot);
    slot = new RtmfpBuffer(bytes.data(), bytes.length());
    return slot->length() == bytes.length();
}

// Works once per session: it needs kNew and no tag. The tag and the two lists made here are what
// sendIHello and addHelloTarget rely on, so it has to run before them. An empty discriminator is
// accepted; the session is then not registered as an opening endpoint until sendInitiatorKeying
// has derived one from the responder's certificate.
bool RtmfpSession::startInitiator(const RtmfpBuffer& discriminator)
{
    if (m_state != kNew || m_tag || closing())
        return false;
    m_tag = instance()->makeInitiatorTag(this);
    if (!m_tag)
        return false;
    m_flags |= kFlagInitiator;
    m_state = kIHelloSent;
    if (discriminator.length() && m_discriminator.append(&discriminator))
        instance()->setOpeningEndpoint(discriminator, this);
    m_helloTargets = new RtmfpList;
    m_helloTimers = new RtmfpList;
    // One limit over the whole opening, IHello and keying together; openAsInitiator stops it.
    m_openingTimer = startTimer(RtmfpSessionTimer::kOpening, kOpeningLimit, 0);
    return true;
}

// The body is the counted discriminator followed by the tag, which has no length of its own and
// runs to the end. The -1 stands where later calls pass m_slot, because no interface is settled
// before a responder has answered.
bool RtmfpSession::sendIHello(const RtmfpSocketAddress& target)
{
    RtmfpBuffer body;
    return appendCounted(m_discriminator.data(), m_discriminator.length(), body) && body.append(m_tag) &&
           instance()->startupSession()->queueResponse(kChunkIHello, body.data(), body.length(), nullptr, 0, -1, target, true);
}

// Refuses an address that is already a target, so that one address never gets two timers. False
// therefore also means a duplicate, or a timer that could not be scheduled, even though the first
// IHello may have gone out.
bool RtmfpSession::addHelloTarget(const RtmfpSocketAddress& address, int32_t firstDelay)
{
    if (m_state != kIHelloSent || matchesAddress(address))
        return false;
    auto* copy = new RtmfpSocketAddress;
    copy->assign(address);
    m_helloTargets->append(copy);
    copy->release();
    auto* timer = new RtmfpSessionTimer(this, RtmfpSessionTimer::kHello);
    timer->target.assign(address);
    if (firstDelay <= 0) {
        // The first IHello goes at once; the timer takes the next.
        sendIHello(address);
        // Counts the IHello just sent, so that the wait after the next one is already two periods.
        timer->attempts = 1;
        firstDelay = kHelloPeriod;
    }
    const bool scheduled = instance()->timers()->scheduleTimer(timer, firstDelay, kHelloPeriod) && m_helloTimers->append(timer) > 0;
    timer->release();
    return scheduled;
}

bool RtmfpSession::openTo(const RtmfpBuffer& discriminator, const RtmfpSocketAddress& address)
{
    return startInitiator(discriminator) && addHelloTarget(address, 0);
}

// The wait grows by one period with each attempt. For a target whose first IHello went at time 0,
// with period P, the next go at P, 3P and 6P.
void RtmfpSession::helloTimerFired(RtmfpSessionTimer* timer)
{
    if (m_state != kIHelloSent) {
        // Leaving kIHelloSent does not stop these timers; each one cancels itself here the next
        // time it fires.
        timer->cancel();
        return;
    }
    sendIHello(timer->target);
    ++timer->attempts;
    // The sum is done unsigned because the clock may wrap, and signed overflow would be undefined.
    timer->setFireTime(int32_t(uint32_t(instance()->now()) + uint32_t(timer->attempts * kHelloPeriod)));
}

// Adds the addresses given as further targets, or the sender itself when the list is empty. The
// target count is checked again before each addition, so a long list is cut at kMaxHelloTargets.
// True means only that the session was still sending IHellos; the addresses may all have been
// known.
bool RtmfpSession::sendHelloTo(const RtmfpSocketAddress& from, const RtmfpList& addresses)
{
    if (m_state != kIHelloSent)
        return false;
    if (!addresses.count())
        addHelloTarget(from, 0);
    for (int32_t h = addresses.next(0); h > 0 && helloTargetCount() < kMaxHelloTargets; h = addresses.next(h))
        addHelloTarget(*static_cast<RtmfpSocketAddress*>(addresses.get(h)), 0);
    return true;
}

// Before keying any IHello target matches; in kKeying only the responder that was chosen does,
// although the old target list still exists.
bool RtmfpSession::matchesAddress(const RtmfpSocketAddress& address) const
{
    if (m_state == kKeying)
        return m_farAddress.equals(&address);
    if (!m_helloTargets)
        return false;
    for (int32_t h = m_helloTargets->next(0); h > 0; h = m_helloTargets->next(h))
        if (static_cast<RtmfpSocketAddress*>(m_helloTargets->get(h))->equals(&address))
            return true;
    return false;
}

bool RtmfpSession::isHeadingFor(const RtmfpSocketAddress& address) const
{
    return (m_state == kIHelloSent || m_state == kKeying) && (m_flags & kFlagInitiator) && matchesAddress(address);
}

// Takes the responder's certificate and starts the keying for it. The parsed certificate belongs
// to this method until setCertificate hands it to the record, so each earlier exit has to release
// it.
bool RtmfpSession::onResponderHello(const uint8_t* cookie, size_t cookieLength, const uint8_t* certificate, size_t certificateLength,
                                    const RtmfpSocketAddress& from, int32_t slot)
{
    if (m_state != kIHelloSent)
        return false;
    RtmfpCertificate* far = m_crypto->parseCertificate(certificate, certificateLength);
    if (!far)
        return false;
    RtmfpBuffer* fingerprint = nullptr;
    const bool made = m_crypto->fingerprintDiscriminator(far, &fingerprint) && fingerprint;
    if (m_discriminator.length()) {
        const bool same = made && fingerprint->equals(&m_discriminator);
        // Without a discriminator any certificate that parses is taken. Otherwise its fingerprint
        // must equal the discriminator, or the certificate must satisfy it as a rule; a
        // fingerprint that could not be made refuses it either way.
        if (!made || (!same && !m_crypto->certificateSatisfies(far, m_discriminator.data(), m_discriminator.length()))) {
            rtmfpRelease(fingerprint);
            m_crypto->releaseCertificate(far);
            return false;
        }
        // Tells sendInitiatorKeying to replace the discriminator with the fingerprint, which names
        // this one peer where the rule need not.
        if (!same)
            m_flags |= kFlagDiscriminatorByRule;
    }
    // The flows choosing a session learn which peer answered; one may
    // take a session already open to it instead, and this one may lose
    // its last holder there.
    if (made) {
        retain();
        instance()->sessionLearnedPeer(this, instance()->findSessionFor(*fingerprint), *fingerprint, from);
        rtmfpRelease(fingerprint);
        // The call above can close this session or move it on, so the state is checked again
        // before any keying is posted.
        const bool goesOn = m_state == kIHelloSent && !closing();
        release();
        if (!goesOn) {
            m_crypto->releaseCertificate(far);
            return false;
        }
    }
    auto* record = new RtmfpInitiatorKeyingRecord(this, m_crypto, from, slot, cookie, cookieLength);
    record->setCertificate(far);
    // The state stays kIHelloSent until the record comes back. A second RHello can therefore post
    // another record, which buildInitiatorKeying drops once m_keys is set.
    instance()->postEvent(kJobInitiatorKeying, record, true);
    record->release();
    return true;
}

// Lays out our session id in four bytes, then the counted cookie, certificate and component, then
// the signature over everything before it, uncounted. The value is built aside and appended to out
// last, so a failed signature adds nothing to out.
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

void RtmfpSession::buildInitiatorKeying(RtmfpInitiatorKeyingRecord* record)
{
    RtmfpSessionCrypto* keys = nullptr;
    RtmfpBuffer* component = nullptr;
    if (m_state != kIHelloSent || m_keys || !m_crypto->acceptsCertificate(record->certificate()) ||
        !m_crypto->makeInitiatorKeyingComponent(record->certificate(), &keys, &component)) {
        discard(record);
        return;
    }
    const bool built = record->component().append(component) && buildIIKeying(record->cookie(), *component, record->payload());
    component->release();
    if (!built) {
        // m_keys is still null here, so a later RHello can try again.
        m_crypto->releaseSessionCrypto(keys);
        discard(record);
        return;
    }
    // These keys are only half made: the responder's component is missing until
    // completeInitiatorKeys adds it.
    m_keys = keys;
    instance()->postEvent(kJobInitiatorKeyingDone, record, false);
}

// Fixes the session on one responder: its address, interface, certificate and cookie are stored,
// and the keying exchange starts. When two records get this far, the second finds the state
// changed and is discarded.
void RtmfpSession::sendInitiatorKeying(RtmfpInitiatorKeyingRecord* record)
{
    if (m_state != kIHelloSent || !record->certificate()) {
        discard(record);
        return;
    }
    m_farAddress.assign(record->responder());
    m_slot = record->interfaceSlot();
    copyInto(m_ownComponent, record->component());
    copyInto(m_retransmitBody, record->payload());
    if (m_farCertificate)
        m_crypto->releaseCertificate(m_farCertificate);
    // Ownership moves from the record to the session, so discarding the record leaves the
    // certificate alive.
    m_farCertificate = record->takeCertificate();
    if (m_flags & kFlagDiscriminatorByRule) {
        // The registration is looked up by the old discriminator, so it has to go before the text
        // is cleared.
        instance()->forgetOpeningEndpoint(m_discriminator, this);
        m_discriminator.setLength(0);
    }
    if (!m_discriminator.length()) {
        RtmfpBuffer* fingerprint = nullptr;
        if (m_crypto->fingerprintDiscriminator(m_farCertificate, &fingerprint) && fingerprint) {
            m_discriminator.append(fingerprint);
            // An endpoint that already has an open or opening session keeps it; this session then
            // goes on without being registered.
            if (!instance()->findSessionFor(m_discriminator) && !instance()->findOpeningEndpoint(m_discriminator))
                instance()->setOpeningEndpoint(m_discriminator, this);
        }
        rtmfpRelease(fingerprint);
    }
    m_cookie.setLength(0);
    m_cookie.append(&record->cookie());
    // Must come before startKeyingTimer, whose first send goes through keyingTimerFired and would
    // cancel itself in any other state.
    m_state = kKeying;
    startKeyingTimer();
    discard(record);
}

// Also used after a Cookie Change. The timer gets its own copy of the body, which lets
// keyingTimerFired tell whether it still belongs to the current IIKeying.
void RtmfpSession::startKeyingTimer()
{
    stopTimer(m_keyingTimer);
    if (!m_retransmitBody)
        return;
    m_keyingTimer = new RtmfpSessionTimer(this, RtmfpSessionTimer::kKeying);
    m_keyingTimer->body.append(m_retransmitBody);
    // The first IIKeying goes at once.
    keyingTimerFired(m_keyingTimer);
    if (m_keyingTimer && !instance()->timers()->scheduleTimer(m_keyingTimer, kHelloPeriod, kHelloPeriod))
        stopTimer(m_keyingTimer);
}

void RtmfpSession::keyingTimerFired(RtmfpSessionTimer* timer)
{
    // After a Cookie Change m_retransmitBody is null or holds the new cookie, so a timer left from
    // the old body stops here instead of resending it.
    if (m_state != kKeying || !m_retransmitBody || !timer->body.equals(m_retransmitBody)) {
        timer->cancel();
        return;
    }
    instance()->startupSession()->queueResponse(kChunkIIKeying, timer->body.data(), timer->body.length(), nullptr, 0, m_slot, m_farAddress,
                                                true);
    ++timer->attempts;
    // The first call comes straight from startKeyingTimer, before the timer is scheduled, and has
    // no fire time to move. Later calls lengthen the wait by one period each time.
    if (timer->schedule())
        timer->setFireTime(int32_t(uint32_t(instance()->now()) + uint32_t(timer->attempts * kHelloPeriod)));
}

// Decodes the RIKeying and leaves the signature and the key agreement to completeInitiatorKeys.
// The state stays kKeying meanwhile, so a repeated RIKeying can post a second record.
bool RtmfpSession::onResponderKeying(const uint8_t* value, size_t length)
{
    RtmfpRIKeying keying;
    if (m_state != kKeying || length <= 3 || !decodeRIKeying(value, length, &keying))
        return false;
    m_farSessionId = keying.responderSessionId;
    // onCookieChange needs this flag, so from here on a Cookie Change is refused.
    m_flags &= ~uint32_t(kFlagKeyingAcceptable);
    auto* record = new RtmfpRIKeyingRecord(this, value, keying.signedLength, keying.keyComponent.bytes, keying.keyComponent.length,
                                           keying.signature.bytes, keying.signature.length);
    instance()->postEvent(kJobRIKeying, record, true);
    record->release();
    return true;
}

void RtmfpSession::completeInitiatorKeys(RtmfpRIKeyingRecord* record)
{
    // m_keysCompleted stops a repeated RIKeying from being agreed into the same keys twice.
    if (m_keysCompleted || !m_keys || !m_farCertificate || !m_ownComponent) {
        discard(record);
        return;
    }
    // The responder signed its body followed by our component, which the
    // chunk does not carry.
    RtmfpBuffer covered;
    const RtmfpBuffer& component = record->keyComponent();
    // The order matters: the component enters the key agreement only after the signature over it
    // has been verified.
    if (!covered.append(&record->signedPart()) || !covered.append(m_ownComponent) ||
        !m_crypto->verify(m_farCertificate, covered.data(), covered.length(), record->signature().data(), record->signature().length()) ||
        !m_crypto->completeKeyAgreement(m_farCertificate, component.data(), component.length(), m_keys)) {
        discard(record);
        return;
    }
    m_keysCompleted = true;
    instance()->postEvent(kJobOpenAsInitiator, record, false);
}

void RtmfpSession::registerOpenAddress()
{
    // The flag records that the address entry was really made, as addAddressSession can refuse.
    if (instance()->addAddressSession(this, m_farAddress))
        m_flags |= kFlagAddressRegistered;
    if (m_discriminator.length())
        instance()->addEndpointSession(this, m_discriminator);
}

// Turns the keying session into an open one: it is registered by address and endpoint, and what
// served only the opening (tag, opening endpoint, two timers) is taken down.
void RtmfpSession::openAsInitiator(RtmfpRIKeyingRecord* record)
{
    if (m_state != kKeying) {
        discard(record);
        return;
    }
    m_farComponent.setLength(0);
    m_farComponent.append(&record->keyComponent());
    m_flags |= kFlagOpened;
    m_state = kOpen;
    registerOpenAddress();
    // The tag is the key of the instance's entry, so it is forgotten there before it is released.
    instance()->forgetTag(m_tag, this);
    rtmfpRelease(m_tag);
    m_tag = nullptr;
    instance()->forgetOpeningEndpoint(m_discriminator, this);
    stopTimer(m_keyingTimer);
    stopTimer(m_openingTimer);
    startOpenTimers();
    // Comes last because the held packets need the finished keys and the open state to be read.
    replayEarlyPackets();
    discard(record);
}

void RtmfpSession::replayEarlyPackets()
{
    RtmfpList* held = m_earlyPackets;
    // The list is detached first, so nothing onDatagram sets off can change the one being walked.
    m_earlyPackets = nullptr;
    if (!held)
        return;
    for (int32_t h = held->next(0); h > 0; h = held->next(h)) {
        auto* bytes = static_cast<RtmfpBuffer*>(held->get(h));
        // Only the bytes were held, so the packets are replayed as if from the responder's address
        // on the session's interface.
        instance()->onDatagram(bytes->data(), bytes->length(), m_farAddress, m_slot);
    }
    held->release();
}

// Accepts a new cookie while the flag stands, then clears it, so a second Cookie Change is
// refused. Resending stops at once, and the null m_retransmitBody marks that a rebuild is under
// way; the two steps that follow check for it.
bool RtmfpSession::onCookieChange(const uint8_t* value, size_t length)
{
    RtmfpCookieChange change;
    if (m_state != kKeying || !(m_flags & kFlagKeyingAcceptable) || !m_retransmitBody || !decodeCookieChange(value, length, &change))
        return false;
    m_flags &= ~uint32_t(kFlagKeyingAcceptable);
    rtmfpRelease(m_retransmitBody);
    m_retransmitBody = nullptr;
    stopTimer(m_keyingTimer);
    auto* record = new RtmfpCookieChangeRecord(this, change.newCookie.bytes, change.newCookie.length);
    instance()->postEvent(kJobCookieChange, record, true);
    record->release();
    return true;
}

void RtmfpSession::rebuildInitiatorKeying(RtmfpCookieChangeRecord* record)
{
    // The old component is signed again with the new cookie, so m_keys still fits it and no new
    // key pair is needed.
    if (m_state != kKeying || m_keysCompleted || m_retransmitBody || !m_ownComponent || m_farComponent.length() ||
        !buildIIKeying(record->newCookie(), *m_ownComponent, record->keying())) {
        discard(record);
        return;
    }
    instance()->postEvent(kJobResendInitiatorKeying, record, false);
}

void RtmfpSession::resendInitiatorKeying(RtmfpCookieChangeRecord* record)
{
    // Checked again because an RIKeying may have opened the session while the new body was being
    // built.
    if (m_state == kKeying && !m_retransmitBody && copyInto(m_retransmitBody, record->keying())) {
        m_cookie.setLength(0);
        m_cookie.append(&record->newCookie());
        startKeyingTimer();
    }
    discard(record);
}

// Opens the session straight from kNew, without kKeying: the job already carries finished keys,
// both components and the initiator's certificate. It returns before the RIKeying is built, which
// happens in the step posted here.
bool RtmfpSession::openAsResponder(RtmfpPendingResponder* job)
{
    if (m_state != kNew || !job->responderComponent())
        return false;
    RtmfpBuffer* fingerprint = nullptr;
    if (!m_crypto->fingerprintDiscriminator(job->farCertificate(), &fingerprint) || !fingerprint)
        return false;
    // The responder knows its peer only by certificate, so the fingerprint becomes the
    // discriminator it is registered under.
    m_discriminator.append(fingerprint);
    fingerprint->release();
    m_flags &= ~uint32_t(kFlagInitiator);
    m_farSessionId = job->initiatorSessionId();
    m_farAddress.assign(job->address());
    m_slot = job->interfaceSlot();
    m_farCertificate = m_crypto->parseCertificateBuffer(&job->farCertificate()->bytes());
    // The keys pass from the job to the session.
    m_keys = job->takeSessionCrypto();
    if (!m_farCertificate || !m_keys || !copyInto(m_ownComponent, *job->responderComponent()) || !m_farComponent.append(&job->keyComponent()))
        return false;
    m_state = kOpen;
    m_flags |= kFlagOpened;
    m_keysCompleted = true;
    registerOpenAddress();
    auto* step = new RtmfpSessionStep(this);
    instance()->postEvent(kJobBuildResponderKeying, step, true);
    step->release();
    startOpenTimers();
    return true;
}

// Builds our session id, our counted component and the signature. The initiator's component is
// signed but not sent; completeInitiatorKeys appends its own copy to check the same bytes.
void RtmfpSession::buildResponderKeying(RtmfpSessionStep* step)
{
    RtmfpBuffer& body = step->body();
    RtmfpBuffer covered;
    RtmfpBuffer signature;
    // Signed over the body followed by the initiator's component.
    if (!m_ownComponent || !appendWord(m_id, body) || !appendCounted(m_ownComponent->data(), m_ownComponent->length(), body) ||
        !covered.append(&body) || !covered.append(&m_farComponent) || !m_crypto->sign(covered.data(), covered.length(), &signature) ||
        !body.append(&signature)) {
        discard(step);
        return;
    }
    instance()->postEvent(kJobSendResponderKeying, step, false);
}

// The body is kept in m_retransmitBody so that onRepeatedInitiatorKeying can send it again without
// signing anew.
void RtmfpSession::sendResponderKeying(RtmfpSessionStep* step)
{
    if (m_state == kOpen && copyInto(m_retransmitBody, step->body()))
        // Startup mode under the default key, to the initiator's session id.
        instance()->startupSession()->queueResponse(kChunkRIKeying, m_retransmitBody->data(), m_retransmitBody->length(), nullptr,
                                                    m_farSessionId, m_slot, m_farAddress, true);
    discard(step);
}

// Recognises an IIKeying this session has already answered: session id, component and certificate
// must all match. It is then answered with the stored RIKeying, and the keys stay as they are.
bool RtmfpSession::onRepeatedInitiatorKeying(const RtmfpCertificate* certificate, uint32_t initiatorSessionId, const uint8_t* component,
                                             size_t componentLength)
{
    if (m_state != kOpen || (m_flags & kFlagInitiator) || m_farSessionId != initiatorSessionId ||
        !m_farComponent.equals(component, componentLength) || !m_crypto->certificatesEqual(m_farCertificate, certificate))
        return false;
    // If the RIKeying is still being built there is nothing to send yet; the result is true all
    // the same, and sendResponderKeying will answer.
    if (m_retransmitBody)
        instance()->startupSession()->queueResponse(kChunkRIKeying, m_retransmitBody->data(), m_retransmitBody->length(), nullptr,
                                                    m_farSessionId, m_slot, m_farAddress, true);
    return true;
}
