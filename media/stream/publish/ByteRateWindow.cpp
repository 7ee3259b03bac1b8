/*
 * Keeps a sliding window of recent byte counts, each with the time since the previous one, and
 * derives average frame and byte rates from their sums.
 */
#include "media/stream/publish/ByteRateWindow.h"

#include <algorithm>
#include <cmath>

namespace media::stream {

void ByteRateWindow::clear()
{
    m_samples.clear();
    m_started = false;
    m_nonEmpty = 0;
}

void ByteRateWindow::add(uint32_t bytes, float framesPerSecond)
{
    const uint64_t now = m_clock.nowMillis();
    // The first sample after a clear has no predecessor, so it adds bytes but no time.
    const uint64_t elapsed = m_started ? now - m_lastAddAt : 0;
    m_lastAddAt = now;
    m_started = true;
    m_samples.push_back({ elapsed, bytes });
    if (bytes)
        ++m_nonEmpty;
    // Holds about one second of frames: 29.97 gives 30 non-empty samples and at most 60 in all, so
    // that a run of empty ones can't grow the window without limit.
    const uint32_t keep = uint32_t(std::max(1.0f, std::ceil(framesPerSecond)));
    while (m_nonEmpty > keep || m_samples.size() > 2 * size_t(keep)) {
        if (m_samples.front().bytes)
            --m_nonEmpty;
        m_samples.pop_front();
    }
}

void ByteRateWindow::rates(double& framesPerSecond, double& bytesPerSecond) const
{
    uint64_t millis = 0, bytes = 0;
    for (const Sample& s : m_samples) {
        millis += s.elapsedMillis;
        bytes += s.bytes;
    }
    if (millis == 0) {
        framesPerSecond = bytesPerSecond = 0;
        return;
    }
    // Empty samples add time but no frame. 25 samples of 1000 bytes, 40 ms each, give 25 frames
    // and 25000 bytes per second.
    framesPerSecond = double(m_nonEmpty) * 1000.0 / double(millis);
    bytesPerSecond = double(bytes) * 1000.0 / double(millis);
}

double ByteRateWindow::bytesPerSecond() const
{
    double frames = 0, bytes = 0;
    rates(frames, bytes);
    return bytes;
}

}
