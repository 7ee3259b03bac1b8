/*
 * Stamps outgoing packets, holds early ones, indexes the sending flows and carries a session from
 * its last holder or a close request to its removal. Every close goes through close(), which picks
 * the end state, ends the flows, then either waits on a timer in near-close or far-close or runs
 * finalCleanup() at once. closeTimerFired() leads to the same cleanup, which takes the session out
 * of the instance's tables one time only. m_flags and m_state are shared by all these steps, and
 * their order of change decides what calls back into the session may do.
 */
#include "net/realtime/rtmfp/session/RtmfpSession.h"

#include "net/realtime/rtmfp/base/RtmfpList.h"
#include "net/realtime/rtmfp/crypto/RtmfpCryptoAdapter.h"
#include "net/realtime/rtmfp/session/RtmfpHandshakeChunks.h"
#include "net/realtime/rtmfp/session/RtmfpInstance.h"
#include "net/realtime/rtmfp/session/RtmfpSendFlow.h"
#include "net/realtime/rtmfp/session/RtmfpSessionTimer.h"
#include "net/realtime/rtmfp/session/StartupSession.h"

// The last receive time starts one millisecond before now; the subtraction is done unsigned so
// that it wraps instead of overflowing when the clock is at INT32_MIN.
RtmfpSession::RtmfpSession(RtmfpInstance* instance)
    : RtmfpSessionBase(instance), m_crypto(instance->crypto()), m_retransmitLimit(instance->sessionTiming().sessionTimeout),
      m_idleLinger(instance->sessionTiming().idleFlowless), m_nearCloseDuration(instance->sessionTiming().nearClose),
      m_keepaliveInterval(instance->sessionTiming().keepalivePeriod), m_activityTime(instance->now()),
      m_lastReceiveTime(int32_t(uint32_t(instance->now()) - 1))
{
    m_crypto->retain();
}

RtmfpSession::~RtmfpSession()
{
    for (RtmfpSessionTimer** timer : { &m_retransmitTimer, &m_keepaliveTimer, &m_idleTimer, &m_nearCloseTimer, &m_closeTimer,
                                       &m_openingTimer, &m_criticalSendTimer, &m_criticalReceiveTimer, &m_keyingTimer })
        stopTimer(*timer);
    if (m_helloTimers) {
        for (int32_t h = m_helloTimers->next(0); h > 0; h = m_helloTimers->next(h))
            static_cast<RtmfpSessionTimer*>(m_helloTimers->get(h))->cancel();
        m_helloTimers->release();
    }
    rtmfpRelease(m_helloTargets);
    stopTimer(m_ackTimer);
    rtmfpRelease(m_sendingFlows);
    rtmfpRelease(m_receivingFlows);
    rtmfpRelease(m_earlyPackets);
    rtmfpRelease(m_tag);
    rtmfpRelease(m_ownComponent);
    rtmfpRelease(m_retransmitBody);
    // The certificate and the keys go back through the adapter, so the session's own reference to
    // the adapter is released after both.
    if (m_farCertificate)
        m_crypto->releaseCertificate(m_farCertificate);
    if (m_keys)
        m_crypto->releaseSessionCrypto(m_keys);
    m_crypto->release();
}

int32_t RtmfpSession::helloTargetCount() const { return m_helloTargets ? m_helloTargets->count() : 0; }

int32_t RtmfpSession::earlyPacketCount() const { return m_earlyPackets ? m_earlyPackets->count() : 0; }

// The session's keys serve only once the session is opened and they are complete; until then
// packets use the instance's default crypto.
RtmfpSessionCrypto* RtmfpSession::encryptionContext()
{
    if ((m_flags & kFlagOpened) && m_keys && m_keys->hasKeys())
        return m_keys;
    return instance()->crypto()->defaultSessionCrypto();
}

