#pragma once
// A store in memory: a table of 16,384 chunks of 256 KiB, each allocated
// (uncleared) when a write first reaches it, so positions up to 4 GiB can
// be held and the data never moves. A write ends the data where it ends
// (one before the end cuts off what followed). A write that would pass the
// table's end fails and writes nothing; so does a seek before the start.

#include "media/stream/progressive/StreamDataSource.h"

#include <memory>
#include <vector>

namespace media::stream {

class MemoryDataSource final : public StreamDataSource {
public:
    static constexpr uint32_t kChunkShift = 18;
    static constexpr uint64_t kChunkSize = uint64_t(1) << kChunkShift;
    static constexpr size_t kChunkCount = 16384;
    static constexpr uint64_t kCapacity = kChunkSize * kChunkCount;

    // 'chunkCount' below the full table makes a smaller store (tests reach
    // its end without 4 GiB).
    explicit MemoryDataSource(size_t chunkCount = kChunkCount);
    uint64_t capacity() const { return uint64_t(m_chunks.size()) * kChunkSize; }

    bool open() override;
    bool seek(int64_t offset, int whence, int64_t& position) override;
    bool read(void* destination, uint32_t length, uint32_t& count) override;
    bool write(const void* source, uint32_t length) override;
    bool tell(int64_t& position) override;
    bool length(int64_t& held) override;
    bool isOpen() override;
    // Chunks allocated so far.
    size_t chunksHeld() const;

private:
    std::vector<std::unique_ptr<uint8_t[]>> m_chunks;
    uint64_t m_end = 0;
    uint64_t m_position = 0;
    bool m_open = true;
};

} // namespace media::stream
