#pragma once
// What a flow measures of itself over a sliding window: the bytes per
// second it moves (a window of bytes plus the previous window's rate fading
// out, and a linear decay to 0 over one window once the window has passed)
// and its delivery ratio (delivered over delivered and lost, blended from
// the previous window's ratio as the window fills). Times are the library's
// wrapping millisecond clock; arithmetic in doubles.

#include <cstdint>

class RtmfpWindowRateMeter {
public:
    static constexpr uint32_t kDefaultWindow = 5000;

    explicit RtmfpWindowRateMeter(int32_t now) : m_windowStart(now) {}

    uint32_t window() const { return m_window; }
    // 0 becomes 1.
    void setWindow(uint32_t ms) { m_window = ms ? ms : 1; }
    int32_t windowStart() const { return m_windowStart; }
    // Milliseconds since the window started, 1 at its start.
    double elapsed(int32_t now) const;

    void add(uint64_t bytes, int32_t now);
    double bytesPerSecond(int32_t now) const;

private:
    uint32_t m_window = kDefaultWindow;
    int32_t m_windowStart;
    uint64_t m_windowBytes = 0;
    double m_previousRate = 0;
};

class RtmfpFlowMeters {
public:
    // 'defaultRatio' is what the ratio is when nothing is known.
    RtmfpFlowMeters(int32_t now, double defaultRatio = 1.0) : m_rate(now), m_defaultRatio(defaultRatio) {}

    RtmfpWindowRateMeter& rate() { return m_rate; }
    const RtmfpWindowRateMeter& rate() const { return m_rate; }
    uint64_t totalBytes() const { return m_totalBytes; }

    void recordTransfer(uint64_t bytes, uint32_t delivered, uint32_t lost, int32_t now)
    {
        recordTransfer(bytes, delivered, lost, now, m_defaultRatio);
    }
    double deliveryRatio(int32_t now) const { return deliveryRatio(now, m_defaultRatio); }
    double lossRate(int32_t now) const { return 1.0 - deliveryRatio(now); }
    // The same with the ratio of nothing known given by the caller (a
    // sending flow's depends on what it queues).
    void recordTransfer(uint64_t bytes, uint32_t delivered, uint32_t lost, int32_t now, double defaultRatio);
    double deliveryRatio(int32_t now, double defaultRatio) const;
    // Whether anything was delivered in the current window.
    bool deliveredInWindow() const { return m_delivered != 0; }

private:
    RtmfpWindowRateMeter m_rate;
    double m_defaultRatio;
    double m_previousRatio = 1.0;
    uint64_t m_totalBytes = 0;
    uint32_t m_delivered = 0;
    uint32_t m_lost = 0;
};