bool RtmfpSession::preparePacket(RtmfpPacket& packet)
{
    const int32_t now = instance()->now();
    m_activityTime = now;
    uint32_t flags = packet.flags();
    // Startup packets keep their flags untouched: no timestamp, echo or role is added to them.
    if ((flags & RtmfpPacket::kModeMask) == RtmfpPacket::kModeStartup)
        return true;
    flags &= ~uint32_t(RtmfpPacket::kModeMask | RtmfpPacket::kFlagTimestamp | RtmfpPacket::kFlagTimestampEcho |
                       RtmfpPacket::kFlagTimeCriticalReverse);
    // Ticks of 4 ms cut to 16 bits: a clock of 1000003 gives 250000, sent as 53392. A second
    // packet within the same tick goes without a timestamp.
    const int32_t tick = int32_t((uint32_t(now) / 4) & 0xffff);
    if (tick != m_lastTimestampSent) {
        flags |= RtmfpPacket::kFlagTimestamp;
        m_lastTimestampSent = tick;
    }
    if (m_peerTimestamp >= 0 && uint32_t(now - m_peerTimestampTime) < kEchoLifetime) {
        // Each time is divided before subtracting, so whole tick boundaries are counted. A peer
        // timestamp of 65530 that came at 1003, echoed at 1044, has 261 - 250 = 11 ticks added and
        // wraps to 5.
        const int32_t elapsed = int32_t(uint32_t(now) / 4 - uint32_t(m_peerTimestampTime) / 4);
        const int32_t echo = int32_t((uint32_t(m_peerTimestamp) + uint32_t(elapsed)) & 0xffff);
        if (echo != m_lastEchoSent) {
            flags |= RtmfpPacket::kFlagTimestampEcho;
            packet.setTimestampEcho(uint32_t(echo));
            m_lastEchoSent = echo;
        }
    }
    flags |= (m_flags & kFlagInitiator) ? RtmfpPacket::kModeInitiator : RtmfpPacket::kModeResponder;
    // The count includes this session while its receive timer exists. A count of 1 that is its own
    // sets no mark; a count of 2, or 1 from another session, does.
    const int32_t receivers = instance()->timeCriticalReceivers();
    if (receivers > 0 && !(receivers == 1 && m_criticalReceiveTimer))
        flags |= RtmfpPacket::kFlagTimeCriticalReverse;
    packet.setFlags(flags);
    return true;
}

bool RtmfpSession::queueChunk(uint8_t type, const RtmfpBuffer& value, bool startup, bool activity)
{
    // A startup chunk goes with no session and far id 0, since the far end has no session id to
    // match yet.
    return instance()->startupSession()->queueResponse(type, value.data(), value.length(), startup ? nullptr : this,
                                                       startup ? 0 : m_farSessionId, m_slot, m_farAddress, startup, activity);
}

bool RtmfpSession::queueChunkTo(uint8_t type, const uint8_t* value, size_t length, const RtmfpSocketAddress& to, int32_t slot)
{
    // Goes to the given address and slot, which may differ from the session's own, but still under
    // this session and its far id.
    return instance()->startupSession()->queueResponse(type, value, length, this, m_farSessionId, slot, to, false);
}

void RtmfpSession::holdEarlyPacket(const RtmfpSocketAddress&, int32_t, const uint8_t* datagram, size_t length)
{
    if (m_state != kKeying || !datagram)
        return;
    if (!m_earlyPackets)
        m_earlyPackets = new RtmfpList;
    auto* copy = new RtmfpBuffer(datagram, uint32_t(length));
    m_earlyPackets->append(copy);
    // The list keeps its own reference, so the creator's is given up here.
    copy->release();
    // A thirteenth packet pushes out the one at the front of the list.
    while (m_earlyPackets->count() > kMaxEarlyPackets)
        m_earlyPackets->remove(m_earlyPackets->next(0));
}

void RtmfpSession::letGo()
{
    // Compares the count before the decrement, so only the step from 1 to 0 goes on.
    if (m_holders-- != 1)
        return;
    if (m_state == kOpen) {
        stopTimer(m_idleTimer);
        m_idleTimer = startTimer(RtmfpSessionTimer::kIdle, m_idleLinger, 5000);
    } else if (m_state == kIHelloSent && !closing()) {
        close(kCloseAbort);
    }
}

bool RtmfpSession::probe(bool activity)
{
    if (m_state != kOpen)
        return false;
    ++m_probesSent;
    m_activityTime = instance()->now();
    if (!queueChunk(kChunkPing, RtmfpBuffer(), false, activity))
        return false;
    // Set only once the Ping is queued, so a failed send leaves no reply awaited and no timer
    // armed.
    m_flags |= kFlagProbeOutstanding;
    armRetransmitTimer();
    return true;
}

void RtmfpSession::forget()
{
    if (m_tag)
        instance()->forgetTag(m_tag, this);
    if (m_discriminator.length()) {
        instance()->forgetOpeningEndpoint(m_discriminator, this);
        instance()->removeEndpointSession(this, m_discriminator);
    }
    // The flag is cleared below, so a repeated call does not remove the address a second time.
    if (m_flags & kFlagAddressRegistered)
        instance()->removeAddressSession(this, m_farAddress);
    m_flags &= ~uint32_t(kFlagAddressRegistered);
}

