// Reset, content abort, render mode, activation, pause and throttling, the
// platform events and the memory-status reaction.

#include "player/core/player/CorePlayer.h"
#include "player/core/player/FrameSession.h"
#include "player/core/player/SettingsManager.h"
#include "storage/shared/SharedObjectList.h"

#include "base/ScopedCount.h"
#include "gc/collector/GC.h"
#include "gc/util/locks/PlatformCriticalSectionLock.h"
#include "legacy/objects/ScriptObject.h"
#include "media/sound/mixer/SoundMix.h"
#include "player/core/movie/MovieLevels.h"
#include "player/core/globals/CTGlobals.h"
#include "player/core/globals/LogCategories.h"
#include "player/core/broadcast/BroadcastHooks.h"
#include "player/core/intervals/IntervalMgr.h"
#include "player/core/services/HostNames.h"
#include "player/core/services/ThreadList.h"
#include "player/entry/PlayerEntryGuard.h"
#include "render/bitmaps/core/BitmapCache.h"

#include <algorithm>
#include <cmath>
#include <cstring>

namespace coreplayer {

namespace {
constexpr int kLogLifeEvents = 2;
constexpr int kEventMinimised = 3;
constexpr int kEventRestored = 4;
constexpr int kEventScreenResolution = 9;
constexpr int kEventPlayerResume = 13;
}

void CorePlayer::logCategory(int category, const char* format, const char* argument) const
{
    if (logCategoryEnabled(category))
        logCategoryMessage(category, format, argument);
}

int CorePlayer::contentVersion() const
{
    if (m_closing)
        return 0;
    return m_rootMovie.version;
}

void CorePlayer::resetPlayer(bool full)
{
    // Nested resets restore the outer one's flag.
    bool wasResetting = m_resetting;
    m_resetting = true;
    ++m_resetCount;
    // Timers, sounds and streams of this player stop.
    if (m_intervals)
        m_intervals->clear();
    stopPlayTimer();
    stopSounds();
    if (m_cameraInstances)
        m_cameraInstances->clear();
    m_globals.asyncManager().cancelObjectsOf(this);
    // Listeners and movies go; the next movie starts afresh.
    m_eventListeners.clear();
    // Shared objects are written out; the root player's go with its content.
    if (full && isRootPlayer())
        m_sharedObjects->destroyAll();
    else
        m_sharedObjects->flushAll();
    unloadMovies();
    if (m_settingsManager)
        m_settingsManager->reset();
    m_movieStarted = false;
    m_startReported = false;
    if (!m_closing && !m_contentAborted)
        storeVersionVariable();
    m_resetting = wasResetting;
}

void CorePlayer::unloadMovies()
{
    m_levels->clear();
    if (m_rootMovie.vmContent && !m_closing && !m_contentAborted) {
        RootMovie empty;
        empty.url = m_rootMovie.url;
        m_rootMovie = empty;
    }
    m_rootMovie.currentFrame = 0;
    m_cursorHidden = false;
}

bool CorePlayer::checkContentAborted()
{
    // The pass that runs ends first; its own check follows.
    if (m_runningTimers)
        return false;
    if (m_contentAborted && !m_quitSent) {
        m_quitSent = true;
        handleDIDareruv("DIDareruv:quit", nullptr, 1);
        resetPlayer(true);
    }
    return m_contentAborted;
}

RenderMode CorePlayer::renderMode()
{
    if (m_isChildPlayer && m_rootPlayer != this)
        return m_rootPlayer->renderMode();
    return m_renderMode;
}

void CorePlayer::readRenderMode(const char* renderModeText, const char* depthAndStencilText)
{
    if (!renderModeText)
        return;
    static constexpr const char* kNames[] = { "auto", "cpu", "gpu", "direct" };
    for (int i = 0; i < 4; ++i) {
        if (std::strcmp(renderModeText, kNames[i]) == 0) {
            m_renderMode = RenderMode(i);
            m_renderModeKnown = true;
        }
    }
    if (m_renderMode == RenderMode::Direct && depthAndStencilText && !m_depthAndStencilKnown) {
        m_depthAndStencil = wantsDepthAndStencil(std::strcmp(depthAndStencilText, "true") == 0) != 0;
        m_depthAndStencilKnown = true;
    }
}

void CorePlayer::setRenderMode(RenderMode mode)
{
    // Read by each View when it is made (View's constructor); a View
    // already open keeps its mode until View::setRenderMode is called.
    m_renderMode = mode;
    m_renderModeKnown = true;
}

void CorePlayer::adjustRenderDepth(int direction)
{
    if (direction == 0)
        ++m_renderDepth;
    else if (direction == 1 && m_renderDepth > 0)
        --m_renderDepth;
}

bool CorePlayer::allowThirdPartyLSOAccess()
{
    int32_t setting = m_globals.settings().thirdPartyStorage;
    if (setting == 1)
        return true;
    return askThirdPartyStorage(nullptr) != 0;
}

bool CorePlayer::isRootFromVendorHost() const
{
    const std::string& url = m_rootMovie.url;
    size_t scheme = url.find("://");
    if (scheme == std::string::npos)
        return false;
    size_t start = scheme + 3;
    size_t end = url.find_first_of(":/?#", start);
    std::string_view host(url.data() + start, (end == std::string::npos ? url.size() : end) - start);
    return hostIsInDomain(host, vendorHostSuffix());
}

void CorePlayer::setActive(bool active)
{
    if (m_quitSent)
        return;
    PlayerEntryGuard::enter(*this, [&] {
        if (m_broadcastHooks)
            m_broadcastHooks->activate(active);
        m_active = active;
        if (!active && m_frameSession)
            m_frameSession->focusLost();
    });
}

void CorePlayer::dispatchThrottleEvent(const char* type, double rate)
{
    if (!m_broadcastHooks)
        return;
    if (m_entryDepth > 0) {
        m_broadcastHooks->throttle(type, rate);
        return;
    }
    // An entry of its own that never shuts the player down: the caller
    // goes on with it.
    PlayerEntryGuard::run(m_gc, [&] {
        base::ScopedDepth depth(m_entryDepth);
        PlayerOxmCoreEnterScope core(m_oxmCore);
        PlayerEntryScope scope(this);
        m_broadcastHooks->throttle(type, rate);
    });
}

void CorePlayer::pause()
{
    dispatchThrottleEvent("pause", 0);
    if (m_memoryPurgeRequested.exchange(false))
        relieveMemoryPressure();
    stopPlayTimer();
    logCategory(kLogLifeEvents, "Player paused [%s]\r\n", m_rootMovie.fileName().c_str());
    m_paused = true;
    m_threadList->markAllForSuspend();
    if (media::SoundMix* mix = m_globals.soundMixIfMade())
        mix->closeIfOnlyPlayer(this);
}

void CorePlayer::resume()
{
    if (!m_paused)
        return;
    m_paused = false;
    m_threadList->resumeAll();
    if (media::SoundMix* mix = m_globals.soundMixIfMade())
        mix->resumePlayer(this);
    restartPlayTimer();
    logCategory(kLogLifeEvents, "Player resumed [%s]\r\n", m_rootMovie.fileName().c_str());
    dispatchThrottleEvent("resume", m_rootMovie.frameRate);
}

void CorePlayer::throttle()
{
    if (m_throttled)
        return;
    dispatchThrottleEvent("throttle", 4);
    m_throttled = true;
    stopPlayTimer();
    if (startTimer(250, 400) == 1)
        ++m_playTimerRuns;
}

void CorePlayer::unthrottle()
{
    if (!m_throttled)
        return;
    m_throttled = false;
    stopPlayTimer();
    startPlayTimer(m_playTimerInterval);
    dispatchThrottleEvent("resume", m_rootMovie.frameRate);
}

void CorePlayer::addThrottleHold(int& counter, bool up)
{
    {
        KKgc::PlatformCriticalSectionLock hold(*m_holdLock);
        if (up)
            ++counter;
        else if (counter > 0)
            --counter;
    }
    m_globals.updatePlatformActivity();
}

void CorePlayer::setPlatformHold(bool up)
{
    if (up) {
        if (m_throttled)
            unthrottle();
    } else if (m_platformHolds <= 1 && (m_throttlePolicy & 7) && !m_throttled) {
        throttle();
    }
    addThrottleHold(m_platformHolds, up);
}

void CorePlayer::addScriptHold(bool up)
{
    addThrottleHold(m_scriptHolds, up);
    int32_t override = (m_scriptHolds > 0 && m_rootMovie.frameInterval() >= 21) ? 20 : 0;
    if (override == m_playTimerOverride)
        return;
    m_playTimerOverride = override;
    if (m_playTimerRuns > 0) {
        stopPlayTimer();
        restartPlayTimer();
    }
}

void CorePlayer::addEventListener(EventListener* listener)
{
    m_eventListeners.push_back(listener);
}

void CorePlayer::removeEventListener(EventListener* listener)
{
    std::erase(m_eventListeners, listener);
}

void CorePlayer::handlePlatformEvent(int kind, const void* data)
{
    switch (kind) {
    case kEventMinimised:
        m_minimised = true;
        if (m_throttlePolicy & 1)
            throttle();
        return;
    case kEventRestored:
        m_minimised = false;
        return;
    case kEventScreenResolution:
        if (data) {
            const int32_t* xy = static_cast<const int32_t*>(data);
            m_capabilities->setNumberMemberByName("screenResolutionX", double(xy[0]));
            m_capabilities->setNumberMemberByName("screenResolutionY", double(xy[1]));
        }
        return;
    case kEventPlayerResume:
        if (!data) {
            if (m_paused) {
                logCategory(kLogLifeEvents, "Player kEventPlayerResume event [%s] non selective \r\n",
                    m_rootMovie.fileName().c_str());
                resume();
                m_globals.updatePlatformActivity();
            }
            return;
        }
        break;
    default:
        break;
    }
    if (kind < 5 || kind > 13)
        return;
    std::vector<EventListener*> listeners = m_eventListeners;
    for (EventListener* listener : listeners)
        listener->platformEvent(*this, kind, data);
}

void CorePlayer::memoryStatusChanged(KKgc::MemoryStatus oldStatus, KKgc::MemoryStatus newStatus)
{
    if (m_closing || !m_gc)
        return;
    if (newStatus == KKgc::MemoryStatus::FreeMemoryRequest) {
        // The bitmap cache is purged on the main thread when the request is served.
        if (m_startReported && !m_paused)
            m_memoryPurgeRequested = true;
        return;
    }
    if (newStatus == KKgc::MemoryStatus::Aborting) {
        m_globals.noteOutOfMemory();
        m_contentAborted = true;
        memoryAbortNotice();
    }
}

} // namespace coreplayer
