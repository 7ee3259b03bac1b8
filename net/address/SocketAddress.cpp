/*
 * Keeps a system sockaddr as raw bytes and converts family numbers and port byte order at the
 * edges. Everything stored goes through set(), which clears first, so bytes past the stored length
 * are zero. The port accessors and the comparisons ask family() first, and it answers 0 for an
 * invalid holder, which turns them into no-ops or fixed results.
 */
#include "net/address/SocketAddress.h"

#include <arpa/inet.h>
#include <cstring>
#include <netinet/in.h>
#include <sys/socket.h>

namespace qnet {

int systemFamily(int32_t family)
{
    switch (family) {
    case kFamilyIPv4: return AF_INET;
    case kFamilyIPv6: return AF_INET6;
    default: return AF_UNSPEC;
    }
}

int32_t interfaceFamily(int family)
{
    switch (family) {
    case AF_INET: return kFamilyIPv4;
    case AF_INET6: return kFamilyIPv6;
    default: return 0;
    }
}

SocketAddress::SocketAddress(const SocketAddress& other, uint16_t port) : SocketAddress(other)
{
    setPort(port);
}

void SocketAddress::clear()
{
    m_valid = false;
    std::memset(m_storage, 0, sizeof m_storage);
    m_length = 0;
}

void SocketAddress::set(const void* bytes, size_t length)
{
    clear();
    // Refused input leaves the holder invalid, not with its former address.
    if (!bytes || length > kStorageBytes)
        return;
    std::memcpy(m_storage, bytes, length);
    m_length = uint32_t(length);
    m_valid = true;
}

void SocketAddress::setAny(int32_t family)
{
    clear();
    if (family == kFamilyIPv6) {
        sockaddr_in6 any {};
        any.sin6_family = AF_INET6;
        any.sin6_addr = in6addr_any;
        set(&any, sizeof any);
    } else if (family == kFamilyIPv4) {
        sockaddr_in any {};
        any.sin_family = AF_INET;
        any.sin_addr.s_addr = htonl(INADDR_ANY);
        set(&any, sizeof any);
    }
}

int32_t SocketAddress::family() const
{
    if (!m_valid || m_length < sizeof(sa_family_t))
        return 0;
    sa_family_t family;
    std::memcpy(&family, m_storage, sizeof family);
    return interfaceFamily(family);
}

void SocketAddress::setPort(uint16_t port)
{
    int32_t f = family();
    if (f != kFamilyIPv4 && f != kFamilyIPv6)
        return;
    uint16_t network = htons(port);
    // The port sits at offset 2 in both sockaddr_in and sockaddr_in6, so one copy serves both.
    // Port 80 is stored as bytes 0x00 0x50.
    std::memcpy(m_storage + 2, &network, 2);
}

uint16_t SocketAddress::port() const
{
    int32_t f = family();
    if (f != kFamilyIPv4 && f != kFamilyIPv6)
        return 0;
    uint16_t network;
    std::memcpy(&network, m_storage + 2, 2);
    return ntohs(network);
}

const sockaddr* SocketAddress::systemAddress() const
{
    return reinterpret_cast<const sockaddr*>(m_storage);
}

bool SocketAddress::equals(const SocketAddress& other) const
{
    if (!m_valid || !other.m_valid)
        return m_valid == other.m_valid;
    int32_t f = family();
    if (f != other.family())
        return false;
    // The whole structure is compared, so for IPv6 the flow information and scope id count too.
    if (f == kFamilyIPv4)
        return std::memcmp(m_storage, other.m_storage, sizeof(sockaddr_in)) == 0;
    if (f == kFamilyIPv6)
        return std::memcmp(m_storage, other.m_storage, sizeof(sockaddr_in6)) == 0;
    return false;
}

bool SocketAddress::isSameHost(const SocketAddress& other) const
{
    // Works on copies with port 0, leaving both originals unchanged.
    return SocketAddress(*this, 0).equals(SocketAddress(other, 0));
}

} // namespace qnet