void RtmfpSession::close(int kind)
{
    // Once closing, only an abort gets further, and only until cleanup has run; it can thus cut a
    // near-close or far-close short.
    if ((m_flags & kFlagClosing) && (kind != kCloseAbort || (m_flags & kFlagCleanedUp)))
        return;
    // Cleanup may drop the table's reference, so this one keeps the object alive to the end of the
    // method.
    retain();
    // Kept because m_state is overwritten before the abort branch needs to know whether the peer
    // should be told.
    const int was = m_state;
    m_flags |= kFlagClosing;
    m_closeKind = kind;
    for (RtmfpSessionTimer** timer : { &m_keepaliveTimer, &m_idleTimer, &m_retransmitTimer, &m_openingTimer, &m_keyingTimer })
        stopTimer(*timer);
    // No flow still choosing a session may take this one now.
    instance()->sessionClosing(this);
    if (m_helloTimers)
        for (int32_t h = m_helloTimers->next(0); h > 0; h = m_helloTimers->next(h))
            static_cast<RtmfpSessionTimer*>(m_helloTimers->get(h))->cancel();
    m_flags &= ~uint32_t(kFlagAckNow | kFlagAckOwed | kFlagAwaitingProgress | kFlagKeepaliveOutstanding | kFlagProbeOutstanding);
    if (!(m_flags & kFlagOpened)) {
        // Nothing was opened with the peer, so there is nobody to tell.
        m_state = kind == kCloseAcknowledged ? kClosed : kFailed;
    } else if (kind == kCloseLocal) {
        m_state = kNearClose;
    } else if (kind == kCloseFar) {
        m_state = kFarClose;
    } else {
        if (kind == kCloseAbort && (was == kOpen || was == kNearClose))
            queueChunk(kChunkCloseAcknowledgement, RtmfpBuffer(), false, true);
        m_state = kClosed;
    }
    // The state has already left kOpen, so a flow letting go here does not start the idle linger
    // in letGo().
    endFlows();
    // One request goes now and the timer repeats it: with a duration of 12000 ms, requests fall at
    // 0, 5000 and 10000, then the close timer ends the session.
    if (m_state == kNearClose) {
        stopTimer(m_closeTimer);
        m_closeTimer = startTimer(RtmfpSessionTimer::kClose, m_nearCloseDuration, 0);
        queueChunk(kChunkCloseRequest, RtmfpBuffer(), false, true);
        m_nearCloseTimer = startTimer(RtmfpSessionTimer::kNearClose, kCloseRequestPeriod, kCloseRequestPeriod);
    } else if (m_state == kFarClose) {
        stopTimer(m_closeTimer);
        m_closeTimer = startTimer(RtmfpSessionTimer::kClose, kFarCloseLinger, 0);
    } else {
        finalCleanup();
    }
    release();
}

void RtmfpSession::closeTimerFired()
{
    if (m_state != kFailed)
        m_state = kClosed;
    finalCleanup();
}

bool RtmfpSession::addFlow(RtmfpSendFlow* flow)
{
    // Refused after cleanup, which has released the list; a flow added then would get a new list
    // that no cleanup empties.
    if (!flow || (m_flags & kFlagCleanedUp))
        return false;
    if (!m_sendingFlows)
        m_sendingFlows = new RtmfpList();
    const int32_t id = m_sendingFlows->append(flow);
    if (id < 0)
        return false;
    flow->setFlowId(uint32_t(id));
    return true;
}

void RtmfpSession::flowEnded(RtmfpSendFlow* flow, uint32_t flowId)
{
    // The identity check keeps a late or repeated call from removing another flow's entry.
    if (flow && sendingFlow(flowId) == flow)
        m_sendingFlows->remove(int32_t(flowId));
}

RtmfpSendFlow* RtmfpSession::sendingFlow(uint32_t flowId) const
{
    // Ids from 0x80000000 up would turn negative as list handles, so they are refused before the
    // cast.
    if (!m_sendingFlows || flowId > uint32_t(INT32_MAX))
        return nullptr;
    return static_cast<RtmfpSendFlow*>(m_sendingFlows->get(int32_t(flowId)));
}

void RtmfpSession::finalCleanup()
{
    if (m_flags & kFlagCleanedUp)
        return;
    retain();
    // Set before anything is torn down, so calls arriving from the steps below find the session
    // cleaned up and return.
    m_flags |= kFlagCleanedUp;
    for (RtmfpSessionTimer** timer : { &m_nearCloseTimer, &m_closeTimer })
        stopTimer(*timer);
    // A running timer is the sign that the session is counted, so the counts are given back before
    // the timers are stopped.
    if (m_criticalSendTimer)
        instance()->adjustTimeCritical(true, -1);
    if (m_criticalReceiveTimer)
        instance()->adjustTimeCritical(false, -1);
    stopTimer(m_criticalSendTimer);
    stopTimer(m_criticalReceiveTimer);
    rtmfpRelease(m_earlyPackets);
    m_earlyPackets = nullptr;
    // The flows may hold the session past this; its hold on them ends.
    endFlows();
    rtmfpRelease(m_sendingFlows);
    m_sendingFlows = nullptr;
    forget();
    instance()->removeSession(m_id);
    release();
}
