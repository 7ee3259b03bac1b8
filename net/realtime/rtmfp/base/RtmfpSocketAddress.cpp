/*
 * Holds one address in system socket form and converts it to and from the wire bytes, text and the
 * other family. The family stored in m_address selects every layout, so methods that rebuild the
 * address clear the storage, set the family, and only then write port and bytes through setPort
 * and addressBytes. Port, address bytes and family alone feed hash and equals, which the
 * comparator at the end uses.
 */
#include "net/realtime/rtmfp/base/RtmfpSocketAddress.h"

#include "net/realtime/rtmfp/base/RtmfpEncoding.h"
#include "net/realtime/rtmfp/base/RtmfpList.h"

#include <arpa/inet.h>

#include <cstdio>
#include <cstring>

namespace {

constexpr uint8_t kMappedPrefix[12] = { 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0xff, 0xff };

// These four overlay a family's structure on the generic storage without checking; callers test
// ss_family first.
sockaddr_in& v4(sockaddr_storage& s) { return reinterpret_cast<sockaddr_in&>(s); }
const sockaddr_in& v4(const sockaddr_storage& s) { return reinterpret_cast<const sockaddr_in&>(s); }
sockaddr_in6& v6(sockaddr_storage& s) { return reinterpret_cast<sockaddr_in6&>(s); }
const sockaddr_in6& v6(const sockaddr_storage& s) { return reinterpret_cast<const sockaddr_in6&>(s); }

// Unknown codes give -1, since 0 is itself a system family value (AF_UNSPEC). The system's number
// for IPv6 differs between platforms, so the two numberings must not be mixed.
int systemFamily(int rtmfpFamily) { return rtmfpFamily == kRtmfpFamilyIPv4 ? AF_INET : rtmfpFamily == kRtmfpFamilyIPv6 ? AF_INET6 : -1; }

}

int RtmfpSocketAddress::family() const
{
    return m_address.ss_family == AF_INET ? kRtmfpFamilyIPv4 : m_address.ss_family == AF_INET6 ? kRtmfpFamilyIPv6 : 0;
}

socklen_t RtmfpSocketAddress::socketAddressLength() const
{
    return m_address.ss_family == AF_INET ? socklen_t(sizeof(sockaddr_in)) : m_address.ss_family == AF_INET6 ? socklen_t(sizeof(sockaddr_in6)) : 0;
}

// On entry *length is the room the caller has, on success the size used. When the room is too
// small, both out and *length stay as they were.
socklen_t RtmfpSocketAddress::getSocketAddress(sockaddr* out, socklen_t* length) const
{
    const socklen_t size = socketAddressLength();
    if (!size || (length && *length < size))
        return 0;
    if (out)
        std::memcpy(out, &m_address, size);
    if (length)
        *length = size;
    return size;
}

int RtmfpSocketAddress::addressLength() const { return m_address.ss_family == AF_INET ? 4 : m_address.ss_family == AF_INET6 ? 16 : 0; }

// Points into m_address, so it sees later changes to the object. Null without a family: setFamily
// and decode set the family before they write through this pointer.
const uint8_t* RtmfpSocketAddress::addressBytes() const
{
    if (m_address.ss_family == AF_INET)
        return reinterpret_cast<const uint8_t*>(&v4(m_address).sin_addr);
    if (m_address.ss_family == AF_INET6)
        return v6(m_address).sin6_addr.s6_addr;
    return nullptr;
}

// On failure the old address stays. The origin is never touched here.
bool RtmfpSocketAddress::setSocketAddress(const sockaddr* address)
{
    if (!address)
        return false;
    if (address->sa_family == AF_INET) {
        // The structure copied is shorter than the storage, so clearing first leaves no bytes of
        // an earlier, longer address behind it.
        m_address = {};
        std::memcpy(&m_address, address, sizeof(sockaddr_in));
        return true;
    }
    if (address->sa_family == AF_INET6) {
        m_address = {};
        std::memcpy(&m_address, address, sizeof(sockaddr_in6));
        return true;
    }
    return false;
}

// Converts from network order. Without a family port is left unchanged, which lets callers preset
// 0 and ignore the result.
bool RtmfpSocketAddress::getPort(uint16_t& port) const
{
    if (m_address.ss_family == AF_INET)
        port = ntohs(v4(m_address).sin_port);
    else if (m_address.ss_family == AF_INET6)
        port = ntohs(v6(m_address).sin6_port);
    else
        return false;
    return true;
}

