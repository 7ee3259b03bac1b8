#include "net/sockets/UDPSocket.h"

#include "net/sockets/HostResolution.h"

#include <algorithm>
#include <arpa/inet.h>
#include <cstring>
#include <fcntl.h>
#include <netdb.h>
#include <netinet/in.h>
#include <string>
#include <sys/socket.h>
#include <unistd.h>

namespace qnet {

UDPSocket::~UDPSocket()
{
    close();
}

bool UDPSocket::open(int32_t family)
{
    m_family = family;
    if (!isOpen()) {
        m_descriptor = createSocket(family, SOCK_DGRAM, IPPROTO_UDP);
        if (m_descriptor < 0)
            return false;
    }
    int flags = fcntl(m_descriptor, F_GETFL);
    if (flags >= 0)
        fcntl(m_descriptor, F_SETFL, flags | O_NONBLOCK);
    m_blocking = false;
    int size = kReceiveBufferBytes;
    setsockopt(m_descriptor, SOL_SOCKET, SO_RCVBUF, &size, sizeof size);
    return true;
}

bool UDPSocket::close()
{
    if (!isOpen())
        return true;
    shutdown(m_descriptor, SHUT_RDWR);
    bool closed = ::close(m_descriptor) == 0;
    m_descriptor = -1;
    return closed;
}

bool UDPSocket::bindAddress(const SocketAddress& address)
{
    return isOpen() && address.isValid()
        && bind(m_descriptor, address.systemAddress(), socklen_t(address.length())) == 0;
}

bool UDPSocket::setReuseAddress(bool on)
{
    if (!isOpen())
        return false;
    int value = on ? 1 : 0;
    bool address = setsockopt(m_descriptor, SOL_SOCKET, SO_REUSEADDR, &value, sizeof value) == 0;
    bool port = setsockopt(m_descriptor, SOL_SOCKET, SO_REUSEPORT, &value, sizeof value) == 0;
    return address && port;
}

bool UDPSocket::setMembership(bool join, const SocketAddress& group)
{
    if (!isOpen() || !group.isValid())
        return false;
    if (m_family == kFamilyIPv6 && group.family() == kFamilyIPv6) {
        ipv6_mreq request {};
        std::memcpy(&request.ipv6mr_multiaddr, group.storage() + 8, 16);
        request.ipv6mr_interface = 0;
        int option = join ? IPV6_ADD_MEMBERSHIP : IPV6_DROP_MEMBERSHIP;
        return setsockopt(m_descriptor, IPPROTO_IPV6, option, &request, sizeof request) == 0;
    }
    if (m_family != kFamilyIPv6 && group.family() == kFamilyIPv4) {
        ip_mreq request {};
        std::memcpy(&request.imr_multiaddr, group.storage() + 4, 4);
        request.imr_interface.s_addr = htonl(INADDR_ANY);
        int option = join ? IP_ADD_MEMBERSHIP : IP_DROP_MEMBERSHIP;
        return setsockopt(m_descriptor, IPPROTO_IP, option, &request, sizeof request) == 0;
    }
    return false;
}

bool UDPSocket::joinSourceGroup(const SocketAddress& group, const SocketAddress& source)
{
    if (!source.isValid() || !group.isValid() || group.family() != source.family() || !isOpen())
        return false;
    group_source_req request {};
    request.gsr_interface = 0;
    std::memcpy(&request.gsr_group, group.storage(), std::min<size_t>(group.length(), sizeof request.gsr_group));
    std::memcpy(&request.gsr_source, source.storage(), std::min<size_t>(source.length(), sizeof request.gsr_source));
    int level = group.family() == kFamilyIPv6 ? IPPROTO_IPV6 : IPPROTO_IP;
    return setsockopt(m_descriptor, level, MCAST_JOIN_SOURCE_GROUP, &request, sizeof request) == 0;
}

uint16_t UDPSocket::getLocalPort() const
{
    if (!isOpen())
        return 0;
    sockaddr_storage storage {};
    socklen_t size = sizeof storage;
    if (getsockname(m_descriptor, reinterpret_cast<sockaddr*>(&storage), &size) != 0)
        return 0;
    SocketAddress address;
    address.set(&storage, size);
    return address.port();
}

long UDPSocket::receiveFrom(void* buffer, size_t size, SocketAddress* from)
{
    sockaddr_storage storage {};
    socklen_t length = sizeof storage;
    long count = recvfrom(m_descriptor, buffer, size, 0, reinterpret_cast<sockaddr*>(&storage), &length);
    if (count >= 0 && from)
        from->set(&storage, length);
    if (count == 0 && m_blocking)
        return -1;
    return count;
}

bool UDPSocket::setBroadcast(bool on)
{
    int value = on ? 1 : 0;
    return setsockopt(m_descriptor, SOL_SOCKET, SO_BROADCAST, &value, sizeof value) == 0;
}

long UDPSocket::sendTo(const void* bytes, size_t length, const SocketAddress& to)
{
    if (!isOpen() || !to.isValid() || !setBroadcast(false))
        return 0;
    return sendto(m_descriptor, bytes, length, MSG_NOSIGNAL, to.systemAddress(), socklen_t(to.length()));
}

long UDPSocket::broadcast(const void* bytes, size_t length, uint16_t port, int32_t family)
{
    return broadcast(bytes, length, port, family, family == kFamilyIPv6 ? "ff02::1" : "255.255.255.255");
}

long UDPSocket::broadcast(const void* bytes, size_t length, uint16_t port, int32_t family, const char* target)
{
    if (isOpen() || !target)
        return 0;
    const bool v6 = family == kFamilyIPv6;
    addrinfo hints {};
    hints.ai_flags = AI_NUMERICHOST;
    hints.ai_family = v6 ? AF_INET6 : AF_INET;
    hints.ai_socktype = SOCK_DGRAM;
    hints.ai_protocol = IPPROTO_UDP;
    addrinfo* found = nullptr;
    if (getaddrinfo(target, std::to_string(port).c_str(), &hints, &found) != 0)
        return 0;
    AddressList list(found);
    for (addrinfo* entry = list.get(); entry; entry = entry->ai_next) {
        close();
        m_descriptor = createSocket(interfaceFamily(entry->ai_family), SOCK_DGRAM, 0);
        if (m_descriptor < 0 || !setBroadcast(true))
            continue;
        const long sent = sendto(m_descriptor, bytes, length, MSG_NOSIGNAL, entry->ai_addr, entry->ai_addrlen);
        if (sent >= 0)
            return sent;
    }
    close();
    return 0;
}

} // namespace qnet
