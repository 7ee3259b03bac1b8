// A session's sending turns: the eight queues of its sending flows, one
// packet per turn with the owed acknowledgements and one flow's data, the
// in-flight list with its running byte total, loss on the third miss and
// the congestion window the acknowledgements drive.

#include "net/realtime/rtmfp/base/RtmfpTimer.h"
#include "net/realtime/rtmfp/session/RtmfpInstance.h"
#include "net/realtime/rtmfp/session/RtmfpPacket.h"
#include "net/realtime/rtmfp/session/RtmfpPlatform.h"
#include "net/realtime/rtmfp/session/RtmfpRecvFlow.h"
#include "net/realtime/rtmfp/session/RtmfpSendFlow.h"
#include "net/realtime/rtmfp/session/RtmfpSession.h"
#include "net/realtime/rtmfp/session/StartupSession.h"

bool RtmfpSession::enqueueFlow(RtmfpSendFlow* flow)
{
    if (!flow || m_state != kOpen)
        return false;
    RtmfpList& queue = m_sendQueues[flow->priority()];
    if (queue.find(flow) <= 0 && queue.append(flow) <= 0)
        return false;
    if (m_bytesInFlight < m_window.cwnd || (m_flags & kFlagLossDetected))
        requestTransmit();
    return true;
}

bool RtmfpSession::isQueued(const RtmfpSendFlow* flow) const { return flow && m_sendQueues[flow->priority()].find(flow) > 0; }

void RtmfpSession::requestTransmit()
{
    for (int priority = 7; priority >= 0; --priority)
        if (m_sendQueues[priority].count() && !instance()->requestTurn(m_slot, this, priority))
            return;
}

void RtmfpSession::addInFlight(RtmfpSendFragment* fragment)
{
    if (fragment->inFlightHandle)
        removeInFlight(fragment);
    const int32_t handle = m_inFlight.append(fragment);
    if (handle <= 0)
        return;
    fragment->inFlightHandle = handle;
    fragment->round = m_round;
    fragment->misses = 0;
    m_bytesInFlight += fragment->data.length();
}

void RtmfpSession::removeInFlight(RtmfpSendFragment* fragment)
{
    const int32_t handle = fragment->inFlightHandle;
    if (!handle || m_inFlight.get(handle) != fragment)
        return;
    fragment->inFlightHandle = 0;
    m_bytesInFlight -= fragment->data.length();
    m_inFlight.remove(handle);
}

bool RtmfpSession::writeOwedAcknowledgements(RtmfpPacket& packet)
{
    bool wrote = false;
    while (m_owingAcks.count()) {
        auto* flow = static_cast<RtmfpRecvFlow*>(m_owingAcks.first());
        if (!flow->writeAcknowledgement(packet))
            break;
        wrote = true;
        m_owingAcks.removeFirst();
    }
    return wrote;
}

int RtmfpSession::service(int32_t interfaceSlot, int32_t interfaceId, int priority)
{
    if (priority < 0 || priority > 7)
        return kNothingSent;
    if (m_state != kOpen) {
        m_sendQueues[priority].clear();
        return kNothingSent;
    }
    if (interfaceSlot != m_slot)
        return kNothingSent;
    retain();
    RtmfpPacket& packet = instance()->packet();
    packet.beginPacket(kPacketBudget, false);
    const bool acksFirst = m_flags & kFlagAckNow;
    bool wrote = acksFirst && writeOwedAcknowledgements(packet);
    bool data = false;
    bool critical = false;
    RtmfpList& queue = m_sendQueues[priority];
    if ((m_bytesInFlight < m_window.cwnd || (m_flags & kFlagLossDetected)) && m_burst <= kMaxBurst) {
        while (queue.count()) {
            const int32_t handle = queue.next(0);
            auto* flow = static_cast<RtmfpSendFlow*>(queue.get(handle));
            const int result = flow->sendDue(packet);
            if (result == RtmfpSendFlow::kNothing) {
                queue.remove(handle);
                continue;
            }
            if (result == RtmfpSendFlow::kWrote) {
                queue.moveToBack(handle);
                data = true;
                critical = flow->priority() > 3;
                ++m_round;
                ++m_burst;
                m_flags &= ~uint32_t(kFlagLossDetected);
            }
            break;
        }
    }
    if (data) {
        armRetransmitTimer();
        if (!acksFirst)
            writeOwedAcknowledgements(packet);
    }
    wrote |= data;
    int result = kNothingSent;
    if (wrote) {
        if (!m_owingAcks.count())
            m_flags &= ~uint32_t(kFlagAckNow | kFlagAckOwed);
        if (critical)
            packet.setFlags(packet.flags() | RtmfpPacket::kFlagTimeCritical);
        if (preparePacket(packet) && packet.finishPacket(instance()->crypto(), encryptionContext(), m_farSessionId, instance()->now())) {
            instance()->noteSendActivity();
            instance()->platform()->sendDatagram(interfaceId, m_farAddress, packet.datagram(), packet.datagramLength());
        }
        result = kSentMore;
    }
    release();
    return result;
}

