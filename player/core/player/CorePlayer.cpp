// Construction, teardown and destruction of the player, and the entry
// guard's protocol.

#include "player/core/player/CorePlayer.h"
#include "storage/shared/SharedObjectList.h"

#include "player/core/drag/PlatformDragManager.h"
#include "player/core/player/PlatformObjectFactory.h"
#include "gc/collector/GC.h"
#include "gc/heap/GCAutoEnter.h"
#include "gc/heap/HeapEnterFrame.h"
#include "gc/heap/GCHeap.h"
#include "gc/rooted/RootedPointerArray.h"
#include "gc/roots/GCCallback.h"
#include "gc/roots/GCRoot.h"
#include "gc/util/locks/PlatformCriticalSectionLock.h"
#include "player/core/player/BackgroundWorkManager.h"
#include "player/core/clock/FramePacing.h"
#include "player/core/intervals/IntervalMgr.h"
#include "legacy/objects/ScriptHeap.h"
#include "player/core/player/SettingsManager.h"
#include "player/core/services/CrossDomainCache.h"
#include "legacy/objects/ScriptObject.h"
#include "player/core/services/ConsoleMessages.h"
#include "player/core/microphone/MicrophoneInstance.h"
#include "player/core/movie/MovieLevels.h"
#include "player/core/globals/CTGlobals.h"
#include "player/core/globals/PlayerList.h"
#include "player/entry/PlayerEntryGuard.h"
#include "player/core/player/PlayerRasterHost.h"
#include "player/core/player/PlayerRequestHost.h"
#include "player/core/player/PlayerSecurityHost.h"
#include "player/core/requests/PlayerRequests.h"
#include "player/core/security/CrossDomainRequest.h"
#include "player/core/security/PlayerSecurity.h"
#include "player/core/security/SecurityContextTable.h"
#include "player/core/services/ScriptTime.h"
#include "player/core/services/ThreadList.h"
#include "render/bitmaps/core/BitmapCache.h"
#include "render/raster/color/GradientRampCache.h"

#include <optional>

