#include "net/sockets/HostResolution.h"

#include "net/address/IPAddress.h"
#include "net/address/SocketAddress.h"

#include <arpa/inet.h>
#include <netdb.h>
#include <netinet/in.h>
#include <string>
#include <sys/socket.h>

namespace qnet {

void AddressListFree::operator()(addrinfo* list) const
{
    if (list)
        freeaddrinfo(list);
}

namespace {

// The text to hand to the resolver, and whether it is numeric; false when
// the host must be refused.
bool resolverHost(std::string_view host, std::string& out, bool& numeric)
{
    IPAddress address;
    numeric = address.parse(host, false);
    if (numeric) {
        std::string printed = address.toString();
        if (address.family() == IPAddress::Family::IPv6)
            printed = printed.substr(1, printed.size() - 2);
        out = printed;
        return true;
    }
    out = std::string(host);
    in_addr legacy;
    return inet_aton(out.c_str(), &legacy) == 0;
}

} // namespace

int resolveHost(std::string_view host, int port, int flags, AddressList* result, bool stream)
{
    if (!result)
        return EAI_FAIL;
    result->reset();
    if (host.starts_with('[')) {
        if (!host.ends_with(']') || host.size() < 2)
            return EAI_FAIL;
        host = host.substr(1, host.size() - 2);
    }
    if (host.find('\0') != std::string_view::npos)
        return EAI_NONAME;
    std::string name;
    bool numeric = false;
    if (!resolverHost(host, name, numeric))
        return EAI_NONAME;
    addrinfo hints {};
    hints.ai_flags = flags | (numeric ? AI_NUMERICHOST : 0);
    hints.ai_family = AF_UNSPEC;
    hints.ai_socktype = stream ? SOCK_STREAM : SOCK_DGRAM;
    hints.ai_protocol = stream ? IPPROTO_TCP : IPPROTO_UDP;
    std::string service = std::to_string(port);
    addrinfo* list = nullptr;
    int code = getaddrinfo(name.c_str(), service.c_str(), &hints, &list);
    if (code == 0)
        result->reset(list);
    return code;
}

bool resolvePassiveAddress(std::string_view host, int port, bool stream, AddressList* result)
{
    return resolveHost(host.empty() ? std::string_view("0.0.0.0") : host, port, AI_NUMERICHOST | AI_PASSIVE, result, stream) == 0
        && *result;
}

int createSocket(int32_t family, int type, int protocol)
{
    if (family == kFamilyAny) {
        int descriptor = createSocket(kFamilyIPv6, type, protocol);
        return descriptor >= 0 ? descriptor : createSocket(kFamilyIPv4, type, protocol);
    }
    int system = systemFamily(family);
    if (system == AF_UNSPEC)
        return -1;
    return socket(system, type | SOCK_CLOEXEC, protocol);
}

long sendNoSignal(int descriptor, const void* bytes, size_t length)
{
    return send(descriptor, bytes, length, MSG_NOSIGNAL);
}

} // namespace qnet
