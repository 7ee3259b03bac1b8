#pragma once
// The bytes an MP4 reader works from: random access by offset and length
// over a file that may still be arriving. 'held' is how many bytes from the
// start are there now (-1 when it cannot be told); a read past them comes
// back short, and a later read of the same range may succeed once more of
// the file has arrived. A progressive download's data source stands behind
// this interface; tests and the probe use the memory source below.

#include <cstddef>
#include <cstdint>
#include <vector>

namespace media::stream::mp4 {

class Mp4ByteSource {
public:
    virtual ~Mp4ByteSource() = default;
    // The bytes held from offset 0; -1 when the source cannot say.
    virtual int64_t held() = 0;
    // Up to 'length' bytes at 'offset' into 'out'; the count copied (fewer
    // when the bytes are not there yet).
    virtual size_t readAt(uint64_t offset, uint8_t* out, size_t length) = 0;
};

// A whole file in memory, of which only the first 'available' bytes count as
// arrived (all of it unless set lower).
class MemoryByteSource final : public Mp4ByteSource {
public:
    explicit MemoryByteSource(std::vector<uint8_t> bytes)
        : m_bytes(std::move(bytes))
        , m_available(m_bytes.size())
    {
    }
    void setAvailable(size_t available) { m_available = available < m_bytes.size() ? available : m_bytes.size(); }
    size_t available() const { return m_available; }
    const std::vector<uint8_t>& bytes() const { return m_bytes; }

    int64_t held() override { return int64_t(m_available); }
    size_t readAt(uint64_t offset, uint8_t* out, size_t length) override;

private:
    std::vector<uint8_t> m_bytes;
    size_t m_available;
};

// The reading position of one parse over a byte source: big-endian reads of
// 1 to 8 bytes that set the read-error flag on a short read (and then give
// 0), relative and absolute moves that never read.
class Mp4Cursor {
public:
    explicit Mp4Cursor(Mp4ByteSource& source)
        : m_source(source)
    {
    }
    uint64_t position() const { return m_position; }
    void seek(uint64_t position) { m_position = position; }
    void skip(uint64_t count) { m_position += count; }
    // A value of 'bytes' (1 to 8) bytes; more than 8 is a read error.
    uint64_t read(int bytes);
    uint8_t u8() { return uint8_t(read(1)); }
    uint16_t u16() { return uint16_t(read(2)); }
    uint32_t u32() { return uint32_t(read(4)); }
    uint64_t u64() { return read(8); }
    // 'length' bytes into 'out'; the count read (a short read sets the flag).
    size_t bytes(uint8_t* out, size_t length);
    bool readError() const { return m_readError; }
    void clearReadError() { m_readError = false; }
    Mp4ByteSource& source() { return m_source; }

private:
    Mp4ByteSource& m_source;
    uint64_t m_position = 0;
    bool m_readError = false;
};

}
