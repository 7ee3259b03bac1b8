/*
 * Keeps the latest frame intervals and values in a deque that shrinks as frames are recorded, and
 * derives rates by dividing totals by the time the window spans.
 */
#include "media/capture/CameraFrameStats.h"

#include <cmath>

namespace media {

void CameraFrameStats::record(uint32_t now, uint32_t value, double limit)
{
    // The first record after a clear only sets the time, as there is no earlier frame to measure
    // from.
    if (lastTime != 0)
        m_entries.push_front({ now - lastTime, value });
    lastTime = now;
    size_t number = 0;
    bool valueSeen = false;
    for (auto it = m_entries.begin(); it != m_entries.end(); ++it) {
        ++number;
        valueSeen = valueSeen || it->value != 0;
        // With a limit of 2.5 the three newest entries stay. If all three values are 0, the walk
        // goes on to the first non-zero one and cuts behind it.
        if (double(number) >= limit && valueSeen) {
            m_entries.erase(it + 1, m_entries.end());
            break;
        }
    }
}

void CameraFrameStats::clear()
{
    m_entries.clear();
    lastTime = 0;
    lastAcceptedTime = 0;
}

uint64_t CameraFrameStats::intervalSum() const
{
    uint64_t sum = 0;
    for (const Entry& e : m_entries)
        sum += e.interval;
    return sum;
}

double CameraFrameStats::framesPerSecond() const
{
    uint64_t sum = intervalSum();
    if (sum == 0)
        return 0;
    size_t counted = 0;
    for (const Entry& e : m_entries)
        counted += e.value != 0;
    return double(counted) * 1000.0 / double(sum);
}

double CameraFrameStats::bytesPerSecond() const
{
    uint64_t sum = intervalSum();
    uint64_t values = 0;
    for (const Entry& e : m_entries)
        values += e.value;
    if (sum == 0 || values == 0)
        return 0;
    return double(values) * 1000.0 / double(sum);
}

// 14.99 becomes 14.9: scaled to 149.9, cut to 149, and divided back.
double scriptFramesPerSecond(double fps) { return std::trunc(fps * 10.0) / 10.0; }

} // namespace media
