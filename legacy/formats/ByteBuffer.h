#pragma once
// A growing little-endian byte buffer: a message writer appends to it and
// its sender drains it from the front.
//
// Growth makes room for n more bytes by going to n + 2 × length + 8192
// bytes, never past base::kMaxBufferBytes. When that cannot be had the
// buffer fails: the write and every later one drop their bytes, so the
// writer checks failed() once per message and drops it whole; clear()
// empties the buffer and makes it usable again.

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string_view>
#include <vector>

namespace legacy {

class ByteBuffer {
public:
    static constexpr uint64_t kInitialCapacity = 1024;

    ByteBuffer();
    virtual ~ByteBuffer();
    ByteBuffer(const ByteBuffer&) = delete;
    ByteBuffer& operator=(const ByteBuffer&) = delete;

    const uint8_t* data() const { return m_data.get(); }
    // A copy of the bytes written.
    std::vector<uint8_t> bytes() const { return std::vector<uint8_t>(m_data.get(), m_data.get() + m_length); }
    uint64_t length() const { return m_length; }
    uint64_t capacity() const { return m_capacity; }
    bool failed() const { return m_failed; }

    void writeU8(uint8_t v);
    void writeU16LE(uint16_t v);
    void writeU32LE(uint32_t v);
    void writeBytes(const void* data, size_t n);
    // The text's bytes and a terminating zero; null writes the zero alone.
    void writeCString(const char* text);
    // The text up to its first zero byte, then a zero: a text can never end
    // a record early and shift the fields after it.
    void writeCString(std::string_view text);
    // UTF-16 text as UTF-8 and a terminating zero (a high surrogate without
    // its partner becomes U+FFFD); empty text writes the zero alone.
    void writeUtf16String(std::u16string_view text);

    // Drops the first n bytes (all of them when n is past the length),
    // moving the rest to the front.
    void consume(uint64_t n);
    // Zeroes the storage, empties the buffer and clears the failure.
    void clear();
    // Room for n more bytes; false (and the buffer failed) when it cannot
    // be had.
    bool reserve(uint64_t n);
    // The capacity that room for n more bytes after 'length' grows to, or 0
    // past base::kMaxBufferBytes.
    static uint64_t grownCapacity(uint64_t length, uint64_t n);

private:
    uint8_t* append(uint64_t n);

    std::unique_ptr<uint8_t[]> m_data;
    uint64_t m_capacity = 0;
    uint64_t m_length = 0;
    bool m_failed = false;
};

} // namespace legacy
