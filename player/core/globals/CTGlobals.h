#pragma once
// The player's process globals: the settings of the configuration files,
// the process page heap when the creator owns it, the globals locks, the
// memory-status listener, the player list and the making of players.
//
// Life: construct, startup(), any number of initialize()/shutdown() pairs
// (the first builds, the last releases; every player holds one pair), then
// terminate(), which puts every process-wide static back as it found it, so
// that globals can be made and ended many times in one process.
//
// Lock order, outermost first: the globals lock, the player-list lock, the
// secondary lock; the page heap's global spin lock is innermost and nothing
// is called while it is held. The globals' spin lock (the pixel-store lock)
// is innermost among the bitmap locks (after the bitmap cache's and a bitmap
// core's) and also guards taking background workers; nothing is called
// while it is held either.

#include "base/SpinLock.h"
#include "base/fixedmath/FastRandom.h"
#include "gc/config/GCConfig.h"
#include "gc/util/locks/PlatformCriticalSection.h"
#include "player/core/config/GlobalsSettings.h"
#include "player/core/async/ASyncManager.h"

#include <atomic>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

namespace base { class Clock; }
namespace qnet { class ProxyServer; }
namespace KKgc { class GC; }
namespace platform {
class BackgroundThreadManager;
class CTFileManager;
class PlatformCameraManager;
}

namespace media {
class AudioQueueOutput;
class MicrophoneManager;
class SpeakerManager;
class SoundMix;
}

namespace render { class GlyphRasterContext; }

namespace coreplayer {

class CorePlayer;
class DiagnosticLog;
class ListedPlayer;
class TextEngineSlot;
class OOMListener;
class PlayerList;
class TraceRedirect;
class VirtualGlobals;

using TMutex = KKgc::PlatformCriticalSection;

struct GlobalsOptions {
    // The sandbox of the platform file manager; the configuration files
    // are read from its bundle directory.
    std::string sandboxRoot;
    // The host's debugging flag: kk.cfg is read only with it (or with
    // host-forced trace output).
    bool isDebugger = false;
    // These globals create and own the process page heap.
    bool ownsHeap = false;
    // Host-forced trace output, its explicit trace path (empty: the Logs
    // folder) and a host-fixed trace file name.
    bool hostForcesTrace = false;
    std::string explicitTracePath;
    bool hostFixedTraceName = false;
    // The clock of the players (null: the system's monotonic clock); a
    // base::ManualClock makes headless runs deterministic.
    const base::Clock* clock = nullptr;
    // Render workers off: the background worker pool is made without
    // workers, so paints, filters and conversions run on the calling thread
    // (their output is the same either way).
    bool renderWorkersOff = false;
    // Deterministic mode: background work items run on the thread that
    // queues them, with no worker thread.
    bool backgroundWorkOnCallingThread = false;
    // The players' collector mode (KKgc::GCConfig::kMode*); 0 keeps the
    // default. Greedy collects on every allocation, for stress runs.
    uint32_t collectorMode = 0;
};

class CTGlobals {
public:
    static constexpr uint32_t kOwnedHeapInitialPages = 512;
    static constexpr uint32_t kOutOfMemoryExitStatus = 128;

    explicit CTGlobals(GlobalsOptions options);
    ~CTGlobals();
    CTGlobals(const CTGlobals&) = delete;
    CTGlobals& operator=(const CTGlobals&) = delete;

    // Once, after construction: the owned heap (when none exists) and the
    // globals lock. Stops the process when the heap's cookie cannot be drawn.
    void startup();
    // The process's diagnostic log from startup on (null before).
    const DiagnosticLog* diagnosticLog() const { return m_diagnosticLog.get(); }
    void initialize();
    void shutdown();
    // After the last player is gone: the leak report and the owned heap.
    void terminate();

    // Null when the heap refuses entry (absent or aborted) or an
    // out-of-memory abort hits during creation; the initialisation count is
    // then unchanged. Without 'gc' the player gets a collector of its own,
    // configured from the settings. The player records the calling thread's
    // stack bounds. Delete the player to end it.
    CorePlayer* createPlayer(KKgc::GC* gc, CorePlayer* parent);
    // The platform player createPlayer makes, as its list entry; unset, the
    // process's default (PlayerFactoryRegistry.h), which the program installs.
    using PlayerFactory = ListedPlayer* (*)(CTGlobals& globals, KKgc::GC* gc, CorePlayer* parent, bool ownsGC);
    void setPlayerFactory(PlayerFactory factory) { m_playerFactory = factory; }

    bool addPlayer(ListedPlayer* player);
    void removePlayer(ListedPlayer* player);

    // 1 when a player that is not closing holds a script throttle, else 2
    // when one holds a platform throttle, else 0.
    void updatePlatformActivity();
    int32_t activityLevel() const { return m_activityLevel.load(std::memory_order_relaxed); }

