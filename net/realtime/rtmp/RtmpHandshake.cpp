/*
 * Fills the handshake blocks and derives the link figures from the peer's echo, keeping no state
 * between calls; makeC2 reads a whole block from its pointer, estimateLink just the first eight
 * bytes.
 */
#include "net/realtime/rtmp/RtmpHandshake.h"

#include "net/realtime/rtmp/RtmpBytes.h"

#include <cstring>

namespace qnet::rtmp {

HandshakeBlock makeC1(uint32_t now)
{
    HandshakeBlock block {};
    storeBig32(block.data(), now);
    // A low byte of 0 gives 1, 118, 239 at offsets 8, 10 and 12.
    uint8_t x = uint8_t(now);
    for (uint32_t at = 8; at < kHandshakeBlock; at += 2) {
        x = uint8_t(117 * x + 1);
        block[at] = x;
    }
    return block;
}

HandshakeBlock makeC2(const uint8_t* s1, uint32_t elapsed)
{
    HandshakeBlock block;
    std::memcpy(block.data(), s1, kHandshakeBlock);
    storeBig32(block.data() + 4, elapsed);
    return block;
}

LinkFigures estimateLink(const uint8_t* s2, uint32_t now)
{
    const uint32_t t1 = loadBig32(s2);
    const uint32_t t2 = loadBig32(s2 + 4);
    LinkFigures figures;
    figures.roundTripTime = now - t1 - t2;
    // 1536 / t2 * 1000 stays below 2^31 for every t2 >= 1, so the
    // truncation is defined.
    uint32_t b = t2 ? uint32_t(double(kHandshakeBlock) / double(t2) * 1000.0) : 128000000u;
    // With t2 = 96 and a round trip of 80, b is 16000 and grows by 20 * 16 to 16320.
    b += (figures.roundTripTime >> 2) * (b / 1000);
    figures.bandwidthEstimate = b < 1000 ? 1000 : b;
    return figures;
}

} // namespace qnet::rtmp