RtmfpCongestionWindow::Traffic RtmfpSession::traffic() const
{
    RtmfpCongestionWindow::Traffic t;
    t.sendingCritical = m_criticalSendTimer != nullptr;
    const bool reverse = m_reverseCriticalSeen &&
                         rtmfpTimeBefore(instance()->now(), int32_t(uint32_t(m_reverseCriticalTime) + uint32_t(kTimeCriticalWindow)));
    t.noCritical = !reverse && !t.sendingCritical && instance()->timeCriticalSenders() == 0;
    return t;
}

void RtmfpSession::onAcknowledgementsProcessed(uint64_t highestRound, uint32_t bytesBefore)
{
    bool missed = false;
    bool lost = false;
    for (int32_t h = m_inFlight.next(0); h > 0;) {
        auto* fragment = static_cast<RtmfpSendFragment*>(m_inFlight.get(h));
        const int32_t after = m_inFlight.next(h);
        if (fragment->round > highestRound)
            break;
        missed = true;
        if (++fragment->misses >= kLossMisses) {
            fragment->retain();
            removeInFlight(fragment);
            if (fragment->flow)
                fragment->flow->onLost(fragment);
            fragment->release();
            lost = true;
        }
        h = after;
    }
    if (lost)
        m_flags |= kFlagLossDetected;
    if (lost || !missed)
        m_window.update(bytesBefore, m_bytesInFlight, lost, traffic());
    requestTransmit();
    // Progress: the deadline starts again from now while data is in
    // flight; with nothing in flight and no Ping unanswered the timer stops
    // (else a quiet session would time out its window after every burst).
    if (m_inFlight.count() || (m_flags & (kFlagKeepaliveOutstanding | kFlagProbeOutstanding))) {
        m_retransmitDeadline = int32_t(uint32_t(instance()->now()) + m_rtt.erto);
        armRetransmitTimer();
    } else {
        stopTimer(m_retransmitTimer);
    }
}

bool RtmfpSession::sendSingleChunk(uint8_t type, const uint8_t* value, size_t length)
{
    return m_state == kOpen && queueChunkTo(type, value, length, m_farAddress, m_slot);
}

void RtmfpSession::endFlows()
{
    retain();
    for (int32_t h = m_inFlight.next(0); h > 0; h = m_inFlight.next(h))
        static_cast<RtmfpSendFragment*>(m_inFlight.get(h))->inFlightHandle = 0;
    m_inFlight.clear();
    m_bytesInFlight = 0;
    for (RtmfpList& queue : m_sendQueues)
        queue.clear();
    m_owingAcks.clear();
    stopTimer(m_ackTimer);
    closeReceivingFlows();
    if (m_sendingFlows) {
        // The flows' listeners may end flows from here.
        RtmfpList flows;
        flows.appendAll(*m_sendingFlows);
        for (int32_t h = flows.next(0); h > 0; h = flows.next(h))
            static_cast<RtmfpSendFlow*>(flows.get(h))->onSessionEnded();
    }
    release();
}
