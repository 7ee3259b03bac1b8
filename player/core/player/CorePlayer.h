#pragma once
// The player: one object per root movie. Every entry from the platform into
// it (ticks, asynchronous messages, activation) passes PlayerEntryGuard. The
// platform fills the operations marked pure below; the slot number of each
// virtual operation is given in its comment.
//
// Invariants: all player work runs on the thread that ticks the player,
// inside the guard; other threads only post asynchronous messages (under
// the queue lock). Internal times are 64-bit player-clock milliseconds;
// only getTimer (slot 137) wraps below 2^31.

#include "gc/heap/MemoryStatus.h"
#include "legacy/objects/ScriptObjectRoot.h"
#include "media/sound/mixer/SoundChannelLinks.h"
#include "net/monitor/NetworkMonitor.h"
#include "net/realtime/rtmp/RtmpConnectionList.h"
#include "platform/device/IdleTimer.h"
#include "player/core/globals/ListedPlayer.h"
#include "player/core/async/ASyncOwner.h"
#include "player/core/async/MessageQueue.h"
#include "player/core/clock/PlayerClock.h"
#include "player/core/legacy/LegacyObjectFwd.h"
#include "player/core/movie/RootMovie.h"
#include "player/core/player/DisplayTreeState.h"
#include "player/core/player/PlayerListeners.h"
#include "player/core/input/PlayerFocusState.h"
#include "player/core/player/PlayerInputState.h"
#include "player/core/services/SoundLatency.h"

#include <cstdarg>
#include <string_view>
#include <utility>

#include <atomic>
#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace KKgc {
class GC;
class GCBase;
class GCCallback;
class GCRoot;
class PlatformCriticalSection;
class RootedPointerArray;
class RCObject;
class GCWeakRef;
}

namespace legacy { class ScriptHeap; }
namespace qorex { class OxmObject; }
namespace storage { class SharedObjectList; }

namespace render { class BitmapCache; class GradientRampCache; class RasterHost; class RenderContext3D; }

namespace coreplayer {

class Context3DProvider;
class MicrophoneInstanceManager;
class MovieLevels;
class PointerInputHandler;
struct GestureData;
struct TouchEventData;
class BroadcastHooks;
class FileDialogAnswers;
class FramePacing;
class FrameSession;
class IntervalMgr;
class CTGlobals;
class PlayerOxmCore;
class PlatformDragManager;
class PlatformObjectFactory;
class PlayerRequests;
class PlayerSecurity;
class URLRequest;
class View;
class Window;
class DisplayList;
class EditTextObject;
class SecurityContext;
class ScriptTime;
class SettingsManager;
class CrossDomainCache;
class DebuggerConnection;
struct DebuggerSettings;
class ThreadList;
class BackgroundWorkManager;
class BackgroundWorkSlot;
class UrlResolution;

enum class RenderMode : int { Auto = 0, Cpu = 1, Gpu = 2, Direct = 3 };

// A binding that lives only while both of its objects do (swept after marking).
class WeakBinding {
public:
    virtual ~WeakBinding() = default;
    virtual const void* target() const = 0;   // may be null
    virtual const void* second() const = 0;
};

class CorePlayer : public KKgc::MemoryStatusListener, public media::SoundChannelHost, public ASyncOwner, public ListedPlayer {
public:
    // What registers with the player (player/core/player/PlayerListeners.h).
    using EventListener = PlayerEventListener;
    using CameraInstances = PlayerCameraInstances;
    using FileReferences = FileReferenceSlot;
    using NetMonitors = NetMonitorSlot;

    static constexpr const char* kVersionText = "IOS 21,0,0,157";
    static constexpr int kRootMaxCallDepth = 256;
    static constexpr int kChildMaxCallDepth = 175;
    static constexpr int kInitialApiVersion = 54;
    static constexpr int32_t kBeforeStartBudgetMs = 3600000;
    static constexpr int32_t kQueueDrainTimeoutMs = 60000;
    static constexpr uint32_t kPinnedBit = 0x20000000;

    // Made by CTGlobals::createPlayer. 'gc' is the player's collector (null:
    // none, then nothing collected is made); with 'ownsGC' the player
    // destroys it at teardown. 'parent' makes a child player. Construction
    // takes a reference on the globals, registers the player and runs partly
    // inside the entry guard.
    CorePlayer(CTGlobals& globals, KKgc::GC* gc, CorePlayer* parent, bool ownsGC);
    // Slots 1, 2.
    ~CorePlayer() override;
    CorePlayer(const CorePlayer&) = delete;
    CorePlayer& operator=(const CorePlayer&) = delete;

    // ---- Entry guard protocol ----
    bool mustShutdown() const;
    // Runs the shutdown: sets shutdownDone and calls slot 44 (deletes the player).
    void shutdown();
    int entryDepth() const { return m_entryDepth; }
    void enterEntry() { ++m_entryDepth; }
    void leaveEntry() { --m_entryDepth; }
    KKgc::GCBase* collector() const;
    KKgc::GC* gc() const { return m_gc; }
    PlayerOxmCore* oxmCore() const { return m_oxmCore; }
    void setOxmCore(PlayerOxmCore* core) { m_oxmCore = core; }
    void requestShutdown() { m_shutdownRequested = true; }
    bool shutdownDone() const { return m_shutdownDone; }

