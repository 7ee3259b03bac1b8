#pragma once
// The one record in which a timed media message travels through the
// streaming code: an 11-byte header in the layout of a KMX file tag, then a
// separately allocated payload. The header keeps its on-file byte order, so
// a tag compares, copies and writes back byte for byte.
//
// Header: kind (8 audio, 9 video, 18 data; others pass through, 0x20 is a
// marker bit), data size (24 bits), timestamp (low 24 bits, then bits 24 to
// 31 in the extension byte), stream id (24 bits); big-endian throughout.
//
// Invariants: dataSize() <= capacity() <= the payload buffer's size minus
// 4; the 4 bytes after 'capacity' are zero, so a reader may look a few
// bytes past the used part. liveTagBytes() is the sum of capacity() over
// every tag alive in the process.
//
// A tag has no lock: it belongs to one queue or one consumer at a time.
// next/prev link it into whichever queue holds it; the queue owns it.

#include <atomic>
#include <cstdint>
#include <memory>

namespace media::stream {

class KmxTag {
public:
    static constexpr uint32_t kHeaderSize = 11;
    static constexpr uint32_t kMaxDataSize = 0xFFFFFF;
    // A time or timestamp field that holds none.
    static constexpr uint32_t kNoTime = 0xFFFFFFFF;

    static constexpr uint8_t kAudio = 8;
    static constexpr uint8_t kVideo = 9;
    static constexpr uint8_t kData = 18;
    static constexpr uint8_t kFourthTrack = 23;
    static constexpr uint8_t kMarkerBit = 0x20;

    // Track indexes of the per-track queues.
    static constexpr int kAudioTrack = 0;
    static constexpr int kVideoTrack = 1;
    static constexpr int kDataTrack = 2;
    static constexpr int kOtherTrack = 3;
    static constexpr int kTrackCount = 4;

    // flags: bit 1 marks an end-of-sequence tag the engine made itself; the
    // back buffer carries bits 0 and 1 over to its copies.
    static constexpr uint8_t kEngineEndOfSequence = 0x02;
    static constexpr uint8_t kCarriedFlags = 0x03;

    // A payload of 'capacity' bytes (not cleared) and its zero word; the
    // header, flags and links cleared, both saved times none.
    explicit KmxTag(uint32_t capacity);
    ~KmxTag();
    KmxTag(const KmxTag&) = delete;
    KmxTag& operator=(const KmxTag&) = delete;

    // The whole payload buffer ('capacity' bytes, not only the used part)
    // and the header copied into 'target', grown first when smaller; a new
    // tag when 'target' is null. The target's links, saved times and flags
    // stay as they were. Returns the target (or the new tag, owned by the
    // caller).
    KmxTag* cloneInto(KmxTag* target) const;
    std::unique_ptr<KmxTag> clone() const { return std::unique_ptr<KmxTag>(cloneInto(nullptr)); }

    // A new buffer of 'newCapacity' bytes keeping min(old, new) bytes of the
    // payload; a data size past the new capacity comes down to it (resize
    // never shrinks the buffer).
    bool grow(uint32_t newCapacity);
    // Makes room for 'size' bytes and stores it as the data size. Refused
    // (false, the tag unchanged) above kMaxDataSize: the header could not
    // say it.
    [[nodiscard]] bool resize(uint32_t size);
    // Copies 'length' bytes after the used part; refused like resize.
    [[nodiscard]] bool append(const uint8_t* bytes, uint32_t length);

    uint8_t kind() const { return m_header[0]; }
    void setKind(uint8_t kind) { m_header[0] = kind; }
    uint32_t dataSize() const { return read24(1); }
    // 'size' <= capacity(); only its low 24 bits are stored.
    void setDataSize(uint32_t size) { write24(1, size); }
    uint32_t timestamp() const { return uint32_t(m_header[7]) << 24 | read24(4); }
    void setTimestamp(uint32_t time)
    {
        write24(4, time);
        m_header[7] = uint8_t(time >> 24);
    }
    uint32_t streamId() const { return read24(8); }
    void setStreamId(uint32_t id) { write24(8, id); }

    const uint8_t* header() const { return m_header; }
    uint8_t* data() { return m_data.get(); }
    const uint8_t* data() const { return m_data.get(); }
    uint32_t capacity() const { return m_capacity; }

    // 1 video, 0 audio (either with the marker bit), 3 the fourth track,
    // else 2 (data and whatever else passes through).
    int trackIndex() const;
    // The codec field of the first payload byte: the sound format (high
    // nibble) of audio, the codec id (low nibble) of video; -1 for other
    // kinds or an empty payload.
    int codecId() const;

    // The same kind, size, timestamp, stream id and used payload bytes.
    bool sameMessage(const KmxTag& other) const;

    KmxTag* next = nullptr;
    KmxTag* prev = nullptr;
    // The timestamp before the engine rewrote it; kNoTime when never.
    uint32_t sourceTimestamp = kNoTime;
    // A composition time the back buffer writes into its AVC copy; kNoTime
    // when none.
    uint32_t savedCompositionTime = kNoTime;
    uint8_t flags = 0;

    // The sum of capacity() over the live tags of the process (a relaxed
    // counter: a statistic, exact once the threads touching tags are done).
    static int64_t liveTagBytes() { return s_liveTagBytes.load(std::memory_order_relaxed); }

private:
    uint32_t read24(int at) const { return uint32_t(m_header[at]) << 16 | uint32_t(m_header[at + 1]) << 8 | m_header[at + 2]; }
    void write24(int at, uint32_t value)
    {
        m_header[at] = uint8_t(value >> 16);
        m_header[at + 1] = uint8_t(value >> 8);
        m_header[at + 2] = uint8_t(value);
    }
    static std::unique_ptr<uint8_t[]> allocatePayload(uint32_t capacity);

    uint32_t m_capacity;
    uint8_t m_header[kHeaderSize] {};
    std::unique_ptr<uint8_t[]> m_data;

    static std::atomic<int64_t> s_liveTagBytes;
};

// Deletes a whole chain linked through 'next', from 'head' on.
void deleteTagChain(KmxTag* head);

}
