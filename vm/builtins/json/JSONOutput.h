#pragma once
// The writer's output: UTF-8 bytes in a singly linked chain of 4096-byte
// chunks from the fixed-size allocator, each a link and a fill count before
// its data. The total is checked against the longest String before a chunk
// is added; beyond it MemoryError 1000 is raised. Every chunk is freed by
// the destructor, on the way out of a throw too.

#include <cstddef>
#include <cstdint>

namespace qorex {

class OxmCore;
class String;

class JSONOutput {
public:
    static constexpr size_t kChunkBytes = 4096;

    explicit JSONOutput(OxmCore* core) : m_core(core) { }
    ~JSONOutput();
    JSONOutput(const JSONOutput&) = delete;
    JSONOutput& operator=(const JSONOutput&) = delete;

    void append(char c)
    {
        if (m_last && m_last->fill < kDataBytes) [[likely]] {
            m_last->data[m_last->fill++] = c;
            ++m_total;
            return;
        }
        append(&c, 1);
    }
    void append(const char* bytes, size_t count);
    uint64_t length() const { return m_total; }
    // The bytes decoded as one String.
    String* toString(OxmCore* core) const;

private:
    struct Chunk {
        Chunk* next;
        uint32_t fill;
        char data[1];
    };
    static constexpr size_t kDataBytes = kChunkBytes - offsetof(Chunk, data);

    void addChunk();

    OxmCore* m_core;
    Chunk* m_first = nullptr;
    Chunk* m_last = nullptr;
    uint64_t m_total = 0;
};

} // namespace qorex
