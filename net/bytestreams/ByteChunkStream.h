#pragma once
// A byte queue in a list of large heap chunks. Chunks read to their end move
// to the tail of the list and are written again, so steady streaming does
// not allocate. Positions are offsets from the start of the head chunk's
// data and stay within 32 bits: a write that would take the buffered bytes
// past 2^32 - 1 is refused (false), never wrapped.
//
// Each chunk is one allocation of a multiple of kChunkAllocationUnit bytes,
// its header included; its data size is the allocation minus
// kChunkHeaderBytes. The data bytes of every chunk of the process are
// counted in chunkBytesInUse() (the telemetry memory figure). Large chunks
// a queue frees go to the LargeBlockPool and a queue growing by about as
// much takes them from there; a pooled block is not counted.

#include "net/bytestreams/ByteQueue.h"

#include <cstddef>
#include <cstdint>

namespace qnet {

class ByteChunkStream final : public ByteQueue {
public:
    static constexpr uint32_t kChunkAllocationUnit = 65536;
    static constexpr uint32_t kMinimumGrowth = 8192;
    static const size_t kChunkHeaderBytes;

    ByteChunkStream() = default;
    ~ByteChunkStream() override;
    ByteChunkStream(const ByteChunkStream&) = delete;
    ByteChunkStream& operator=(const ByteChunkStream&) = delete;

    // False when a chunk cannot be allocated or the 32-bit limit would be passed.
    [[nodiscard]] bool write(const void* bytes, uint32_t length) override;
    bool skip(uint32_t count) override;
    bool isEmpty() const override { return m_readPosition == m_writePosition; }
    uint32_t available() const override { return m_writePosition - m_readPosition; }
    // The growth limit: 'low', or none when both are 0.
    void setExpectedLength(uint32_t low, uint32_t high) override;
    int64_t totalWritten() const override { return 0; }
    uint32_t read(void* buffer, uint32_t length, bool peek) override;
    // Both positions 0; a capacity above kMinimumGrowth frees every chunk.
    void reset() override;
    void setReadPosition(int64_t) override { }
    int64_t getReadPosition() const override { return 0; }

    // The readable bytes that lie in one chunk from the read position: their
    // start in 'bytes' and their count (0 and null when empty).
    uint32_t contiguousReadable(const uint8_t** bytes) const;

    void freeAll();
    uint32_t capacity() const { return m_capacity; }
    uint32_t chunkCount() const;

    // Data bytes of all chunks of the process.
    static int64_t chunkBytesInUse();

private:
    struct Chunk;

    bool grow(uint32_t needed);
    // Moves the head chunk to the tail and lowers both positions by its size.
    void recycleHead();

    Chunk* m_head = nullptr;
    Chunk* m_tail = nullptr;
    uint32_t m_capacity = 0;
    int32_t m_growthLimit = -1;
    uint32_t m_readPosition = 0;
    uint32_t m_writePosition = 0;
};

} // namespace qnet
