// A session's timers: retransmission with its limit, keepalive from the
// last receive, the idle linger, the close timers, the opening limit and
// the time-critical marks.

#include "net/realtime/rtmfp/base/RtmfpList.h"
#include "net/realtime/rtmfp/session/RtmfpHandshakeChunks.h"
#include "net/realtime/rtmfp/session/RtmfpInstance.h"
#include "net/realtime/rtmfp/session/RtmfpSendFlow.h"
#include "net/realtime/rtmfp/session/RtmfpSession.h"
#include "net/realtime/rtmfp/session/RtmfpSessionTimer.h"
#include "net/realtime/rtmfp/session/StartupSession.h"

void RtmfpSessionTimer::onFire(int32_t now)
{
    // The session's own handlers may stop this very timer.
    retain();
    session->retain();
    switch (kind) {
    case kRetransmit:
        session->retransmitTimerFired(now);
        break;
    case kKeepalive:
        session->keepaliveTimerFired(now);
        break;
    case kIdle:
        session->idleTimerFired();
        break;
    case kNearClose:
        session->nearCloseTimerFired();
        break;
    case kClose:
        session->closeTimerFired();
        break;
    case kOpening:
        session->openingTimerFired();
        break;
    case kCriticalSend:
    case kCriticalReceive:
        session->timeCriticalTimerFired(this, now);
        break;
    case kHello:
        session->helloTimerFired(this);
        break;
    case kKeying:
        session->keyingTimerFired(this);
        break;
    case kAck:
        session->ackTimerFired(now);
        break;
    }
    session->release();
    release();
}

RtmfpSessionTimer* RtmfpSession::startTimer(int kind, int32_t delay, int32_t period)
{
    return rtmfpScheduled(instance()->timers(), new RtmfpSessionTimer(this, kind), delay, period);
}

void RtmfpSession::stopTimer(RtmfpSessionTimer*& timer) { rtmfpStopTimer(timer); }

void RtmfpSession::armRetransmitTimer()
{
    const int32_t now = instance()->now();
    const int32_t deadline = int32_t(uint32_t(now) + m_rtt.erto);
    if (!m_retransmitTimer) {
        m_retransmitTimer = startTimer(RtmfpSessionTimer::kRetransmit, int32_t(m_rtt.erto), 0);
        m_retransmitDeadline = deadline;
    } else if (rtmfpTimeBefore(deadline, m_retransmitDeadline)) {
        m_retransmitTimer->setFireTime(deadline);
        m_retransmitDeadline = deadline;
    }
    if (!(m_flags & kFlagAwaitingProgress)) {
        m_flags |= kFlagAwaitingProgress;
        m_unansweredSince = now;
    }
}

void RtmfpSession::retransmitTimerFired(int32_t now)
{
    stopTimer(m_retransmitTimer);
    if (m_state != kOpen)
        return;
    if ((m_flags & kFlagAwaitingProgress) && !rtmfpTimeBefore(now, int32_t(uint32_t(m_unansweredSince) + uint32_t(m_retransmitLimit)))) {
        close(kCloseLocal);
        return;
    }
    if (rtmfpTimeBefore(now, m_retransmitDeadline)) {
        m_retransmitTimer = startTimer(RtmfpSessionTimer::kRetransmit, int32_t(uint32_t(m_retransmitDeadline) - uint32_t(now)), 0);
        return;
    }
    onRetransmitTimeout();
    if ((m_flags & kFlagKeepaliveOutstanding) && m_state == kOpen) {
        queueChunk(kChunkPing, RtmfpBuffer(), false, true);
        armRetransmitTimer();
    }
}

void RtmfpSession::onRetransmitTimeout()
{
    m_window.onTimeout(m_inFlight.count() > 0);
    m_rtt.backOff();
    m_burst = 0;
    // Everything in flight is lost, in sending order: the flows send it
    // again.
    while (m_inFlight.count()) {
        auto* fragment = static_cast<RtmfpSendFragment*>(m_inFlight.first());
        fragment->retain();
        removeInFlight(fragment);
        if (fragment->flow)
            fragment->flow->onLost(fragment);
        fragment->release();
    }
    requestTransmit();
}

