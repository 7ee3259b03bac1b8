/*
 * Carries messages between their owners and the connection's reader and writer. Outgoing ones
 * enter through queueRtmpMessage, wait in m_outgoing and leave when the engine picks this queue's
 * chunk stream record and calls nextMessage; incoming ones enter through pushIncoming and leave
 * through takeIncoming. A list owns the messages in it, and one handed out as a raw pointer
 * belongs to whoever receives it. A stream's queue holds back messages without a stream id until
 * bindStreamId stamps them and wakes the writer.
 */
#include "net/realtime/rtmp/RtmpMessageQueue.h"

#include "gc/util/locks/PlatformCriticalSectionLock.h"
#include "media/stream/tags/KmxTag.h"
#include "net/realtime/rtmp/RtmpHandoff.h"
#include "net/realtime/rtmp/RtmpProtocolEngine.h"

#include <cstring>

namespace qnet {

using Hold = KKgc::PlatformCriticalSectionLock;

RtmpMessageQueue::RtmpMessageQueue(RtmpQueueConnection& connection, RtmpQueueStream* stream)
    : m_connection(connection)
    , m_stream(stream)
    , m_chunkStream(new RtmpChunkStream(this))
{
}

RtmpMessageQueue::~RtmpMessageQueue()
{
    releaseChunkStream();
}

// The engine may be in the middle of a chunk from a registered record, so it is told to close the
// record and deletes it later; an unregistered one is deleted here. Both pointers end null: after
// renewChunkStream the new record has to be registered again before it can send.
void RtmpMessageQueue::releaseChunkStream()
{
    if (m_engine)
        m_engine->closeChunkStream(m_chunkStream);
    else
        delete m_chunkStream;
    m_engine = nullptr;
    m_chunkStream = nullptr;
}

void RtmpMessageQueue::setLimit(uint32_t limit, uint32_t dropCount)
{
    Hold hold(m_lock);
    m_limit = limit;
    m_dropCount = dropCount;
}

// Fails while the current record is already registered. If the engine has no free id, m_engine
// stays null and the queue still owns the record and deletes it itself.
bool RtmpMessageQueue::registerWith(RtmpProtocolEngine& engine, uint32_t weight, uint32_t ownerTag)
{
    if (m_engine || !engine.addChunkStream(m_chunkStream, weight, ownerTag))
        return false;
    m_engine = &engine;
    return true;
}

void RtmpMessageQueue::renewChunkStream()
{
    releaseChunkStream();
    m_chunkStream = new RtmpChunkStream(this);
}

// With n of 0 the bytes are not read, so the pointer may then be null.
KmxTag* RtmpMessageQueue::makeRtmpMessage(uint8_t kind, const uint8_t* bytes, uint32_t n, uint32_t timestamp) const
{
    auto* message = new KmxTag(n);
    message->setKind(kind);
    message->setStreamId(m_stream ? m_stream->streamId() : 0);
    message->setTimestamp(timestamp);
    if (n)
        std::memcpy(message->data(), bytes, n);
    message->setDataSize(n);
    return message;
}

// Takes ownership on every path. The caller must not touch the message afterwards, since the
// writer can take it as soon as the lock is released.
void RtmpMessageQueue::queueRtmpMessage(KmxTag* message)
{
    if (!message)
        return;
    const uint8_t kind = message->kind();
    if (((kind == KmxTag::kAudio || kind == KmxTag::kVideo) && message->streamId() == 0) || kind == 0x28
        || kind == 0x29) {
        delete message;
        return;
    }
    // Counted before the push, while the message is still ours to read. A message that a full list
    // later drops has been counted all the same.
    if (kind > 5 && m_stream)
        m_stream->countSentBytes(kind, message->dataSize());
    {
        Hold hold(m_lock);
        pushBackBounded(m_outgoing, std::unique_ptr<KmxTag>(message), m_limit, m_dropCount);
    }
    m_connection.wakeWriter();
}

void rtmpSendMessage(RtmpMessageQueue& queue, uint8_t kind, const uint8_t* bytes, uint32_t n, uint32_t timestamp)
{
    queue.queueRtmpMessage(queue.makeRtmpMessage(kind, bytes, n, timestamp));
}

void RtmpMessageQueue::clearOutgoing()
{
    Hold hold(m_lock);
    m_outgoing.clear();
}

// The caller holds m_lock. Messages passed over for want of an id keep their places in the list.
KmxTag* RtmpMessageQueue::takeSendable()
{
    // Before the stream has its id, only a message that already names one
    // may go.
    if (!m_stream || m_stream->streamIdBound())
        return m_outgoing.popFront().release();
    for (KmxTag* message = m_outgoing.head(); message; message = message->next)
        if (message->streamId() != 0)
            return m_outgoing.unlink(message).release();
    return nullptr;
}

KmxTag* RtmpMessageQueue::nextMessage(uint32_t, uint32_t& messageStreamId, uint32_t& timestamp)
{
    Hold hold(m_lock);
    // 1. The connection's handoff comes first; a closed one lets nothing out.
    bool open = false;
    KmxTag* candidate = m_connection.handoff().take(open);
    if (!candidate && open)
        candidate = takeSendable();
    if (!candidate)
        return nullptr;
    // 2. A stream being closed sends nothing more.
    if (m_stream && m_stream->closing()) {
        // The candidate is already off its list, so nothing else would delete it.
        delete candidate;
        return nullptr;
    }
    messageStreamId = candidate->streamId();
    timestamp = candidate->timestamp();
    return candidate;
}

void RtmpMessageQueue::pushIncoming(KmxTag* message)
{
    if (!message)
        return;
    uint32_t limit = m_limit;
    uint32_t dropCount = m_dropCount;
    if (!m_stream) {
        // Only commands and shared-object messages are ever taken from the
        // connection's queue: anything else would stay for good.
        const uint8_t kind = message->kind();
        if (kind != 16 && kind != 17 && kind != 19 && kind != 20) {
            delete message;
            return;
        }
        limit = kConnectionIncomingLimit;
        dropCount = kConnectionIncomingDrop;
    }
    Hold hold(m_lock);
    pushBackBounded(m_incoming, std::unique_ptr<KmxTag>(message), limit, dropCount);
}

KmxTag* RtmpMessageQueue::takeIncoming(int kind)
{
    Hold hold(m_lock);
    for (KmxTag* message = m_incoming.head(); message; message = message->next) {
        // The oldest match is taken, wherever it sits in the list. Asking for 20 also takes 17,
        // but asking for 17 takes 17 alone.
        const int found = message->kind();
        if (kind == -1 || found == kind || (kind >= 18 && kind <= 20 && found == kind - 3))
            return m_incoming.unlink(message).release();
    }
    return nullptr;
}

void RtmpMessageQueue::bindStreamId()
{
    if (!m_stream)
        return;
    const uint32_t id = m_stream->streamId();
    // Taken before the queue's lock: the dispatch holds the connection's
    // locks when it pushes into a queue, so the connection's come first.
    KmxTag* orphans = m_connection.takeOrphans(id);
    {
        Hold hold(m_lock);
        // This overwrites the id of messages that already named a stream as well.
        for (KmxTag* message = m_outgoing.head(); message; message = message->next)
            message->setStreamId(id);
        while (KmxTag* message = orphans) {
            // The next link is read before the push, because the list then owns the message and
            // its link.
            orphans = message->next;
            pushBackBounded(m_incoming, std::unique_ptr<KmxTag>(message), m_limit, m_dropCount);
        }
    }
    m_connection.wakeWriter();
}

// The count can be out of date as soon as the lock is released.
uint32_t RtmpMessageQueue::outgoingCount()
{
    Hold hold(m_lock);
    return uint32_t(m_outgoing.count());
}

uint32_t RtmpMessageQueue::incomingCount()
{
    Hold hold(m_lock);
    return uint32_t(m_incoming.count());
}

} // namespace qnet
