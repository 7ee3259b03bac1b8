// A session's chunk walk over an arriving packet, the single chunks of an
// open session, and the check of a new source address by a signed Ping.

#include "net/realtime/rtmfp/base/RtmfpBuffer.h"
#include "net/realtime/rtmfp/crypto/RtmfpCryptoAdapter.h"
#include "net/realtime/rtmfp/session/RtmfpHandshakeChunks.h"
#include "net/realtime/rtmfp/session/RtmfpHandshakeRecords.h"
#include "net/realtime/rtmfp/base/RtmfpSkipList.h"
#include "net/realtime/rtmfp/session/RtmfpInstance.h"
#include "net/realtime/rtmfp/session/RtmfpRecvFlow.h"
#include "net/realtime/rtmfp/session/RtmfpSendFlow.h"
#include "net/realtime/rtmfp/session/RtmfpSession.h"
#include "net/realtime/rtmfp/session/RtmfpSessionChunks.h"
#include "net/realtime/rtmfp/session/RtmfpSessionTimer.h"

#include <cstring>

namespace {

// First byte of a Ping body made by sendAddressCheck. Together with the exact body length it lets
// onPingReply tell an address check from the echo of another Ping.
constexpr uint8_t kCheckMark = 0x00;
// The mark byte and a four-byte counter, low byte first. The digest follows, so a whole check body
// is 5 + 32 = 37 bytes.
constexpr size_t kCheckHeadBytes = 5;
constexpr size_t kCheckMacBytes = 32;

}

void RtmfpSession::noteReceived(const RtmfpPacket& packet, int32_t now)
{
    const uint32_t flags = packet.flags();
    if (flags & RtmfpPacket::kFlagTimestamp) {
        const auto timestamp = int32_t(packet.receivedTimestamp());
        // A repeated timestamp keeps the time of its first arrival, so a delay measured from
        // m_peerTimestampTime covers the whole wait since then.
        if (timestamp != m_peerTimestamp) {
            m_peerTimestamp = timestamp;
            m_peerTimestampTime = now;
        }
    }
    if (flags & RtmfpPacket::kFlagTimestampEcho) {
        const auto echo = int32_t(packet.timestampEcho());
        // Each new echo is sampled once. A repeat arriving later would count the extra delay as
        // round-trip time.
        if (echo != m_lastEchoReceived) {
            m_lastEchoReceived = echo;
            if (m_rtt.addEcho(now, uint32_t(echo)))
                m_flags |= kFlagRttSampled;
        }
    }
    if (flags & RtmfpPacket::kFlagTimeCritical)
        markTimeCritical(m_criticalReceiveTimer, m_criticalReceiveTime, false, now);
    if (flags & RtmfpPacket::kFlagTimeCriticalReverse) {
        m_reverseCriticalTime = now;
        // Until this is set, m_reverseCriticalTime holds no arrival, and the branch below leaves
        // it alone.
        m_reverseCriticalSeen = true;
    } else if (m_reverseCriticalSeen && rtmfpTimeBefore(m_reverseCriticalTime, int32_t(uint32_t(now) - 2 * kTimeCriticalWindow))) {
        // Held close behind the clock, so that it never wraps round to look
        // recent.
        m_reverseCriticalTime = int32_t(uint32_t(now) - 2 * kTimeCriticalWindow);
    }
}

void RtmfpSession::onPacket(const RtmfpSocketAddress& from, uint32_t, int32_t slot)
{
    RtmfpPacket& packet = instance()->packet();
    const int32_t now = instance()->now();
    const bool startup = packet.mode() == RtmfpPacket::kModeStartup;
    // Outside startup mode, each side takes only the mode the other side sends. A packet of the
    // wrong mode is dropped before it can refresh the activity times.
    const uint32_t expected = (m_flags & kFlagInitiator) ? RtmfpPacket::kModeResponder : RtmfpPacket::kModeInitiator;
    if (!startup && packet.mode() != expected)
        return;
    m_activityTime = now;
    m_lastReceiveTime = now;
    if (!startup)
        noteReceived(packet, now);
    // Read before any acknowledgement is handled, so that afterChunks gets the figure from before
    // the walk.
    const uint32_t bytesBefore = m_bytesInFlight;
    PacketData data;
    bool strayNext = false;
    uint8_t type = 0;
    uint32_t length = 0;
    bool normalEnd = true;
    for (;;) {
        const uint8_t* value = packet.nextChunk(&type, &length);
        if (!value) {
            normalEnd = type == 0x00 || type == 0xFF;
            break;
        }
        bool go = true;
        // Startup mode admits just these two handshake chunks. Other types are passed over and the
        // walk goes on.
        if (startup) {
            if (type == kChunkRIKeying)
                go = onResponderKeying(value, length);
            else if (type == kChunkCookieChange)
                go = onCookieChange(value, length);
        } else {
            switch (type) {
            case kChunkPing:
                go = onPing(value, length);
                break;
            case kChunkPingReply:
                go = onPingReply(value, length, from, slot);
                break;
            case kChunkCloseRequest:
            case kChunkCloseAcknowledgement:
                go = onCloseChunk(type == kChunkCloseAcknowledgement, from, slot);
                break;
            case kChunkForwardedIHello:
                go = onForwardedIHello(value, length);
                break;
            case kChunkUserData:
                go = onUserData(value, length, false, data);
                break;
            case kChunkNextUserData:
                // Read only after an accepted user data chunk of this
                // packet; without one the packet ends here and its data
                // schedules no acknowledgement.
                strayNext = !data.accepted;
                go = !strayNext && onUserData(value, length, true, data);
                break;
            case kChunkBufferProbe:
                go = onBufferProbe(value, length);
                break;
            case kChunkAckBitmap:
            case kChunkAckRanges:
            case kChunkFlowException:
                go = onFlowChunk(type, value, length, data);
                break;
            // An unknown type is skipped, so the chunks behind it are still read.
            default:
                break;
            }
        }
        // A handler's false ends the packet here. What earlier chunks did stands, and afterChunks
        // still runs if the session is open.
        if (!go) {
            normalEnd = false;
            break;
        }
    }
    // A packet from elsewhere does not move the session by itself: it only causes a check to be
    // sent there, at most one for each value of secondsTick, and only after a walk that ended
    // normally.
    if (normalEnd && m_state == kOpen && (m_flags & kFlagAddressRegistered) && (!from.equals(&m_farAddress) || slot != m_slot) &&
        instance()->secondsTick() > m_lastAddressCheck) {
        m_lastAddressCheck = instance()->secondsTick();
        sendAddressCheck(from, slot);
    }
    if (strayNext)
        data.accepted = false;
    // The state is read after the walk because a close chunk may just have changed it.
    if (m_state == kOpen)
        afterChunks(data, bytesBefore);
}

