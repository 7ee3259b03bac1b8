#pragma once
// The writing half of the RTMP engine. Message sources (the connection's
// queue, a stream's queues, the engine's own control queues) each own a
// chunk stream record; every writer pass picks one record by a weighted fair
// rule over the last 100 picks, writes one chunk of its message with the
// smallest header RTMP allows, and keeps the sending within the window the
// peer's acknowledgements and bandwidth messages allow. It also writes C0,
// C1 and C2, and carries the control messages the reading half asks for.
//
// Handshake: phase 1 (C0 and C1 to write) -> 2 (C2 to write, once S1 has
// made it) -> 3 (chunks flow). Chunks: header, then payload, each written
// across as many passes as the output needs; one chunk per pick, so chunks
// of different streams interleave.
//
// Concurrency: every entry takes the engine's recursive lock. The writer
// thread runs writeChunks; the reader thread's events make C2, the link
// figures and the flow-control updates; any thread registers, closes and
// feeds sources. Sources are asked under the lock (lock order: the engine,
// then a queue, then the connection's handoff).
//
// Records: a registered record belongs to the engine until the pick after
// closeChunkStream, which destroys it (queueing an Abort first when a
// message was half sent); owners close their records before the engine
// goes, and the engine destroys whatever is left.

#include "gc/util/locks/PlatformCriticalSection.h"
#include "gc/util/locks/PlatformCriticalSectionLock.h"
#include "media/stream/tags/TagList.h"
#include "net/realtime/rtmp/RtmpChunkStream.h"
#include "net/realtime/rtmp/RtmpEvents.h"
#include "net/realtime/rtmp/RtmpHandshake.h"

#include <cstdint>
#include <memory>

namespace base { class Clock; }

namespace qnet {

class RtmpProtocolEngine final : private RtmpMessageSource {
public:
    static constexpr uint32_t kControlWeight = 1000;
    static constexpr uint32_t kPickWindow = 100;
    static constexpr uint32_t kInitialChunkSize = 128;
    static constexpr uint32_t kInitialBandwidth = 250000;
    // An audio message of more than one chunk raises the chunk size to this.
    static constexpr uint32_t kAudioChunkSize = 1024;

    RtmpProtocolEngine(const base::Clock& clock, RtmpByteOutput& output);
    ~RtmpProtocolEngine();
    RtmpProtocolEngine(const RtmpProtocolEngine&) = delete;
    RtmpProtocolEngine& operator=(const RtmpProtocolEngine&) = delete;

    // Registers a source's record with its share of the chunk slots. Chunk
    // stream 2 goes first; any other record gets the smallest free id from 3,
    // the list staying sorted. False (nothing registered) when every id up
    // to 65599 is taken.
    // The player time its message timestamps count from: a message stamped
    // t goes out with t minus this.
    uint32_t timestampBase() const { return m_timestampBase; }
    bool addChunkStream(RtmpChunkStream* stream, uint32_t weight, uint32_t ownerTag);
    // Marks the record for removal at the next pick; its source is not asked again.
    void closeChunkStream(RtmpChunkStream* stream);

    // Control queue A (Acknowledgement, Set Chunk Size, Abort, Window
    // Acknowledgement Size) and B (User Control), sent on chunk stream 2.
    void queueControlMessage(KmxTag* message);
    // A User Control event: its type, then the event's 'n' bytes of data.
    void sendUserControl(uint16_t type, const uint8_t* data, uint32_t n);
    void sendSetChunkSize(uint32_t n);
    void sendWindowAckSize(uint32_t n);
    // Deletes both control queues' messages and forgets every pick.
    void clearControlQueues();

    // One writer pass. Returns a message whose last chunk it wrote (the
    // caller's to delete; control messages are applied and deleted here), or
    // null. 'progress' is set when it wrote or took a new message.
    KmxTag* writeChunks(bool& progress);
    // For a transport that carries whole messages: picks a record and, when
    // that took a new message, returns it unchunked with its source in
    // 'owner' (null for the control stream).
    KmxTag* takeNextMessage(RtmpMessageSource*& owner);

