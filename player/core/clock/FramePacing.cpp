#include "player/core/clock/FramePacing.h"

#include "gc/heap/GCHeap.h"
#include "player/core/clock/FrameClock.h"
#include "player/core/config/GlobalsSettings.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

namespace coreplayer {

bool FramePacing::beforeNextFrame() const { return m_tickStartTime < frameClockMs(m_nextFrameTime); }

void FramePacing::advance(double movieInterval)
{
    m_lastFrameTime = m_tickStartTime;
    m_frameBaseTime = advanceFrameClock(m_frameBaseTime, m_framesDue, movieInterval, m_tickStartTime);
    m_nextFrameTime = m_frameBaseTime;
    // Every frame due but one is a skipped one.
    int n = m_framesDue;
    if (n >= 2)
        m_framesSkipped += n - 1;
    m_framesRun += n;
}

void FramePacing::start(int64_t now, double movieInterval)
{
    m_tickStartTime = now;
    m_frameBaseTime = m_nextFrameTime = double(now);
    m_lastDisplayTime = now;
    m_lastFrameTime = frameClockMs(m_frameBaseTime);
    m_nextAdaptCheck = m_lastFrameTime + 500;
    m_displayRateLevel = 8;
    m_minDisplayInterval = 0;
    m_frameBaseTime = advanceFrameClock(m_frameBaseTime, 1, movieInterval, m_tickStartTime);
    m_nextFrameTime = m_frameBaseTime;
    m_framesDue = 0;
}

void FramePacing::adaptDisplayRate(const GlobalsSettings& settings, double movieInterval)
{
    if (!settings.adaptRateEnable) {
        m_minDisplayInterval = 0;
        return;
    }
    m_framePeriodAverage.add(m_tickStartTime - m_lastFrameTime, kStatsWindow);
    // Behind the clock: display every frame at the full rate level.
    if (m_framesDue >= 2) {
        m_minDisplayInterval = 0;
        m_displayRateLevel = 8;
        return;
    }
    // The rest runs every 500 ms.
    if (m_tickStartTime <= m_nextAdaptCheck)
        return;
    m_nextAdaptCheck = m_tickStartTime + 500;
    // Nothing to do while the average frame period stays below the trigger.
    int64_t period = m_framePeriodAverage.sum / 8;
    int64_t target = std::max<int64_t>(frameClockMs(movieInterval), settings.adaptRateMax);
    if (m_minDisplayInterval == 0 && period <= settings.adaptRateTrigger)
        return;
    // Eight times the average frame and render times.
    int64_t s8 = m_frameTimeAverage.sum / 8 == 0 ? 8 : (m_frameTimeAverage.sum & ~uint32_t(7));
    int64_t r = m_renderTimeAverage.sum / 8;
    int64_t r8 = 8 * r;
    // Fewer displays per eight frames (n) while a display would get less than
    // the minimum render time, down to one and never below the target period.
    int64_t n = 8;
    int64_t k = 0;
    int64_t m = 0;
    for (;;) {
        m = s8 + r8 - k * r;
        if (m / n >= settings.adaptRateMinRender || n < 2 || (m - r) / 8 < target)
            break;
        --n;
        ++k;
    }
    // The interval changes when lowering the level saves more than a quarter
    // of the period's eight frames, or when the level rises.
    if (k > 0 && 8 * period - m > 2 * period) {
        m_minDisplayInterval = int32_t(m / n);
        m_displayRateLevel = int16_t(n);
    } else if (n > m_displayRateLevel) {
        m_minDisplayInterval = n == 8 ? 0 : int32_t(m / n);
        m_displayRateLevel = int16_t(n);
    } else {
        m_displayRateLevel = int16_t(n);
    }
}

bool FramePacing::finishTick(int64_t now)
{
    m_frameEndTime = now;
    m_frameTimeAverage.add(m_frameEndTime - m_tickStartTime, kStatsWindow);
    int64_t d = m_frameEndTime - m_lastDisplayTime;
    if (d >= 0 && d < m_minDisplayInterval) {
        ++m_framesSkipped;
        return false;
    }
    m_lastDisplayTime = m_frameEndTime;
    return true;
}

void FramePacing::noteRendered(int64_t now) { m_renderTimeAverage.add(now - m_frameEndTime, kStatsWindow); }

bool FramePacing::accumulateMetrics(int64_t now)
{
    if (m_statsStartTime == 0)
        m_statsStartTime = now;
    m_renderTimeTotal += now - m_frameEndTime;
    m_scriptTimeTotal += m_frameEndTime - m_tickStartTime;
    if (now - m_lastHeapSample > 1000) {
        if (KKgc::GCHeap* heap = KKgc::GCHeap::instance())
            m_maxHeapBytes = std::max<int64_t>(m_maxHeapBytes, int64_t(heap->allocatedPages()) * 4096);
        m_lastHeapSample = m_tickStartTime;
    }
    if (now - m_lastMetricsLine >= 10001) {
        m_lastMetricsLine = m_tickStartTime;
        return true;
    }
    return false;
}

std::string FramePacing::metricsLine(const MetricsMovie& movie) const
{
    int64_t time = m_tickStartTime - m_statsStartTime;
    double avgfps = time > 0 ? std::floor((m_framesRun * 1000.0 / double(time) + 0.005) * 100) / 100 : 0;
    char line[1024];
    snprintf(line, sizeof line, "ver=%d,mode=%s,vm=%d,w=%d,h=%d,expfps=%f,avgfps=%f,time=%d,frames=%d,skips=%d,heap=%d,script=%d,render=%d,url=\"%s\"\r\n",
        movie.contentVersion, "cpu", movie.vmContent ? 3 : 2, movie.width, movie.height, movie.frameRate, avgfps,
        int32_t(time), m_framesRun, m_framesSkipped, int32_t(m_maxHeapBytes >> 10), int32_t(m_scriptTimeTotal),
        int32_t(m_renderTimeTotal), std::string(movie.url).c_str());
    return line;
}

bool FramePacing::adaptRenderQuality(int64_t now, double movieInterval)
{
    if (!m_adaptiveQuality)
        return false;
    bool changed = false;
    // The tick counts as late or fast against the frame interval.
    int64_t e = now - m_tickStartTime;
    if (double(e) > movieInterval || m_framesDue >= 2)
        ++m_lateFrames;
    else if (e < frameClockMs(movieInterval * 0.25))
        ++m_fastFrames;
    int n = m_qualitySamples++;
    // After five samples and ten frames at one quality, a third of late
    // ticks drops quality 2 to 0; a third of fast ones sets 1.
    if (n >= 4 && m_framesSinceQualityChange > 10) {
        const bool late = m_renderQuality == 2;
        if (late ? 3 * m_lateFrames > n + 1 : 3 * m_fastFrames > n + 1) {
            m_renderQuality = late ? 0 : 1;
            m_framesSinceQualityChange = 0;
            changed = true;
        }
    }
    ++m_framesSinceQualityChange;
    return changed;
}

} // namespace coreplayer