bool RtmfpSocketAddress::setPort(uint16_t port)
{
    if (m_address.ss_family == AF_INET)
        v4(m_address).sin_port = htons(port);
    else if (m_address.ss_family == AF_INET6)
        v6(m_address).sin6_port = htons(port);
    else
        return false;
    return true;
}

bool RtmfpSocketAddress::canConvertTo(int rtmfpFamily) const
{
    const int current = family();
    if (rtmfpFamily == current)
        return current != 0;
    if (current == kRtmfpFamilyIPv4 && rtmfpFamily == kRtmfpFamilyIPv6)
        return true;
    if (current == kRtmfpFamilyIPv6 && rtmfpFamily == kRtmfpFamilyIPv4)
        return std::memcmp(addressBytes(), kMappedPrefix, 12) == 0;
    return false;
}

// With convert the address is carried over, or the call fails with nothing changed. Without it the
// new family gets an all-zero address. The port survives both ways, and asking for the current
// family changes nothing, whatever convert says.
bool RtmfpSocketAddress::setFamily(int rtmfpFamily, bool convert)
{
    if (rtmfpFamily == family() && rtmfpFamily != 0)
        return true;
    if (convert && !canConvertTo(rtmfpFamily))
        return false;
    const int target = systemFamily(rtmfpFamily);
    if (target < 0)
        return false;
    uint16_t port = 0;
    getPort(port);
    // Port and bytes are saved here because the storage is about to be cleared.
    uint8_t old[16] = {};
    const int oldLength = addressLength();
    if (oldLength)
        std::memcpy(old, addressBytes(), size_t(oldLength));
    m_address = {};
    // The family comes first: without it setPort would refuse and addressBytes would return null.
    m_address.ss_family = sa_family_t(target);
    setPort(port);
    if (convert) {
        uint8_t* bytes = const_cast<uint8_t*>(addressBytes());
        if (target == AF_INET6) {
            std::memcpy(bytes, kMappedPrefix, 12);
            std::memcpy(bytes + 12, old, 4);
        } else {
            std::memcpy(bytes, old + 12, 4);
        }
    }
    return true;
}

int RtmfpSocketAddress::encode(uint8_t* out) const
{
    const int length = addressLength();
    if (!length) {
        std::memset(out, 0, kIPv4EncodedBytes);
        return kIPv4EncodedBytes;
    }
    out[0] = uint8_t((length == 16 ? 0x80 : 0) | m_origin);
    std::memcpy(out + 1, addressBytes(), size_t(length));
    uint16_t port = 0;
    getPort(port);
    out[1 + length] = uint8_t(port >> 8);
    out[2 + length] = uint8_t(port);
    return length + 3;
}

int RtmfpSocketAddress::decode(const uint8_t* in, const uint8_t* end)
{
    const ptrdiff_t available = end ? end - in : kIPv6EncodedBytes;
    if (!in || available < 1)
        return 0;
    const bool six = in[0] & 0x80;
    const int size = six ? kIPv6EncodedBytes : kIPv4EncodedBytes;
    // The size depends on the first byte, so it is checked before anything is stored: a truncated
    // input leaves the old address and origin in place.
    if (available < size)
        return 0;
    m_address = {};
    m_origin = in[0] & 3;
    m_address.ss_family = six ? AF_INET6 : AF_INET;
    const int length = six ? 16 : 4;
    std::memcpy(const_cast<uint8_t*>(addressBytes()), in + 1, size_t(length));
    setPort(uint16_t(in[1 + length] << 8 | in[2 + length]));
    return size;
}