// The reply repeats the Ping's bytes unchanged, which an address check relies on. It goes to the
// session's current address, wherever the Ping came from.
bool RtmfpSession::onPing(const uint8_t* value, size_t length)
{
    if (m_state != kOpen)
        return false;
    ++m_pingsReceived;
    queueChunkTo(kChunkPingReply, value, length, m_farAddress, m_slot);
    return true;
}

// Binds the head to one address and port through the instance's secret. The reply can then be
// checked by computing the digest again, with no record kept of the addresses being tried. The
// order of the parts must stay the same for checks already under way.
bool RtmfpSession::makeCheckMac(const uint8_t head[5], const RtmfpSocketAddress& address, uint8_t out[32]) const
{
    uint16_t port = 0;
    const int n = address.addressLength();
    if (n <= 0 || !address.getPort(port))
        return false;
    RtmfpBuffer bytes;
    // High byte first: port 1935 gives 0x07, 0x8F.
    const uint8_t portBytes[2] = { uint8_t(port >> 8), uint8_t(port) };
    const uint8_t* secret = instance()->cookies().secret();
    return bytes.append(head, kCheckHeadBytes) && bytes.append(address.addressBytes(), size_t(n)) && bytes.append(portBytes, 2) &&
           bytes.append(secret, RtmfpResponderCookies::kSecretBytes) && m_crypto->digest(bytes.data(), bytes.length(), out);
}

void RtmfpSession::sendAddressCheck(const RtmfpSocketAddress& to, int32_t slot)
{
    const uint32_t counter = instance()->secondsTick();
    // A counter of 0x01020304 gives the head 00 04 03 02 01.
    uint8_t body[kCheckHeadBytes + kCheckMacBytes] = { kCheckMark, uint8_t(counter), uint8_t(counter >> 8), uint8_t(counter >> 16),
                                                       uint8_t(counter >> 24) };
    if (makeCheckMac(body, to, body + kCheckHeadBytes))
        queueChunkTo(kChunkPing, body, sizeof body, to, slot);
}

bool RtmfpSession::onPingReply(const uint8_t* value, size_t length, const RtmfpSocketAddress& from, int32_t slot)
{
    // Any reply shows that the peer still answers, so these marks are cleared before the body is
    // looked at.
    m_flags &= ~uint32_t(kFlagKeepaliveOutstanding | kFlagAwaitingProgress | kFlagProbeOutstanding);
    if (m_state != kOpen)
        return false;
    // The echo of some other Ping is no error, so the rest of the packet is still read.
    if (length != kCheckHeadBytes + kCheckMacBytes || value[0] != kCheckMark)
        return true;
    const uint32_t counter = uint32_t(value[1]) | uint32_t(value[2]) << 8 | uint32_t(value[3]) << 16 | uint32_t(value[4]) << 24;
    const uint32_t tick = instance()->secondsTick();
    uint8_t mac[kCheckMacBytes];
    // The subtraction is unsigned, so a counter ahead of the clock fails as well: tick 100 less
    // counter 101 is 4294967295. The signed difference admits only counters newer than the last
    // accepted one, even across a wrap: after 100, another 100 gives 0 and is refused, while 101
    // gives 1. The digest is made over the address the reply came from, so a reply from an address
    // other than the one tried does not match.
    if (tick - counter > kCheckLifetimeSeconds || (m_checkAccepted && int32_t(counter - m_lastCheckCounter) <= 0) ||
        !makeCheckMac(value, from, mac) || std::memcmp(mac, value + kCheckHeadBytes, kCheckMacBytes) != 0)
        return true;
    m_checkAccepted = true;
    m_lastCheckCounter = counter;
    moveTo(from, slot);
    // Posted after moveTo, so whoever handles the event finds the new address and slot in place.
    auto* step = new RtmfpSessionStep(this);
    instance()->postEvent(kJobAddressChanged, step, true);
    step->release();
    return true;
}

