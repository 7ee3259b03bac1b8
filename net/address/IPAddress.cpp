/*
 * Reads, prints and classifies IPv4 and IPv6 addresses. parse or fromSocketAddress fills m_bytes
 * in network order and sets m_family, and toString and the range tests work from these two alone.
 * An IPv4 address uses the first 4 bytes, an IPv6 address all 16. Family None marks a cleared or
 * failed address: it prints as an empty text and every range test is false for it.
 */
#include "net/address/IPAddress.h"

#include "base/text/strings/CStringUtils.h"
#include "net/address/SocketAddress.h"

#include <cstring>

namespace qnet {

namespace {

bool isDecimal(char c) { return c >= '0' && c <= '9'; }

bool allZero(const uint8_t* bytes, size_t count)
{
    for (size_t i = 0; i < count; ++i) {
        if (bytes[i])
            return false;
    }
    return true;
}

void appendDotted(std::string& out, const uint8_t* four)
{
    for (int i = 0; i < 4; ++i) {
        if (i)
            out.push_back('.');
        out += std::to_string(four[i]);
    }
}

// Four decimal parts of at most 255 each, separated by "."; the whole text.
bool parseDottedQuad(std::string_view text, uint8_t* out)
{
    size_t at = 0;
    for (int part = 0; part < 4; ++part) {
        if (part) {
            if (at >= text.size() || text[at] != '.')
                return false;
            ++at;
        }
        size_t start = at;
        unsigned value = 0;
        while (at < text.size() && isDecimal(text[at])) {
            // The digits are decimal even after a leading zero, so "010" is 10. Leaving as soon as
            // the value passes 255 also rules out overflow.
            value = value * 10 + unsigned(text[at] - '0');
            if (value > 255)
                return false;
            ++at;
        }
        // An empty part, as in "1..2.3", is refused.
        if (at == start)
            return false;
        out[part] = uint8_t(value);
    }
    // Text behind the fourth part, such as a port, makes the whole text fail.
    return at == text.size();
}

} // namespace

void IPAddress::clear()
{
    std::memset(m_bytes, 0, sizeof m_bytes);
    m_family = Family::None;
}

// IPv6 is tried first and IPv4 second. With bracketsRequired "[::1]" is read and "::1" is not, the
// form a URL needs; without it the reverse holds. IPv4 is taken bare in both modes.
bool IPAddress::parse(std::string_view text, bool bracketsRequired)
{
    clear();
    std::string_view inner = text;
    bool bracketed = text.size() >= 2 && text.front() == '[' && text.back() == ']';
    if (bracketsRequired) {
        if (bracketed && parseIPv6(text.substr(1, text.size() - 2)))
            return true;
    } else if (text.empty() || text.back() != ']') {
        if (parseIPv6(inner))
            return true;
    }
    clear();
    if (parseIPv4(text))
        return true;
    // parseIPv4 writes straight into m_bytes, so a text like "1.2.x" leaves its first parts
    // behind; this removes them.
    clear();
    return false;
}

bool IPAddress::parseIPv4(std::string_view text)
{
    if (!parseDottedQuad(text, m_bytes))
        return false;
    m_family = Family::IPv4;
    return true;
}

// Elements are separated by ":": a group of 1 to 4 hexadecimal digits, one
// "::" (one or more zero groups), or, last and not first, a dotted IPv4.
bool IPAddress::parseIPv6(std::string_view text)
{
    // Groups collect here, packed without the gap, so a failed parse leaves m_bytes untouched.
    uint8_t bytes[16] {};
    size_t count = 0;      // bytes written
    int elements = 0;
    int gapAt = -1;        // byte index of the "::"
    size_t at = 0;
    const size_t n = text.size();
    if (n == 0)
        return false;
    // A leading "::" is taken here because the loop expects to begin at a group; a single leading
    // ":" is an error.
    if (text.starts_with("::")) {
        gapAt = 0;
        ++elements;
        at = 2;
    } else if (text[0] == ':') {
        return false;
    }
    while (at < n) {
        size_t end = text.find(':', at);
        if (end == std::string_view::npos)
            end = n;
        std::string_view run = text.substr(at, end - at);
        if (run.find('.') != std::string_view::npos) {
            if (end != n || elements == 0 || count + 4 > 16 || !parseDottedQuad(run, bytes + count))
                return false;
            count += 4;
            ++elements;
            at = end;
            break;
        }
        // A third colon in a row shows up here as an empty run.
        if (run.empty() || run.size() > 4 || count + 2 > 16)
            return false;
        unsigned group = 0;
        for (char c : run) {
            int v = base::hexDigitValue(c);
            if (v < 0)
                return false;
            group = group * 16 + unsigned(v);
        }
        bytes[count++] = uint8_t(group >> 8);
        bytes[count++] = uint8_t(group);
        ++elements;
        at = end;
        if (at == n)
            break;
        // Here at stands on the ":" behind a group. A second ":" makes it the gap, which may occur
        // once and may end the text, as in "1::".
        if (at + 1 < n && text[at + 1] == ':') {
            if (gapAt >= 0)
                return false;
            gapAt = int(count);
            ++elements;
            at += 2;
        } else {
            ++at;
            if (at == n)
                return false;   // a trailing single ":"
        }
        // The gap counts as an element, so it leaves room for at most seven groups.
        if (elements > 8)
            return false;
    }
    if (elements > 8)
        return false;
    if (gapAt < 0) {
        if (count != 16)
            return false;
        std::memcpy(m_bytes, bytes, 16);
    } else {
        // A gap stands for at least one zero group, so at most 14 bytes may be written out.
        if (count > 14)
            return false;
        // The bytes behind the gap move to the end: "1::2" has count 4 and gapAt 2, so 2 bytes go
        // to the front and 2 to offset 14. The zeros between come from the clear() in parse, which
        // must run first.
        size_t tail = count - size_t(gapAt);
        std::memcpy(m_bytes, bytes, size_t(gapAt));
        std::memcpy(m_bytes + 16 - tail, bytes + gapAt, tail);
    }
    m_family = Family::IPv6;
    return true;
}

bool IPAddress::fromSocketAddress(const SocketAddress& address)
{
    clear();
    if (!address.isValid())
        return false;
    if (address.family() == kFamilyIPv4) {
        // Offset 4 in an IPv4 socket address, and 8 in an IPv6 one, is where the address bytes
        // start. The port is not kept, so sockets differing only in port give equal addresses.
        std::memcpy(m_bytes, address.storage() + 4, 4);
        m_family = Family::IPv4;
        return true;
    }
    if (address.family() == kFamilyIPv6) {
        std::memcpy(m_bytes, address.storage() + 8, 16);
        m_family = Family::IPv6;
        return true;
    }
    return false;
}

// IPv6 comes out in brackets, ready for a URL and for parse with bracketsRequired. Apart from the
// short forms handled first, all eight groups are written without "::", so 2001:db8::1 prints as
// "[2001:db8:0:0:0:0:0:1]".
std::string IPAddress::toString() const
{
    std::string out;
    if (m_family == Family::IPv4) {
        appendDotted(out, m_bytes);
        return out;
    }
    if (m_family != Family::IPv6)
        return out;
    if (isUnspecified())
        return "[::]";
    if (isLoopback())
        return "[::1]";
    if (isIPv4Mapped() || isIPv4Compatible()) {
        out = isIPv4Mapped() ? "[::ffff:" : "[::";
        appendDotted(out, m_bytes + 12);
        out.push_back(']');
        return out;
    }
    static constexpr char kHex[] = "0123456789abcdef";
    out.push_back('[');
    for (int g = 0; g < 8; ++g) {
        if (g)
            out.push_back(':');
        unsigned group = unsigned(m_bytes[2 * g]) << 8 | m_bytes[2 * g + 1];
        bool started = false;
        for (int shift = 12; shift >= 0; shift -= 4) {
            unsigned digit = (group >> shift) & 15;
            // Skips leading zeros, but the last digit is always written: 0x0db8 gives "db8" and a
            // zero group "0".
            if (digit || started || shift == 0) {
                out.push_back(kHex[digit]);
                started = true;
            }
        }
    }
    out.push_back(']');
    return out;
}

bool IPAddress::isLoopback() const
{
    if (m_family == Family::IPv4)
        return m_bytes[0] == 127 && m_bytes[1] == 0 && m_bytes[2] == 0 && m_bytes[3] == 1;
    return m_family == Family::IPv6 && allZero(m_bytes, 15) && m_bytes[15] == 1;
}

bool IPAddress::isUnspecified() const
{
    if (m_family == Family::IPv4)
        return allZero(m_bytes, 4);
    return m_family == Family::IPv6 && allZero(m_bytes, 16);
}

bool IPAddress::isIPv4Mapped() const
{
    return m_family == Family::IPv6 && allZero(m_bytes, 10) && m_bytes[10] == 0xFF && m_bytes[11] == 0xFF;
}

bool IPAddress::isIPv4Compatible() const
{
    return m_family == Family::IPv6 && allZero(m_bytes, 12) && !isLoopback() && !isUnspecified();
}

bool IPAddress::isLinkLocal() const
{
    if (m_family == Family::IPv4)
        return m_bytes[0] == 169 && m_bytes[1] == 254;
    // The range fe80 to febf: the top ten bits are fixed, so the second byte runs from 0x80 to
    // 0xBF.
    return m_family == Family::IPv6 && m_bytes[0] == 0xFE && m_bytes[1] >= 0x80 && m_bytes[1] <= 0xBF;
}

bool IPAddress::isPrivate() const
{
    if (isLinkLocal())
        return true;
    if (m_family == Family::IPv4) {
        // The mask keeps the upper four bits of the second byte, so 172.16 to 172.31 match and
        // 172.32 does not.
        return m_bytes[0] == 10 || (m_bytes[0] == 192 && m_bytes[1] == 168)
            || (m_bytes[0] == 172 && (m_bytes[1] & 0xF0) == 16);
    }
    // fec0 to feff, the site-local range that begins where the link-local one ends.
    return m_family == Family::IPv6 && m_bytes[0] == 0xFE && m_bytes[1] >= 0xC0;
}

} // namespace qnet
