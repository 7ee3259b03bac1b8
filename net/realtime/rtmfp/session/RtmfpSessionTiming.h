#pragma once
// A session's timing arithmetic, apart from its timers: the round-trip
// estimate (SRTT, RTTVAR, the unclamped timeout MRTO and the effective one,
// ERTO, at least 250 ms), the timeout's growth after a retransmission
// timeout, and the congestion window with its slow-start threshold and its
// growth accumulator. Integer arithmetic throughout, as on the wire.

#include <cstdint>

struct RtmfpRttEstimate {
    static constexpr uint32_t kMinimumErto = 250;
    static constexpr uint32_t kTimeoutCeiling = 10000;
    // Echo differences above this many 4 ms ticks are too old to be a
    // sample.
    static constexpr uint32_t kMaxEchoTicks = 32766;

    uint32_t srtt = 200;
    uint32_t rttvar = 0;
    uint32_t mrto = 3000;
    uint32_t erto = 3000;
    bool sampled = false;

    // One round-trip sample in ms.
    void addSample(uint32_t rtt);
    // The sample of an echo read at 'nowMs': false when it is too old.
    bool addEcho(int32_t nowMs, uint32_t echo);
    // After a retransmission timeout: ERTO × 1.414 + 1, capped by the
    // larger of MRTO and 10 s.
    void backOff();
};

struct RtmfpCongestionWindow {
    static constexpr uint32_t kInitial = 3072;
    static constexpr uint32_t kLossHalvingLimit = 67200;
    static constexpr uint32_t kMaxGrowth = 1500;

    uint32_t cwnd = kInitial;
    uint32_t ssthresh = 0x3FFFFFFF;
    uint32_t accumulator = 0;

    // What restrains the window: whether no time-critical traffic is seen
    // (this session's, any session's, or a peer's reverse flag), and
    // whether this session sends time-critical data.
    struct Traffic {
        bool noCritical = true;
        bool sendingCritical = false;
    };

    // After the acknowledgements of a packet: 'before' bytes were in
    // flight before it, 'now' after.
    void update(uint32_t before, uint32_t now, bool loss, Traffic traffic);
    // A retransmission timeout, with or without packets in flight.
    void onTimeout(bool inFlight);
};
