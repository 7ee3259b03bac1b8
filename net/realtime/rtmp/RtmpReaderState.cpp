/*
 * Turns the peer's bytes into whole messages with a state machine that can pause inside any field
 * and resume there on the next call. readerLoop steps readHandshake until S2 is whole, then cycles
 * through basic header, message header, extended timestamp and payload. Records found by
 * chunkStream outlive single chunks, so partial messages can interleave and a short header can
 * reuse the fields of an earlier one. Finished control messages change chunk size and window or
 * become events. A refused event, a broken limit or a malformed control message sets the stop
 * flag, which ends the loop.
 */
#include "net/realtime/rtmp/RtmpReaderState.h"

#include "media/stream/tags/KmxTag.h"
#include "net/realtime/rtmp/RtmpBytes.h"
#include "net/realtime/rtmp/RtmpChunkHeader.h"
#include "net/realtime/rtmp/RtmpChunkStream.h"
#include "net/realtime/rtmp/RtmpClock.h"
#include "net/realtime/rtmp/RtmpHandshake.h"

#include <algorithm>

namespace qnet {

using namespace rtmp;

// Holds the clock, input and sink by reference, so they must outlive the reader. The single
// handshake block receives S1 and then S2.
RtmpReaderState::RtmpReaderState(const base::Clock& clock, RtmpByteInput& input, RtmpEventSink& events,
    RtmpReaderSettings settings)
    : m_clock(clock)
    , m_input(input)
    , m_events(events)
    , m_settings(settings)
    , m_handshake(new uint8_t[kHandshakeBlock])
{
}

RtmpReaderState::~RtmpReaderState()
{
    clearChunkStreams();
}

size_t RtmpReaderState::pull(uint8_t* destination, uint32_t n, bool& more)
{
    const size_t count = m_input.read(destination, n, more);
    if (count > n) {
        stop();
        return 0;
    }
    m_bytesReceived += uint32_t(count);
    return count;
}

void RtmpReaderState::beginField(uint32_t length)
{
    m_fieldOffset = 0;
    m_fieldRemaining = length;
}

bool RtmpReaderState::readInto(uint8_t* destination, bool& more)
{
    // An empty field is whole without touching the input, so a state whose header part is absent
    // passes straight through even when no bytes are waiting.
    if (m_fieldRemaining == 0)
        return true;
    const size_t count = pull(destination + m_fieldOffset, m_fieldRemaining, more);
    m_fieldOffset += uint32_t(count);
    m_fieldRemaining -= uint32_t(count);
    return m_fieldRemaining == 0 && !stopped();
}

bool RtmpReaderState::raise(RtmpEvent event, const RtmpEventArgument& argument)
{
    if (m_events.onRtmpEvent(event, argument))
        return true;
    stop();
    return false;
}

bool RtmpReaderState::readHandshake(bool& more)
{
    // 1. S0: one signed version byte. Above 3 stops at once; 2 and below
    // close through the events.
    if (m_peerVersion == 0) {
        uint8_t version = 0;
        if (pull(&version, 1, more) == 0)
            return false;
        // The cast makes bytes from 0x80 up negative, so they take the old-version path together
        // with 0, 1 and 2. Stopping there also keeps a received 0 from being taken for "not read
        // yet".
        m_peerVersion = int8_t(version);
        if (m_peerVersion > 3) {
            stop();
            return false;
        }
        if (m_peerVersion <= 2) {
            // Both events close the connection; only version 3 leads on.
            m_acknowledgements = false;
            m_events.onRtmpEvent(RtmpEvent::Version, { .value = version });
            m_events.onRtmpEvent(RtmpEvent::OldVersion, {});
            stop();
            return false;
        }
        return raise(RtmpEvent::Version, { .value = version });
    }
    // 2. S1, timed from the first attempt to read it to its last byte.
    if (m_handshakeLeft > kHandshakeBlock) {
        if (!m_timeMarked) {
            m_timeMark = playerTime(m_clock);
            m_timeMarked = true;
        }
        // m_handshakeLeft counts S1 and S2 together. With 1000 bytes of S1 in, 2072 are left: the
        // read goes to offset 1000 and asks for 2072 - 1536 = 536, never reaching into S2.
        const size_t count = pull(m_handshake.get() + 3072 - m_handshakeLeft, m_handshakeLeft - kHandshakeBlock, more);
        if (count == 0)
            return false;
        m_handshakeLeft -= uint32_t(count);
        if (m_handshakeLeft > kHandshakeBlock)
            return true;
        // The mark changes meaning here, from start time to elapsed time.
        m_timeMark = playerTime(m_clock) - m_timeMark;
        return raise(RtmpEvent::S1Complete, { .block = m_handshake.get(), .value = m_timeMark });
    }
    // 3. S2; chunks start with the next byte.
    const size_t count = pull(m_handshake.get() + kHandshakeBlock - m_handshakeLeft, m_handshakeLeft, more);
    if (count == 0)
        return false;
    m_handshakeLeft -= uint32_t(count);
    if (m_handshakeLeft > 0)
        return true;
    // The event's block pointer is good only during the call: the buffer is freed right after it,
    // just as S2 overwrites what S1Complete was shown.
    const bool accepted = raise(RtmpEvent::S2Complete, { .block = m_handshake.get() });
    m_handshake.reset();
    return accepted;
}

RtmpChunkStream* RtmpReaderState::chunkStream(uint32_t id)
{
    for (RtmpChunkStream* record = m_chunkStreams; record; record = record->next)
        if (record->chunkStreamId == id)
            return record;
    auto* record = new RtmpChunkStream;
    record->chunkStreamId = id;
    record->next = m_chunkStreams;
    m_chunkStreams = record;
    return record;
}

bool RtmpReaderState::startMessage()
{
    RtmpChunkStream& record = *m_current;
    const uint32_t length = record.headerLength();
    // Checked before allocating. Under the default budget of 33554432 bytes, three messages of the
    // maximum 10485760 may be unfinished at once; a fourth stops the reader.
    if (length > kMaxMessageBytes || m_unfinishedBytes + length > m_settings.unfinishedMessageBudget) {
        stop();
        return false;
    }
    auto* message = new KmxTag(length);
    // Format 0 has zeroed lastTimestamp, so its timestamp is absolute; otherwise it is a delta. A
    // message at 1000 followed by one with delta 20 gets 1020, and a format 3 chunk starting
    // another message adds the stored 20 again, giving 1040.
    record.lastTimestamp += record.headerTimestamp();
    message->setKind(record.headerType());
    message->setTimestamp(record.lastTimestamp);
    message->setStreamId(record.headerStreamId());
    message->setDataSize(length);
    record.message = message;
    record.bytesDone = 0;
    m_unfinishedBytes += length;
    return true;
}

void RtmpReaderState::dropMessage(RtmpChunkStream& record)
{
    if (!record.message)
        return;
    // Returns what startMessage added, so capacity has to equal the announced length or the budget
    // drifts.
    m_unfinishedBytes -= record.message->capacity();
    delete record.message;
    record.message = nullptr;
    record.bytesDone = 0;
}

KmxTag* RtmpReaderState::readerLoop(bool& more)
{
    while (!stopped()) {
        if (!handshakeDone()) {
            if (!readHandshake(more))
                return nullptr;
            continue;
        }
        switch (m_state) {
        case Parse::BasicFirst:
            if (m_fieldRemaining == 0 && m_fieldOffset == 0) {
                // Payload and clearChunkStreams both reset m_current before this state, so a
                // record still set here means the parse state is inconsistent.
                if (m_current) {
                    stop();
                    return nullptr;
                }
                std::fill(std::begin(m_basicHeader), std::end(m_basicHeader), 0);
                beginField(1);
            }
            if (!readInto(m_basicHeader, more))
                return nullptr;
            beginField(basicHeaderTail(m_basicHeader[0]));
            m_state = Parse::BasicRest;
            break;
        case Parse::BasicRest: {
            if (!readInto(m_basicHeader + 1, more))
                return nullptr;
            m_current = chunkStream(basicHeaderChunkStream(m_basicHeader));
            const uint32_t format = m_basicHeader[0] >> 6;
            if (format == 0)
                m_current->lastTimestamp = 0;
            // Shorter formats overwrite only the front of the record's header; the rest keeps its
            // earlier values, which startMessage then reads.
            beginField(messageHeaderLength(format));
            m_state = Parse::MessageHeader;
            break;
        }
        case Parse::MessageHeader:
            if (!readInto(m_current->header, more))
                return nullptr;
            beginField(m_current->hasExtendedTimestamp() ? 4 : 0);
            m_state = Parse::Extended;
            break;
        case Parse::Extended: {
            if (!readInto(m_current->extended, more))
                return nullptr;
            if (!m_current->message && !startMessage())
                return nullptr;
            // The message's own length, not the header's: a header that
            // changes it in the middle of a message does not move its end.
            const uint32_t left = m_current->message->dataSize() - m_current->bytesDone;
            // With a chunk size of 128, a 300-byte message arrives as 128, 128 and 44 bytes. A
            // zero-length message gets an empty field and completes at once in Payload.
            beginField(std::min(m_chunkSize, left));
            m_state = Parse::Payload;
            break;
        }
        case Parse::Payload: {
            RtmpChunkStream& record = *m_current;
            if (!readInto(record.message->data() + record.bytesDone, more))
                return nullptr;
            // m_fieldOffset now equals this chunk's whole payload, so it must be added before
            // beginField clears it.
            record.bytesDone += m_fieldOffset;
            beginField(0);
            m_state = Parse::BasicFirst;
            m_current = nullptr;
            if (record.bytesDone < record.message->dataSize())
                break;
            KmxTag* message = record.message;
            // Detached before it is handed on, so the record no longer owns it and the next chunk
            // on this stream starts a new message.
            record.message = nullptr;
            record.bytesDone = 0;
            m_unfinishedBytes -= message->capacity();
            if (record.chunkStreamId != kControlChunkStream)
                return message;
            handleControlMessage(message);
            break;
        }
        }
    }
    return nullptr;
}

void RtmpReaderState::handleControlMessage(KmxTag* message)
{
    const uint8_t kind = message->kind();
    const uint32_t size = message->dataSize();
    const uint8_t* payload = message->data();
    const uint32_t value = size >= 4 ? loadBig32(payload) : 0;
    // Every control message carries a 32-bit number first (a Set Peer
    // Bandwidth also its limit type): a shorter one is a protocol error.
    if (kind < 1 || kind > 6 || size < (kind == 6 ? 5u : kind == 4 ? 2u : 4u)) {
        stop();
        delete message;
        return;
    }
    switch (kind) {
    case 1:
        // RTMP's range: 0 would never end a message, and more than 2^31 - 1
        // cannot be read as one field.
        if (value == 0 || value > kMaxChunkSize)
            stop();
        else
            m_chunkSize = value;
        break;
    case 2:
        // The Abort itself was taken off its record before it got here, so
        // one naming chunk stream 2 finds nothing to delete.
        for (RtmpChunkStream* record = m_chunkStreams; record; record = record->next)
            if (record->chunkStreamId == value)
                dropMessage(*record);
        break;
    case 3:
        raise(RtmpEvent::Acknowledgement, { .message = message });
        break;
    case 4:
        raise(RtmpEvent::UserControl, { .message = message });
        break;
    case 5:
        m_windowSize = value;
        if (raise(RtmpEvent::WindowAckSize, { .value = value }))
            acknowledgeIfDue(1);
        break;
    case 6:
        raise(RtmpEvent::PeerBandwidth, { .message = message });
        break;
    }
    // The reader still owns control messages after their event, so a sink must not keep the
    // pointer.
    delete message;
}

void RtmpReaderState::acknowledgeIfDue(uint32_t shift)
{
    if (!m_acknowledgements)
        return;
    const uint32_t unacknowledged = m_bytesReceived - m_lastAcknowledged;
    // With a window of 250000 and shift 1, exactly 125000 unacknowledged bytes wait; 125001 are
    // reported.
    if (unacknowledged <= (m_windowSize >> shift))
        return;
    // Near the top of the counter, counting restarts from what is still
    // unacknowledged.
    if (m_bytesReceived >= 0xF0000000u) {
        m_bytesReceived = unacknowledged;
        m_lastAcknowledged = unacknowledged;
    }
    m_lastAcknowledged = m_bytesReceived;
    auto* acknowledgement = new KmxTag(4);
    storeBig32(acknowledgement->data(), m_bytesReceived);
    acknowledgement->setDataSize(4);
    // Unlike the control messages above, this one is not deleted here: it passes to the sink with
    // the event.
    raise(RtmpEvent::AcknowledgementDue, { .message = acknowledgement });
}

void RtmpReaderState::clearChunkStreams()
{
    while (RtmpChunkStream* record = m_chunkStreams) {
        m_chunkStreams = record->next;
        delete record;
    }
    // The next parse starts at a fresh basic header. Chunk size, window, byte counters and
    // handshake progress are kept.
    m_current = nullptr;
    m_unfinishedBytes = 0;
    m_state = Parse::BasicFirst;
    beginField(0);
}

} // namespace qnet
