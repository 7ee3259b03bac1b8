/*
 * Turns queued messages into interleaved RTMP chunks. writeChunks drives the work: pickChunkStream
 * chooses a record and fetches a message from its source, beginChunk builds the header, writeField
 * passes header and payload to the output, and finishChunk decides whether the message is
 * complete. A pass can stop wherever the output stops accepting, so m_current, m_writeState,
 * m_fieldOffset and the record's bytesDone keep the place for the next pass. The engine is also
 * the source of its own control record, which it feeds from m_controlA and m_controlB.
 */
#include "net/realtime/rtmp/RtmpProtocolEngine.h"

#include "gc/util/locks/PlatformCriticalSectionLock.h"
#include "media/stream/tags/KmxTag.h"
#include "net/realtime/rtmp/RtmpBytes.h"
#include "net/realtime/rtmp/RtmpChunkHeader.h"
#include "net/realtime/rtmp/RtmpClock.h"

#include <algorithm>
#include <cstring>

namespace qnet {

using namespace rtmp;
using Hold = KKgc::PlatformCriticalSectionLock;

// m_lastAcknowledgementTime is copied from m_timestampBase, which works because the class declares
// the base first; keep that order.
RtmpProtocolEngine::RtmpProtocolEngine(const base::Clock& clock, RtmpByteOutput& output)
    : m_clock(clock)
    , m_output(output)
    , m_timestampBase(playerTime(clock))
    , m_lastAcknowledgementTime(m_timestampBase)
{
    // The id is set before the call because addChunkStream recognises the control record by it and
    // puts it at the head without searching for a free id.
    auto* control = new RtmpChunkStream(this);
    control->chunkStreamId = kControlChunkStream;
    addChunkStream(control, kControlWeight, 0);
}

RtmpProtocolEngine::~RtmpProtocolEngine()
{
    while (RtmpChunkStream* stream = m_chunkStreams) {
        m_chunkStreams = stream->next;
        delete stream;
    }
}

bool RtmpProtocolEngine::addChunkStream(RtmpChunkStream* stream, uint32_t weight, uint32_t ownerTag)
{
    Hold hold(m_lock);
    stream->ownerTag = ownerTag;
    // A weight of 0 would give a share of 0, and pickChunkStream divides by the share.
    stream->weight = std::max(weight, 1u);
    if (stream->chunkStreamId == kControlChunkStream) {
        stream->next = m_chunkStreams;
        m_chunkStreams = stream;
    } else {
        // The smallest free id from 3: the list is sorted, so the first gap.
        uint32_t id = kFirstSourceChunkStream;
        RtmpChunkStream* after = nullptr;
        // With ids 2, 3 and 5 listed, id goes to 3, then to 4, and the walk stops at 5; the new
        // record gets 4 and is linked after 3.
        for (RtmpChunkStream* walked = m_chunkStreams; walked && walked->chunkStreamId <= id; walked = walked->next) {
            id = walked->chunkStreamId + 1;
            after = walked;
        }
        id = std::max(id, kFirstSourceChunkStream);
        // Nothing is linked yet, so the record stays with the caller.
        if (id > kLastChunkStream)
            return false;
        stream->chunkStreamId = id;
        RtmpChunkStream*& link = after ? after->next : m_chunkStreams;
        stream->next = link;
        link = stream;
    }
    m_totalWeight += stream->weight;
    resetPicks();
    return true;
}

// Only marks the record, because m_current and m_history may still point at it. In writeChunks a
// chunk already begun is written to its end before the next pick removes the record.
void RtmpProtocolEngine::closeChunkStream(RtmpChunkStream* stream)
{
    Hold hold(m_lock);
    stream->closing = true;
    m_closingPending = true;
}

// Has to follow each change of the list: the shares depend on the total weight, and m_history
// holds plain pointers that would outlive a deleted record. With all picks at 0 the records tie,
// so the control record at the head is asked first.
void RtmpProtocolEngine::resetPicks()
{
    // Weights change only with the list, which always resets the picks.
    for (RtmpChunkStream* stream = m_chunkStreams; stream; stream = stream->next) {
        stream->picks = 0;
        stream->share = float(stream->weight) / float(m_totalWeight);
    }
    std::fill(std::begin(m_history), std::end(m_history), nullptr);
    m_historyIndex = 0;
}

void RtmpProtocolEngine::purgeClosed()
{
    bool removed = false;
    RtmpChunkStream** link = &m_chunkStreams;
    while (RtmpChunkStream* stream = *link) {
        if (!stream->closing) {
            link = &stream->next;
            continue;
        }
        // The peer drops what it has of a half-sent message.
        if (stream->message)
            queueNumber(m_controlA, 2, stream->chunkStreamId);
        m_totalWeight -= stream->weight;
        *link = stream->next;
        delete stream;
        removed = true;
    }
    if (removed)
        resetPicks();
}

// Returns the record to serve, or null when no source has anything to send. newMessage tells a
// message just fetched, which needs a message header chosen for it, from one that is being
// continued.
RtmpChunkStream* RtmpProtocolEngine::pickChunkStream(bool& newMessage)
{
    newMessage = false;
    if (!m_chunkStreams)
        return nullptr;
    if (m_closingPending) {
        m_closingPending = false;
        purgeClosed();
    }
    for (RtmpChunkStream* stream = m_chunkStreams; stream; stream = stream->next)
        stream->skip = false;
    for (;;) {
        // The record furthest below its share of the last picks; the earlier
        // one on a tie.
        RtmpChunkStream* best = nullptr;
        float bestValue = 0;
        for (RtmpChunkStream* stream = m_chunkStreams; stream; stream = stream->next) {
            if (stream->skip)
                continue;
            // With shares of 0.75 and 0.25 and picks of 30 and 8 the values are 40 and 32, so the
            // second record goes next.
            const float value = float(stream->picks) / stream->share;
            if (!best || value < bestValue) {
                best = stream;
                bestValue = value;
            }
        }
        if (!best)
            return nullptr;
        // The source is asked only when the record holds no message, so a message is finished
        // before the next one of the same record starts.
        if (!best->message) {
            uint32_t messageStreamId = 0;
            uint32_t timestamp = 0;
            KmxTag* message = best->closing || !best->source
                ? nullptr
                : best->source->nextMessage(best->ownerTag, messageStreamId, timestamp);
            if (!message) {
                best->setDrained(true);
                // Each round either returns or rules out one more record, so the loop ends.
                best->skip = true;
                continue;
            }
            best->message = message;
            best->messageStreamId = messageStreamId;
            // The unsigned difference stays right when the clock has wrapped past the base.
            best->timestamp = timestamp - m_timestampBase;
            newMessage = true;
        }
        countPick(*best);
        return best;
    }
}

// Keeps picks equal to the number of times the record occurs in the last kPickWindow picks: the
// new pick is added and the one it overwrites in the ring is taken off.
void RtmpProtocolEngine::countPick(RtmpChunkStream& picked)
{
    ++picked.picks;
    // The history holds only listed records: every change of the list
    // clears it.
    if (RtmpChunkStream* leaving = m_history[m_historyIndex]; leaving && leaving->picks)
        --leaving->picks;
    m_history[m_historyIndex] = &picked;
    m_historyIndex = (m_historyIndex + 1) % kPickWindow;
}

// Picks the header format and fixes the size of this chunk. Messages of equal length and type on
// one stream at 1000, 1020 and 1040, the first with a full header, use formats 0, 2 and 3: the
// delta of 20 is new for the second and unchanged for the third.
void RtmpProtocolEngine::beginChunk(RtmpChunkStream& stream, bool newMessage)
{
    const KmxTag& message = *stream.message;
    uint32_t format = 3;
    if (newMessage) {
        stream.bytesDone = 0;
        const uint32_t delta = stream.timestamp - stream.lastTimestamp;
        // A step backwards in time shows as a negative signed delta and cannot be sent as one, so
        // it takes a full header with the absolute time.
        if (stream.headerStreamId() == stream.messageStreamId && int32_t(delta) >= 0 && stream.lastTimestamp != 0) {
            if (stream.headerLength() == message.dataSize() && stream.headerType() == message.kind()) {
                if (stream.headerTimestamp() != delta) {
                    format = 2;
                    stream.setHeaderTimestamp(delta);
                }
            } else {
                format = 1;
                stream.setHeaderType(message.kind());
                stream.setHeaderLength(message.dataSize());
                stream.setHeaderTimestamp(delta);
            }
        } else {
            format = 0;
            stream.setHeaderType(message.kind());
            stream.setHeaderStreamId(stream.messageStreamId);
            stream.setHeaderLength(message.dataSize());
            stream.setHeaderTimestamp(stream.timestamp);
        }
    }
    uint32_t length = writeBasicHeader(m_chunkHeader, format, stream.chunkStreamId);
    const uint32_t headerBytes = messageHeaderLength(format);
    // The stored header starts with the timestamp, then length and type, then the stream id, so
    // each shorter format is a prefix of it.
    std::memcpy(m_chunkHeader + length, stream.header, headerBytes);
    length += headerBytes;
    // Continuation chunks repeat the extended timestamp too, as this test stands outside the new
    // message branch.
    if (stream.hasExtendedTimestamp()) {
        std::memcpy(m_chunkHeader + length, stream.extended, 4);
        length += 4;
    }
    m_chunkHeaderLength = length;
    // Fixed here for the whole chunk, so a later change of m_chunkSize cannot alter one partly
    // written. An empty message gives 0 and still sends its header.
    m_payloadLength = std::min(m_chunkSize, message.dataSize() - stream.bytesDone);
    m_writeState = Write::Header;
    m_fieldOffset = 0;
}

// Returns true once the whole field is out. After false, the next call must pass the same bytes
// and length, because m_fieldOffset counts from their start.
bool RtmpProtocolEngine::writeField(const uint8_t* bytes, uint32_t length)
{
    if (m_fieldOffset < length) {
        const size_t accepted = m_output.write(bytes + m_fieldOffset, length - m_fieldOffset);
        const uint32_t count = uint32_t(std::min<size_t>(accepted, length - m_fieldOffset));
        m_fieldOffset += count;
        m_bytesSent += count;
    }
    if (m_fieldOffset < length)
        return false;
    m_fieldOffset = 0;
    return true;
}

// The window sum is made in 64 bits so that it cannot wrap; with the initial values sending stops
// above 250000 + 10 * 250000 = 2750000 bytes. The check is skipped while an acknowledgement is
// pending, which lets the Acknowledgement itself out.
KmxTag* RtmpProtocolEngine::writeChunks(bool& progress)
{
    Hold hold(m_lock);
    progress = false;
    // 1. The handshake first.
    if (m_phase != 3 && !writeHandshakePhase(progress))
        return nullptr;
    // 2. Past the window the peer allows, nothing until it acknowledges.
    if (m_flowControl && !m_acknowledgementPending
        && uint64_t(m_bytesSent) > uint64_t(m_sendLimit) + 10 * uint64_t(m_peerBandwidth))
        return nullptr;
    // 3. A chunk of the record picked, or the rest of the one begun.
    if (!m_current) {
        bool newMessage = false;
        m_current = pickChunkStream(newMessage);
        if (!m_current)
            return nullptr;
        beginChunk(*m_current, newMessage);
    }
    progress = true;
    // 4. Header, then payload straight from the message.
    if (m_writeState == Write::Header) {
        if (!writeField(m_chunkHeader, m_chunkHeaderLength))
            return nullptr;
        m_writeState = Write::Payload;
    }
    if (!writeField(m_current->message->data() + m_current->bytesDone, m_payloadLength))
        return nullptr;
    return finishChunk();
}

// Clearing m_current sends the next pass back to the pick, even if this message has more chunks to
// come.
KmxTag* RtmpProtocolEngine::finishChunk()
{
    RtmpChunkStream& stream = *m_current;
    m_current = nullptr;
    m_writeState = Write::Header;
    KmxTag* message = stream.message;
    stream.bytesDone += m_payloadLength;
    if (stream.bytesDone < message->dataSize()) {
        // Audio goes in larger chunks from its second one; the size changes
        // once the Set Chunk Size itself is written.
        if (message->trackIndex() == KmxTag::kAudioTrack) {
            // A 600-byte audio message at chunk size 128 asks for 600 after its first chunk; one
            // of 5000 bytes asks for 1024.
            const uint32_t wanted = std::min(message->dataSize(), kAudioChunkSize);
            if (m_chunkSize < wanted)
                sendSetChunkSize(wanted);
        }
        return nullptr;
    }
    // Updated only when the message is complete, since the next message's delta is measured from
    // it.
    stream.lastTimestamp = stream.timestamp;
    stream.message = nullptr;
    stream.bytesDone = 0;
    if (stream.chunkStreamId != kControlChunkStream)
        return message;
    afterControlSent(*message);
    delete message;
    return nullptr;
}

// Runs after the last byte of the control message is written, so the new chunk size starts with
// the chunk that follows, where the peer also begins to apply it.
void RtmpProtocolEngine::afterControlSent(const KmxTag& message)
{
    if (message.kind() == 3)
        m_acknowledgementPending = false;
    else if (message.kind() == 1 && message.dataSize() >= 4)
        m_chunkSize = loadBig32(message.data());
}

// Uses the same weighted pick as writeChunks but builds no chunk. A record that already held a
// message gives null, as that message is not a new one.
KmxTag* RtmpProtocolEngine::takeNextMessage(RtmpMessageSource*& owner)
{
    Hold hold(m_lock);
    owner = nullptr;
    bool newMessage = false;
    RtmpChunkStream* stream = pickChunkStream(newMessage);
    if (!stream || !newMessage)
        return nullptr;
    KmxTag* message = stream->message;
    // Detached from the record, so the next pick asks the source again and the caller owns the
    // message.
    stream->message = nullptr;
    stream->lastTimestamp = stream->timestamp;
    if (stream->chunkStreamId != kControlChunkStream)
        owner = stream->source;
    return message;
}

// Called from pickChunkStream with m_lock already held, which needs the lock to be recursive.
KmxTag* RtmpProtocolEngine::nextMessage(uint32_t, uint32_t& messageStreamId, uint32_t& timestamp)
{
    Hold hold(m_lock);
    // Queue B is served only while A is empty, so a User Control message waits behind everything
    // in A.
    KmxTag* message = (m_controlA.empty() ? m_controlB.popFront() : m_controlA.popFront()).release();
    if (message) {
        messageStreamId = message->streamId();
        timestamp = message->timestamp();
    }
    return message;
}

// Takes no lock itself; the caller holds m_lock. The payload is the value in big-endian order, so
// 128 becomes 00 00 00 80.
void RtmpProtocolEngine::queueNumber(media::stream::TagList& queue, uint8_t kind, uint32_t value)
{
    auto* message = new KmxTag(4);
    message->setKind(kind);
    storeBig32(message->data(), value);
    message->setDataSize(4);
    queue.pushBack(std::unique_ptr<KmxTag>(message));
}

void RtmpProtocolEngine::queueControlMessage(KmxTag* message)
{
    Hold hold(m_lock);
    m_controlA.pushBack(std::unique_ptr<KmxTag>(message));
}

void RtmpProtocolEngine::sendUserControl(uint16_t type, const uint8_t* data, uint32_t n)
{
    auto* message = new KmxTag(n + 2);
    message->setKind(4);
    // The event type takes the first two bytes, high byte first, and the event's data follows it.
    message->data()[0] = uint8_t(type >> 8);
    message->data()[1] = uint8_t(type);
    if (n)
        std::memcpy(message->data() + 2, data, n);
    message->setDataSize(n + 2);
    Hold hold(m_lock);
    m_controlB.pushBack(std::unique_ptr<KmxTag>(message));
}

void RtmpProtocolEngine::sendSetChunkSize(uint32_t n)
{
    Hold hold(m_lock);
    queueNumber(m_controlA, 1, n);
}

void RtmpProtocolEngine::sendWindowAckSize(uint32_t n)
{
    Hold hold(m_lock);
    queueNumber(m_controlA, 5, n);
}

// A control message already fetched into the control record is in neither queue and still goes
// out.
void RtmpProtocolEngine::clearControlQueues()
{
    Hold hold(m_lock);
    m_controlA.clear();
    m_controlB.clear();
    resetPicks();
}

} // namespace qnet
