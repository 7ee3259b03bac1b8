#pragma once
// The frame driver's pacing: the tick's time and the frames it owes, the
// frame clock's schedule, display-rate adaptation (fewer displays per eight
// frames while rendering cannot keep up), render-quality adaptation and the
// frame statistics. The player holds one and drives it from DoPlay; times
// are player-clock milliseconds, the schedule a double (FrameClock.h).
//
// Per tick: beginTick; when the frame is due, adaptDisplayRate and advance,
// then one takeDueFrame per frame run; finishTick decides the display,
// noteDisplayUpdate and noteRendered record it; adaptRenderQuality last.

#include "player/core/clock/RunningAverage.h"

#include <cstdint>
#include <string>
#include <string_view>

namespace coreplayer {

struct GlobalsSettings;

// What the metrics line says of the movie it measures.
struct MetricsMovie {
    int contentVersion = 0;
    bool vmContent = false;
    int width = 0;
    int height = 0;
    double frameRate = 0;
    std::string_view url;
};

class FramePacing {
public:
    // Samples of more than this many ms do not count in the averages.
    static constexpr uint32_t kStatsWindow = 30000;

    // ---- The tick ----
    // One frame is due unless the player is paused.
    void beginTick(int64_t now, bool paused)
    {
        m_tickStartTime = now;
        m_framesDue = paused ? 0 : 1;
    }
    // The tick came before the next frame's time.
    bool beforeNextFrame() const;
    // Moves the frame clock on by the frames due; every one but the first
    // counts as skipped.
    void advance(double movieInterval);
    // Takes one of the frames due; false when none is left.
    bool takeDueFrame()
    {
        if (m_framesDue <= 0)
            return false;
        --m_framesDue;
        return true;
    }
    // The end of the tick's work at 'now': true when the display is due (the
    // minimum display interval has passed, or the display time lies ahead
    // of the clock because the clock was stepped back); else the frame's
    // display counts as skipped.
    bool finishTick(int64_t now);
    // A display update drew 'dirtyRects' rectangles.
    void noteDisplayUpdate(int dirtyRects)
    {
        ++m_displayUpdates;
        m_dirtyRectCount = dirtyRects;
    }
    // The display that finishTick asked for ended at 'now'.
    void noteRendered(int64_t now);

    // ---- Adaptation ----
    // Every 500 ms while the AdaptRate settings allow it: the minimum interval
    // between displays from the average frame, period and render times.
    void adaptDisplayRate(const GlobalsSettings& settings, double movieInterval);
    // With adaptive quality: true when the tick's lateness or speed changed
    // the render quality (the views are then refitted).
    bool adaptRenderQuality(int64_t now, double movieInterval);

    // ---- The schedule ----
    // The play timer restarts: no display yet, nothing scheduled.
    void clearSchedule()
    {
        m_lastDisplayTime = 0;
        m_frameBaseTime = m_nextFrameTime = 0;
    }
    void scheduleFrom(double time) { m_frameBaseTime = m_nextFrameTime = time; }
    // The movie starts at 'now': full display rate, the first frame one
    // interval on.
    void start(int64_t now, double movieInterval);

    // ---- Statistics ----
    // With the statistics log on, after each tick: the totals, the heap's
    // peak once a second; true when the next metrics line is due (every ten
    // seconds).
    bool accumulateMetrics(int64_t now);
    std::string metricsLine(const MetricsMovie& movie) const;

    double nextFrameTime() const { return m_nextFrameTime; }
    double frameBaseTime() const { return m_frameBaseTime; }
    int64_t tickStartTime() const { return m_tickStartTime; }
    int64_t lastDisplayTime() const { return m_lastDisplayTime; }
    int framesRun() const { return m_framesRun; }
    int framesSkipped() const { return m_framesSkipped; }
    int framesDue() const { return m_framesDue; }
    int renderQuality() const { return m_renderQuality; }
    bool adaptiveQuality() const { return m_adaptiveQuality; }
    void setRenderQuality(int level, bool adaptive)
    {
        m_renderQuality = level;
        m_adaptiveQuality = adaptive;
    }
    int displayRateLevel() const { return m_displayRateLevel; }
    int32_t minDisplayInterval() const { return m_minDisplayInterval; }
    int displayUpdates() const { return m_displayUpdates; }
    // The dirty rectangles the last display update drew.
    int dirtyRectCount() const { return m_dirtyRectCount; }
    // Test seam: the stored display time (the frame statistics rely on it).
    void setLastDisplayTimeForTest(int64_t t) { m_lastDisplayTime = t; }

private:
    int64_t m_tickStartTime = 0;
    int m_framesDue = 0;
    double m_frameBaseTime = 0;
    double m_nextFrameTime = 0;
    int64_t m_lastFrameTime = 0;
    int64_t m_lastDisplayTime = 0;
    int16_t m_displayRateLevel = 8;
    int32_t m_minDisplayInterval = 0;
    int64_t m_nextAdaptCheck = 0;
    int64_t m_frameEndTime = 0;
    RunningAverage m_framePeriodAverage;
    RunningAverage m_frameTimeAverage;
    RunningAverage m_renderTimeAverage;
    int m_framesRun = 0;
    int m_framesSkipped = 0;
    int64_t m_statsStartTime = 0;
    int64_t m_renderTimeTotal = 0;
    int64_t m_scriptTimeTotal = 0;
    int64_t m_maxHeapBytes = 0;
    int64_t m_lastHeapSample = 0;
    int64_t m_lastMetricsLine = 0;
    int m_renderQuality = 1;
    bool m_adaptiveQuality = false;
    int m_framesSinceQualityChange = 1000;
    int m_lateFrames = 0;
    int m_fastFrames = 0;
    int m_qualitySamples = 0;
    int m_displayUpdates = 0;
    int m_dirtyRectCount = 0;
};

} // namespace coreplayer
