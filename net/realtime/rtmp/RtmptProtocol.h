#pragma once
// The pieces of the HTTP tunnel's protocol that need no connection: the
// interval byte that starts every response, the session id and the ident
// line of the opening requests, the pipelining header, whether an ident
// address may replace the host the URL named, and the reader of one
// response (its interval byte, then its body) over any byte source.

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace qnet {

// The poll interval, in ms, a response's first byte asks for.
constexpr uint32_t rtmptPollInterval(uint8_t first) { return (uint32_t(first) << 4) & 0xFE0; }
// A first byte with bit 0 clear ends the tunnel.
constexpr bool rtmptKeepsTunnel(uint8_t first) { return (first & 1) != 0; }

// The session id goes into every later path, so it is one path segment of
// letters, digits, "-" and "_", 1 to 31 of them.
constexpr size_t kRtmptSessionIdLimit = 31;
bool rtmptSessionIdValid(std::string_view id);

// "X-RTMPT-Max-Pipelined-Requests" in "Name: value\r\n" header text (name
// in any case, leading spaces skipped, decimal up to the line's end); 0
// when absent or not above 0.
uint32_t rtmptPipelineLimit(std::string_view headers);

// The ident answer's line as an IPv4 or IPv6 address in canonical text;
// empty when it is not one (at most 39 characters are looked at).
std::string rtmptIdentAddress(std::string_view line);

// An ident address replaces the given host only when 'permitted' (the
// connect URL's permission check said yes) and it is neither loopback,
// link-local nor unspecified, unless the given host is one of those too
// ("localhost" counts as loopback).
bool rtmptIdentAddressAllowed(std::string_view address, std::string_view givenHost, bool permitted);

// Where a response's bytes come from: > 0 bytes, -1 at the end or on an
// error (a source may wait for data, within its own limit).
class RtmptByteSource {
public:
    virtual long read(uint8_t* buffer, size_t size) = 0;

protected:
    ~RtmptByteSource() = default;
};

// Reads 'source' one byte at a time up to a line feed; the line without
// it, or nothing when the source ends first or 'limit' bytes came without
// one. 'afterByte' runs after each byte and may stop the read (false).
template <typename AfterByte>
std::optional<std::string> readRtmptLine(RtmptByteSource& source, size_t limit, AfterByte afterByte)
{
    std::string line;
    for (size_t taken = 0; taken < limit; ++taken) {
        uint8_t byte = 0;
        if (source.read(&byte, 1) != 1)
            return std::nullopt;
        if (byte == '\n')
            return line;
        line.push_back(char(byte));
        if (!afterByte())
            return std::nullopt;
    }
    return std::nullopt;
}

// One response as the tunnel's reader consumes it: the interval byte
// first, then the body.
class RtmptResponseReader {
public:
    static constexpr long kTunnelEnds = -1;
    static constexpr long kResponseDone = -2;

    // > 0: body bytes into 'buffer'; 0: the interval byte was read (see
    // pollInterval); kResponseDone: the body ended; kTunnelEnds: the
    // interval byte was missing or had bit 0 clear.
    long read(RtmptByteSource& source, uint8_t* buffer, size_t size);

    bool intervalPending() const { return m_intervalPending; }
    uint32_t pollInterval() const { return m_pollInterval; }

private:
    bool m_intervalPending = true;
    uint32_t m_pollInterval = 0;
};

} // namespace qnet
