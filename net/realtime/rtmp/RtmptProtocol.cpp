/*
 * Parses and checks the short texts and bytes received through the tunnel; only
 * RtmptResponseReader keeps state between calls. Input that does not fit yields false, 0 or an
 * empty string. rtmptIdentAddress returns IPv6 in brackets, which rtmptIdentAddressAllowed strips
 * before parsing the address again.
 */
#include "net/realtime/rtmp/RtmptProtocol.h"

#include "base/text/strings/CStringUtils.h"
#include "net/address/IPAddress.h"

namespace qnet {

namespace {

constexpr std::string_view kPipelineHeader = "X-RTMPT-Max-Pipelined-Requests";
constexpr size_t kIdentAddressLimit = 39;

bool isIdChar(char c)
{
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '-' || c == '_';
}

std::string_view unbracketed(std::string_view host)
{
    if (host.size() > 2 && host.front() == '[' && host.back() == ']')
        return host.substr(1, host.size() - 2);
    return host;
}

bool isLocalKind(const IPAddress& address)
{
    return address.isLoopback() || address.isLinkLocal() || address.isUnspecified();
}

} // namespace

bool rtmptSessionIdValid(std::string_view id)
{
    if (id.empty() || id.size() > kRtmptSessionIdLimit)
        return false;
    for (char c : id)
        if (!isIdChar(c))
            return false;
    return true;
}

uint32_t rtmptPipelineLimit(std::string_view headers)
{
    size_t at = 0;
    while (at < headers.size()) {
        size_t end = headers.find_first_of("\r\n", at);
        if (end == std::string_view::npos)
            end = headers.size();
        const std::string_view line = headers.substr(at, end - at);
        // Skips one line-end character; the line feed of a CR LF pair then makes an empty line,
        // which has no colon and is passed over.
        at = end + 1;
        const size_t colon = line.find(':');
        if (colon == std::string_view::npos
            || !base::equalsNoCaseASCII(line.substr(0, colon), kPipelineHeader))
            continue;
        size_t digit = colon + 1;
        while (digit < line.size() && line[digit] == ' ')
            ++digit;
        uint64_t value = 0;
        for (; digit < line.size() && line[digit] >= '0' && line[digit] <= '9'; ++digit) {
            value = value * 10 + uint64_t(line[digit] - '0');
            // Tested after each digit, so the 64-bit value cannot overflow. 4294967296 gives 0,
            // the same as an absent header.
            if (value > 0xFFFFFFFFu)
                return 0;
        }
        return uint32_t(value);
    }
    return 0;
}

std::string rtmptIdentAddress(std::string_view line)
{
    if (line.size() > kIdentAddressLimit)
        line = line.substr(0, kIdentAddressLimit);
    IPAddress address;
    if (!address.parse(line, false))
        return {};
    // IPv6 comes back in brackets, ready for a URL.
    return address.toString();
}

bool rtmptIdentAddressAllowed(std::string_view address, std::string_view givenHost, bool permitted)
{
    if (!permitted)
        return false;
    IPAddress named;
    if (!named.parse(unbracketed(address), false))
        return false;
    if (!isLocalKind(named))
        return true;
    if (base::equalsNoCaseASCII(givenHost, "localhost"))
        return true;
    IPAddress given;
    return given.parse(unbracketed(givenHost), false) && isLocalKind(given);
}

long RtmptResponseReader::read(RtmptByteSource& source, uint8_t* buffer, size_t size)
{
    if (m_intervalPending) {
        uint8_t first = 0;
        if (source.read(&first, 1) != 1 || !rtmptKeepsTunnel(first))
            return kTunnelEnds;
        // Bit 0 is only the keep flag and is masked out: 0x05 gives 80 & 0xFE0 = 64 ms.
        m_pollInterval = rtmptPollInterval(first);
        m_intervalPending = false;
        return 0;
    }
    if (size == 0)
        return 0;
    const long count = source.read(buffer, size);
    // An end and an error both finish the body. Nothing sets m_intervalPending again, so each
    // response needs a new reader.
    return count > 0 ? count : kResponseDone;
}

} // namespace qnet
