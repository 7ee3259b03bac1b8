/*
 * Answers reads by offset from a stream data source: small requests come out of a read-ahead
 * block, those of a block or more go straight to the store. Each visit holds the source's lock
 * across both the seek and the read, since the position is shared with whoever else uses the
 * source. The block is used outside that lock, so readAt expects one caller at a time.
 */
#include "media/stream/progressive/DataSourceBytes.h"

#include <algorithm>
#include <cstdint>
#include <cstring>

namespace media::stream {

int64_t DataSourceBytes::held()
{
    DataSourceLock hold(m_source, false);
    int64_t length = 0;
    return m_source.length(length) ? length : -1;
}

size_t DataSourceBytes::readStore(uint64_t offset, uint8_t* out, size_t length)
{
    if (offset > uint64_t(INT64_MAX))
        return 0;
    DataSourceLock hold(m_source, false);
    int64_t position = 0;
    // A seek past the held bytes stops at their end: nothing is read there.
    if (!m_source.seek(int64_t(offset), StreamDataSource::kFromStart, position) || uint64_t(position) != offset)
        return 0;
    size_t copied = 0;
    while (copied < length) {
        // The source counts in 32 bits, so a longer read goes in pieces.
        const uint32_t want = uint32_t(std::min<size_t>(length - copied, 0x40000000));
        uint32_t count = 0;
        if (!m_source.read(out + copied, want, count) || count == 0)
            break;
        copied += count;
    }
    return copied;
}

size_t DataSourceBytes::readAt(uint64_t offset, uint8_t* out, size_t length)
{
    if (length == 0)
        return 0;
    if (length >= kBlockSize)
        return readStore(offset, out, length);
    const uint64_t blockEnd = m_blockStart + m_block.size();
    // Refills unless the whole request lies inside. With 10 bytes held, a 16-byte read at 0 leaves
    // a 10-byte block and returns 10; asking again refills and picks up what has arrived since.
    // The subtraction comes last, where it cannot wrap.
    if (offset < m_blockStart || offset >= blockEnd || length > blockEnd - offset) {
        // The block starts at the read: the reader moves forward.
        m_block.resize(kBlockSize);
        m_block.resize(readStore(offset, m_block.data(), kBlockSize));
        m_blockStart = offset;
    }
    const uint64_t end = m_blockStart + m_block.size();
    if (offset < m_blockStart || offset >= end)
        return 0;
    const size_t count = std::min<size_t>(length, size_t(end - offset));
    std::memcpy(out, m_block.data() + (offset - m_blockStart), count);
    return count;
}

} // namespace media::stream
