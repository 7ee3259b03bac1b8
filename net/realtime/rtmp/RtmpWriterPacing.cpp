/*
 * Sizes a write pass as bandwidth times the longer of elapsed time and smoothed interval.
 */
#include "net/realtime/rtmp/RtmpWriterPacing.h"

#include <algorithm>

namespace qnet {

uint32_t RtmpWriterPacing::budget(uint32_t now, uint32_t peerBandwidth)
{
    const uint32_t elapsed = now - m_lastFlush;
    // A 20 ms gap moves 40 to 30; skipping sums below 12 keeps the interval at 6 or more.
    if (elapsed > 1 && elapsed < 80 && elapsed + m_interval >= 12)
        m_interval = (elapsed + m_interval) / 2;
    const uint64_t span = std::max(elapsed, m_interval);
    return uint32_t(std::min<uint64_t>(uint64_t(peerBandwidth) * span / 1000, UINT32_MAX));
}

} // namespace qnet