    // Formats (base::ZolvoString::vformat directives) and writes to standard
    // error, flushed, under the secondary lock.
    void reportError(const char* format, ...);

    // The heap reported an abort since start-up or the last player creation.
    bool outOfMemorySeen() const { return m_outOfMemorySeen.load(std::memory_order_relaxed); }
    void noteOutOfMemory() { m_outOfMemorySeen.store(true, std::memory_order_relaxed); }
    // Gives free pages back when the heap is under memory pressure.
    void relieveMemoryPressure();

    int32_t initializationCount() const { return m_initializationCount; }
    const GlobalsOptions& options() const { return m_options; }
    GlobalsSettings& settings() { return m_settings; }
    const GlobalsSettings& settings() const { return m_settings; }
    // The collector settings players made here get.
    KKgc::GCConfig playerCollectorConfig() const;
    const std::string& configDirectory() const { return m_configDirectory; }
    const platform::CTFileManager& fileManager() const { return *m_fileManager; }
    // Made by the first initialize, gone with the last shutdown.
    const platform::CTFileManager* loggingFileManager() const { return m_loggingFileManager.get(); }
    int64_t startTime() const { return m_startTime; }
    // The players' clock and its reading at construction (time 0 of getTimer).
    const base::Clock& clock() const { return *m_clock; }
    uint64_t clockStartNanos() const { return m_clockStartNanos; }
    // The platform services object (sensor sources, screen DPI): made by
    // the first initialize, gone with the last shutdown; null outside.
    VirtualGlobals* virtualGlobals() const { return m_virtualGlobals.get(); }
    // The registry of asynchronous objects.
    ASyncManager& asyncManager() { return m_asyncManager; }
    // The globals' spin lock: guards the lock count and dirty rectangle of
    // every pixel store and the taking of background workers.
    base::SpinLock& pixelStoreLock() { return m_pixelStoreLock; }
    // The process's background workers: made by the first initialize (the
    // DisableMulticoreRenderer setting applied), gone with the last shutdown;
    // null outside.
    platform::BackgroundThreadManager* backgroundThreads() const { return m_backgroundThreads.get(); }

    // The process's glyph raster context (the classic text field's glyph
    // images and distance fields), made on first use by 'make' under the
    // globals lock (checked again inside) and destroyed with the last
    // shutdown or by destroyGlyphRasterContext; glyphRasterContextIfMade is
    // null until then.
    // A null 'make' uses the maker installed by setGlyphContextMaker (the
    // composition root's, for code below the classic text); none installed
    // gives null.
    using GlyphContextMaker = std::unique_ptr<render::GlyphRasterContext> (*)(CTGlobals& globals, int32_t movieVersion);
    render::GlyphRasterContext* glyphRasterContext(GlyphContextMaker make, int32_t movieVersion);
    void setGlyphContextMaker(GlyphContextMaker make) { m_glyphContextMaker.store(make, std::memory_order_release); }
    render::GlyphRasterContext* glyphRasterContextIfMade() const { return m_glyphRasterContext.load(std::memory_order_acquire); }
    void destroyGlyphRasterContext();

    // The process's text engine (TextEngineSlot.h), made on first use by
    // 'make' under the globals lock (checked again inside) and destroyed
    // with the last shutdown, before these globals let the page heap go:
    // the engine's blocks live in the heap. textEngineIfMade is null until
    // then and after.
    using TextEngineMaker = std::unique_ptr<TextEngineSlot> (*)(CTGlobals& globals);
    TextEngineSlot* textEngine(TextEngineMaker make);
    TextEngineSlot* textEngineIfMade() const { return m_textEngine.load(std::memory_order_acquire); }
    void destroyTextEngine();
    // The globals' recursive critical section (outermost of the globals locks).
    TMutex& globalsLock() { return *m_globalsLock; }

    // The process's fast pseudo-random source (window names and the like;
    // nothing that needs unpredictability). Main thread only.
    base::FastRandomState& fastRandom() { return m_fastRandom; }

    // Set while a mouse button is down in any view of the process.
    bool mouseButtonDown() const { return m_mouseButtonDown; }
    void setMouseButtonDown(bool down) { m_mouseButtonDown = down; }

    // The process's sound mixer over the platform audio output, made on
    // first use (under the globals lock) and shut down with the last
    // shutdown; soundMixIfMade is null until then. Its sound lock is
    // recursive; the output's callback takes the platform entry guard first,
    // then this lock.
    media::SoundMix* soundMix();
    media::SoundMix* soundMixIfMade() const;
    KKgc::PlatformCriticalSection& soundLock() { return *m_soundLock; }
    // Each player tick: the clocked audio sinks play what is due.
    void soundClockTick();

