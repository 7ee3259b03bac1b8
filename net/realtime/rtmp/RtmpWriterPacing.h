#pragma once
// How much the transport's writer may put on the wire in one pass: about
// one interval's worth of the peer's bandwidth, the interval following the
// time between passes (2 to 79 ms apart) from its start of 40 ms. Below
// kMinimumBudget bytes a pass writes nothing and the writer waits.
// Times are the player clock in ms, wrapping in 32 bits.

#include <cstdint>

namespace qnet {

class RtmpWriterPacing {
public:
    static constexpr uint32_t kInitialInterval = 40;
    static constexpr uint32_t kMinimumBudget = 65;

    // The budget of a pass at 'now'; adapts the interval first. The
    // product is taken in 64 bits and capped, so a long pause cannot wrap
    // it into a small budget.
    uint32_t budget(uint32_t now, uint32_t peerBandwidth);
    // The send buffer was flushed at 'now'.
    void flushed(uint32_t now) { m_lastFlush = now; }

    uint32_t interval() const { return m_interval; }
    uint32_t lastFlush() const { return m_lastFlush; }

private:
    uint32_t m_lastFlush = 0;
    uint32_t m_interval = kInitialInterval;
};

} // namespace qnet