    // ---- Lifecycle ----
    void resetPlayer(bool full);
    bool checkContentAborted();
    void setContentAborted() { m_contentAborted = true; }
    bool contentAborted() const { return m_contentAborted; }
    bool quitSent() const { return m_quitSent; }
    bool isClosing() const { return m_closing; }
    // The player's drag manager, made on first use; none for a closing or
    // aborted player.
    PlatformDragManager* dragManager();
    void setClosing(bool closing) { m_closing = closing; }
    bool isChildPlayer() const { return m_isChildPlayer; }
    CorePlayer* parent() const { return m_parent; }
    bool isRootPlayer() const { return !m_parent; }
    // The bounds of the stack of the thread that made the player: every
    // frame of that thread lies in [stackLimit, stackBase).
    uintptr_t stackBase() const { return m_stackBase; }
    uintptr_t stackLimit() const { return m_stackLimit; }
    void setStackBounds(uintptr_t limit, uintptr_t base)
    {
        m_stackLimit = limit;
        m_stackBase = base;
    }
    CorePlayer* rootPlayer() const { return m_rootPlayer; }
    int maxCallDepth() const { return m_maxCallDepth; }
    int resetCount() const { return m_resetCount; }
    // Inside resetPlayer (torn down for a reload or quit).
    bool isResetting() const { return m_resetting; }
    // Set by an event handler that wants the stage rendered as soon as the
    // event is handled; whoever dispatched the event clears it.
    void requestUpdateAfterEvent() { m_updateAfterEvent = true; }
    bool updateAfterEventRequested() const { return m_updateAfterEvent; }
    void clearUpdateAfterEvent() { m_updateAfterEvent = false; }

    RenderMode renderMode();
    void readRenderMode(const char* renderModeText, const char* depthAndStencilText);
    void setRenderMode(RenderMode mode);
    // The platform's answer to the descriptor's depth-and-stencil wish.
    bool depthAndStencil() const { return m_depthAndStencil; }
    // 0 raises the render depth, 1 lowers it while above 0.
    void adjustRenderDepth(int direction);
    int renderDepth() const { return m_renderDepth; }

    void pause();
    void resume();
    void throttle();
    void unthrottle();
    bool paused() const { return m_paused; }
    bool throttled() const { return m_throttled; }
    void addThrottleHold(int32_t& counter, bool up);
    void setPlatformHold(bool up);
    void addScriptHold(bool up);
    int32_t scriptThrottleHolds() const { return m_scriptHolds; }
    int32_t platformThrottleHolds() const { return m_platformHolds; }
    // The player as the process globals list and make it.
    bool listedClosing() const override { return isClosing(); }
    int32_t listedScriptThrottleHolds() const override { return scriptThrottleHolds(); }
    int32_t listedPlatformThrottleHolds() const override { return platformThrottleHolds(); }
    void setListedStackBounds(uintptr_t limit, uintptr_t base) override { setStackBounds(limit, base); }
    CorePlayer* listedPlayer() override { return this; }
    // Sets both hold counters as they are (no throttling follows).
    void setThrottleHolds(int32_t script, int32_t platform)
    {
        m_scriptHolds = script;
        m_platformHolds = platform;
    }
    uint32_t throttlePolicy() const { return m_throttlePolicy; }
    void setThrottlePolicy(uint32_t bits) { m_throttlePolicy = bits; }
    int32_t playTimerOverride() const { return m_playTimerOverride; }
    void handlePlatformEvent(int kind, const void* data);
    void addEventListener(EventListener* listener);
    void removeEventListener(EventListener* listener);
    void memoryStatusChange(KKgc::MemoryStatus oldStatus, KKgc::MemoryStatus newStatus) final { memoryStatusChanged(oldStatus, newStatus); }

    // Sound: the mixer's view of this player (its channels, their
    // completions on the next frame, the suspended and muted flags).
    void noteSoundActivity(bool on) override { m_soundActivity += on ? 1 : -1; }
    void queueSoundCompletion(media::CSoundChannel* channel) override;
    bool soundSuspended() const override { return m_soundSuspended.load(std::memory_order_relaxed); }
    bool soundMuted() const override { return m_soundMuted.load(std::memory_order_relaxed); }
    media::SoundXform globalSoundXform() const override;
    // The transform of every sound of the player (nothing without a core).
    void setGlobalSoundXform(const media::SoundXform& xform);
    void setSoundSuspended(bool suspended) { m_soundSuspended = suspended; }
    void setSoundMuted(bool muted) { m_soundMuted = muted; }
    int32_t soundActivity() const { return m_soundActivity; }
    // The sound buffer time in whole seconds (SoundMixer.bufferTime).
    int32_t soundBufferTime() const { return m_soundBufferTime; }
    void setSoundBufferTime(int32_t seconds) { m_soundBufferTime = seconds; }
    // Once per frame: reaps finished channels and reports the completed ones.
    void processSoundCompletions();

    bool isRootFromVendorHost() const;
    bool multicoreRenderingEnabled() const { return true; }
    int contentVersion() const;
    bool allowThirdPartyLSOAccess();

    // Levels: movies chained after the root movie (level 0), and import
    // movies (player/core/movie/MovieLevels.h).
    MovieLevels& levels() { return *m_levels; }
    const MovieLevels& levels() const { return *m_levels; }

    // A registry of names that each hold a counted reference to an object.
    // With 'caseSensitive' false names compare without ASCII case.
    void putNamedReference(const char* name, KKgc::RCObject* object, bool caseSensitive);
    void removeNamedReference(const char* name, bool caseSensitive);
    KKgc::RCObject* namedReference(const char* name, bool caseSensitive) const;

    // The weakly held key target (null once collected).
    void* keyTarget() const;
    void setKeyTarget(const void* object);