void RtmfpSession::moveTo(const RtmfpSocketAddress& address, int32_t slot)
{
    if (!address.equals(&m_farAddress)) {
        // The old address is the key of the existing entry, so the entry must go before
        // m_farAddress is overwritten.
        if (m_flags & kFlagAddressRegistered)
            instance()->removeAddressSession(this, m_farAddress);
        m_farAddress.assign(address);
        // If the new address cannot be registered, the flag is cleared. A later move then has no
        // entry to remove, and onPacket sends no more address checks.
        if (m_flags & kFlagAddressRegistered && !instance()->addAddressSession(this, m_farAddress))
            m_flags &= ~uint32_t(kFlagAddressRegistered);
    }
    if (slot != m_slot) {
        m_slot = slot;
        // Earlier turns were asked for on the old slot. All eight priorities are asked for again,
        // without checking which of them have something to send.
        for (int priority = 7; priority >= 0; --priority)
            instance()->requestTurn(slot, this, priority);
    }
}

void RtmfpSession::notifyAddressChange()
{
    // The session has already moved; its flows tell their owners.
    RtmfpList flows;
    // Both directions are gathered into a local list first, so a callback that adds or ends a flow
    // does not change the list being walked.
    if (m_sendingFlows)
        flows.appendAll(*m_sendingFlows);
    receivingFlowsInto(flows);
    for (int32_t h = flows.next(0); h > 0; h = flows.next(h))
        static_cast<RtmfpFlow*>(flows.get(h))->onAddressChanged();
}

bool RtmfpSession::onCloseChunk(bool acknowledgement, const RtmfpSocketAddress& from, int32_t slot)
{
    // A close counts only from the session's current address and slot. From anywhere else it ends
    // the packet and leaves the session as it was.
    if (!(m_flags & kFlagOpened) || !from.equals(&m_farAddress) || slot != m_slot)
        return false;
    if (!acknowledgement) {
        close(kCloseFar);
        // Acknowledged whatever state the close left (also a repeat).
        queueChunk(kChunkCloseAcknowledgement, RtmfpBuffer(), false, true);
        return true;
    }
    close(kCloseAcknowledged);
    // With the close acknowledged there is nothing left to wait for, so the close timer's step
    // runs at once, unless the clean-up is already done.
    if (!(m_flags & kFlagCleanedUp))
        closeTimerFired();
    return false;
}

bool RtmfpSession::onBufferProbe(const uint8_t* value, size_t length)
{
    uint32_t flowId = 0;
    if (m_state != kOpen || !decodeLeadingFlowId(value, length, &flowId))
        return false;
    // The flow answers with its acknowledgement at once; an id without a
    // flow is ignored.
    if (RtmfpRecvFlow* flow = receivingFlow(flowId)) {
        m_flags |= kFlagAckNow;
        scheduleAcknowledgement(flow);
    }
    return true;
}

// The sending flows take acknowledgements and exception reports; one for a
// flow id with no sending flow is ignored (the rest of it unread) and the
// packet goes on. A malformed one stops the packet.
bool RtmfpSession::onFlowChunk(uint8_t type, const uint8_t* value, size_t length, PacketData& data)
{
    uint32_t flowId = 0;
    if (m_state != kOpen || !decodeLeadingFlowId(value, length, &flowId))
        return false;
    RtmfpSendFlow* flow = sendingFlow(flowId);
    if (!flow)
        return true;
    if (type == kChunkFlowException) {
        uint32_t code = 0;
        if (!decodeFlowException(value, length, &flowId, &code))
            return false;
        // The listener may end the flow from here.
        flow->retain();
        flow->fail(code);
        flow->release();
        return true;
    }
    RtmfpAckChunk ack;
    if (!decodeAckChunk(type, value, length, &ack))
        return false;
    // One PacketData serves the whole packet, so highestRound carries over from one
    // acknowledgement chunk to the next before afterChunks reads it.
    if (flow->onAcknowledgement(ack, &data.highestRound)) {
        data.acknowledged = true;
        m_flags &= ~uint32_t(kFlagAwaitingProgress | kFlagProbeOutstanding);
    }
    return true;
}

bool RtmfpSession::onForwardedIHello(const uint8_t* value, size_t length)
{
    if (m_state != kOpen)
        return true;
    RtmfpIHello hello;
    RtmfpSocketAddress reply;
    // The reply address comes from the chunk, so no arrival slot is passed with it.
    // StartupSession::queueResponse takes a negative slot as every interface.
    return decodeForwardedIHello(value, length, &hello, &reply) && instance()->onIHello(hello, reply, -1, true);
}
