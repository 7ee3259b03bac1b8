#include "net/sockets/SocketNames.h"

#include "net/address/SocketAddress.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>

namespace qnet {

bool formatSocketAddress(const SocketAddress& address, SocketName& out)
{
    out = SocketName();
    int32_t family = address.family();
    if (family != kFamilyIPv4 && family != kFamilyIPv6)
        return true;
    char text[64];
    const void* bytes = address.storage() + (family == kFamilyIPv4 ? 4 : 8);
    if (!inet_ntop(systemFamily(family), bytes, text, sizeof text))
        return true;
    out.text = text;
    out.port = address.port();
    out.family = family;
    return true;
}

namespace {

template<typename Call>
bool nameOf(int descriptor, SocketName& out, Call call)
{
    out = SocketName();
    if (descriptor < 0)
        return false;
    sockaddr_storage storage {};
    socklen_t length = sizeof storage;
    if (call(descriptor, reinterpret_cast<sockaddr*>(&storage), &length) != 0)
        return false;
    SocketAddress address;
    address.set(&storage, length);
    return formatSocketAddress(address, out);
}

} // namespace

bool getSocketName(int descriptor, SocketName& out)
{
    return nameOf(descriptor, out, getsockname);
}

bool getPeerName(int descriptor, SocketName& out)
{
    return nameOf(descriptor, out, getpeername);
}

} // namespace qnet