    // The process's camera devices over the selected camera sources
    // (platform::CameraSources), made on first use and gone with the last
    // shutdown. Main thread only.
    platform::PlatformCameraManager& cameraManager();
    // The process's microphone devices over the selected microphone source
    // (platform::MicrophoneSources), made on first use and gone with the
    // last shutdown (their capture threads stop first). Main thread only.
    media::MicrophoneManager& microphoneManager();
    // The system's HTTP proxy for the real-time transport: made (its
    // settings read) by the first initialize, gone with the last shutdown;
    // null outside. Its settings are read again only by refreshSettings.
    // Any thread.
    qnet::ProxyServer* proxyServer() const { return m_proxyServer.get(); }
    // The registry of stream audio players (whether any last received
    // sound); lives as long as the globals. Any thread.
    media::SpeakerManager& speakers() { return *m_speakers; }

    // The test-automation configuration the launch was given (UTF-8), or
    // none; script reads it as Configuration.testAutomationConfiguration.
    const std::optional<std::string>& testAutomationConfiguration() const { return m_testAutomationConfiguration; }
    void setTestAutomationConfiguration(std::optional<std::string> text) { m_testAutomationConfiguration = std::move(text); }

    // The initialised globals of the process, or null.
    static CTGlobals* current();

    // ---- Local trust ----
    // The local-trust record: enforce local sandboxes (1 at start-up unless
    // already read), whether it was read or written, and whether the first
    // sandbox decision has locked it.
    struct LocalTrustRecord {
        bool enforceLocalSandboxes = true;
        bool wasRead = false;
        bool locked = false;
    };
    const LocalTrustRecord& localTrust() const { return m_localTrust; }
    // Changes the value only while the record is not locked.
    void setEnforceLocalSandboxes(bool enforce);
    // The sandbox decision's read: marks the record read and locked.
    bool readEnforceLocalSandboxes();
    // 3 when the local path lies in the administrator's trusted paths, or in
    // the user's while AllowUserLocalTrust is set; else 0.
    int trustedPathCheck(std::string_view path) const;
    // The URL prefix of the online settings pages, and the settings site
    // (scheme and host). Configuration values that nothing contacts.
    const std::string& settingsHostURL() const;
    const std::string& settingsSiteURL() const;
    static constexpr const char* kDefaultSettingsHostURL = "https://settings.zolvo.invalid/";
    static constexpr const char* kDefaultSettingsSiteURL = "https://www.zolvo.invalid";

private:
    void build();
    void release();
    void releaseSoundMix();
    void createOwnedHeap();
    void readConfiguration();

    GlobalsOptions m_options;
    std::optional<std::string> m_testAutomationConfiguration;
    std::unique_ptr<DiagnosticLog> m_diagnosticLog;
    const base::Clock* m_clock;
    uint64_t m_clockStartNanos;
    PlayerFactory m_playerFactory;
    ASyncManager m_asyncManager;
    GlobalsSettings m_settings;
    LocalTrustRecord m_localTrust;
    std::unique_ptr<platform::CTFileManager> m_fileManager;
    std::unique_ptr<platform::CTFileManager> m_loggingFileManager;
    std::unique_ptr<TMutex> m_globalsLock;
    std::unique_ptr<TMutex> m_secondaryLock;
    class SoundOwner;
    std::unique_ptr<TMutex> m_soundLock;
    std::unique_ptr<SoundOwner> m_soundOwner;
    std::atomic<media::AudioQueueOutput*> m_soundMix { nullptr };
    std::unique_ptr<PlayerList> m_playerList;
    std::unique_ptr<OOMListener> m_memoryListener;
    std::unique_ptr<TraceRedirect> m_traceRedirect;
    std::unique_ptr<VirtualGlobals> m_virtualGlobals;
    std::unique_ptr<platform::BackgroundThreadManager> m_backgroundThreads;
    std::unique_ptr<platform::PlatformCameraManager> m_cameraManager;
    std::unique_ptr<media::SpeakerManager> m_speakers;
    std::unique_ptr<media::MicrophoneManager> m_microphoneManager;
    std::unique_ptr<qnet::ProxyServer> m_proxyServer;
    std::string m_configDirectory;
    std::string m_gpuInfoFile;
    KKgc::GCConfig m_collectorConfig;
    int32_t m_initializationCount = 0;
    bool m_holdsHeap = false;
    std::atomic<bool> m_outOfMemorySeen { false };
    std::atomic<int32_t> m_activityLevel { 0 };
    int64_t m_startTime = 0;
    base::SpinLock m_pixelStoreLock;
    std::atomic<render::GlyphRasterContext*> m_glyphRasterContext { nullptr };
    std::atomic<GlyphContextMaker> m_glyphContextMaker { nullptr };
    std::atomic<TextEngineSlot*> m_textEngine { nullptr };
    base::FastRandomState m_fastRandom;
    bool m_mouseButtonDown = false;
};

} // namespace coreplayer
