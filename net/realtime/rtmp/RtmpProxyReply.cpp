#include "net/realtime/rtmp/RtmpProxyReply.h"

#include <algorithm>

namespace qnet {

std::string rtmpConnectRequest(const std::string& host, int32_t port, int contentVersion)
{
    return "CONNECT " + host + ":" + std::to_string(port) + (contentVersion <= 16 ? " HTTP/1.1 \r\n\r\n" : " HTTP/1.1\r\n\r\n");
}

size_t RtmpProxyReply::bytesWanted() const
{
    static constexpr char kEnd[] = "\r\n\r\n";
    // Never past the limit, so that no byte read is dropped when it is
    // reached (the text is shorter than the limit until the reply fails).
    const size_t room = m_limit > m_text.size() ? m_limit - m_text.size() : 1;
    // The longest tail of the text that begins the blank line's four bytes.
    for (size_t matched = 3; matched > 0; --matched)
        if (m_text.size() >= matched && m_text.compare(m_text.size() - matched, matched, kEnd, matched) == 0)
            return std::min(4 - matched, room);
    return std::min<size_t>(4, room);
}

void RtmpProxyReply::take(const uint8_t* bytes, size_t n)
{
    for (size_t i = 0; i < n && !m_complete && !m_failed; ++i) {
        m_text.push_back(char(bytes[i]));
        if (m_text.size() >= 4 && m_text.compare(m_text.size() - 4, 4, "\r\n\r\n") == 0)
            m_complete = true;
        else if (m_text.size() >= m_limit)
            m_failed = true;
    }
}

int RtmpProxyReply::statusCode() const
{
    if (!m_complete || m_text.size() <= 11 || m_text.compare(0, 5, "HTTP/") != 0)
        return 0;
    int code = 0;
    for (size_t i = 9; i < 12; ++i) {
        const char c = m_text[i];
        if (c < '0' || c > '9')
            return 0;
        code = code * 10 + (c - '0');
    }
    return code;
}

} // namespace qnet