    // The reading half's events (the connection passes all but UserControl).
    bool handleEvent(RtmpEvent event, const RtmpEventArgument& argument);
    void onAcknowledgement(const KmxTag& message);
    void setPeerBandwidth(uint32_t size, uint8_t limitType);
    void setFlowControl(bool enabled);

    // C0 and C1; true once both were accepted whole.
    bool sendHandshake(uint8_t version);
    void makeC2(const uint8_t* s1, uint32_t elapsed);
    void estimateBandwidth(const uint8_t* s2);

    int handshakePhase() const { return locked(m_phase); }
    uint32_t outgoingChunkSize() const { return locked(m_chunkSize); }
    uint32_t bytesSent() const { return locked(m_bytesSent); }
    uint32_t sendLimit() const { return locked(m_sendLimit); }
    uint32_t peerBandwidth() const { return locked(m_peerBandwidth); }
    uint32_t peerWindowSize() const { return locked(m_peerWindowSize); }
    bool acknowledgementPending() const { return locked(m_acknowledgementPending); }
    uint32_t totalWeight() const { return locked(m_totalWeight); }
    rtmp::LinkFigures linkFigures() const { return locked(m_link); }

private:
    enum class Write : uint8_t { Header, Payload };

    // A field read under the lock.
    template<typename T> T locked(const T& field) const
    {
        KKgc::PlatformCriticalSectionLock hold(m_lock);
        return field;
    }

    KmxTag* nextMessage(uint32_t ownerTag, uint32_t& messageStreamId, uint32_t& timestamp) override;
    void queueNumber(media::stream::TagList& queue, uint8_t kind, uint32_t value);
    void resetPicks();
    void purgeClosed();
    RtmpChunkStream* pickChunkStream(bool& newMessage);
    void countPick(RtmpChunkStream& stream);
    void beginChunk(RtmpChunkStream& stream, bool newMessage);
    bool writeField(const uint8_t* bytes, uint32_t length);
    bool writeHandshakePhase(bool& progress);
    KmxTag* finishChunk();
    void afterControlSent(const KmxTag& message);

    mutable KKgc::PlatformCriticalSection m_lock;
    const base::Clock& m_clock;
    RtmpByteOutput& m_output;

    RtmpChunkStream* m_chunkStreams = nullptr;
    RtmpChunkStream* m_current = nullptr;
    RtmpChunkStream* m_history[kPickWindow] {};
    uint32_t m_historyIndex = 0;
    uint32_t m_totalWeight = 0;
    bool m_closingPending = false;   // a record was closed since the last purge

    Write m_writeState = Write::Header;
    uint8_t m_chunkHeader[3 + 11 + 4] {};
    uint32_t m_chunkHeaderLength = 0;
    uint32_t m_payloadLength = 0;
    uint32_t m_fieldOffset = 0;
    uint32_t m_chunkSize = kInitialChunkSize;

    media::stream::TagList m_controlA;
    media::stream::TagList m_controlB;

    uint32_t m_timestampBase;
    bool m_flowControl = true;
    uint32_t m_peerBandwidth = kInitialBandwidth;
    uint32_t m_lastAcknowledgedByPeer = 0;
    uint32_t m_bytesSent = 0;
    bool m_acknowledgementPending = false;
    uint32_t m_bytesSentAtAcknowledgement = 0;
    uint32_t m_sendLimit = kInitialBandwidth;
    uint32_t m_lastAcknowledgementTime;
    bool m_lastLimitHard = true;
    uint32_t m_peerWindowSize = 0;

    int m_phase = 1;
    uint8_t m_version = rtmp::kRtmpVersion;
    bool m_c0c1Sent = false;
    std::unique_ptr<rtmp::HandshakeBlock> m_c2;
    rtmp::LinkFigures m_link;
};

} // namespace qnet
