#pragma once
// An IPv4 or IPv6 socket address with the 2-bit origin RTMFP attaches to
// addresses peers exchange: conversion between the families, the wire form
// of RFC 7016 (7 or 19 bytes), the text form, and the hash and equality
// address-keyed containers order by.

#include "net/realtime/rtmfp/base/RtmfpObject.h"
#include "net/realtime/rtmfp/base/RtmfpSkipList.h"

#include <netinet/in.h>
#include <sys/socket.h>

#include <cstddef>
#include <cstdint>
#include <string>

class RtmfpList;

// The library's family codes at its interfaces; the system's are used only
// at the system-call boundary (getSocketAddress, setSocketAddress).
constexpr int kRtmfpFamilyIPv4 = 2;
constexpr int kRtmfpFamilyIPv6 = 30;

class RtmfpSocketAddress : public RtmfpObject {
public:
    static constexpr int kIPv4EncodedBytes = 7;
    static constexpr int kIPv6EncodedBytes = 19;

    RtmfpSocketAddress() = default;
    // As setSocketAddress; without a family for other families.
    explicit RtmfpSocketAddress(const sockaddr* address) { setSocketAddress(address); }

    // 0 without a family or when *length is below the family's structure
    // size; else the size, with the structure copied when out is non-null.
    socklen_t getSocketAddress(sockaddr* out, socklen_t* length) const;
    socklen_t socketAddressLength() const;
    int addressLength() const;
    const uint8_t* addressBytes() const;
    bool setSocketAddress(const sockaddr* address);
    // The other's socket address; the origin stays.
    void assign(const RtmfpSocketAddress& other) { m_address = other.m_address; }

    // kRtmfpFamilyIPv4, kRtmfpFamilyIPv6, or 0 without a family.
    int family() const;
    bool getPort(uint16_t& port) const;
    bool setPort(uint16_t port);
    bool canConvertTo(int rtmfpFamily) const;
    bool setFamily(int rtmfpFamily, bool convert);

    uint8_t origin() const { return m_origin; }
    void setOrigin(uint8_t origin) { m_origin = origin & 3; }

    // Writes at least 7 and at most 19 bytes; returns 7 or 19.
    int encode(uint8_t* out) const;
    // Bytes consumed (7 or 19), or 0. Without an end 19 bytes are taken as
    // available.
    int decode(const uint8_t* in, const uint8_t* end);

    // "a.b.c.d:port", "[v6]:port", or without the port and brackets.
    bool toText(std::string& out, bool addressOnly) const;

    uint32_t hash() const;
    bool equals(const RtmfpSocketAddress* other) const;

    // One address object per entry of family IPv4 or IPv6 (others are
    // skipped); null for a null array with a non-zero count.
    static RtmfpList* listFromSocketAddresses(const sockaddr* const* addresses, size_t count);

private:
    sockaddr_storage m_address {};
    uint8_t m_origin = 0;
};

// Addresses by hash, equal by family, port and address.
class RtmfpSocketAddressComparator final : public RtmfpComparator {
public:
    bool less(const void* a, const void* b) const override;
    bool equal(const void* a, const void* b) const override;
};
