/*
 * Turns the wire form of an IP multicast address into a group address with its port and an
 * optional source, and gives such records an order and an equality. Parsing empties the record
 * first and empties it again on failure, so a refused value leaves no half-read address. Both
 * comparisons look only at the addresses, so records that compare equal can still differ in the
 * attached pointer and the two numbers kept with them.
 */
#include "net/realtime/rtmfp/engine/MulticastAddressSpec.h"

#include <arpa/inet.h>

#include <cstring>

namespace {

bool setAddress(RtmfpSocketAddress& out, const uint8_t* address, bool v6, uint16_t port)
{
    if (v6) {
        sockaddr_in6 in {};
        in.sin6_family = AF_INET6;
        in.sin6_port = htons(port);
        std::memcpy(&in.sin6_addr, address, 16);
        return out.setSocketAddress(reinterpret_cast<const sockaddr*>(&in));
    }
    sockaddr_in in {};
    in.sin_family = AF_INET;
    in.sin_port = htons(port);
    std::memcpy(&in.sin_addr, address, 4);
    return out.setSocketAddress(reinterpret_cast<const sockaddr*>(&in));
}

// The socket addresses' order (their hash), made strict for addresses
// whose hashes meet.
int compareAddresses(const RtmfpSocketAddress& a, const RtmfpSocketAddress& b)
{
    if (a.equals(&b))
        return 0;
    const uint32_t ha = a.hash(), hb = b.hash();
    if (ha != hb)
        return ha < hb ? -1 : 1;
    uint16_t pa = 0, pb = 0;
    a.getPort(pa);
    b.getPort(pb);
    if (a.family() != b.family())
        return a.family() < b.family() ? -1 : 1;
    if (pa != pb)
        return pa < pb ? -1 : 1;
    // The families match by now, so the length of one address serves for both.
    return std::memcmp(a.addressBytes(), b.addressBytes(), size_t(a.addressLength()));
}

} // namespace

MulticastAddressSpec::MulticastAddressSpec(const MulticastAddressSpec& other) { *this = other; }

MulticastAddressSpec& MulticastAddressSpec::operator=(const MulticastAddressSpec& other)
{
    if (this == &other)
        return *this;
    // Only the pointer is copied, so both records then name the same object.
    m_attached = other.m_attached;
    m_group.assign(other.m_group);
    m_source.assign(other.m_source);
    m_hasSource = other.m_hasSource;
    first = other.first;
    second = other.second;
    return *this;
}

void MulticastAddressSpec::clear()
{
    m_group.assign(RtmfpSocketAddress());
    m_source.assign(RtmfpSocketAddress());
    m_hasSource = false;
}

bool MulticastAddressSpec::parse(const uint8_t* bytes, size_t length)
{
    clear();
    if (!bytes)
        return false;
    size_t addressBytes = 0;
    switch (length) {
    case 6:
    case 10:
        addressBytes = 4;
        break;
    case 18:
    case 34:
        addressBytes = 16;
        break;
    default:
        return false;
    }
    const bool v6 = addressBytes == 16;
    // The port follows the address, so for IPv4 it is bytes 4 and 5: 0x13 0x88 gives 0x13 << 8 |
    // 0x88 = 5000.
    const uint16_t port = uint16_t(bytes[addressBytes] << 8 | bytes[addressBytes + 1]);
    if (port < kLowestPort || !setAddress(m_group, bytes, v6, port)) {
        clear();
        return false;
    }
    // With a 4-byte address, a length of 6 ends here and a length of 10 goes on to a source at
    // byte 6.
    if (length == addressBytes + 2)
        return true;
    if (!setAddress(m_source, bytes + addressBytes + 2, v6, 0)) {
        clear();
        return false;
    }
    m_hasSource = true;
    return true;
}

bool MulticastAddressSpec::less(const MulticastAddressSpec& a, const MulticastAddressSpec& b)
{
    const int groups = compareAddresses(a.m_group, b.m_group);
    if (groups)
        return groups < 0;
    // Two records without a source give false both ways round, so an ordered container treats them
    // as the same key.
    if (!a.m_hasSource || !b.m_hasSource)
        return !a.m_hasSource && b.m_hasSource;
    return compareAddresses(a.m_source, b.m_source) < 0;
}

bool MulticastAddressSpec::equal(const MulticastAddressSpec& a, const MulticastAddressSpec& b)
{
    if (!a.m_group.equals(&b.m_group) || a.m_hasSource != b.m_hasSource)
        return false;
    return !a.m_hasSource || a.m_source.equals(&b.m_source);
}