namespace coreplayer {

namespace {

// What the player's script time asks of it.
class PlayerScriptTimeHost final : public ScriptTime::Host {
public:
    explicit PlayerScriptTimeHost(CorePlayer& player) : m_player(player) { }
    void stopPlayTimer() override { m_player.stopPlayTimer(); }
    void restartPlayTimer() override { m_player.restartPlayTimer(); }
    int32_t defaultTimeoutMs() override { return m_player.defaultScriptTimeoutMs(); }
    int32_t administratorTimeoutMs() const override { return m_player.globals().settings().scriptStuckTimeoutMs; }

private:
    CorePlayer& m_player;
};

// What the player's interval manager and timers ask of it.
class PlayerIntervalHost final : public IntervalMgr::Host {
public:
    explicit PlayerIntervalHost(CorePlayer& player) : m_player(player) { }
    KKgc::GC* gc() const override { return m_player.gc(); }
    double frameInterval() const override { return m_player.rootMovie().frameInterval(); }
    bool limitFramerate() const override { return m_player.limitFramerate(); }
    int64_t nowMs() const override { return m_player.clock().nowMs(); }
    double nextFrameTime() const override { return m_player.framePacing().nextFrameTime(); }
    int contentVersion() const override { return m_player.contentVersion(); }
    void beginPass() override { m_running.emplace(m_player); }
    void endPass() override { m_running.reset(); }
    void checkContentAborted() override { m_player.checkContentAborted(); }

private:
    CorePlayer& m_player;
    std::optional<CorePlayer::RunningTimersScope> m_running;
};

// What the player's microphones ask of it.
class PlayerMicrophoneHost final : public MicrophoneHost {
public:
    explicit PlayerMicrophoneHost(CorePlayer& player) : m_player(player) { }
    media::MicrophoneManager& devices() override { return m_player.globals().microphoneManager(); }
    legacy::ScriptHeap& legacyHeap() override { return m_player.legacyHeap(); }
    KKgc::GC* scriptCollector() override { return m_player.collector() ? m_player.gc() : nullptr; }
    const RootMovie& rootMovie() const override { return m_player.rootMovie(); }
    int contentVersion() const override { return m_player.contentVersion(); }
    double settingNumber(std::string_view key) override { return m_player.settingsManager().getNumber(key); }
    bool settingBool(std::string_view key) override { return m_player.settingsManager().getBool(key); }
    std::string settingString(std::string_view key) override { return m_player.settingsManager().getString(key); }
    media::SoundChannelHost& soundChannels() override { return m_player; }
    media::SpeakerManager& speakers() override { return m_player.globals().speakers(); }

private:
    CorePlayer& m_player;
};

} // namespace

// Forwards the collector's reap and sweep calls to the player.
class CorePlayerHooks final : public KKgc::GCCallback {
public:
    CorePlayerHooks(KKgc::GC* gc, CorePlayer* player) : GCCallback(gc), m_player(player) { }
    void prereap() override { m_player->pinScriptStacks(); }
    void postreap() override { m_player->unpinScriptStacks(); }
    void presweep() override { m_player->sweepWeakBindings(); }

private:
    CorePlayer* m_player;
};

CorePlayer::CorePlayer(CTGlobals& globals, KKgc::GC* gc, CorePlayer* parent, bool ownsGC)
    : m_globals(globals)
    , m_gc(gc)
    , m_clock(globals.clock(), globals.clockStartNanos())
    , m_bitmapCache(std::make_unique<render::BitmapCache>())
    , m_rampCache(std::make_unique<render::GradientRampCache>())
    , m_rasterHost(std::make_unique<PlayerRasterHost>(*this))
    , m_parent(parent)
    , m_levels(std::make_unique<MovieLevels>(m_rootMovie, [this] { resetPlayer(true); }))
    , m_framePacing(std::make_unique<FramePacing>())
    , m_scriptTime(std::make_unique<ScriptTime>(std::make_unique<PlayerScriptTimeHost>(*this)))
    , m_requests(std::make_unique<PlayerRequests>(std::make_unique<PlayerRequestHost>(*this)))
    , m_security(std::make_unique<PlayerSecurity>(globals, std::make_unique<PlayerSecurityHost>(*this)))
    , m_threadList(std::make_unique<ThreadList>())
    , m_sharedObjects(std::make_unique<storage::SharedObjectList>(globals.fileManager()))
    , m_backgroundWork(std::make_unique<BackgroundWorkSlot>(*this))
{
    // The collector (owned when made for this player), the player's root, the globals.
    if (ownsGC)
        m_ownedGC.reset(gc);
    if (gc)
        m_root = std::make_unique<KKgc::GCRoot>(gc, this, sizeof(CorePlayer));
    m_globals.initialize();
    // The locks, and the rooted arrays of script stacks and held values.
    m_completionLock = std::make_unique<KKgc::PlatformCriticalSection>();
    m_holdLock = std::make_unique<KKgc::PlatformCriticalSection>();
    m_queueLock = std::make_unique<KKgc::PlatformCriticalSection>();
    if (gc) {
        for (auto& stack : m_scriptStacks)
            stack = std::make_unique<KKgc::RootedPointerArray>(gc);
        m_pendingTextFieldValues = std::make_unique<KKgc::RootedPointerArray>(gc);
        m_referenceValues = std::make_unique<KKgc::RootedPointerArray>(gc);
    }
    m_rootPlayer = parent ? parent->m_rootPlayer : this;
    m_isChildPlayer = parent != nullptr;
    // A player under construction is never shut down by its own guard.
    PlayerEntryGuard::run(gc, [this] {
        PlayerOxmCoreEnterScope core(m_oxmCore);
        PlayerEntryScope scope(this);
        constructInsideGuard();
    });
    m_maxCallDepth = m_isChildPlayer ? kChildMaxCallDepth : kRootMaxCallDepth;
    // Listed once made; the platform's activity follows.
    m_registered = m_globals.addPlayer(this);
    m_globals.updatePlatformActivity();
    m_limitFramerate = m_globals.settings().limitFramerate;
}

void CorePlayer::constructInsideGuard()
{
    if (m_gc)
        m_gcCallback = std::make_unique<CorePlayerHooks>(m_gc, this);
    if (KKgc::GCHeap* heap = KKgc::GCHeap::instance())
        heap->addMemoryStatusListener(this);
    // The legacy engine's objects live on the player's collector; a player
    // made without one keeps them until it goes.
    m_legacyHeap = m_gc ? std::make_unique<legacy::ScriptHeap>(*m_gc) : std::make_unique<legacy::ScriptHeap>();
    // The legacy engine's debugger events (a prototype walk cut at its
    // limit) go to the connected debugger.
    m_legacyHeap->setDebuggerEventHook([](void* player, int kind) {
        if (DebuggerConnection* debugger = static_cast<CorePlayer*>(player)->debuggerConnection())
            debugger->sendEvent(kind, "");
    }, this);
    // So do the objects its constructors make.
    m_legacyHeap->setConstructionHook([](void* player, legacy::ScriptObject& object) {
        if (DebuggerConnection* debugger = static_cast<CorePlayer*>(player)->debuggerConnection())
            debugger->objectConstructed(object);
    }, this);
    m_legacyObject = m_legacyHeap->makeObject();
    m_rootVariables = m_legacyHeap->makeObject();
    m_capabilities = m_legacyHeap->makeObject();
    m_settingsManager = std::make_unique<SettingsManager>(*this);
    m_microphones = std::make_unique<MicrophoneInstanceManager>(std::make_unique<PlayerMicrophoneHost>(*this));
    if (m_gc)
        m_intervals = std::make_unique<IntervalMgr>(std::make_unique<PlayerIntervalHost>(*this));
    storeVersionVariable();
}

void CorePlayer::storeVersionVariable()
{
    if (m_legacyHeap)
        m_rootVariables->setStringMemberByName("$version", kVersionText);
}

bool CorePlayer::mustShutdown() const
{
    if (m_shutdownDone)
        return false;
    // A heap gone after an abort counts as aborted for a player that had one.
    KKgc::GCHeap* heap = KKgc::GCHeap::instance();
    bool aborted = heap ? heap->status() == KKgc::MemoryStatus::Aborting : m_gc != nullptr;
    if (aborted && !KKgc::HeapEnterFrame::current())
        return true;
    return m_shutdownRequested;
}

void CorePlayer::shutdown()
{
    // The collector is not entered around the deletion: the teardown enters
    // it itself and may destroy it.
    KKgc::HeapEnterFrame frame;
    m_shutdownDone = true;
    if (frame.isRefused()) {
        shutdownHook();
        return;
    }
    frame.run([this] { shutdownHook(); });
}

KKgc::GCBase* CorePlayer::collector() const
{
    return m_gc;
}

bool CorePlayer::isRegistered(const CorePlayer* player)
{
    PlayerList::lock();
    PlayerList* list = PlayerList::instance();
    bool found = list && list->contains(player);
    PlayerList::unlock();
    return found;
}

void CorePlayer::teardown()
{
    m_closing = true;
    if (m_registered)
        m_globals.removePlayer(this);
    m_registered = false;
    {
        // What refers to collected memory goes inside the collector.
        KKgc::HeapEnterFrame frame;
        auto inside = [this] {
            KKgc::GCAutoEnter enter(m_gc);
            m_eventListeners.clear();
            m_weakBindings.clear();
            m_cameraInstances.reset();
            // Transfers hold roots of their file references.
            m_fileReferences.reset();
            // The monitor list lives in the collector's root memory.
            m_netMonitors.reset();
            // Microphone instances hold roots and legacy objects.
            if (m_microphones)
                m_microphones->clear();
            m_requests->DoURLRequests(true);
            m_broadcastHooks = nullptr;
            m_intervals.reset();
            // Asynchronous work for the player; the queue lock is still alive here.
            m_backgroundWork->close();
            m_globals.asyncManager().cancelObjectsOf(this);
            pruneAsyncMessages();
            // Sends root their callers' contexts.
            m_requests->releaseAllStreams();
            // Its files are roots of the collector, its fetches objects of the
            // manager (cancelled above).
            m_security->dropOwnedPolicyFileDecider();
            unloadMovies();
            // Shared objects of a VM core that outlives the player, while it still exists.
            m_sharedObjects->destroyAll();
            m_oxmCore = nullptr;
            m_legacyObject = m_rootVariables = m_capabilities = nullptr;
            m_settingsManager.reset();
            m_legacyHeap.reset();
            // Roots and hooks go while their collector exists.
            m_dragManager.reset();
            m_root.reset();
            m_gcCallback.reset();
            for (auto& stack : m_scriptStacks)
                stack.reset();
            m_pendingTextFieldValues.reset();
            while (!m_referenceNames.empty())
                removeNamedReference(m_referenceNames.back().c_str(), true);
            m_referenceValues.reset();
            m_keyTarget = nullptr;
            m_focusState.pendingFocusTarget = nullptr;
            m_levels->clear();
            // The security table's lists go while their collector exists.
            m_security->dropContexts();
        };
        if (frame.isRefused())
            inside();
        else
            frame.run(inside);
        // A heap that refuses entry has aborted: the collector's pages
        // are no longer ours to give back.
        if (m_ownedGC) {
            if (frame.isRefused()) {
                (void)m_ownedGC.release();
                m_gc = nullptr;
            } else {
                frame.run([this] { destroyOwnedCollector(); });
            }
        }
    }
    // The transfer thread posts to the player and asks for its servicing
    // (virtual calls): it ends here, while the whole player still stands,
    // not in this class's destructor, which a transfer still under way
    // would race.
    m_requests->endStreamLoader();
    // No holds are left to keep the platform active.
    m_platformHolds = 0;
    {
        KKgc::PlatformCriticalSectionLock hold(*m_holdLock);
        m_scriptHolds = 0;
    }
    m_globals.updatePlatformActivity();
    m_playTimerOverride = 0;
}

void CorePlayer::destroyOwnedCollector()
{
    {
        KKgc::GCAutoEnter enter(m_ownedGC.get());
        m_ownedGC->collect(KKgc::CollectOptions::kSkipStackScan);
    }
    m_ownedGC.reset();
    m_gc = nullptr;
}

BackgroundWorkManager* CorePlayer::getBackgroundWorkManager()
{
    return m_closing ? nullptr : m_backgroundWork->get();
}

PlatformDragManager* CorePlayer::dragManager()
{
    if (!m_dragManager && !m_closing && !m_contentAborted) {
        if (m_platformObjects)
            m_dragManager = m_platformObjects->createDragManager(*this);
        if (!m_dragManager)
            m_dragManager = std::make_unique<PlatformDragManager>(m_gc, [this] { return m_oxmCore; });
    }
    return m_closing || m_contentAborted ? nullptr : m_dragManager.get();
}

void CorePlayer::setPlatformObjectFactory(std::unique_ptr<PlatformObjectFactory> factory) { m_platformObjects = std::move(factory); }

CorePlayer::~CorePlayer()
{
    m_tickNesting = 0;
    if (KKgc::GCHeap* heap = KKgc::GCHeap::instance())
        heap->removeMemoryStatusListener(this);
    if (!m_closing)
        CorePlayer::teardown();
    stopSounds();
    // A transfer thread made after the teardown posts no more once it has ended.
    m_requests->endStreamLoader();
    // Messages that arrived after the prune; then the lock they were queued under.
    {
        KKgc::PlatformCriticalSectionLock hold(*m_queueLock);
        m_messageQueue->destroyAll();
    }
    m_queueLock.reset();
    m_completionLock.reset();
    m_holdLock.reset();
    m_globals.shutdown();
}

} // namespace coreplayer
