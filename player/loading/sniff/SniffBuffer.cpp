/*
 * Gathers the pieces of a load into one contiguous block. append sizes or grows the block through
 * reserve and copies the piece only once that succeeds, so a failed allocation leaves the held
 * bytes as they were.
 */
#include "player/loading/sniff/SniffBuffer.h"

#include "base/BufferLimits.h"

#include <algorithm>
#include <cstring>
#include <new>

namespace coreplayer {

bool SniffBuffer::reserve(int64_t capacity)
{
    if (capacity > int64_t(base::kMaxBufferBytes))
        return false;
    std::unique_ptr<uint8_t[]> grown(new (std::nothrow) uint8_t[size_t(capacity)]);
    if (!grown)
        return false;
    if (m_length)
        std::memcpy(grown.get(), m_data.get(), size_t(m_length));
    m_data = std::move(grown);
    m_capacity = capacity;
    return true;
}

void SniffBuffer::append(const uint8_t* data, int32_t length, int32_t announcedTotal)
{
    if (!data || length < 1)
        return;
    const int64_t needed = int64_t(m_length) + length;
    // Growth adds at least a fifth of the held length: with a full block of 100,000 bytes, a
    // 1,000-byte piece makes room for 120,000.
    if (!m_data) {
        // A 1,000-byte piece of an announced 5,000,000 gets 1,048,576 bytes; of an announced 4,000
        // it gets 4,000.
        const int64_t first = announcedTotal > length ? std::min<int64_t>(announcedTotal, std::max<int64_t>(length, kFirstAllocationCap)) : length;
        if (!reserve(first))
            return;
    } else if (needed > m_capacity && !reserve(m_length + std::max<int64_t>(length, m_length / 5))) {
        return;
    }
    std::memcpy(m_data.get() + m_length, data, size_t(length));
    m_length = int32_t(needed);
}

void SniffBuffer::clear()
{
    m_data.reset();
    m_length = 0;
    m_capacity = 0;
}

} // namespace coreplayer