    // The player's timers (null without a collector).
    IntervalMgr* intervals() const { return m_intervals.get(); }
    // The "LimitFramerate" setting, copied at construction: timers run at
    // most 60 times a second.
    bool limitFramerate() const { return m_limitFramerate; }
    // Set while an interval pass runs: the content-abort check waits.
    bool runningTimers() const { return m_runningTimers; }
    struct RunningTimersScope {
        explicit RunningTimersScope(CorePlayer& p) : player(p), saved(p.m_runningTimers) { p.m_runningTimers = true; }
        ~RunningTimersScope() { player.m_runningTimers = saved; }
        CorePlayer& player;
        bool saved;
    };
    // Where the player's broadcasts reach script (set by the owner of its
    // VM core; none: nothing is broadcast). Not owned.
    void setBroadcastHooks(BroadcastHooks* hooks) { m_broadcastHooks = hooks; }
    BroadcastHooks* broadcastHooks() const { return m_broadcastHooks; }
    // Who answers the player's file dialogs (player/core/player/
    // FileDialogAnswers.h); none: every dialog is cancelled.
    void setFileDialogAnswers(std::shared_ptr<FileDialogAnswers> answers) { m_fileDialogAnswers = std::move(answers); }
    FileDialogAnswers* fileDialogAnswers() const { return m_fileDialogAnswers.get(); }
    // The composition of the player's movie the frame step drives
    // (player/core/player/FrameSession.h; none: nothing advances or paints).
    // Not owned.
    void setFrameSession(FrameSession* session) { m_frameSession = session; }
    FrameSession* frameSession() const { return m_frameSession; }

    // ---- Pointer input (player/core/input/PointerInputHandler.h) ----
    // What the view calls with platform pointer input. Each answers false
    // at once while the player closes or no handler is installed; else the
    // handler's answer. Not owned.
    void setPointerInput(PointerInputHandler* handler) { m_pointerInput = handler; }
    PointerInputHandler* pointerInput() const { return m_pointerInput; }
    bool handleMouseEvent(DisplayList* list, int32_t code, int32_t x, int32_t y, int32_t clickCount,
                          bool* prevented = nullptr);
    bool handleTouchEvent(DisplayList* list, const TouchEventData& sample, bool* prevented = nullptr);
    bool handleGestureEvent(DisplayList* list, const GestureData& gesture, bool* prevented = nullptr);

    RootMovie& rootMovie() { return m_rootMovie; }
    const RootMovie& rootMovie() const { return m_rootMovie; }
    // The legacy engine's heap: the player's legacy objects, names and values.
    legacy::ScriptHeap& legacyHeap() { return *m_legacyHeap; }
    CameraInstances* cameraInstances() const { return m_cameraInstances.get(); }
    void setCameraInstances(std::unique_ptr<CameraInstances> instances) { m_cameraInstances = std::move(instances); }
    FileReferences* fileReferences() const { return m_fileReferences.get(); }
    void setFileReferences(std::unique_ptr<FileReferences> references) { m_fileReferences = std::move(references); }
    NetMonitors* netMonitors() const { return m_netMonitors.get(); }
    void setNetMonitors(std::unique_ptr<NetMonitors> monitors) { m_netMonitors = std::move(monitors); }
    // The player's microphone instances (getMicrophone, names, the
    // re-enumeration the hardware scans run, the per-tick events).
    MicrophoneInstanceManager& microphones() { return *m_microphones; }
    LegacyObject* legacyObject() const { return m_legacyObject; }
    LegacyObject* rootVariables() const { return m_rootVariables; }
    LegacyObject* capabilitiesObject() const { return m_capabilities; }
    CTGlobals& globals() const { return m_globals; }
    // Accounts the player's droppable pixel buffers; ticked once per frame.
    render::BitmapCache& bitmapCache() const { return *m_bitmapCache; }
    // The player's gradient ramps, shared by equal gradients of its paints.
    render::GradientRampCache& gradientRampCache() const { return *m_rampCache; }
    // What the player's raster contexts ask of it.
    render::RasterHost& rasterHost() const { return *m_rasterHost; }
    const PlayerClock& clock() const { return m_clock; }
    // Whether the player is in the process's player list.
    static bool isRegistered(const CorePlayer* player);
    // The display tree's per-player state (player/display uses it).
    DisplayTreeState& displayTree() { return m_displayTree; }
    const DisplayTreeState& displayTree() const { return m_displayTree; }
    // The pointer state the views keep.
    PlayerInputState& input() { return m_input; }
    // The View of the main window (not owned; null: none). With one, the
    // View decides the platform cursor.
    View* mainView() const { return m_mainView; }
    void setMainView(View* view) { m_mainView = view; }
    // Views of the player's stage (a window, or the recording client that
    // stands in for one) count themselves here while they exist.
    void viewOpened() { ++m_openViews; }
    void viewClosed() { --m_openViews; }
    bool showsStage() const { return m_openViews > 0; }
    // The factory of the player's platform objects; null: the one of the
    // player's kind serves.
    PlatformObjectFactory* platformObjectFactory() const { return m_platformObjects.get(); }
    void setPlatformObjectFactory(std::unique_ptr<PlatformObjectFactory> factory);
    const PlayerInputState& input() const { return m_input; }
    // Keyboard focus, the key being handled and the stage's full-screen and resize state.
    PlayerFocusState& focusState() { return m_focusState; }
    PlayerStageState& stageState() { return m_stageState; }
    const PlayerStageState& stageState() const { return m_stageState; }
    // The highest content version the application's descriptor allows
    // (54 until the application host lowers it).
    int applicationContentVersion() const { return m_apiVersion; }
    void setApplicationContentVersion(int version) { m_apiVersion = version; }