void RtmfpSession::ackTimerFired(int32_t now)
{
    if (rtmfpTimeBefore(now, int32_t(uint32_t(m_ackTimerBase) + uint32_t(kAckDelay)))) {
        m_ackTimer->setFireTime(int32_t(uint32_t(m_ackTimerBase) + uint32_t(kAckDelay)));
        return;
    }
    stopTimer(m_ackTimer);
    if (m_owingAcks.count() && m_state == kOpen) {
        m_flags |= kFlagAckNow;
        scheduleAcknowledgement(nullptr);
    }
}

void RtmfpSession::setKeepalive(int32_t ms)
{
    m_keepaliveInterval = ms;
    if (m_keepaliveTimer)
        m_keepaliveTimer->setFireTime(instance()->now());
}

void RtmfpSession::sendKeepalive()
{
    if (!queueChunk(kChunkPing, RtmfpBuffer(), false, true))
        return;
    m_flags |= kFlagKeepaliveOutstanding;
    armRetransmitTimer();
}

void RtmfpSession::keepaliveTimerFired(int32_t now)
{
    if (m_state != kOpen) {
        stopTimer(m_keepaliveTimer);
        return;
    }
    const int32_t base = m_retransmitTimer ? now : m_lastReceiveTime;
    const int32_t deadline = int32_t(uint32_t(base) + uint32_t(m_keepaliveInterval));
    if (rtmfpTimeBefore(now, deadline))
        m_keepaliveTimer->setFireTime(deadline);
    else
        sendKeepalive();
}

void RtmfpSession::idleTimerFired()
{
    if (m_state == kOpen && m_holders <= 0)
        close(kCloseLocal);
    else
        stopTimer(m_idleTimer);
}

void RtmfpSession::nearCloseTimerFired()
{
    if (m_state == kNearClose)
        queueChunk(kChunkCloseRequest, RtmfpBuffer(), false, true);
    else
        stopTimer(m_nearCloseTimer);
}

void RtmfpSession::openingTimerFired()
{
    stopTimer(m_openingTimer);
    if (m_state == kNew || m_state == kIHelloSent || m_state == kKeying)
        close(kCloseAbort);
}

void RtmfpSession::startOpenTimers()
{
    stopTimer(m_idleTimer);
    stopTimer(m_keepaliveTimer);
    m_idleTimer = startTimer(RtmfpSessionTimer::kIdle, m_idleLinger, 5000);
    m_keepaliveTimer = startTimer(RtmfpSessionTimer::kKeepalive, m_keepaliveInterval, 5000);
    // The flows still choosing a session may take this one.
    instance()->sessionOpened(this);
}

void RtmfpSession::markTimeCritical(RtmfpSessionTimer*& timer, int32_t& time, bool sending, int32_t now)
{
    time = now;
    if (timer)
        return;
    timer = startTimer(sending ? RtmfpSessionTimer::kCriticalSend : RtmfpSessionTimer::kCriticalReceive, kTimeCriticalWindow, 0);
    if (timer)
        instance()->adjustTimeCritical(sending, 1);
}

void RtmfpSession::noteTimeCriticalSending(int32_t now) { markTimeCritical(m_criticalSendTimer, m_criticalSendTime, true, now); }

void RtmfpSession::timeCriticalTimerFired(RtmfpSessionTimer* timer, int32_t now)
{
    const bool sending = timer->kind == RtmfpSessionTimer::kCriticalSend;
    RtmfpSessionTimer*& own = sending ? m_criticalSendTimer : m_criticalReceiveTimer;
    const int32_t last = sending ? m_criticalSendTime : m_criticalReceiveTime;
    const int32_t end = int32_t(uint32_t(last) + uint32_t(kTimeCriticalWindow));
    if (rtmfpTimeBefore(now, end)) {
        own->setFireTime(end);
        return;
    }
    stopTimer(own);
    instance()->adjustTimeCritical(sending, -1);
}
