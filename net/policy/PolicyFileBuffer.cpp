/*
 * Gathers arriving bytes in one heap block; each write first goes through reserve, which finds
 * room, moves the held bytes to a larger block, or marks the buffer failed for good.
 */
#include "net/policy/PolicyFileBuffer.h"

#include <cstring>
#include <new>

namespace coreplayer {

PolicyFileBuffer::PolicyFileBuffer(size_t limit)
    : m_limit(limit)
{
}

bool PolicyFileBuffer::reserve(size_t length)
{
    if (m_failed)
        return false;
    if (length <= m_capacity - m_available)
        return true;
    // available + length + slack, checked against the limit without overflow.
    if (length > m_limit || m_available > m_limit - length || kSlack > m_limit - m_available - length) {
        m_failed = true;
        return false;
    }
    // With 100 bytes held, a 3000-byte piece that does not fit gives 100 + 3000 + 2049 = 5149.
    const size_t size = m_available + length + kSlack;
    std::unique_ptr<uint8_t[]> block(new (std::nothrow) uint8_t[size]);
    if (!block) {
        m_failed = true;
        return false;
    }
    if (m_available)
        std::memcpy(block.get(), m_block.get(), m_available);
    // The old block is freed here, so a view from an earlier text() dangles.
    m_block = std::move(block);
    m_capacity = size;
    ++m_allocations;
    return true;
}

void PolicyFileBuffer::append(const uint8_t* bytes, size_t length)
{
    if (length == 0 || !reserve(length))
        return;
    std::memcpy(m_block.get() + m_available, bytes, length);
    m_available += length;
}

bool PolicyFileBuffer::terminate()
{
    if (!reserve(1))
        return false;
    // m_available does not move, so text() leaves the NUL out and a later append overwrites it.
    m_block[m_available] = 0;
    return true;
}

} // namespace coreplayer
