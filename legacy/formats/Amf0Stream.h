#pragma once
// The big-endian byte stream under the AMF0 codec and the shared-object
// file: a writing stream owns a buffer that grows as it is written, a
// reading stream walks a caller's bytes with a cursor. Tagged records are
// framed with a 16-bit header: the tag code in the upper 10 bits, the body
// length in the lower 6, where 63 means a u32 length follows.
//
// Failure is sticky. A read past the end, a string that announces more
// bytes than remain, or a growth that cannot be had (past
// base::kMaxBufferBytes, or refused by the allocator) sets the error flag
// for good: later reads answer 0 and later writes drop their bytes, so a
// caller checks failed() once at the end and drops the whole file or
// message rather than keep one with a hole.

#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace legacy {

// How a string's length is written: a u16 (the AMF0 string) or a u32 (the
// long string). The values are the AMF0 markers of the two.
enum class Amf0StringKind : uint8_t { Short = 2, Long = 12 };

class Amf0Stream {
public:
    // A writing stream: no buffer yet.
    Amf0Stream();
    // A reading stream over 'size' bytes the caller keeps alive.
    Amf0Stream(const uint8_t* data, size_t size);
    ~Amf0Stream();
    Amf0Stream(const Amf0Stream&) = delete;
    Amf0Stream& operator=(const Amf0Stream&) = delete;

    bool failed() const { return m_failed; }
    // Fails the stream for good (the message cannot be made whole).
    void fail() { m_failed = true; }
    bool writing() const { return m_writing; }
    // The next byte to read or write (a failed read moves it past the end).
    uint64_t position() const { return m_position; }
    // The owned buffer's capacity, or the length of the bytes being read.
    uint64_t limit() const { return m_limit; }
    // The bytes left to read (0 once the position is past the end).
    uint64_t remaining() const { return m_position < m_limit ? m_limit - m_position : 0; }
    // The written bytes (position() of them), or the bytes being read.
    const uint8_t* data() const { return m_writing ? m_owned.get() : m_read; }
    // A copy of the written bytes.
    std::vector<uint8_t> bytes() const;

    void writeU8(uint8_t v);
    void writeU16(uint16_t v);
    void writeU32(uint32_t v);
    // Rewrites the four written bytes at 'at'; past the written bytes (or
    // on a reading stream) it fails the stream.
    void patchU32(uint64_t at, uint32_t v);
    // Drops the bytes written from 'at' on (the position goes back to it);
    // past the written bytes, or on a reading stream, it fails the stream.
    void truncate(uint64_t at);
    // The IEEE double, high word first.
    void writeDouble(double v);
    void writeBytes(const void* data, size_t n);
    // The length in the kind's width, then the bytes (no terminator). A
    // text too long for its length field fails the stream.
    void writeString(std::string_view text, Amf0StringKind kind);

    uint8_t readU8();
    uint16_t readU16();
    uint32_t readU32();
    double readDouble();
    // The length in the kind's width, then that many bytes; empty (and the
    // stream failed) when they pass the end.
    std::string readString(Amf0StringKind kind);
    // Moves past n bytes; fails the stream when they pass the end.
    void skip(uint64_t n);

    // Opens a tag: a zero header (u16, and u32 for a long tag) that
    // endTag rewrites with the body's length. One tag is open at a time;
    // opening a second fails the stream.
    void beginTag(uint16_t code, bool longTag);
    // Closes the open tag. A short tag holds at most 62 bytes of body; a
    // longer one fails the stream.
    void endTag();
    // Reads a tag header: its code, or -1 once the stream has failed; the
    // body's length goes to 'length'.
    int32_t readTagHeader(uint32_t& length);

    // Room for n more bytes after the position; false (and the stream
    // failed) when it cannot be had.
    bool reserve(uint64_t n);
    // The capacity a buffer of 'capacity' bytes grows to so that 'needed'
    // bytes fit: doubled up to 65536, then 65536 more at a time, at least
    // 256, else needed + 1024 when that is still short; never more than
    // base::kMaxBufferBytes. 0 when 'needed' itself is past that limit.
    static uint64_t grownCapacity(uint64_t capacity, uint64_t needed);

private:
    // The k bytes at the position, or null (the stream failed, the
    // position moved on by k) when they are not there.
    const uint8_t* take(uint64_t k);
    uint8_t* put(uint64_t k);

    bool m_failed = false;
    bool m_writing = false;
    std::unique_ptr<uint8_t[]> m_owned;
    const uint8_t* m_read = nullptr;
    uint64_t m_position = 0;
    uint64_t m_limit = 0;
    uint16_t m_tagCode = 0;
    uint64_t m_tagStart = 0;
    bool m_tagOpen = false;
    bool m_tagLong = false;
};

// The next AMF0 value as a string, when it is one (a string or a long
// string); empty for any other marker or when it is cut short. A data
// message is told by its first value this way.
std::optional<std::string> readAmf0StringValue(Amf0Stream& stream);

// The first AMF0 value of 'size' bytes, as above.
std::optional<std::string> firstAmf0String(const uint8_t* data, size_t size);

} // namespace legacy
