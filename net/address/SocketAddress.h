#pragma once
// A socket address holder. Families cross this layer's interfaces as the
// numbers 2 (IPv4) and 30 (IPv6), whatever the system calls them; storage
// holds the system's own sockaddr (on Linux: family in bytes 0-1, port in
// network order at bytes 2-3, IPv4 at 4-7, IPv6 at 8-23) and is translated
// only where a system call is made. Ports are in host order at the
// interfaces.

#include <cstddef>
#include <cstdint>
#include <string>

struct sockaddr;

namespace qnet {

constexpr int32_t kFamilyAny = 0;
constexpr int32_t kFamilyIPv4 = 2;
constexpr int32_t kFamilyIPv6 = 30;

// The system's AF_ value of an interface family (AF_UNSPEC for others) and back (0 for others).
int systemFamily(int32_t family);
int32_t interfaceFamily(int systemFamily);

class SocketAddress {
public:
    static constexpr size_t kStorageBytes = 128;

    SocketAddress() = default;
    // A copy of 'other' whose port is replaced as by setPort.
    SocketAddress(const SocketAddress& other, uint16_t port);
    SocketAddress(const SocketAddress&) = default;
    SocketAddress& operator=(const SocketAddress&) = default;

    // Clears; stores 'length' bytes of a system sockaddr unless longer than the storage.
    void set(const void* bytes, size_t length);
    // The any-address of family 2 or 30; other families store nothing.
    void setAny(int32_t family);
    // Only for a valid IPv4 or IPv6 address.
    void setPort(uint16_t port);

    // Equal families and equal address and port (two invalid holders are equal).
    bool equals(const SocketAddress& other) const;
    // As equals with both ports ignored.
    bool isSameHost(const SocketAddress& other) const;

    bool isValid() const { return m_valid; }
    // 2, 30, or 0 when invalid or of another family.
    int32_t family() const;
    uint16_t port() const;
    const uint8_t* storage() const { return m_storage; }
    uint32_t length() const { return m_length; }
    const sockaddr* systemAddress() const;

    // Addresses are printed by their owners; this is a fixed text.
    std::string toString() const { return "SocketAddress"; }

private:
    void clear();

    bool m_valid = false;
    alignas(8) uint8_t m_storage[kStorageBytes] {};
    uint32_t m_length = 0;
};

} // namespace qnet
