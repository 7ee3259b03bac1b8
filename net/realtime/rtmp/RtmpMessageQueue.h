#pragma once
// The message queue pair of a connection or of one track of a stream: the
// outgoing list, which the writer drains through the queue's chunk stream
// record (the queue is that record's source), and the incoming list, which
// the reader's dispatch fills and the owner empties.
//
// Every list is touched under the queue's lock only. Lock order: the writer's
// lock, then this one, then the connection's handoff.
//
// The connection's own queue (no stream) takes in only the command and
// shared-object kinds (16, 17, 19, 20), which its owner drains, and holds at
// most kConnectionIncomingLimit of them (the oldest kConnectionIncomingDrop
// go when it is full); a stream's queue takes whatever its dispatch gives it,
// within its own limit.

#include "gc/util/locks/PlatformCriticalSection.h"
#include "media/stream/tags/TagList.h"
#include "net/realtime/rtmp/RtmpChunkStream.h"

#include <cstdint>

namespace qnet {

class RtmpHandoff;
class RtmpProtocolEngine;

// What a queue asks of the connection it belongs to.
class RtmpQueueConnection {
public:
    virtual RtmpHandoff& handoff() = 0;
    // Something was queued: the writer should run.
    virtual void wakeWriter() = 0;
    // The messages that arrived for 'streamId' before a stream claimed it,
    // oldest first, linked through 'next'; the caller owns them.
    virtual KmxTag* takeOrphans(uint32_t streamId) = 0;

protected:
    ~RtmpQueueConnection() = default;
};

// What a queue asks of the stream whose track it carries.
class RtmpQueueStream {
public:
    // The stream id the server gave; meaningful once bound.
    virtual uint32_t streamId() const = 0;
    virtual bool streamIdBound() const = 0;
    virtual bool closing() const = 0;
    // A message of 'kind' (above 5) and 'bytes' was queued for sending.
    virtual void countSentBytes(uint8_t kind, uint32_t bytes) = 0;

protected:
    ~RtmpQueueStream() = default;
};

class RtmpMessageQueue final : public RtmpMessageSource {
public:
    static constexpr uint32_t kConnectionIncomingLimit = 1000;
    static constexpr uint32_t kConnectionIncomingDrop = 500;

    // 'stream' null: the connection's own queue.
    explicit RtmpMessageQueue(RtmpQueueConnection& connection, RtmpQueueStream* stream = nullptr);
    // Closes its record with the engine it was registered with (which must
    // still exist), else deletes it; deletes every message.
    ~RtmpMessageQueue();
    RtmpMessageQueue(const RtmpMessageQueue&) = delete;
    RtmpMessageQueue& operator=(const RtmpMessageQueue&) = delete;

    // Both lists' bound: at 'limit' messages (media::stream::kNoTagLimit: none)
    // the 'dropCount' oldest go before one more is added.
    void setLimit(uint32_t limit, uint32_t dropCount);
    bool registerWith(RtmpProtocolEngine& engine, uint32_t weight, uint32_t ownerTag);
    // Closes the record it has (when registered) and makes a fresh one.
    void renewChunkStream();
    RtmpChunkStream& chunkStream() { return *m_chunkStream; }

    // A message of 'kind' carrying a copy of the 'n' bytes, with the
    // stream's id (0 without one) and 'timestamp'.
    KmxTag* makeRtmpMessage(uint8_t kind, const uint8_t* bytes, uint32_t n, uint32_t timestamp) const;
    // Queues 'message' for sending (null: nothing). Audio and video on
    // stream 0 and the marked kinds 0x28 and 0x29 are deleted instead.
    void queueRtmpMessage(KmxTag* message);
    void clearOutgoing();

    void pushIncoming(KmxTag* message);
    // The first incoming message of 'kind' (18, 19 and 20 also take their
    // AMF3 forms 15, 16 and 17; -1 takes any), or null.
    KmxTag* takeIncoming(int kind);

    // The stream's id is known: every outgoing message gets it, and what
    // arrived for it before moves to the incoming list.
    void bindStreamId();

    uint32_t outgoingCount();
    uint32_t incomingCount();

private:
    KmxTag* nextMessage(uint32_t ownerTag, uint32_t& messageStreamId, uint32_t& timestamp) override;
    KmxTag* takeSendable();
    void releaseChunkStream();

    RtmpQueueConnection& m_connection;
    RtmpQueueStream* m_stream;
    RtmpProtocolEngine* m_engine = nullptr;
    RtmpChunkStream* m_chunkStream;
    KKgc::PlatformCriticalSection m_lock;
    media::stream::TagList m_outgoing;   // not locked by itself: m_lock guards both
    media::stream::TagList m_incoming;
    uint32_t m_limit = media::stream::kNoTagLimit;
    uint32_t m_dropCount = 1;
};

// queueRtmpMessage of makeRtmpMessage: how calls, commands and shared-object
// messages are sent.
void rtmpSendMessage(RtmpMessageQueue& queue, uint8_t kind, const uint8_t* bytes, uint32_t n, uint32_t timestamp);

} // namespace qnet
