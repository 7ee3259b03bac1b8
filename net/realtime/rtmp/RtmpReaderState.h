#pragma once
// The reading half of the RTMP engine: the peer's S0, S1 and S2, then the
// chunk stream after them, reassembled into whole messages (KmxTag). Messages
// of chunk stream 2 are protocol control messages and are applied here; every
// other message goes back to the caller. Driven by the connection's reader
// thread alone, so it has no lock; only the stop flag is shared.
//
// Life cycle: constructed with its input, event sink and clock; readerLoop
// runs while the input holds bytes (any piece size: every field is read
// across as many calls as the input needs); the stop flag, once set (a
// protocol error, a false answer to an event, or the connection), is final.
//
// Memory the peer can make it hold is bounded: a message announces at most
// kMaxMessageBytes, and the announced lengths of all unfinished messages
// together stay within the settings' budget; a header past either stops the
// reader before anything is allocated.

#include "net/realtime/rtmp/RtmpEvents.h"
#include "net/realtime/rtmp/RtmpForward.h"

#include <atomic>
#include <cstdint>
#include <memory>

namespace base { class Clock; }

namespace qnet {

class RtmpChunkStream;

struct RtmpReaderSettings {
    static constexpr uint64_t kDefaultUnfinishedBudget = 32ull << 20;
    // Bytes that the messages still being received may announce together.
    uint64_t unfinishedMessageBudget = kDefaultUnfinishedBudget;
};

class RtmpReaderState {
public:
    static constexpr uint32_t kMaxMessageBytes = 0xA00000;
    static constexpr uint32_t kMaxChunkSize = 0x7FFFFFFF;
    static constexpr uint32_t kInitialChunkSize = 128;
    static constexpr uint32_t kInitialWindow = 250000;

    RtmpReaderState(const base::Clock& clock, RtmpByteInput& input, RtmpEventSink& events,
        RtmpReaderSettings settings = {});
    ~RtmpReaderState();
    RtmpReaderState(const RtmpReaderState&) = delete;
    RtmpReaderState& operator=(const RtmpReaderState&) = delete;

    // Parses as much as the input holds. Returns a complete message of a
    // chunk stream other than 2 (the caller's to delete), or null when the
    // input ran out inside a field or the reader stopped. 'more' is the
    // input's own flag: the caller calls again while it is set.
    KmxTag* readerLoop(bool& more);

    // Applies a protocol control message (types 1 to 6) and deletes it.
    void handleControlMessage(KmxTag* message);
    // Raises AcknowledgementDue when more than window >> 'shift' bytes
    // arrived since the last acknowledgement.
    void acknowledgeIfDue(uint32_t shift);
    // Deletes every chunk stream record and its unfinished message.
    void clearChunkStreams();

    void stop() { m_stop.store(true, std::memory_order_release); }
    bool stopped() const { return m_stop.load(std::memory_order_acquire); }

    bool handshakeDone() const { return m_handshakeLeft == 0 && m_peerVersion != 0; }
    int8_t peerVersion() const { return m_peerVersion; }
    uint32_t incomingChunkSize() const { return m_chunkSize; }
    uint32_t windowSize() const { return m_windowSize; }
    uint32_t bytesReceived() const { return m_bytesReceived; }
    uint32_t lastAcknowledged() const { return m_lastAcknowledged; }
    bool acknowledgementsEnabled() const { return m_acknowledgements; }
    uint64_t unfinishedBytes() const { return m_unfinishedBytes; }

private:
    enum class Parse : uint8_t { BasicFirst = 1, BasicRest, MessageHeader, Extended, Payload };

    // One read of at most 'n' bytes; a read of more than asked stops.
    size_t pull(uint8_t* destination, uint32_t n, bool& more);
    void beginField(uint32_t length);
    // Reads the current field (at 'destination' + offset); true once whole.
    bool readInto(uint8_t* destination, bool& more);
    // One step of S0, S1 or S2; false when the input ran out or the reader stopped.
    bool readHandshake(bool& more);
    bool raise(RtmpEvent event, const RtmpEventArgument& argument);
    RtmpChunkStream* chunkStream(uint32_t id);
    // A new message on the current record from its header; false (stopped)
    // when the header is past a limit.
    bool startMessage();
    void dropMessage(RtmpChunkStream& record);

    const base::Clock& m_clock;
    RtmpByteInput& m_input;
    RtmpEventSink& m_events;
    RtmpReaderSettings m_settings;

    RtmpChunkStream* m_chunkStreams = nullptr;
    RtmpChunkStream* m_current = nullptr;
    Parse m_state = Parse::BasicFirst;
    uint8_t m_basicHeader[3] {};
    uint32_t m_fieldOffset = 0;
    uint32_t m_fieldRemaining = 0;
    uint32_t m_chunkSize = kInitialChunkSize;
    uint64_t m_unfinishedBytes = 0;

    int8_t m_peerVersion = 0;
    bool m_timeMarked = false;
    uint32_t m_timeMark = 0;
    uint32_t m_handshakeLeft = 3072;
    std::unique_ptr<uint8_t[]> m_handshake;

    uint32_t m_windowSize = kInitialWindow;
    uint32_t m_lastAcknowledged = 0;
    uint32_t m_bytesReceived = 0;
    bool m_acknowledgements = true;
    std::atomic<bool> m_stop { false };
};

} // namespace qnet
