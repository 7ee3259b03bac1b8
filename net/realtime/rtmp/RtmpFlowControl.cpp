// The writing half's handshake and the peer's say in how fast it may send:
// Acknowledgements, Set Peer Bandwidth and Window Acknowledgement Size, as
// the reading half's events bring them.

#include "gc/util/locks/PlatformCriticalSectionLock.h"
#include "media/stream/tags/KmxTag.h"
#include "net/realtime/rtmp/RtmpBytes.h"
#include "net/realtime/rtmp/RtmpClock.h"
#include "net/realtime/rtmp/RtmpProtocolEngine.h"

#include <algorithm>

namespace qnet {

using namespace rtmp;
using Hold = KKgc::PlatformCriticalSectionLock;

bool RtmpProtocolEngine::sendHandshake(uint8_t version)
{
    Hold hold(m_lock);
    if (m_c0c1Sent)
        return true;
    const size_t versionWritten = m_output.write(&version, 1);
    m_bytesSent += uint32_t(versionWritten);
    if (versionWritten != 1) {
        m_c0c1Sent = false;
        return false;
    }
    if (version < 3)
        return true;
    const HandshakeBlock c1 = makeC1(playerTime(m_clock));
    const size_t written = m_output.write(c1.data(), c1.size());
    m_bytesSent += uint32_t(written);
    m_c0c1Sent = written == c1.size();
    return m_c0c1Sent;
}

bool RtmpProtocolEngine::writeHandshakePhase(bool& progress)
{
    if (m_phase == 1) {
        // A short write is not retried: the handshake then never completes
        // and the connection's owner ends it.
        sendHandshake(m_version);
        m_phase = 2;
        progress = true;
        return false;
    }
    if (!m_c2)
        return false;
    progress = true;
    if (!writeField(m_c2->data(), uint32_t(m_c2->size())))
        return false;
    m_c2.reset();
    m_phase = 3;
    return true;
}

void RtmpProtocolEngine::makeC2(const uint8_t* s1, uint32_t elapsed)
{
    Hold hold(m_lock);
    m_c2 = std::make_unique<HandshakeBlock>(rtmp::makeC2(s1, elapsed));
}

void RtmpProtocolEngine::estimateBandwidth(const uint8_t* s2)
{
    Hold hold(m_lock);
    m_link = estimateLink(s2, playerTime(m_clock));
}

bool RtmpProtocolEngine::handleEvent(RtmpEvent event, const RtmpEventArgument& argument)
{
    switch (event) {
    case RtmpEvent::AcknowledgementDue: {
        Hold hold(m_lock);
        argument.message->setKind(3);
        m_controlA.pushBack(std::unique_ptr<KmxTag>(argument.message));
        m_acknowledgementPending = true;
        return true;
    }
    case RtmpEvent::Acknowledgement:
        onAcknowledgement(*argument.message);
        return true;
    case RtmpEvent::Version:
        return int8_t(argument.value) > 2;
    case RtmpEvent::S1Complete:
        makeC2(argument.block, argument.value);
        return true;
    case RtmpEvent::S2Complete:
        estimateBandwidth(argument.block);
        return true;
    case RtmpEvent::PeerBandwidth:
        if (argument.message->dataSize() >= 5)
            setPeerBandwidth(loadBig32(argument.message->data()), argument.message->data()[4]);
        return true;
    case RtmpEvent::WindowAckSize: {
        Hold hold(m_lock);
        m_peerWindowSize = argument.value;
        return true;
    }
    case RtmpEvent::OldVersion:
    case RtmpEvent::UserControl:
        break;
    }
    return false;
}

void RtmpProtocolEngine::onAcknowledgement(const KmxTag& message)
{
    if (message.dataSize() < 4)
        return;
    Hold hold(m_lock);
    const uint32_t now = playerTime(m_clock);
    // 1. The sequence number; what was sent since the last one.
    const uint32_t sequence = loadBig32(message.data());
    const uint32_t sentBefore = m_bytesSentAtAcknowledgement;
    m_bytesSentAtAcknowledgement = m_bytesSent;
    // 2. The peer's counter wrapped: count from where it restarted.
    if (sequence < m_lastAcknowledgedByPeer) {
        m_bytesSent -= m_lastAcknowledgedByPeer;
        m_sendLimit = 0;
    }
    // 3. What the peer still has room for, in signed 64 bits: it is
    // negative when more is in flight than its bandwidth.
    m_lastAcknowledgedByPeer = sequence;
    const int64_t bandwidth = m_peerBandwidth;
    const int64_t room = int64_t(sequence) - int64_t(m_bytesSent) + bandwidth;
    if (room < 0) {
        m_sendLimit = m_bytesSent;
    } else {
        // 4. Beyond the room, what the bandwidth allowed since the last
        // acknowledgement and was overspent is held back.
        const int64_t allowed = int64_t(uint64_t(m_peerBandwidth) * uint32_t(now - m_lastAcknowledgementTime) / 1000);
        const int64_t excess = int64_t(uint32_t(m_bytesSent - sentBefore)) - allowed;
        const int64_t a = excess > 0 ? bandwidth - excess : bandwidth;
        const int64_t b = room - bandwidth / 2 + 1;
        m_sendLimit = uint32_t(int64_t(m_bytesSent) + std::max(a, b));
    }
    // 5.
    m_lastAcknowledgementTime = now;
}

void RtmpProtocolEngine::setPeerBandwidth(uint32_t size, uint8_t limitType)
{
    if (size < 1)
        return;
    Hold hold(m_lock);
    size = std::max(size, 1000u);
    const uint32_t old = m_peerBandwidth;
    if (limitType == 0) {
        m_lastLimitHard = true;
        m_peerBandwidth = size;
    } else if (limitType == 1) {
        m_lastLimitHard = false;
        if (size < old)
            m_peerBandwidth = size;
    } else if (size != old && m_lastLimitHard) {
        m_peerBandwidth = size;
    }
    if (m_peerBandwidth != old) {
        m_sendLimit += m_peerBandwidth;
        sendWindowAckSize(m_peerBandwidth);
    }
}

void RtmpProtocolEngine::setFlowControl(bool enabled)
{
    Hold hold(m_lock);
    m_flowControl = enabled;
}

} // namespace qnet
