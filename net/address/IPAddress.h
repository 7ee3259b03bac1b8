#pragma once
// An IP address as it stands in a host: IPv4 or IPv6, parsed from text and
// printed in the one canonical form that host comparisons rely on.
//
// Parsing is strict and locale-free: IPv4 is exactly four decimal parts of
// at most 255 each (leading zeros are decimal, so "010.0.0.1" is 10.0.0.1);
// IPv6 is groups of 1 to 4 hexadecimal digits with at most one "::" and an
// optional dotted IPv4 tail. Printing never compresses zeros except for the
// unspecified, loopback, IPv4-mapped and IPv4-compatible forms, and puts
// IPv6 in brackets: "[2001:db8::1]" prints "[2001:db8:0:0:0:0:0:1]".

#include <cstdint>
#include <string>
#include <string_view>

namespace qnet {

class SocketAddress;

class IPAddress {
public:
    enum class Family : int32_t { IPv4 = 1, IPv6 = 2, None = 3 };

    IPAddress() = default;

    // IPv6 first, then IPv4. With 'bracketsRequired' an IPv6 text must be
    // enclosed in "[" "]"; without it a text ending in "]" is refused. On
    // failure the value is empty again.
    bool parse(std::string_view text, bool bracketsRequired);
    // From a valid IPv4 or IPv6 socket address; false (empty) otherwise.
    bool fromSocketAddress(const SocketAddress& address);

    // The canonical text; empty for Family::None.
    std::string toString() const;

    Family family() const { return m_family; }
    // 16 bytes; an IPv4 address uses the first 4, in network order.
    const uint8_t* bytes() const { return m_bytes; }

    bool isLoopback() const;
    bool isUnspecified() const;
    bool isIPv4Mapped() const;
    bool isIPv4Compatible() const;
    bool isLinkLocal() const;
    bool isPrivate() const;

private:
    bool parseIPv6(std::string_view text);
    bool parseIPv4(std::string_view text);
    void clear();

    uint8_t m_bytes[16] {};
    Family m_family = Family::None;
};

} // namespace qnet
