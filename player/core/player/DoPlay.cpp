// The frame driver: one DoPlay call is one tick of a player.

#include "player/core/player/CorePlayer.h"
#include "player/core/microphone/MicrophoneInstance.h"
#include "player/core/player/PlayerVersionRules.h"
#include "storage/shared/SharedObjectList.h"

#include "gc/heap/GCHeap.h"
#include "player/core/broadcast/BroadcastHooks.h"
#include "player/core/clock/FrameClock.h"
#include "player/core/input/PointerInputHandler.h"
#include "player/core/player/FrameSession.h"
#include "player/core/security/CrossDomainRequest.h"
#include "player/core/intervals/IntervalMgr.h"
#include "player/core/CTGlobals.h"
#include "player/core/LogCategories.h"
#include "player/entry/PlayerEntryGuard.h"
#include "render/bitmaps/core/BitmapCache.h"
#include "render/raster/glyphs/GlyphImage.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

namespace coreplayer {

namespace {
constexpr int kLogStats = 0;
constexpr int kDirectDisplayContext = 1;
constexpr int kGpuDisplayContext = 2;
constexpr int kBackgroundApiVersion = 32;
// The refresh mode of a view refitted after a quality change.
constexpr int kQualityRefresh = 2;

struct TickNestingScope {
    explicit TickNestingScope(int& n) : nesting(n) { ++nesting; }
    // Always lowered, also when the tick unregistered the player or an abort
    // ended it: a count left raised would defer asynchronous servicing for ever.
    ~TickNestingScope() { --nesting; }
    int& nesting;
};
}

void DoPlay(CorePlayer* player, int timerDriven, int)
{
    PlayerEntryGuard::enter(*player, [&] {
        if (player->checkContentAborted())
            return;
        TickNestingScope nesting(player->m_tickNesting);
        // Frame work runs while the application is active, in the background
        // where the content may, and always without a direct display context.
        bool frameWork = player->isApplicationActive()
            || (player->m_apiVersion >= kBackgroundApiVersion && player->canRunInBackground())
            || player->mainDisplayContextKind() != kDirectDisplayContext;
        if (!frameWork)
            return;
        // Past the gate: network and idle work, the frame when due, then statistics.
        if (!player->enterFrameGate())
            return;
        bool due = player->processNetworkAndIdle(timerDriven);
        if (due)
            player->processFrame();
        player->updateFrameStatistics();
        if (due)
            player->adaptRenderQuality();
    });
}

bool CorePlayer::enterFrameGate()
{
    // Not while paused, inside a script section or while audio is being stopped.
    if (m_paused || m_scriptSectionDepth > 0 || m_audioStopGuard)
        return false;
    runAsyncMessages(asyncBudgetInGate());
    if (!m_movieStarted)
        return false;
    // A tick inside a call only serves the network.
    if (m_callDepth != 0) {
        if (!m_paused)
            processNetworkAndIdle(1);
        return false;
    }
    // A memory-pressure request is served here, on the main thread.
    if (m_memoryPurgeRequested.exchange(false))
        relieveMemoryPressure();
    return true;
}

void CorePlayer::relieveMemoryPressure()
{
    m_bitmapCache->purgeOlderThan(BitmapCache::kPurgeAll);
    m_globals.relieveMemoryPressure();
}

bool CorePlayer::processNetworkAndIdle(int timerDriven)
{
    if (checkContentAborted())
        return false;
    // A copy: a listener may unregister itself.
    std::vector<EventListener*> listeners = m_eventListeners;
    for (EventListener* listener : listeners)
        listener->tick(*this);
    // A press older than the double-click time no longer makes a double click.
    const int64_t now = nowMs();
    if (m_pointerInput)
        m_pointerInput->forgetStalePress(now);
    tickSound();
    if (m_cameraInstances)
        m_cameraInstances->pollAll();
    m_microphones->dispatchEvents();
    // The tick's time, and one frame due unless paused.
    m_tickStartTime = now;
    m_framesDue = m_paused ? 0 : 1;
    // A timer tick before the next frame's time only collects finished sounds.
    if (timerDriven == 1 && m_tickStartTime < frameClockMs(m_nextFrameTime)) {
        if (m_intervals)
            m_intervals->betweenFramesPass();
        processSoundCompletions();
        return false;
    }
    return true;
}

int32_t CorePlayer::streamSoundCorrection(int32_t samplesPerFrame, int rateCode)
{
    if (!versions::correctsStreamSoundLead(contentVersion()))
        return 0;
    return soundLatencyFrames(m_soundLatency, m_tickStartTime, m_nextFrameTime, m_rootMovie.frameInterval(),
        samplesPerFrame, rateCode);
}

bool CorePlayer::processFrame()
{
    // The clock moves on by the frames due.
    adaptDisplayRate();
    m_lastFrameTime = m_tickStartTime;
    m_frameBaseTime = advanceFrameClock(m_frameBaseTime, m_framesDue, m_rootMovie.frameInterval(), m_tickStartTime);
    m_nextFrameTime = m_frameBaseTime;
    // The bitmap cache ages its items once per tick that runs frames.
    m_bitmapCache->tick();
    // The glyph caches age on the player's clock.
    if (GlyphRasterContext* glyphs = m_globals.glyphRasterContextIfMade()) {
        glyphs->setMainDisplayOnGpu(mainDisplayContextKind() == kGpuDisplayContext);
        glyphs->frameTime(uint32_t(nowMs()));
    }
    // Every frame due but one is a skipped one.
    int n = m_framesDue;
    if (n >= 2)
        m_framesSkipped += n - 1;
    m_framesRun += n;
    // Each due frame: the timelines' tags, "enterFrame", the host's frame
    // hook, the interval timers (aborted content stops the rest), finished
    // sounds, the queued script work, then the shared objects' flush.
    while (m_framesDue > 0) {
        --m_framesDue;
        if (m_frameSession)
            m_frameSession->advanceTimelines();
        ++m_rootMovie.currentFrame;
        if (m_oxmCore && m_broadcastHooks)
            m_broadcastHooks->enterFrame();
        onFrame();
        if (m_intervals)
            m_intervals->framePass();
        if (m_contentAborted)
            return true;
        processSoundCompletions();
        if (m_frameSession)
            m_frameSession->runQueuedActions();
        m_sharedObjects->framePass(double(nowMs()));
    }
    // Then the loader streams, the URL requests and the buttons under a
    // pointer that stood still while the frame moved things.
    drainLoaderStreams(false);
    DoURLRequests(false);
    if (m_policyFiles && !m_closing && !m_contentAborted)
        m_policyFiles->tick();
    retestButtons();
    return true;
}

void CorePlayer::retestButtons()
{
    if (m_frameSession && !m_closing && !m_contentAborted)
        m_frameSession->retestButtons();
}

int CorePlayer::mainDisplayContextKind() const { return m_frameSession ? m_frameSession->mainDisplayContextKind() : -1; }

void CorePlayer::advanceFrameClockForStart()
{
    m_frameBaseTime = advanceFrameClock(m_frameBaseTime, m_framesDue, m_rootMovie.frameInterval(), m_tickStartTime);
    m_nextFrameTime = m_frameBaseTime;
}

void CorePlayer::adaptDisplayRate()
{
    const GlobalsSettings& settings = m_globals.settings();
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
    int64_t target = std::max<int64_t>(frameClockMs(m_rootMovie.frameInterval()), settings.adaptRateMax);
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

void CorePlayer::updateFrameStatistics()
{
    m_frameEndTime = nowMs();
    int64_t d = m_frameEndTime - m_lastDisplayTime;
    // Displayed once the minimum display interval has passed; a display time
    // ahead of the clock (the clock was stepped back) counts as due, so the
    // display never stops updating.
    if (d >= 0 && d < m_minDisplayInterval) {
        ++m_framesSkipped;
    } else {
        m_lastDisplayTime = m_frameEndTime;
        renderAllViews();
        m_renderTimeAverage.add(nowMs() - m_frameEndTime, kStatsWindow);
    }
    m_frameTimeAverage.add(m_frameEndTime - m_tickStartTime, kStatsWindow);
    if (logCategoryEnabled(kLogStats))
        accumulateMetrics();
}

void CorePlayer::renderAllViews()
{
    ++m_displayUpdates;
    m_dirtyRectCount = m_frameSession ? m_frameSession->renderViews() : 0;
}

void CorePlayer::accumulateMetrics()
{
    int64_t now = nowMs();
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
        reportMetrics(2);
        m_lastMetricsLine = m_tickStartTime;
    }
}

void CorePlayer::reportMetrics(int kind)
{
    if (kind != 1)
        return;
    logCategoryMessage(kLogStats, "%s", metricsLine().c_str());
}

std::string CorePlayer::metricsLine() const
{
    int64_t time = m_tickStartTime - m_statsStartTime;
    double avgfps = time > 0 ? std::floor((m_framesRun * 1000.0 / double(time) + 0.005) * 100) / 100 : 0;
    char line[1024];
    snprintf(line, sizeof line, "ver=%d,mode=%s,vm=%d,w=%d,h=%d,expfps=%f,avgfps=%f,time=%d,frames=%d,skips=%d,heap=%d,script=%d,render=%d,url=\"%s\"\r\n",
        contentVersion(), "cpu", m_rootMovie.vmContent ? 3 : 2, m_rootMovie.width, m_rootMovie.height,
        m_rootMovie.frameRate, avgfps, int32_t(time), m_framesRun, m_framesSkipped, int32_t(m_maxHeapBytes >> 10),
        int32_t(m_scriptTimeTotal), int32_t(m_renderTimeTotal), m_rootMovie.url.c_str());
    return line;
}

void CorePlayer::adaptRenderQuality()
{
    if (m_adaptiveQuality) {
        // The tick counts as late or fast against the frame interval.
        int64_t e = nowMs() - m_tickStartTime;
        double interval = m_rootMovie.frameInterval();
        if (double(e) > interval || m_framesDue >= 2)
            ++m_lateFrames;
        else if (e < frameClockMs(interval * 0.25))
            ++m_fastFrames;
        int n = m_qualitySamples++;
        // After five samples and ten frames at one quality, a third of late
        // ticks drops quality 2 to 0; a third of fast ones sets 1. The
        // display lists then refit their views to the new quality.
        if (n >= 4 && m_framesSinceQualityChange > 10) {
            const bool late = m_renderQuality == 2;
            if (late ? 3 * m_lateFrames > n + 1 : 3 * m_fastFrames > n + 1) {
                m_renderQuality = late ? 0 : 1;
                m_framesSinceQualityChange = 0;
                if (m_frameSession)
                    m_frameSession->handleViewResize(kQualityRefresh);
            }
        }
        ++m_framesSinceQualityChange;
    }
}

bool CorePlayer::startPlayTimer(int32_t ms)
{
    if (ms < 1)
        ms = 1;
    m_playTimerInterval = ms;
    m_lastDisplayTime = 0;
    m_frameBaseTime = m_nextFrameTime = 0;
    bool running = true;
    if (m_playTimerRuns <= 0) {
        if (startTimer(ms, 400) == 1)
            ++m_playTimerRuns;
        else
            running = false;
    }
    m_frameBaseTime = m_nextFrameTime = double(nowMs());
    return running;
}

void CorePlayer::stopPlayTimer()
{
    if (m_playTimerRuns > 0) {
        stopTimers();
        --m_playTimerRuns;
    }
}

bool CorePlayer::restartPlayTimer()
{
    if (!m_movieStarted)
        return false;
    double interval = m_playTimerOverride > 0 ? double(m_playTimerOverride) : m_rootMovie.frameInterval();
    int64_t period = frameClockMs(interval * 200);
    return startPlayTimer(period < 1 ? 100 : int32_t(std::min<int64_t>(period, INT32_MAX)));
}

void CorePlayer::startMovieClock()
{
    if (m_startReported || !restartPlayTimer())
        return;
    m_startReported = true;
    m_bitmapCache->setAgeLimitForFrameRate(m_rootMovie.frameRate);
    int64_t now = nowMs();
    m_tickStartTime = now;
    m_frameBaseTime = m_nextFrameTime = double(now);
    m_lastDisplayTime = now;
    m_lastFrameTime = frameClockMs(m_frameBaseTime);
    m_nextAdaptCheck = m_lastFrameTime + 500;
    m_displayRateLevel = 8;
    m_minDisplayInterval = 0;
    m_framesDue = 1;
    advanceFrameClockForStart();
    m_framesDue = 0;
}

} // namespace coreplayer