    // ---- Frame driver ----
    // One tick (timerDriven is 1 for every caller; the third flag is ignored).
    friend void DoPlay(CorePlayer* player, int timerDriven, int ignored);
    bool enterFrameGate();
    bool processNetworkAndIdle(int timerDriven);
    bool processFrame();
    void updateFrameStatistics();
    void adaptRenderQuality();
    // The per-tick sound work: pending starts, the idle close, the clocked output.
    void tickSound();
    // Stops this player's channels and drops its unreported completions.
    void stopSounds();
    void startMovieClock();
    bool restartPlayTimer();
    bool startPlayTimer(int32_t ms);
    void stopPlayTimer();
    void renderAllViews();
    // The frame clock, display-rate and render-quality adaptation and the
    // frame statistics (player/core/clock/FramePacing.h).
    FramePacing& framePacing() { return *m_framePacing; }
    const FramePacing& framePacing() const { return *m_framePacing; }
    int tickNesting() const { return m_tickNesting; }
    // The kind of the main display list's display context; -1 none.
    int mainDisplayContextKind() const;
    bool movieStarted() const { return m_movieStarted; }
    void setMovieStarted(bool started) { m_movieStarted = started; }
    bool memoryPurgeRequested() const { return m_memoryPurgeRequested; }
    // Serves a memory-pressure request: every purgeable bitmap, then free pages.
    void relieveMemoryPressure();
    int playTimerRuns() const { return m_playTimerRuns; }
    int32_t playTimerInterval() const { return m_playTimerInterval; }
    void setCallDepth(int depth) { m_callDepth = uint16_t(depth); }
    void setAudioStopGuard(bool on) { m_audioStopGuard = on; }
    // The stream-sound lead of a tick, corrected for output latency.
    int32_t streamSoundCorrection(int32_t samplesPerFrame, int rateCode);

    // ---- Asynchronous messages ----
    // Any thread. The queue takes ownership.
    void postAsyncMessage(NetworkASyncMessageImpl* message) override;
    // Both answer false when a message's entry shut the player down: it no
    // longer exists.
    bool serviceAsyncMessages(int32_t budgetMs);
    bool runAsyncMessages(int32_t budgetMs);
    void pruneAsyncMessages() override;
    // The player as the owner of its asynchronous objects.
    bool asyncOwnerEnding() const override { return isClosing() || mustShutdown(); }
    int64_t asyncClockMs() const override { return m_clock.nowMs(); }
    CorePlayer* asyncPlayer() override { return this; }
    uint32_t queuedAsyncMessages() const;
    int32_t asyncBudgetInGate() const;
    int32_t asyncBudgetAfterTick() const;
    // The per-tick service of the player's registered network objects:
    // each one that is not cancelled, finished or busy (a platform thread
    // works on it) gets its serviceTick; nothing while the player closes or
    // its content was aborted.
    void serviceNetworkObjects();
    // Messages are waiting for the next service of asynchronous messages.
    bool hasQueuedAsyncMessages() const;

    // ---- Script time and collector hooks ----
    // Script time: sections, the time-out budget and the watchdog's hold
    // (player/core/services/ScriptTime.h).
    ScriptTime& scriptTime() { return *m_scriptTime; }
    const ScriptTime& scriptTime() const { return *m_scriptTime; }
    void setShowRedrawRegions(bool on);
    bool showRedrawRegions() const { return m_showRedrawRegions; }
    // The colour (ARGB) display lists show redraw regions in.
    void setRedrawRegionColour(uint32_t argb) { m_redrawRegionColour = argb; }
    uint32_t redrawRegionColour() const { return m_redrawRegionColour; }
    int wholeStageRepaints() const { return m_wholeStageRepaints; }
    void pinScriptStacks();
    void unpinScriptStacks();
    void sweepWeakBindings();
    void dropWeakBindingsOf(const void* object);
    void addWeakBinding(std::unique_ptr<WeakBinding> binding);
    size_t weakBindingCount() const { return m_weakBindings.size(); }
    // The four script stacks: value, register, argument and the fourth.
    KKgc::RootedPointerArray& scriptStack(int index) { return *m_scriptStacks[index]; }
    // Values of the pending text-field updates.
    KKgc::RootedPointerArray& pendingTextFieldValues() { return *m_pendingTextFieldValues; }

    // ---- Small services ----
    bool setCursorVisible(bool visible);
    bool cursorHidden() const { return m_cursorHidden; }
    bool cursorHidePending() const { return m_cursorHidePending; }
    void setCursorDeferral(bool on) { m_cursorDeferral = on; }
    bool isFullScreenAllowed() const { return m_fullScreenAllowed || m_fullScreenInteractiveAllowed; }
    bool isFullScreenInteractiveAllowed() const { return m_fullScreenInteractiveAllowed; }

    // ---- URL requests, loads and streams ----
    // The request queue, loads, the streams they start and their reports,
    // the loader stream queue, the transfer thread and the sends
    // (player/core/requests/PlayerRequests.h).
    PlayerRequests& requests() { return *m_requests; }
    const PlayerRequests& requests() const { return *m_requests; }

