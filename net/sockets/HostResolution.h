#pragma once
// Host-name resolution and socket creation. Results are the system's
// getaddrinfo codes (0 on success, EAI_* otherwise).
//
// A host that is an IP address in this layer's reading (net/address/
// IPAddress: decimal parts, so "010.0.0.1" is 10.0.0.1) is resolved as that
// exact numeric address. A host that the system resolver alone would read as
// a number ("127.1", "0x7f.0.0.1", octal parts) is refused with EAI_NONAME,
// so that the address connected is always the one a caller judged by text.

#include <cstdint>
#include <memory>
#include <string_view>

struct addrinfo;

namespace qnet {

struct AddressListFree {
    void operator()(addrinfo* list) const;
};
// A resolved list, freed with the system's freeaddrinfo.
using AddressList = std::unique_ptr<addrinfo, AddressListFree>;

// 'flags' are getaddrinfo hint flags; any family; TCP when 'stream', else
// UDP. A host beginning with "[" must end with "]" (else EAI_FAIL, nothing
// looked up) and is resolved without them. A null 'result' gives EAI_FAIL.
[[nodiscard]] int resolveHost(std::string_view host, int port, int flags, AddressList* result, bool stream);

// The local address a listening or datagram socket binds to: 'host' must
// be a numeric address (an empty host is "0.0.0.0"); TCP when 'stream',
// else UDP. False (and 'result' empty) when it does not resolve.
[[nodiscard]] bool resolvePassiveAddress(std::string_view host, int port, bool stream, AddressList* result);

// A new close-on-exec descriptor, or -1. Family 0 tries IPv6, then IPv4.
// 'family' is an interface family (2, 30 or 0). No socket raises SIGPIPE on
// Linux because every send passes MSG_NOSIGNAL (see sendNoSignal).
int createSocket(int32_t family, int type, int protocol);

// send() with MSG_NOSIGNAL: a peer that closed yields EPIPE, never a signal.
long sendNoSignal(int descriptor, const void* bytes, size_t length);

} // namespace qnet
