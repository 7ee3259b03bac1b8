#pragma once
// The bytes of one HTTP policy file as they arrive. The block grows only
// when a piece does not fit, to what is held plus the piece plus 2049
// bytes, so a file arriving in many small pieces is copied a few times,
// not once a piece. A block that cannot be had (past the limit, or the
// allocation failed) fails the buffer: that piece and every later one are
// dropped, and what is held stays as it was.

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string_view>

namespace coreplayer {

class PolicyFileBuffer {
public:
    static constexpr size_t kSlack = 2049;

    // 'limit': the largest block the buffer may take.
    explicit PolicyFileBuffer(size_t limit);

    // Appends a piece unless the buffer has failed.
    void append(const uint8_t* bytes, size_t length);
    // Puts a NUL after the bytes held (growing by the same rule when the
    // block is full); false when the buffer has failed.
    bool terminate();

    bool failed() const { return m_failed; }
    // The bytes held (the NUL, once terminated, follows them).
    std::string_view text() const
    {
        return m_block ? std::string_view(reinterpret_cast<const char*>(m_block.get()), m_available) : std::string_view("", 0);
    }
    size_t capacity() const { return m_capacity; }
    // How many blocks were taken.
    size_t allocations() const { return m_allocations; }

private:
    // Room for 'length' more bytes; false when none could be had.
    bool reserve(size_t length);

    size_t m_limit;
    std::unique_ptr<uint8_t[]> m_block;
    size_t m_capacity = 0;
    size_t m_available = 0;
    size_t m_allocations = 0;
    bool m_failed = false;
};

} // namespace coreplayer
