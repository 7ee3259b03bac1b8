#pragma once
// The HTTP proxy's reply to CONNECT, read up to its blank line and never a
// byte past it (what follows belongs to the server behind the proxy). The
// caller reads at most bytesWanted() at a time and hands each piece to take.
// A reply longer than the limit without its blank line fails.

#include <cstddef>
#include <cstdint>
#include <string>

namespace qnet {

// "CONNECT host:port HTTP/1.1\r\n\r\n"; content of version 16 and lower
// sends a space before the line's end, as it always did.
std::string rtmpConnectRequest(const std::string& host, int32_t port, int contentVersion);

class RtmpProxyReply {
public:
    explicit RtmpProxyReply(size_t limit) : m_limit(limit) { }

    // 1 to 4: as many bytes as can come before the blank line at the
    // earliest, and no more than fill the limit.
    size_t bytesWanted() const;
    void take(const uint8_t* bytes, size_t n);

    bool complete() const { return m_complete; }
    bool failed() const { return m_failed; }
    // The three digits after "HTTP/1.x " of a complete reply, else 0.
    int statusCode() const;
    const std::string& text() const { return m_text; }

private:
    size_t m_limit;
    std::string m_text;
    bool m_complete = false;
    bool m_failed = false;
};

} // namespace qnet
