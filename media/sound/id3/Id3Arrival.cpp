#include "media/sound/id3/Id3Arrival.h"

#include "media/sound/id3/Id3Reader.h"

#include <algorithm>

namespace media {

bool Id3Arrival::add(const uint8_t* data, size_t length)
{
    if (m_state != State::Collecting || !data || length == 0)
        return false;
    if (m_size == 0) {
        const size_t header = std::min(length, kHeaderLength - m_bytes.size());
        m_bytes.insert(m_bytes.end(), data, data + header);
        data += header;
        length -= header;
        if (m_bytes.size() < kHeaderLength)
            return false;
        int32_t version = 0;
        const int64_t size = Id3Reader::declaredSize(m_bytes.data(), m_bytes.size(), version);
        if (size < 0 || version < 3) {
            m_state = State::None;
            m_bytes = {};
            return false;
        }
        m_size = size_t(size);
    }
    m_bytes.insert(m_bytes.end(), data, data + std::min(length, m_size - m_bytes.size()));
    if (m_bytes.size() < m_size)
        return false;
    // Whole: its header (and an extended header) must read.
    Id3Reader reader;
    if (reader.parseHeader(m_bytes.data(), m_bytes.size()) <= 0) {
        m_state = State::None;
        m_bytes = {};
        return false;
    }
    m_state = State::Complete;
    return true;
}

void Id3Arrival::reset()
{
    m_state = State::Collecting;
    m_size = 0;
    m_bytes = {};
}

} // namespace media
