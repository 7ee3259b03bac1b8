#pragma once
// The bytes a stream sent, received or decoded over time, and the rates
// NetStreamInfo reads of them: a fixed ring of 512 entries (time, bytes,
// kind) written in turn, so that recording never allocates and a rate is
// one pass over the ring. Kind 0 counts bytes; 31 and 32 mark where the
// server's buffer ran empty and was ready again, a gap the maximum rate
// leaves out. The playback meters (addPlayback) use the first 256 entries
// and the message's own time, and add up the process's CPU and memory
// figures the connection gives at each entry.
//
// Times come from the connection's player clock (none: add and mark do
// nothing). Not locked: the stream holds its statistics lock around it.

#include <array>
#include <cstdint>

namespace media::stream {

class StreamConnectionLink;

class ByteRateMeter {
public:
    static constexpr uint32_t kRingSize = 512;
    static constexpr uint32_t kPlaybackRingSize = 256;
    static constexpr uint16_t kGapStart = 31;
    static constexpr uint16_t kGapEnd = 32;
    static constexpr uint32_t kNoTime = 0xFFFFFFFF;
    // Entries this old (ms) or older leave the current rate.
    static constexpr uint32_t kCurrentWindow = 2000;

    ByteRateMeter() = default;
    explicit ByteRateMeter(const StreamConnectionLink* connection) : m_connection(connection) { }
    void setConnection(const StreamConnectionLink* connection) { m_connection = connection; }
    void reset();

    void add(uint32_t bytes, uint8_t messageType);
    void mark(uint16_t kind);
    void addPlayback(uint32_t bytes, uint32_t time, uint8_t messageType);

    // Bytes a second over the entries younger than 2 s (a span of at least 1 s).
    double currentRate() const;
    // Bytes a second over every entry, the buffer gaps left out.
    double maxRate() const;
    // Bytes a second of the playback entries by their own times.
    double playbackRate() const;

    double totalBytes() const { return m_totalBytes; }
    uint32_t entryCount() const { return m_entryCount; }
    uint32_t firstTime() const { return m_firstTime; }
    uint32_t lowestTime() const { return m_lowestTime; }
    uint32_t highestTime() const { return m_highestTime; }
    uint8_t lastMessageType() const { return m_lastType; }
    // What addPlayback added up of the process's figures at each entry.
    double cpuSum() const { return m_cpuSum; }
    double memorySum() const { return m_memorySum; }
    uint32_t sampleCount() const { return m_samples; }

private:
    struct Entry {
        uint32_t time;
        uint32_t bytes;
        uint16_t kind;
    };
    uint32_t now() const;

    const StreamConnectionLink* m_connection = nullptr;
    uint32_t m_entryCount = 0;
    double m_totalBytes = 0;
    uint32_t m_lowestTime = kNoTime;
    uint32_t m_highestTime = 0;
    uint32_t m_firstTime = kNoTime;
    double m_cpuSum = 0;
    double m_memorySum = 0;
    uint32_t m_samples = 0;
    std::array<Entry, kRingSize> m_ring {};
    uint8_t m_lastType = 0;
};

} // namespace media::stream
