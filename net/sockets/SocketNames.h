#pragma once
// The printed addresses of a descriptor's two ends: inet_ntop text (no
// brackets), the port in host order and the interface family (2 or 30).

#include <cstdint>
#include <string>

namespace qnet {

class SocketAddress;

struct SocketName {
    std::string text;
    uint16_t port = 0;
    int32_t family = 0;
};

// Always true; a family other than 2 or 30 leaves 'out' empty.
bool formatSocketAddress(const SocketAddress& address, SocketName& out);
// False (and 'out' empty) for descriptor -1 or when the call fails.
bool getSocketName(int descriptor, SocketName& out);
bool getPeerName(int descriptor, SocketName& out);

} // namespace qnet
