#pragma once
// The appended-bytes reader's input: a byte reader over two parts, an owned
// remainder (bytes kept from earlier appends) followed by the bytes of the
// append being read (not owned; valid only during that append). Reads see
// the two parts as one run of bytes and never take a partial read: a peek,
// read or skip of more bytes than are there takes nothing.
//
// 'consumed' counts every byte taken since the input was made, in 64 bits,
// so that a tag's position in the whole appended data can be reported.

#include <cstddef>
#include <cstdint>
#include <vector>

namespace media::stream {

class AppendedInput {
public:
    // The bytes of the current append become the second part, read from
    // their first byte. Only the unread rest of the remainder stays before
    // them.
    void setAppended(const uint8_t* bytes, size_t length);

    size_t available() const { return (m_owned.size() - m_ownedAt) + (m_appendedLength - m_appendedAt); }
    // Copies 'length' bytes without taking them; false when fewer are there.
    bool peek(uint8_t* out, size_t length) const;
    bool read(uint8_t* out, size_t length);
    bool skip(size_t length);
    // Takes up to 'length' bytes into 'out'; returns how many.
    size_t readSome(uint8_t* out, size_t length);

    uint64_t consumed() const { return m_consumed; }

    // After an append: the unread bytes of both parts are kept as the new
    // remainder (freed when none are left); the appended part is let go.
    void compact();
    // Drops every unread byte of both parts.
    void discard();

private:
    std::vector<uint8_t> m_owned;
    size_t m_ownedAt = 0;
    const uint8_t* m_appended = nullptr;
    size_t m_appendedLength = 0;
    size_t m_appendedAt = 0;
    uint64_t m_consumed = 0;
};

}
