#pragma once
// The writer's output: UTF-8 bytes in a singly linked chain of 4096-byte
// chunks from the fixed-size allocator, each a link and a fill count before
// its data. The total is checked against the longest String before a chunk
// is added; beyond it MemoryError 1000 is raised. Every chunk is freed by
// the destructor, on the way out of a throw too.
//
// Writers say which characters they wrote (noteLatin1, noteWide): output
// of ASCII or Latin-1 characters becomes its 8-bit String straight from the
// chunks. A character's bytes are written through reserve(), so they never
// straddle two chunks.

#include <cstddef>
#include <cstdint>
#include <cstring>

namespace qorex {

class OxmCore;
class String;

class JSONOutput {
public:
    static constexpr size_t kChunkBytes = 4096;
    // The most reserve() hands out at once.
    static constexpr size_t kMaxReserve = 64;

    explicit JSONOutput(OxmCore* core) : m_core(core) { }
    ~JSONOutput();
    JSONOutput(const JSONOutput&) = delete;
    JSONOutput& operator=(const JSONOutput&) = delete;

    void append(char c)
    {
        if (m_cursor == m_limit) [[unlikely]]
            addChunk();
        *m_cursor++ = c;
    }
    void append(const char* bytes, size_t count)
    {
        if (size_t(m_limit - m_cursor) >= count) [[likely]] {
            copyBytes(m_cursor, bytes, count);
            m_cursor += count;
            return;
        }
        appendAcross(bytes, count);
    }
    // Room for 'count' (at most kMaxReserve) bytes in one chunk; the writer
    // then calls commit with the end of what it wrote.
    char* reserve(size_t count)
    {
        if (size_t(m_limit - m_cursor) < count) [[unlikely]]
            addChunk();
        return m_cursor;
    }
    void commit(char* end) { m_cursor = end; }

    // Characters 0x80-0xFF were written (as two bytes each); one above 0xFF.
    void noteLatin1(uint32_t count = 1) { m_latin1Count += count; }
    void noteWide() { m_wide = true; }

    uint64_t length() const;
    // The bytes decoded as one String.
    String* toString(OxmCore* core);

private:
    // memcpy, without a call for the few bytes of most pieces.
    static void copyBytes(char* to, const char* from, size_t n)
    {
        if (n >= 8 && n <= 16) {
            std::memcpy(to, from, 8);
            std::memcpy(to + n - 8, from + n - 8, 8);
        } else if (n >= 4 && n < 8) {
            std::memcpy(to, from, 4);
            std::memcpy(to + n - 4, from + n - 4, 4);
        } else if (n < 4) {
            for (size_t i = 0; i < n; ++i)
                to[i] = from[i];
        } else {
            std::memcpy(to, from, n);
        }
    }

    struct Chunk {
        Chunk* next;
        uint32_t fill;
        char data[1];
    };
    static constexpr size_t kDataBytes = kChunkBytes - offsetof(Chunk, data);

    // Closes the current chunk and links a new one.
    void addChunk();
    void appendAcross(const char* bytes, size_t count);
    void closeChunk();

    OxmCore* m_core;
    Chunk* m_first = nullptr;
    Chunk* m_last = nullptr;
    char* m_cursor = nullptr;   // in m_last's data, or null before the first chunk
    char* m_limit = nullptr;
    uint64_t m_closedTotal = 0;   // the bytes of the chunks before m_last
    uint64_t m_latin1Count = 0;
    bool m_wide = false;
};

} // namespace qorex