    // ---- URL resolution, messages, threads ----
    // 97: against the player's base (no context, or the player forces its own) or the context's identity.
    virtual void resolveURL(UrlResolution& out, std::string_view url, SecurityContext* context);
    // 98: resolveURL when the platform gave a base path, else the text as given.
    virtual void resolveURLForMovie(UrlResolution& out, std::string_view url, SecurityContext* context);
    // 99
    virtual void resolveURLForNavigation(UrlResolution& out, std::string_view url, SecurityContext* context)
    {
        resolveURL(out, url, context);
    }
    const std::string& basePath() const { return m_basePath; }
    void setForcesOwnBase(bool on) { m_forcesOwnBase = on; }
    // Kinds 0 ok, 2 warning, 3 error; 'index' a console message identifier
    // whose text takes the arguments; with 'toLog' the line also goes to
    // Logs/policyfiles.txt.
    void reportPlayerMessage(int kind, int index, bool toLog, ...);
    void reportPlayerMessageV(int kind, int index, bool toLog, va_list arguments);
    void setDebuggerConnection(DebuggerConnection* connection) { m_debugger = connection; }
    DebuggerConnection* debuggerConnection() const { return m_debugger; }
    void debuggerNotifyURL(std::string_view url, std::string_view contextURL, int messageId);
    ThreadList& threadList() { return *m_threadList; }
    // The player's background work manager, made and started on first use;
    // null once the player closes.
    BackgroundWorkManager* getBackgroundWorkManager();
    // The player's managers, the current one and those retired or aborted
    // whose workers have not ended yet.
    BackgroundWorkSlot& backgroundWork() { return *m_backgroundWork; }

    // ---- Local shared objects ----
    // The player's live shared objects and their store. Each due frame
    // flushes the changed ones; a reset flushes them all and a full reset
    // of the root player destroys them (each VM core destroys its own
    // before it goes).
    storage::SharedObjectList& sharedObjects() { return *m_sharedObjects; }

    // ---- URL and navigation security ----
    // Which URLs content may fetch, open or call, the security contexts
    // and the player's security switches (player/core/security/PlayerSecurity.h).
    PlayerSecurity& security() { return *m_security; }
    const PlayerSecurity& security() const { return *m_security; }
    // The platform's local-security notice: 1 done, 2 open the settings.
    // This platform shows nothing: it logs the refusal and answers 1.
    virtual int localSecurityNotice(const std::string& path, const std::string& other, bool otherIsLocal);
    // The platform operations of the settings-host commands; nothing here.
    virtual std::optional<std::string> settingsHostCommand(int32_t value, const std::string* text) { return std::nullopt; }
    // The per-user settings in memory (player/core/player/SettingsManager.h);
    // emptied by every reset of the player.
    SettingsManager& settingsManager() { return *m_settingsManager; }
    // The shared cache of signed libraries in the player's temporary folder
    // (player/core/services/CrossDomainCache.h), made on first use; its limit
    // is read at each use (crossDomainCacheLimit).
    CrossDomainCache& crossDomainCache();
    uint64_t crossDomainCacheLimit();
    // ---- Debugger settings (DebuggerSettings.h) ----
    // The debugger's record over the stored settings values: absent or
    // unreadable values read as the record's defaults.
    DebuggerSettings readDebuggerSettings() const;
    void writeDebuggerSettings(const DebuggerSettings& settings);
    // The device's default language code (of the settings pages' URLs).
    virtual std::string deviceLanguageCode() const { return "en"; }

    // ---- URL-encoded variables ----
    // Decodes 'text' into members of 'target' (and of 'vmObject' when given);
    // a null text does nothing. Answers 'target'.
    LegacyObject* decodeURLVariables(LegacyObject* target, const char* text, bool codePage, int version,
        bool scanOnlyWhenEscaped, bool escapesInCodePage, qorex::OxmObject* vmObject, bool stopAtHash);

