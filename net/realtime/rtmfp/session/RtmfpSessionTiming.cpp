#include "net/realtime/rtmfp/session/RtmfpSessionTiming.h"

#include <algorithm>

void RtmfpRttEstimate::addSample(uint32_t rtt)
{
    if (!sampled) {
        sampled = true;
        srtt = std::max<uint32_t>(rtt, 1);
        rttvar = rtt / 2;
    } else {
        const uint32_t delta = srtt > rtt ? srtt - rtt : rtt - srtt;
        rttvar = (3 * rttvar + delta) / 4;
        srtt = std::max<uint32_t>((7 * srtt + rtt) / 8, 1);
    }
    mrto = srtt + 4 * rttvar + 201;
    erto = std::max(mrto, kMinimumErto);
}

bool RtmfpRttEstimate::addEcho(int32_t nowMs, uint32_t echo)
{
    const uint32_t ticks = (uint32_t(nowMs) / 4 - echo) & 0xffff;
    if (ticks > kMaxEchoTicks)
        return false;
    addSample(ticks * 4);
    return true;
}

void RtmfpRttEstimate::backOff()
{
    const auto grown = uint32_t(double(erto) * 1.414 + 1);
    erto = std::min(std::max(mrto, kTimeoutCeiling), grown);
}

void RtmfpCongestionWindow::update(uint32_t before, uint32_t now, bool loss, Traffic traffic)
{
    if (loss) {
        const bool gentle = traffic.sendingCritical || (before > kLossHalvingLimit && traffic.noCritical);
        const uint32_t value = std::max(gentle ? uint32_t((uint64_t(before) * 7) >> 3) : before / 2, kInitial);
        ssthresh = value;
        cwnd = value;
        accumulator = 0;
        return;
    }
    if (before < cwnd) {
        if (cwnd > uint64_t(before) + kInitial && !traffic.noCritical)
            --cwnd;
        return;
    }
    const uint32_t acknowledged = before > now ? before - now : 0;
    uint32_t step = std::max<uint32_t>(cwnd / 16, 64);
    const bool slowStart = cwnd < ssthresh;
    uint32_t increase = 0;
    auto fromAccumulator = [&](uint32_t cap, uint32_t per) {
        step = std::min(step, cap);
        accumulator += acknowledged;
        increase = per * (accumulator / step);
        accumulator %= step;
    };
    if (traffic.noCritical) {
        if (slowStart)
            increase = acknowledged;
        else
            fromAccumulator(4800, 48);
    } else if (slowStart && traffic.sendingCritical) {
        increase = acknowledged / 4 + 1;
    } else {
        fromAccumulator(traffic.sendingCritical && !slowStart ? 2400 : 4800, 24);
    }
    cwnd = std::max(cwnd + std::min(increase, kMaxGrowth), kInitial);
}

void RtmfpCongestionWindow::onTimeout(bool inFlight)
{
    ssthresh = std::max(ssthresh, uint32_t(uint64_t(cwnd) * 3 / 4));
    cwnd = inFlight ? 1024 : kInitial;
    accumulator = 0;
}
