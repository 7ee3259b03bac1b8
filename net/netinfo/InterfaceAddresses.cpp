/*
 * Lists the machine's interface addresses as SocketAddress values that all carry the port of one
 * socket. listInterfaceAddresses() reads that port once through boundPort(), then walks the
 * getifaddrs() list, which it must free, and keeps the entries wanted() lets through.
 */
#include "net/netinfo/InterfaceAddresses.h"

#include <ifaddrs.h>
#include <netinet/in.h>
#include <sys/socket.h>

namespace qnet {

namespace {

uint16_t boundPort(int descriptor)
{
    if (descriptor < 0)
        return 0;
    sockaddr_storage local {};
    socklen_t length = sizeof local;
    if (::getsockname(descriptor, reinterpret_cast<sockaddr*>(&local), &length) != 0)
        return 0;
    if (local.ss_family == AF_INET)
        return ntohs(reinterpret_cast<const sockaddr_in&>(local).sin_port);
    if (local.ss_family == AF_INET6)
        return ntohs(reinterpret_cast<const sockaddr_in6&>(local).sin6_port);
    return 0;
}

bool wanted(int systemFamily, int32_t family)
{
    if (systemFamily != AF_INET && systemFamily != AF_INET6)
        return false;
    // The asked family is in the caller's numbering, where IPv6 is 30, so it is translated before
    // it is compared with the system's.
    return family == kFamilyAny || qnet::systemFamily(family) == systemFamily;
}

} // namespace

bool listInterfaceAddresses(int socketDescriptor, int32_t family, std::vector<SocketAddress>& out)
{
    out.clear();
    if (family != kFamilyAny && family != kFamilyIPv4 && family != kFamilyIPv6)
        return false;
    const uint16_t port = boundPort(socketDescriptor);
    ifaddrs* list = nullptr;
    if (::getifaddrs(&list) != 0)
        return false;
    for (const ifaddrs* entry = list; entry; entry = entry->ifa_next) {
        // An interface without an address has a null ifa_addr.
        if (!entry->ifa_addr || !wanted(entry->ifa_addr->sa_family, family))
            continue;
        SocketAddress address;
        address.set(entry->ifa_addr, entry->ifa_addr->sa_family == AF_INET ? sizeof(sockaddr_in) : sizeof(sockaddr_in6));
        address.setPort(port);
        out.push_back(address);
    }
    ::freeifaddrs(list);
    return !out.empty();
}

} // namespace qnet
