#pragma once
// One IP multicast address of a group specifier: the group's address with
// its port, and the source address (port 0) of a source-specific group
// when there is one. The wire value is 6 or 10 bytes for IPv4 (address,
// big-endian port, optional source) and 18 or 34 for IPv6; ports below
// 1024 are refused.

#include "net/realtime/rtmfp/base/RtmfpSocketAddress.h"

#include <cstddef>
#include <cstdint>

class MulticastAddressSpec {
public:
    static constexpr uint16_t kLowestPort = 1024;

    MulticastAddressSpec() = default;
    MulticastAddressSpec(const MulticastAddressSpec& other);
    MulticastAddressSpec& operator=(const MulticastAddressSpec& other);

    // Drops the addresses held first; on failure none is left.
    bool parse(const uint8_t* bytes, size_t length);
    bool empty() const { return !m_group.family(); }

    // The object the group that uses the record sets (not held).
    void attach(void* object) { m_attached = object; }
    void* attached() const { return m_attached; }

    const RtmfpSocketAddress& groupAddress() const { return m_group; }
    // Null for a group without a source.
    const RtmfpSocketAddress* sourceAddress() const { return m_hasSource ? &m_source : nullptr; }

    // By the group address (the socket addresses' order), then the source,
    // a missing one first.
    static bool less(const MulticastAddressSpec& a, const MulticastAddressSpec& b);
    static bool equal(const MulticastAddressSpec& a, const MulticastAddressSpec& b);
    bool operator<(const MulticastAddressSpec& other) const { return less(*this, other); }
    bool operator==(const MulticastAddressSpec& other) const { return equal(*this, other); }

    // Two values the group keeps with the record.
    int32_t first = -1;
    int32_t second = -1;

private:
    void clear();

    void* m_attached = nullptr;
    RtmfpSocketAddress m_group;
    RtmfpSocketAddress m_source;
    bool m_hasSource = false;
};
