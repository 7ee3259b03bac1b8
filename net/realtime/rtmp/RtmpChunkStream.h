#pragma once
// One RTMP chunk stream, as either half of the engine keeps it: the message
// being read or written on it, the progress in that message and the last
// message header exactly as on the wire (timestamp or delta, 24-bit
// big-endian; length, 24-bit big-endian; type; message stream id, 32-bit
// little-endian), with the 4-byte extended timestamp that follows it when the
// 24-bit field holds 0xFFFFFF.
//
// On the writing half a record also names the source it pulls messages from
// and its share of the writer's chunk slots; a record belongs to the writer
// from addChunkStream until the pick after closeChunkStream, which destroys
// it. Every field but 'drained' is guarded by the owning half (the reader
// thread alone, or the writing half's lock); 'drained' is atomic, so that a
// source's owner can read and clear it without the writer's lock.

#include "net/realtime/rtmp/RtmpForward.h"

#include <atomic>
#include <cstdint>

namespace qnet {

// Where a writer's chunk stream takes its messages from. Called under the
// writing half's lock: an implementation must not wait for a lock that a
// thread waiting for the writer's holds.
class RtmpMessageSource {
public:
    // The next message of the record registered with 'ownerTag', with its
    // message stream id and its timestamp (before rebasing); null when none.
    virtual KmxTag* nextMessage(uint32_t ownerTag, uint32_t& messageStreamId, uint32_t& timestamp) = 0;

protected:
    ~RtmpMessageSource() = default;
};

class RtmpChunkStream {
public:
    static constexpr uint32_t kHeaderBytes = 11;

    explicit RtmpChunkStream(RtmpMessageSource* source = nullptr) : source(source) { }
    // Deletes the message in progress.
    ~RtmpChunkStream();
    RtmpChunkStream(const RtmpChunkStream&) = delete;
    RtmpChunkStream& operator=(const RtmpChunkStream&) = delete;

    // The 24-bit timestamp field, or the extended timestamp when it holds
    // 0xFFFFFF.
    uint32_t headerTimestamp() const;
    // Above 0xFFFFFE: 0xFFFFFF in the field and 't' extended; else 't' in the
    // field and the extended timestamp zero.
    void setHeaderTimestamp(uint32_t t);
    bool hasExtendedTimestamp() const;

    uint32_t headerLength() const;
    uint8_t headerType() const { return header[6]; }
    uint32_t headerStreamId() const;
    void setHeaderLength(uint32_t length);
    void setHeaderType(uint8_t type) { header[6] = type; }
    void setHeaderStreamId(uint32_t id);

    // Set when the source was asked and had nothing; its owner may clear it.
    bool drained() const { return m_drained.load(std::memory_order_acquire); }
    void setDrained(bool drained) { m_drained.store(drained, std::memory_order_release); }

    RtmpChunkStream* next = nullptr;
    RtmpMessageSource* source;
    uint32_t ownerTag = 0;
    uint32_t weight = 1;
    float share = 1;               // weight / the writer's total weight
    uint32_t picks = 0;            // of the writer's last 100 picks
    bool skip = false;             // for the rest of one pick
    bool closing = false;          // the writer removes the record at its next pick
    KmxTag* message = nullptr;     // in progress, owned
    uint32_t messageStreamId = 0;  // writing half: of the message in progress
    uint32_t timestamp = 0;        // writing half: of the message in progress, rebased
    uint32_t bytesDone = 0;        // payload bytes of 'message' read or written
    uint32_t chunkStreamId = 0;
    // Reading half: the running absolute timestamp; writing half: the
    // timestamp of the last message completed here (0 at first).
    uint32_t lastTimestamp = 0;
    uint8_t header[kHeaderBytes] {};
    uint8_t extended[4] {};

private:
    std::atomic<bool> m_drained { false };
};

} // namespace qnet
