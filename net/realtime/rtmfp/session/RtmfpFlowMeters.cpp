/*
 * Measures rate and delivery ratio with one running window and one remembered value from the
 * window before. RtmfpFlowMeters keeps no clock of its own: its counters follow the window start
 * held in the rate meter, so both must roll over in the same call.
 */
#include "net/realtime/rtmfp/session/RtmfpFlowMeters.h"

double RtmfpWindowRateMeter::elapsed(int32_t now) const
{
    // Unsigned subtraction keeps the difference right when the clock wraps past INT32_MAX.
    const uint32_t d = uint32_t(now) - uint32_t(m_windowStart);
    return d ? double(d) : 1.0;
}

void RtmfpWindowRateMeter::add(uint64_t bytes, int32_t now)
{
    const double w = m_window;
    const double d = elapsed(now);
    if (d <= w) {
        m_windowBytes += bytes;
        return;
    }
    // With a 5000 ms window, 10000 bytes and 6000 ms elapsed, the remembered rate is 0.8 * 2000 =
    // 1600, and the start moves by 5000, leaving 1000 ms elapsed.
    if (d <= 2 * w) {
        m_previousRate = bytesPerSecond(now);
        m_windowStart = int32_t(uint32_t(m_windowStart) + m_window);
    } else {
        m_previousRate = 0;
        m_windowStart = now;
    }
    m_windowBytes = bytes;
}

double RtmfpWindowRateMeter::bytesPerSecond(int32_t now) const
{
    const double w = m_window;
    const double d = elapsed(now);
    const double bytes = double(m_windowBytes);
    if (d > 2 * w)
        return 0;
    if (d > w)
        return (2 * w - d) / w * (bytes / w * 1000);
    return bytes * 1000 / w + (1 - d / w) * m_previousRate;
}

void RtmfpFlowMeters::recordTransfer(uint64_t bytes, uint32_t delivered, uint32_t lost, int32_t now, double defaultRatio)
{
    const double w = m_rate.window();
    const double d = m_rate.elapsed(now);
    // This must come before m_rate.add, which moves the window start that deliveryRatio reads.
    if (d > w) {
        m_previousRatio = d > 2 * w ? defaultRatio : deliveryRatio(now, defaultRatio);
        m_delivered = 0;
        m_lost = 0;
    }
    m_rate.add(bytes, now);
    m_totalBytes += bytes;
    m_delivered += delivered;
    m_lost += lost;
}

double RtmfpFlowMeters::deliveryRatio(int32_t now, double defaultRatio) const
{
    const double w = m_rate.window();
    const double d = m_rate.elapsed(now);
    const uint64_t counted = uint64_t(m_delivered) + m_lost;
    const double g = counted ? double(m_delivered) / double(counted) : 1.0;
    if (d > 2 * w)
        return defaultRatio;
    // At 6000 ms of a 5000 ms window e is 0.8, so 9 delivered, 1 lost and a default of 1 give 0.2
    // + 0.72 = 0.92.
    if (d > w) {
        const double e = (2 * w - d) / w;
        return defaultRatio * (1 - e) + e * g;
    }
    const double e = d / w;
    return m_previousRatio * (1 - e) + e * g;
}