    // ---- Virtual operations ----
    // Each is marked with its slot number in the platform's operation table.
    // 0: collector finalizer hook.
    virtual int finalizerHook() { return 0; }
    // 4: the memory-status reaction.
    virtual void memoryStatusChanged(KKgc::MemoryStatus oldStatus, KKgc::MemoryStatus newStatus);
    // 7: the statistics line (kind 1).
    virtual void reportMetrics(int kind);
    // 8
    virtual uint32_t featureBits() { return 0; }
    // 9, 10, 11: the focused text object, the focus display list and view (of the focus window's view).
    virtual EditTextObject* focusedTextObject() { return nullptr; }
    virtual DisplayList* focusDisplayList() { return nullptr; }
    virtual View* focusView() { return nullptr; }
    // 12, 13: the window that has keyboard focus.
    virtual Window* focusWindow() { return m_focusWindow; }
    virtual void setFocusWindow(Window* window) { m_focusWindow = window; }
    // 15
    virtual void platformInfoText(std::string& out) { out.clear(); }
    // 20: a file reference's "creator" answers null unless 1.
    virtual int supportsFileCreator() { return 0; }
    // 22: the application's exit hands the code to the platform only when 1.
    virtual int supportsExitCode() { return 1; }
    // The application asks to end with 'code' (asked only when
    // supportsExitCode is 1); the platform ends it after the running code.
    virtual void exitApplication(int32_t) { }
    // 23
    virtual void deliverInvokeEvents() { }
    // 24: "activeWindow" and "openedWindows" work only when 1.
    virtual int supportsWindowList() { return 1; }
    // 25: "autoExit" is writable only when 1.
    virtual int supportsAutoExit() { return 1; }
    // 26, 27: "supportsDefaultApplication", "supportsStartAtLogin" of the root player.
    virtual int supportsDefaultApplication() { return 1; }
    virtual int supportsStartAtLogin() { return 1; }
    // 28: the encrypted local store.
    virtual int supportsEncryptedLocalStore() { return 1; }
    // 29: extension contexts are checked (error 2113 on a mismatch) when 1.
    virtual int checksExtensionContexts() { return 1; }
    // 30: the file browse operations open a dialog only when 1.
    virtual int supportsFileBrowse() { return 1; }
    // 32: socket "localAddress"/"remoteAddress" answer null unless 1.
    virtual int supportsSocketAddresses() { return 1; }
    // 33
    virtual void showModalAlert(const char* title, const char* message) { }
    // 39 (required): may the view withhold pointer input from its display list.
    virtual int allowsPointerWithhold() = 0;
    // 40: the keep-awake flag put to the device (platform/device/IdleTimer.h):
    // its automatic sleep is re-enabled, then disabled when the flag is set.
    bool keepAwake() const { return m_keepAwake; }
    void setKeepAwake(bool on) { m_keepAwake = on; }
    virtual void updateIdleTimer() { m_idleTimer.apply(m_keepAwake); }
    const platform::IdleTimer& idleTimer() const { return m_idleTimer; }
    // 41
    virtual void setActive(bool active);
    // False while the application is in the background.
    bool active() const { return m_active; }
    // 42
    virtual void memoryAbortNotice() { }
    // 43
    virtual void teardown();
    // 44: deletes the player.
    virtual void shutdownHook() { delete this; }
    // 45, 46
    virtual const char* platformText() { return nullptr; }
    virtual void clearPlatformText() { }
    // 49: every trace line.
    virtual void traceOutput(const char* text) { }
    // 50
    virtual void pointerWithholdChanged(bool withholding) { }
    // 51, 52, 53: touch input modes (bit 0 touch, bit 1 gesture events).
    virtual int supportedInputModes() { return m_touchSupported ? m_inputMode : 0; }
    virtual int inputMode() { return m_inputMode; }
    virtual void setInputMode(int mode) { m_inputMode = uint8_t(mode); }
    // 56
    virtual int maxTouchPoints() { return m_touchSupported ? 5 : 0; }
    // 58
    virtual int keyboardType() { return 0; }
    // 59, 60: decide whether ticks run frame work.
    virtual int isApplicationActive() { return 1; }
    virtual int canRunInBackground() { return 1; }
    // 61: the platform's base path ("." on this platform).
    virtual void initBasePath() { }
    // 62 (required): navigation that leaves the player.
    virtual void openURLInSystem(const URLRequest& request) = 0;
    // 63 (required)
    virtual int platformQuery63() = 0;
    // 64 (required)
    virtual CorePlayer* platformPlayer() = 0;
    // 65, 66 (required): the play timer; called in pairs.
    virtual int startTimer(int32_t interval, int32_t kind) = 0;
    virtual void stopTimers() = 0;
    // 67
    virtual int platformPrompt(View* view) { return 0; }
    // 68 (required)
    virtual int platformQuery68() = 0;
    // 69: on the action thread the alert is handed to the main thread.
    virtual int showAlert(const char* title, const char* message, int flag);
    // 70
    virtual int showPlatformAlert(const char* title, const char* message, int flag) { return 1; }
    // 71 (required)
    virtual int setPlatformCursor(int code) = 0;
    // 72 (required)
    virtual void promptDebuggerHost() = 0;
    // 73, 74
    virtual int showDebuggerAlert() { return 0; }
    virtual int urlRequestQuery() { return 0; }
    // 75: bit 1 alphanumeric, bit 2 keypad; 1 without a view.
    virtual int physicalKeyboardType() { return 1; }
    // 76
    virtual void softKeyboardNotice(int state) { }
    // 77: 0 without a view.
    virtual int hasVirtualKeyboard() { return 0; }
    // 78: the Mouse class's "cursor" works only when 1.
    virtual int supportsCursorChoice() { return 0; }
    // 79: 1 finger, 2 stylus.
    virtual int touchscreenType() { return 0; }
    // 80, 81: text input and caret rectangles in stage coordinates.
    virtual int setTextInputRect(const int32_t field[4], const int32_t caret[4]) { return 0; }
    virtual int setCaretRect(const int32_t rect[4]) { return 0; }
    // 83, 84, 85 (required): remote notifications.
    virtual int remoteNotificationStyles() = 0;
    virtual int remoteNotificationSettings() = 0;
    virtual void registerForRemoteNotifications() = 0;
    // 86, 87, 88: forwarders to 83, 85, 84.
    virtual int notificationStyles() { return remoteNotificationStyles(); }
    virtual void registerNotifications() { registerForRemoteNotifications(); }
    virtual int notificationSettings() { return remoteNotificationSettings(); }
    // 89
    virtual void appendRuntimeQuery(std::string& text) { }
    // 90
    virtual int pingbackEnabled() { return 1; }
    // 94, 95, 96 (required)
    virtual void refreshViewAfterDebuggerStop() = 0;
    virtual void setContentSize(int width, int height) = 0;
    virtual void setStageSize(int width, int height) = 0;
    // 100: once per frame run.
    virtual void onFrame() { }
    // 101
    virtual int queryEscapedOnly() { return 0; }
    // 102
    virtual int32_t defaultScriptTimeoutMs() { return 15000; }
    // 103, 104: the URL of the host page (status 1: none known).
    virtual int queryHostPageURL(int& status, std::string& url) { status = 1; url.clear(); return 0; }
    virtual int queryHostPageURL2(int& status, std::string& url) { status = 1; url.clear(); return 0; }
    // 105
    virtual int askThirdPartyStorage(SecurityContext* context) { return 1; }
    // 106
    virtual void markHostClosing() { m_hostClosing = true; }
    // 107
    virtual void localizedMessage(std::string& out, int index) { out.clear(); }
    // 108..117 (required): file browse dialogs.
    virtual int fileDialog108() = 0;
    virtual int fileDialog109(int& out) = 0;
    virtual int fileDialog110(int& out) = 0;
    virtual int fileDialog111() = 0;
    virtual int fileDialog112() = 0;
    virtual int fileDialog113() = 0;
    virtual void fileDialog114() = 0;
    virtual int fileDialog115() = 0;
    virtual int fileDialog116() = 0;
    virtual int fileDialog117() = 0;
    // 119, 120, 121: bitmap limits by content version.
    virtual bool isBitmapSizeValid(int64_t width, int64_t height);
    virtual int32_t maxBitmapWidth();
    virtual int32_t maxBitmapHeight();
    // 123
    virtual bool isKind19(int value) { return value == 19; }
    // 125
    virtual int wantsDepthAndStencil(int flag) { return flag; }
    // The platform's 3D context for a Stage3D of 'view' (render-mode and
    // profile codes of the request, the Stage3D's index), or null; 'retry'
    // asks for another attempt on the next tick. The base answers through
    // the installed provider and with null without one.
    virtual std::unique_ptr<render::RenderContext3D> createContext3D(View* view, int32_t renderMode, int32_t profile,
                                                                     bool& retry, int32_t index);
    // Not owned; null removes it.
    void setContext3DProvider(Context3DProvider* provider) { m_context3DProvider = provider; }
    // Whether configureBackBuffer's enableDepthAndStencil agrees with the
    // descriptor: always, unless the descriptor states a value and bit 0 of
    // the running code's compatibility flags is set.
    bool depthAndStencilMatches(bool enableDepthAndStencil, uint32_t compatibilityFlags) const;
    // 137: milliseconds since process start, wrapping below 2^31.
    virtual int32_t getTimer() { return m_clock.getTimer(); }
    // 144, 145
    virtual void setExecuteInBackground(bool on) { m_executeInBackground = on; }
    virtual bool executeInBackground() { return m_executeInBackground; }

