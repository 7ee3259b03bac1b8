#pragma once
// How the connection adapter carries RTMP-style messages over flows, as
// rules of their own: each message's kind, the priority and send buffer of
// the flow for a kind, which messages go partially reliably and with what
// limits, the server's keepalive event and its clamping, the addresses a
// server flow tries, and the local addresses "setPeerInfo" announces.

#include <netdb.h>

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

class RtmfpList;
class RtmfpSocketAddress;

namespace rtmfpstream {

enum MessageKind : int { kAudio = 0, kVideo = 1, kData = 2, kOther = 3 };

// Audio (types 8 and 40) is kind 0, video (9 and 41) kind 1, type 23 kind
// 3, everything else (data and commands) kind 2.
int messageKind(uint8_t rtmpType);

// Audio 6, video 4, data 5 (7 on the connection's own flow: stream 0 with
// no stream record), kind 3 → 3.
int flowPriority(int kind, bool connectionFlow);
constexpr uint32_t kUnlimitedBuffer = UINT32_MAX;
constexpr uint32_t kMediaBuffer = 131072;
// Unlimited for data, 131072 bytes otherwise.
uint32_t sendBufferCapacity(int kind);

struct Reliability {
    bool audio = false;
    bool video = false;
    bool data = false;
};
// Partially reliable: audio in the codecs that tolerate loss (ids 4-8 and
// 11) unless audio is reliable; video in codecs 2 and 7 unless video is;
// data unless data is. The codec id comes from the payload's first byte.
bool sentPartially(int kind, const uint8_t* payload, size_t length, const Reliability& reliable);

struct MessageLimits {
    int32_t startWithin;
    int32_t finishWithin;
};
// Partial: start within max(the retransmission timeout, 1000) ms, never
// retransmitted (-1); else -2/-2 (fully reliable).
MessageLimits messageLimits(bool partial, int32_t retransmissionTimeout);

constexpr int32_t kMinKeepalive = 5000;
constexpr int32_t kMaxKeepalive = 300000;
int32_t clampKeepalive(uint32_t ms);
struct KeepaliveTimers {
    int32_t server;
    int32_t peer;
};
// A user-control payload (after the message's type and timestamp) that is
// the set-keepalive-timers event (0x0029, at least 10 bytes): both times
// clamped to 5000..300000 ms.
bool readKeepaliveEvent(const uint8_t* payload, size_t length, KeepaliveTimers* out);

constexpr int kMaxAddressesPerFamily = 6;
// The addresses a flow to a server tries: up to six IPv4 and six IPv6 of
// the resolver's list, each family in resolver order (a list of
// RtmfpSocketAddress; null without memory).
RtmfpList* serverCandidates(const addrinfo* resolved);

// Whether a local address may be announced to the server: not loopback,
// not link-local, not unspecified (an IPv4-mapped address by its IPv4
// part).
bool announceable(const RtmfpSocketAddress& address);
// The "setPeerInfo" strings of the addresses that may be announced, in
// order: "a.b.c.d:port" or "[v6]:port".
std::vector<std::string> peerInfoAddresses(const std::vector<const RtmfpSocketAddress*>& local);
// This host's interface addresses (getifaddrs) with the port of the
// adapter's socket of their family (0 skips the family).
std::vector<RtmfpSocketAddress*> localAddresses(uint16_t ipv4Port, uint16_t ipv6Port);

} // namespace rtmfpstream