namespace {

void appendDotted(std::string& out, const uint8_t* b)
{
    out += std::to_string(b[0]) + "." + std::to_string(b[1]) + "." + std::to_string(b[2]) + "." + std::to_string(b[3]);
}

// Lower-case hex groups without leading zeros, with one zero run shortened to "::".
std::string ipv6Text(const uint8_t* b)
{
    uint16_t groups[8];
    for (int i = 0; i < 8; ++i)
        groups[i] = uint16_t(b[2 * i] << 8 | b[2 * i + 1]);
    // The longest run of at least two zero groups, the first of equals.
    int runStart = -1, runLength = 0;
    for (int i = 0; i < 8;) {
        if (groups[i]) {
            ++i;
            continue;
        }
        int j = i;
        while (j < 8 && !groups[j])
            ++j;
        // The strict comparison keeps the first of equal runs: 2001:db8:0:0:1:0:0:1 becomes
        // 2001:db8::1:0:0:1. A single zero group is written as 0.
        if (j - i >= 2 && j - i > runLength) {
            runStart = i;
            runLength = j - i;
        }
        i = j;
    }
    std::string out;
    char hex[8];
    // Exactly six leading zero groups, or five and then ffff, put the last four bytes in dotted
    // form. ::1 has seven, so it stays hexadecimal.
    if (runStart == 0 && (runLength == 6 || (runLength == 5 && groups[5] == 0xffff))) {
        out = runLength == 6 ? "::" : "::ffff:";
        appendDotted(out, b + 12);
        return out;
    }
    for (int i = 0; i < 8; ++i) {
        if (i == runStart) {
            out += "::";
            // One less than the run, since the loop's own increment adds the last step.
            i += runLength - 1;
            continue;
        }
        // No colon at the start or straight after "::", which already separates.
        if (!out.empty() && out.back() != ':')
            out += ':';
        std::snprintf(hex, sizeof hex, "%x", groups[i]);
        out += hex;
    }
    return out;
}

}

// Without a family it fails and leaves out alone. The brackets keep the port's colon apart from
// those of an IPv6 address.
bool RtmfpSocketAddress::toText(std::string& out, bool addressOnly) const
{
    uint16_t port = 0;
    if (!getPort(port))
        return false;
    std::string text;
    if (m_address.ss_family == AF_INET) {
        appendDotted(text, addressBytes());
    } else {
        text = ipv6Text(addressBytes());
        if (!addressOnly)
            text = "[" + text + "]";
    }
    if (!addressOnly)
        text += ":" + std::to_string(port);
    out = text;
    return true;
}

uint32_t RtmfpSocketAddress::hash() const
{
    // Hashes a zeroed copy with only family, port and address filled in. Padding, flow label and
    // scope id would otherwise give different hashes to addresses that equals calls the same.
    sockaddr_storage image {};
    image.ss_family = m_address.ss_family;
    const socklen_t size = socketAddressLength();
    if (m_address.ss_family == AF_INET) {
        v4(image).sin_port = v4(m_address).sin_port;
        v4(image).sin_addr = v4(m_address).sin_addr;
    } else if (m_address.ss_family == AF_INET6) {
        v6(image).sin6_port = v6(m_address).sin6_port;
        v6(image).sin6_addr = v6(m_address).sin6_addr;
    }
    return hashBytes(&image, size);
}

// The origin is not compared. Two objects without a family are equal, with both ports 0 and no
// bytes to compare.
bool RtmfpSocketAddress::equals(const RtmfpSocketAddress* other) const
{
    if (!other)
        return false;
    if (m_address.ss_family != other->m_address.ss_family)
        return false;
    uint16_t a = 0, b = 0;
    getPort(a);
    other->getPort(b);
    const int length = addressLength();
    return a == b && (length == 0 || std::memcmp(addressBytes(), other->addressBytes(), size_t(length)) == 0);
}

RtmfpList* RtmfpSocketAddress::listFromSocketAddresses(const sockaddr* const* addresses, size_t count)
{
    if (!addresses && count)
        return nullptr;
    auto* list = new RtmfpList;
    for (size_t i = 0; i < count; ++i) {
        if (!addresses[i] || (addresses[i]->sa_family != AF_INET && addresses[i]->sa_family != AF_INET6))
            continue;
        auto* address = new RtmfpSocketAddress;
        address->setSocketAddress(addresses[i]);
        list->append(address);
        // Drops the reference from new, so the list alone keeps the address alive.
        address->release();
    }
    return list;
}

// The order is by hash value and has no numeric meaning. Different addresses may share a hash;
// then neither is less, and only equal tells them apart.
bool RtmfpSocketAddressComparator::less(const void* a, const void* b) const
{
    return static_cast<const RtmfpSocketAddress*>(a)->hash() < static_cast<const RtmfpSocketAddress*>(b)->hash();
}

bool RtmfpSocketAddressComparator::equal(const void* a, const void* b) const
{
    const auto* x = static_cast<const RtmfpSocketAddress*>(a);
    const auto* y = static_cast<const RtmfpSocketAddress*>(b);
    if (!x || !y)
        return x == y;
    return x->equals(y);
}
