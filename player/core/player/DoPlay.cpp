// The frame driver: one DoPlay call is one tick of a player.

#include "player/core/player/CorePlayer.h"
#include "player/core/security/PlayerSecurity.h"
#include "player/core/microphone/MicrophoneInstance.h"
#include "player/core/movie/PlayerVersionRules.h"
#include "storage/shared/SharedObjectList.h"

#include "player/core/broadcast/BroadcastHooks.h"
#include "player/core/clock/FrameClock.h"
#include "player/core/clock/FramePacing.h"
#include "player/core/input/PointerInputHandler.h"
#include "player/core/player/FrameSession.h"
#include "player/core/security/CrossDomainRequest.h"
#include "player/core/services/ScriptTime.h"
#include "player/core/intervals/IntervalMgr.h"
#include "player/core/globals/CTGlobals.h"
#include "player/core/globals/LogCategories.h"
#include "net/bytestreams/LargeBlockPool.h"
#include "player/core/requests/PlayerRequests.h"
#include "player/entry/PlayerEntryGuard.h"
#include "render/bitmaps/core/BitmapCache.h"
#include "render/raster/glyphs/GlyphImage.h"

#include <algorithm>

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
    if (m_paused || m_scriptTime->sectionDepth() > 0 || m_audioStopGuard)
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
    m_bitmapCache->purgeOlderThan(render::BitmapCache::kPurgeAll);
    // The large byte-queue blocks kept for the next download.
    qnet::LargeBlockPool::drain();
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
    m_framePacing->beginTick(now, m_paused);
    // A timer tick before the next frame's time only collects finished sounds.
    if (timerDriven == 1 && m_framePacing->beforeNextFrame()) {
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
    return soundLatencyFrames(m_soundLatency, m_framePacing->tickStartTime(), m_framePacing->nextFrameTime(),
        m_rootMovie.frameInterval(), samplesPerFrame, rateCode);
}

bool CorePlayer::processFrame()
{
    // The clock moves on by the frames due.
    m_framePacing->adaptDisplayRate(m_globals.settings(), m_rootMovie.frameInterval());
    m_framePacing->advance(m_rootMovie.frameInterval());
    // The bitmap cache ages its items once per tick that runs frames.
    m_bitmapCache->tick();
    // The glyph caches age on the player's clock.
    if (render::GlyphRasterContext* glyphs = m_globals.glyphRasterContextIfMade()) {
        glyphs->setMainDisplayOnGpu(mainDisplayContextKind() == kGpuDisplayContext);
        glyphs->frameTime(uint32_t(nowMs()));
    }
    // Each due frame: the timelines' tags, "enterFrame", the host's frame
    // hook, the interval timers (aborted content stops the rest), finished
    // sounds, the queued script work, then the shared objects' flush.
    while (m_framePacing->takeDueFrame()) {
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
    m_requests->drainLoaderStreams(false);
    m_requests->DoURLRequests(false);
    if (m_security->policyFileDecider() && !m_closing && !m_contentAborted)
        m_security->policyFileDecider()->tick();
    retestButtons();
    return true;
}

void CorePlayer::retestButtons()
{
    if (m_frameSession && !m_closing && !m_contentAborted)
        m_frameSession->retestButtons();
}

int CorePlayer::mainDisplayContextKind() const { return m_frameSession ? m_frameSession->mainDisplayContextKind() : -1; }

void CorePlayer::updateFrameStatistics()
{
    if (m_framePacing->finishTick(nowMs())) {
        renderAllViews();
        m_framePacing->noteRendered(nowMs());
    }
    if (logCategoryEnabled(kLogStats) && m_framePacing->accumulateMetrics(nowMs()))
        reportMetrics(2);
}

void CorePlayer::renderAllViews() { m_framePacing->noteDisplayUpdate(m_frameSession ? m_frameSession->renderViews() : 0); }

void CorePlayer::reportMetrics(int kind)
{
    if (kind != 1)
        return;
    MetricsMovie movie { contentVersion(), m_rootMovie.vmContent, m_rootMovie.width, m_rootMovie.height,
        m_rootMovie.frameRate, m_rootMovie.url };
    logCategoryMessage(kLogStats, "%s", m_framePacing->metricsLine(movie).c_str());
}

void CorePlayer::adaptRenderQuality()
{
    // The display lists refit their views to a new quality.
    if (m_framePacing->adaptRenderQuality(nowMs(), m_rootMovie.frameInterval()) && m_frameSession)
        m_frameSession->handleViewResize(kQualityRefresh);
}

bool CorePlayer::startPlayTimer(int32_t ms)
{
    if (ms < 1)
        ms = 1;
    m_playTimerInterval = ms;
    m_framePacing->clearSchedule();
    bool running = true;
    if (m_playTimerRuns <= 0) {
        if (startTimer(ms, 400) == 1)
            ++m_playTimerRuns;
        else
            running = false;
    }
    m_framePacing->scheduleFrom(double(nowMs()));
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
    m_framePacing->start(nowMs(), m_rootMovie.frameInterval());
}

} // namespace coreplayer
