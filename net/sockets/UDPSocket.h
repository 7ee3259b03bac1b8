#pragma once
// A datagram (UDP) socket: non-blocking once open, with broadcast and
// multicast membership. Used by one thread at a time.

#include "net/address/SocketAddress.h"

#include <cstddef>
#include <cstdint>

namespace qnet {

class UDPSocket {
public:
    static constexpr int kReceiveBufferBytes = 0x40000;

    UDPSocket() = default;
    ~UDPSocket();
    UDPSocket(const UDPSocket&) = delete;
    UDPSocket& operator=(const UDPSocket&) = delete;

    bool isOpen() const { return m_descriptor != -1; }
    int getDescriptor() const { return m_descriptor; }
    int32_t family() const { return m_family; }

    // Creates the socket unless open, then makes it non-blocking and asks
    // for a 256 KiB receive buffer (whatever the system grants).
    bool open(int32_t family);
    bool close();
    bool bindAddress(const SocketAddress& address);
    // SO_REUSEADDR and SO_REUSEPORT together.
    bool setReuseAddress(bool on);
    // Joins or leaves 'group' (of the socket's family) on any interface.
    bool setMembership(bool join, const SocketAddress& group);
    // A source-specific join of 'group' from 'source' (same family).
    bool joinSourceGroup(const SocketAddress& group, const SocketAddress& source);
    uint16_t getLocalPort() const;

    // One recvfrom; the sender goes to 'from' when given. 0 becomes -1 on a
    // blocking socket.
    long receiveFrom(void* buffer, size_t size, SocketAddress* from);
    // One sendto with broadcast off; 0 when broadcast could not be cleared.
    long sendTo(const void* bytes, size_t length, const SocketAddress& to);
    // One datagram to every host of the link (ff02::1 for family 30, else
    // 255.255.255.255) on a new socket left open for replies. Nothing is
    // sent (0) when the socket is open already.
    long broadcast(const void* bytes, size_t length, uint16_t port, int32_t family);
    // The same to 'target', a numeric address of 'family' (a setting in
    // place of the link's all-hosts address).
    long broadcast(const void* bytes, size_t length, uint16_t port, int32_t family, const char* target);

private:
    bool setBroadcast(bool on);

    int32_t m_family = 0;
    int m_descriptor = -1;
    bool m_blocking = true;
};

} // namespace qnet
