/*
 * Decides how messages and addresses are treated, keeping no state between calls. messageKind
 * sorts an RTMP type into a kind, which selects the priority, the send buffer and, together with
 * the first payload byte, partial reliability; that answer is the input messageLimits takes. A
 * second group filters addresses, both for reaching a server and for announcing local ones.
 */
#include "net/realtime/rtmfp/streamflows/RtmfpStreamFlowRules.h"

#include "net/realtime/rtmfp/base/RtmfpList.h"
#include "net/realtime/rtmfp/base/RtmfpSocketAddress.h"

#include <ifaddrs.h>
#include <netinet/in.h>

#include <algorithm>
#include <cstring>

namespace rtmfpstream {

int messageKind(uint8_t rtmpType)
{
    switch (rtmpType) {
    case 8:
    case 40:
        return kAudio;
    case 9:
    case 41:
        return kVideo;
    case 23:
        return kOther;
    default:
        return kData;
    }
}

int flowPriority(int kind, bool connectionFlow)
{
    switch (kind) {
    case kAudio:
        return 6;
    case kVideo:
        return 4;
    case kOther:
        return 3;
    default:
        return connectionFlow ? 7 : 5;
    }
}

uint32_t sendBufferCapacity(int kind) { return kind == kData ? kUnlimitedBuffer : kMediaBuffer; }

// Data is decided without looking at the payload, while empty media counts as fully reliable.
// Audio byte 0xAF gives codec 10 and false; video byte 0x27 gives codec 7 and true unless video is
// reliable.
bool sentPartially(int kind, const uint8_t* payload, size_t length, const Reliability& reliable)
{
    if (kind == kData)
        return !reliable.data;
    if (!payload || !length)
        return false;
    if (kind == kAudio) {
        const int codec = payload[0] >> 4;
        return !reliable.audio && ((codec >= 4 && codec <= 8) || codec == 11);
    }
    if (kind == kVideo) {
        const int codec = payload[0] & 0x0f;
        return !reliable.video && (codec == 2 || codec == 7);
    }
    return false;
}

MessageLimits messageLimits(bool partial, int32_t retransmissionTimeout)
{
    if (!partial)
        return { -2, -2 };
    // A timeout of 400 gives 1000, one of 2500 stays 2500.
    return { std::max<int32_t>(retransmissionTimeout, 1000), -1 };
}

// Clamping happens while the value is unsigned, so 0xffffffff becomes 300000; cast first, it would
// be -1 and end at 5000.
int32_t clampKeepalive(uint32_t ms) { return int32_t(std::clamp<uint32_t>(ms, kMinKeepalive, kMaxKeepalive)); }

bool readKeepaliveEvent(const uint8_t* payload, size_t length, KeepaliveTimers* out)
{
    if (!payload || length < 10 || payload[0] != 0x00 || payload[1] != 0x29)
        return false;
    auto be32 = [](const uint8_t* at) { return uint32_t(at[0]) << 24 | uint32_t(at[1]) << 16 | uint32_t(at[2]) << 8 | at[3]; };
    out->server = clampKeepalive(be32(payload + 2));
    out->peer = clampKeepalive(be32(payload + 6));
    return true;
}

RtmfpList* serverCandidates(const addrinfo* resolved)
{
    auto* list = new RtmfpList;
    int v4 = 0, v6 = 0;
    for (const addrinfo* at = resolved; at; at = at->ai_next) {
        // Every family but IPv4 picks the IPv6 counter here, yet the next test skips foreign
        // families before it can move.
        int& taken = at->ai_family == AF_INET ? v4 : v6;
        if ((at->ai_family != AF_INET && at->ai_family != AF_INET6) || taken >= kMaxAddressesPerFamily || !at->ai_addr)
            continue;
        auto* address = new RtmfpSocketAddress(at->ai_addr);
        const bool added = list->append(address) >= 0;
        // The list holds its own reference after a successful append, so the local one goes in
        // either case.
        address->release();
        if (!added) {
            list->release();
            return nullptr;
        }
        ++taken;
    }
    return list;
}

bool announceable(const RtmfpSocketAddress& address)
{
    const uint8_t* a = address.addressBytes();
    if (!a)
        return false;
    if (address.family() == kRtmfpFamilyIPv6) {
        static const uint8_t mapped[12] = { 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0xff, 0xff };
        if (std::memcmp(a, mapped, 12) != 0) {
            static const uint8_t zero[16] = {};
            const bool unspecified = std::memcmp(a, zero, 16) == 0;
            const bool loopback = std::memcmp(a, zero, 15) == 0 && a[15] == 1;
            // The mask keeps two bits, so fe80 through febf match and fec0 does not.
            const bool linkLocal = a[0] == 0xfe && (a[1] & 0xc0) == 0x80;
            return !unspecified && !loopback && !linkLocal;
        }
        // Steps past the mapped prefix so the IPv4 tests below see the last four bytes.
        a += 12;
    } else if (address.family() != kRtmfpFamilyIPv4) {
        return false;
    }
    const bool unspecified = !a[0] && !a[1] && !a[2] && !a[3];
    // The whole 127 block and 169.254 are refused; private ranges pass.
    return !unspecified && a[0] != 127 && !(a[0] == 169 && a[1] == 254);
}

std::vector<std::string> peerInfoAddresses(const std::vector<const RtmfpSocketAddress*>& local)
{
    std::vector<std::string> out;
    for (const RtmfpSocketAddress* address : local) {
        std::string text;
        if (address && announceable(*address) && address->toText(text, false))
            out.push_back(text);
    }
    return out;
}

// Each address comes back with the reference its creation gave it, for the caller to release; a
// getifaddrs failure gives an empty list.
std::vector<RtmfpSocketAddress*> localAddresses(uint16_t ipv4Port, uint16_t ipv6Port)
{
    std::vector<RtmfpSocketAddress*> out;
    ifaddrs* list = nullptr;
    if (getifaddrs(&list) != 0)
        return out;
    // IPv4 first, as the adapter's sockets are asked in that order.
    for (const int family : { AF_INET, AF_INET6 }) {
        const uint16_t port = family == AF_INET ? ipv4Port : ipv6Port;
        for (const ifaddrs* at = list; at && port; at = at->ifa_next) {
            // An interface can be listed without an address, hence the null test before the family
            // is read.
            if (!at->ifa_addr || at->ifa_addr->sa_family != family)
                continue;
            auto* address = new RtmfpSocketAddress(at->ifa_addr);
            address->setPort(port);
            out.push_back(address);
        }
    }
    freeifaddrs(list);
    return out;
}

} // namespace rtmfpstream
