#pragma once
// The device's local addresses for peer information: each interface
// address of the asked family (2 IPv4, 30 IPv6, 0 both) in the system's
// list order, with the port of a bound socket (0 when the socket is not
// bound or there is none, descriptor -1).

#include "net/address/SocketAddress.h"

#include <vector>

namespace qnet {

// True when at least one entry was made; 'out' is replaced. False with no
// entries when the system's list cannot be read or the family is another.
bool listInterfaceAddresses(int socketDescriptor, int32_t family, std::vector<SocketAddress>& out);

} // namespace qnet
