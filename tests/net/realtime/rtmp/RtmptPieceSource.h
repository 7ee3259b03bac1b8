#pragma once
// Bytes a tunnel reader reads from memory, at most 'piece' of them a read
// (-1 once they are through), as a response arrives in segments.

#include "net/realtime/rtmp/RtmptProtocol.h"

#include <algorithm>
#include <string_view>

namespace rtmptest {

class PieceSource final : public qnet::RtmptByteSource {
public:
    // 'bytes' must outlive the source.
    PieceSource(std::string_view bytes, size_t piece) : m_bytes(bytes), m_piece(piece) { }
    long read(uint8_t* buffer, size_t size) override
    {
        if (m_at >= m_bytes.size())
            return -1;
        const size_t n = std::min({ size, m_piece, m_bytes.size() - m_at });
        std::copy_n(m_bytes.data() + m_at, n, buffer);
        m_at += n;
        return long(n);
    }

private:
    std::string_view m_bytes;
    size_t m_piece;
    size_t m_at = 0;
};

} // namespace rtmptest
