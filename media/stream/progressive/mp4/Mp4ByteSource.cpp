#include "media/stream/progressive/mp4/Mp4ByteSource.h"

#include <cstring>

namespace media::stream::mp4 {

size_t MemoryByteSource::readAt(uint64_t offset, uint8_t* out, size_t length)
{
    if (offset >= m_available)
        return 0;
    const size_t count = size_t(m_available - offset) < length ? size_t(m_available - offset) : length;
    std::memcpy(out, m_bytes.data() + offset, count);
    return count;
}

uint64_t Mp4Cursor::read(int bytes)
{
    if (bytes < 1 || bytes > 8) {
        m_readError = true;
        return 0;
    }
    uint8_t buffer[8];
    const size_t got = m_source.readAt(m_position, buffer, size_t(bytes));
    m_position += got;
    if (got != size_t(bytes)) {
        m_readError = true;
        return 0;
    }
    uint64_t value = 0;
    for (int i = 0; i < bytes; ++i)
        value = value << 8 | buffer[i];
    return value;
}

size_t Mp4Cursor::bytes(uint8_t* out, size_t length)
{
    const size_t got = length ? m_source.readAt(m_position, out, length) : 0;
    m_position += got;
    if (got != length)
        m_readError = true;
    return got;
}

}