    // ---- Video sources ----
    // The frame sources counted as active videos of the player (their
    // activity gates count and uncount them).
    int32_t activeVideoCount() const { return m_activeVideoCount; }
    void addActiveVideos(int32_t delta) { m_activeVideoCount += delta; }
    // Set while the timeline is scrubbed: re-armed video sources decode.
    bool scrubbing() const { return m_scrubbing; }
    void setScrubbing(bool on) { m_scrubbing = on; }

    // The platform's command handler ("DIDareruv:quit" stops the content).
    virtual void handleDIDareruv(const char* command, const char* arguments, int flag) { }
    // Asks the platform for a pass over the asynchronous queue on the main thread.
    virtual void requestAsyncServicing() { }

    // ---- The network detector ----
    // One per player: made and started by the first ensureNetworkDetector
    // (the application object's first "networkChange" listener), kept until
    // the player goes. Each change it reports tells every registered target
    // inside the player's entry guard, then lets every real-time connection
    // of the player handle it. Targets and connections unregister before
    // they go.
    qnet::NetworkMonitor* networkDetector() const { return m_networkDetector.get(); }
    qnet::NetworkMonitor& ensureNetworkDetector();
    qnet::RtmpConnectionList& rtmpConnections() { return m_rtmpConnections; }
    void addNetworkChangeTarget(NetworkChangeTarget* target);
    void removeNetworkChangeTarget(NetworkChangeTarget* target);
    // What the detector's report runs.
    void networkChanged();

protected:
    // The platform's detector; this one never reports a change.
    virtual std::unique_ptr<qnet::NetworkMonitor> createNetworkDetector(qnet::ReachabilityListener* owner);

    std::string m_basePath;
    // The player clock in 64-bit ms (the driver's time base).
    int64_t nowMs() const { return m_clock.nowMs(); }
    void logCategory(int category, const char* format, const char* argument) const;
    bool m_touchSupported = false;

private:
    friend class CorePlayerHooks;
    void constructInsideGuard();
    void destroyOwnedCollector();
    void dispatchThrottleEvent(const char* type, double rate);
    void unloadMovies();
    void storeVersionVariable();
    void retestButtons();

    std::unique_ptr<qnet::ReachabilityListener> m_networkRelay;
    std::unique_ptr<qnet::NetworkMonitor> m_networkDetector;
    std::vector<NetworkChangeTarget*> m_networkChangeTargets;
    qnet::RtmpConnectionList m_rtmpConnections;

