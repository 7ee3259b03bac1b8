#pragma once
// The handshake blocks this side writes and the figures it takes from the
// peer's echo. C0 is the version byte alone; C1, S1, C2 and S2 are blocks of
// kHandshakeBlock bytes whose first two 32-bit words are times in
// milliseconds (big-endian). All arithmetic is unsigned 32-bit and wraps, as
// the clock does.

#include <array>
#include <cstdint>

namespace qnet::rtmp {

inline constexpr uint32_t kHandshakeBlock = 1536;
inline constexpr uint8_t kRtmpVersion = 3;

using HandshakeBlock = std::array<uint8_t, kHandshakeBlock>;

// C1 for the clock reading 'now': the time, four zero bytes, then at the even
// offsets from 8 the sequence x(n+1) = 117 x(n) + 1 (mod 256) started from the
// time's low byte, and zero at the odd ones.
HandshakeBlock makeC1(uint32_t now);

// C2: S1 as received with bytes 4 to 7 replaced by 'elapsed', the time S1
// took to arrive.
HandshakeBlock makeC2(const uint8_t* s1, uint32_t elapsed);

struct LinkFigures {
    uint32_t roundTripTime = 0;        // ms
    uint32_t bandwidthEstimate = 0;    // bytes per second, at least 1000
};

// From S2 (t1 = bytes 0-3, t2 = bytes 4-7) read at 'now': the round trip is
// now - t1 - t2; the bandwidth is one block over t2 (128,000,000 when t2 is
// 0), raised by a quarter of the round trip per thousand bytes a second.
LinkFigures estimateLink(const uint8_t* s2, uint32_t now);

} // namespace qnet::rtmp