    // globals
    CTGlobals& m_globals;
    KKgc::GC* m_gc;
    std::unique_ptr<KKgc::GC> m_ownedGC;
    std::unique_ptr<KKgc::GCRoot> m_root;
    std::unique_ptr<KKgc::GCCallback> m_gcCallback;
    PlayerClock m_clock;
    std::unique_ptr<render::BitmapCache> m_bitmapCache;
    std::unique_ptr<render::GradientRampCache> m_rampCache;
    std::unique_ptr<render::RasterHost> m_rasterHost;
    // root
    CorePlayer* m_parent;
    CorePlayer* m_rootPlayer;
    bool m_isChildPlayer = false;
    bool m_registered = false;
    uintptr_t m_stackBase = 0;
    uintptr_t m_stackLimit = 0;
    // VM
    PlayerOxmCore* m_oxmCore = nullptr;
    BroadcastHooks* m_broadcastHooks = nullptr;
    std::shared_ptr<FileDialogAnswers> m_fileDialogAnswers;
    FrameSession* m_frameSession = nullptr;
    PointerInputHandler* m_pointerInput = nullptr;
    // timers
    std::unique_ptr<IntervalMgr> m_intervals;
    std::unique_ptr<MicrophoneInstanceManager> m_microphones;
    bool m_limitFramerate = true;
    bool m_runningTimers = false;
    // movies
    RootMovie m_rootMovie;
    std::unique_ptr<MovieLevels> m_levels;
    std::vector<std::string> m_referenceNames;
    std::unique_ptr<KKgc::RootedPointerArray> m_referenceValues;
    KKgc::GCWeakRef* m_keyTarget = nullptr;   // kept alive by the player's root
    // locks
    std::unique_ptr<KKgc::PlatformCriticalSection> m_completionLock;
    std::unique_ptr<KKgc::PlatformCriticalSection> m_holdLock;
    // timing (frame driver)
    int m_tickNesting = 0;
    std::unique_ptr<FramePacing> m_framePacing;
    SoundLatencyRing m_soundLatency;
    std::atomic<bool> m_soundSuspended { false };
    std::atomic<bool> m_soundMuted { false };
    // Changed by the mixer, on the main thread and inside a pull.
    std::atomic<int32_t> m_soundActivity { 0 };
    int32_t m_soundBufferTime = 5;
    std::vector<media::CSoundChannel*> m_soundCompletions;   // under m_completionLock
    bool m_paused = false;
    bool m_minimised = false;
    bool m_movieStarted = false;
    bool m_startReported = false;
    uint16_t m_callDepth = 0;
    uint16_t m_maxCallDepth = kRootMaxCallDepth;
    bool m_audioStopGuard = false;
    std::atomic<bool> m_memoryPurgeRequested { false };
    // script stacks
    std::unique_ptr<KKgc::RootedPointerArray> m_scriptStacks[4];
    std::unique_ptr<KKgc::RootedPointerArray> m_pendingTextFieldValues;
    std::vector<void*> m_pinnedByPlayer;
    // legacy objects
    std::unique_ptr<legacy::ScriptHeap> m_legacyHeap;
    legacy::ScriptObjectRoot m_legacyObject;
    legacy::ScriptObjectRoot m_rootVariables;
    legacy::ScriptObjectRoot m_capabilities;
    std::unique_ptr<SettingsManager> m_settingsManager;
    std::unique_ptr<CrossDomainCache> m_crossDomainCache;
    Window* m_focusWindow = nullptr;
    // async
    std::unique_ptr<KKgc::PlatformCriticalSection> m_queueLock;
    // Outside the player object: the collector scans the object as a root,
    // word by word and without the queue's lock, while workers append.
    const std::unique_ptr<MessageQueue> m_messageQueue = std::make_unique<MessageQueue>();
    // state flags
    bool m_closing = false;
    std::atomic<bool> m_contentAborted { false };
    bool m_quitSent = false;
    bool m_resetting = false;
    bool m_updateAfterEvent = false;
    int m_resetCount = 0;
    // versions
    int m_apiVersion = kInitialApiVersion;
    // render mode
    bool m_renderModeKnown = false;
    RenderMode m_renderMode = RenderMode::Auto;
    bool m_depthAndStencil = false;
    bool m_depthAndStencilKnown = false;
    Context3DProvider* m_context3DProvider = nullptr;
    int m_renderDepth = 0;
    // throttle
    int32_t m_scriptHolds = 0;
    int32_t m_platformHolds = 0;
    uint32_t m_throttlePolicy = 0;
    int32_t m_playTimerOverride = 0;
    bool m_active = true;
    bool m_throttled = false;
    // play timer
    int m_playTimerRuns = 0;
    int32_t m_playTimerInterval = 0;
    // script time
    std::unique_ptr<ScriptTime> m_scriptTime;
    bool m_showRedrawRegions = false;
    uint32_t m_redrawRegionColour = 0xffff0000;
    int m_wholeStageRepaints = 0;
    std::vector<std::unique_ptr<WeakBinding>> m_weakBindings;
    // prompts and cursor
    bool m_cursorHidden = false;
    bool m_cursorHidePending = false;
    bool m_cursorDeferral = false;
    bool m_fullScreenAllowed = true;
    bool m_fullScreenInteractiveAllowed = true;
    uint8_t m_inputMode = 0;
    bool m_hostClosing = false;
    bool m_executeInBackground = false;
    bool m_keepAwake = false;
    platform::IdleTimer m_idleTimer;
    int32_t m_activeVideoCount = 0;
    bool m_scrubbing = false;
    // events
    std::vector<EventListener*> m_eventListeners;
    // URL requests, streams and security
    std::unique_ptr<PlayerRequests> m_requests;
    std::unique_ptr<PlayerSecurity> m_security;
    std::unique_ptr<ThreadList> m_threadList;
    std::unique_ptr<storage::SharedObjectList> m_sharedObjects;
    std::unique_ptr<BackgroundWorkSlot> m_backgroundWork;
    std::unique_ptr<PlatformDragManager> m_dragManager;
    DebuggerConnection* m_debugger = nullptr;
    bool m_forcesOwnBase = false;
    // display tree
    DisplayTreeState m_displayTree;
    PlayerInputState m_input;
    PlayerFocusState m_focusState;
    PlayerStageState m_stageState;
    View* m_mainView = nullptr;
    int m_openViews = 0;
    std::unique_ptr<PlatformObjectFactory> m_platformObjects;
    std::unique_ptr<CameraInstances> m_cameraInstances;
    std::unique_ptr<FileReferences> m_fileReferences;
    std::unique_ptr<NetMonitors> m_netMonitors;
    // entry
    int m_entryDepth = 0;
    bool m_shutdownDone = false;
    bool m_shutdownRequested = false;
};

void DoPlay(CorePlayer* player, int timerDriven, int ignored);

} // namespace coreplayer
