#include "player/core/globals/CTGlobals.h"

#include "render/raster/glyphs/GlyphImage.h"

#include "base/Clock.h"
#include "base/FatalStop.h"
#include "base/fixedmath/PlatformTimer.h"
#include "base/text/strings/ZolvoString.h"
#include "base/vmpi/VMPIThreads.h"
#include "gc/collector/GC.h"
#include "gc/heap/GCAutoEnter.h"
#include "gc/heap/HeapEnterFrame.h"
#include "gc/heap/GCHeap.h"
#include "gc/util/locks/PlatformCriticalSectionLock.h"
#include "media/sound/microphone/MicrophoneManager.h"
#include "media/sound/mixer/SoundMix.h"
#include "media/sound/output/AudioQueueOutput.h"
#include "media/sound/stream/StreamAudioSupport.h"
#include "net/netinfo/ProxyServer.h"
#include "platform/audioqueue/AudioBackEnd.h"
#include "media/capture/devices/PlatformCameraManager.h"
#include "platform/files/CTFileManager.h"
#include "platform/threads/BackgroundThreadManager.h"
#include "platform/threads/ThreadLog.h"
#include "player/core/config/ConfigFiles.h"
#include "player/core/globals/DiagnosticLog.h"
#include "player/core/globals/ListedPlayer.h"
#include "player/core/globals/LogCategories.h"
#include "player/core/globals/PlayerFactoryRegistry.h"
#include "player/core/globals/PlayerList.h"
#include "player/core/globals/ProcessHeap.h"
#include "player/core/globals/TextEngineSlot.h"
#include "player/core/globals/CTVirtualGlobals.h"

#include <cstdarg>
#include <cstdio>
#include <mutex>

namespace coreplayer {

using KKgc::GCHeap;
using KKgc::MemoryStatus;
using KKgc::PlatformCriticalSectionLock;

// Memory pressure gives free pages back; an abort is remembered.
class OOMListener final : public KKgc::MemoryStatusListener {
public:
    explicit OOMListener(CTGlobals& globals) : m_globals(globals) { }
    void memoryStatusChange(MemoryStatus, MemoryStatus newStatus) override
    {
        if (newStatus == MemoryStatus::SoftLimit) {
            if (GCHeap* heap = GCHeap::instance())
                heap->decommit();
        } else if (newStatus == MemoryStatus::Aborting) {
            m_globals.noteOutOfMemory();
        }
    }

private:
    CTGlobals& m_globals;
};

namespace {

std::atomic<CTGlobals*> s_current { nullptr };
// The platform threads' life-event lines go to the players' life-events log.
void logThreadLine(const char* line)
{
    logCategoryMessage(kLogPlayerLifeEvents, "%s", line);
}

} // namespace

CTGlobals* CTGlobals::current()
{
    return s_current.load(std::memory_order_acquire);
}

namespace {
std::atomic<CTGlobals::PlayerFactory> s_defaultPlayerFactory {nullptr};
}

void setDefaultPlayerFactory(CTGlobals::PlayerFactory factory)
{
    s_defaultPlayerFactory.store(factory, std::memory_order_release);
}

CTGlobals::PlayerFactory defaultPlayerFactory()
{
    return s_defaultPlayerFactory.load(std::memory_order_acquire);
}

CTGlobals::CTGlobals(GlobalsOptions options)
    : m_options(std::move(options))
    , m_clock(m_options.clock ? m_options.clock : &base::Clock::system())
    , m_clockStartNanos(m_clock->nowNanos())
    , m_playerFactory(nullptr)
    , m_fileManager(std::make_unique<platform::CTFileManager>(m_options.sandboxRoot))
    , m_speakers(std::make_unique<media::SpeakerManager>())
{
    if (m_options.collectorMode)
        m_collectorConfig.mode = m_options.collectorMode;
}

CTGlobals::~CTGlobals() = default;

void CTGlobals::createOwnedHeap()
{
    if (m_options.ownsHeap && coreplayer::createProcessHeap(kOwnedHeapInitialPages, true))
        m_collectorConfig.budgetFloorPages = kOwnedHeapInitialPages;
}

void CTGlobals::startup()
{
    // The heap's first lines are held until the configuration says where the log goes.
    if (!m_diagnosticLog)
        m_diagnosticLog = std::make_unique<DiagnosticLog>();
    GCHeap::initGlobalLockOnce();
    // Local sandboxes are enforced unless the record was read already.
    if (!m_localTrust.wasRead)
        m_localTrust.enforceLocalSandboxes = true;
    m_startTime = base::wallMillis();
    // The platform timer counts from here (a stamp taken earlier stays).
    (void)base::PlatformGetStartTimeMicros();
    createOwnedHeap();
    if (!m_globalsLock)
        m_globalsLock = std::make_unique<TMutex>();
    PlayerList::setInstance(nullptr);
    m_memoryListener.reset();
    m_outOfMemorySeen.store(false, std::memory_order_relaxed);
    m_settings.heapSoftLimitPages = 0;
    m_settings.heapHardLimitPages = 0;
}

void CTGlobals::initialize()
{
    PlatformCriticalSectionLock hold(*m_globalsLock);
    if (m_initializationCount == 0)
        build();
    ++m_initializationCount;
}

void CTGlobals::shutdown()
{
    PlatformCriticalSectionLock hold(*m_globalsLock);
    if (m_initializationCount == 0 || --m_initializationCount > 0)
        return;
    release();
}

void CTGlobals::build()
{
    // Keep an aborted heap alive while the globals are initialised.
    GCHeap* heap = GCHeap::instance();
    if (heap) {
        heap->addHold();
        m_holdsHeap = true;
    }
    // The player list, the memory listener, the background workers and the
    // proxy server.
    m_playerList = std::make_unique<PlayerList>();
    PlayerList::setInstance(m_playerList.get());
    m_memoryListener = std::make_unique<OOMListener>(*this);
    if (heap)
        heap->addMemoryStatusListener(m_memoryListener.get());
    m_backgroundThreads = std::make_unique<platform::BackgroundThreadManager>(m_pixelStoreLock, 0,
        m_options.renderWorkersOff);
    m_proxyServer = qnet::createSystemProxyServer();
    // The secondary lock, the defaults, the empty paths.
    m_secondaryLock = std::make_unique<TMutex>();
    m_settings = GlobalsSettings();
    m_configDirectory.clear();
    m_gpuInfoFile = "gpu.txt";
    // The platform part: publish, read the files from the bundle.
    s_current.store(this, std::memory_order_release);
    m_virtualGlobals = std::make_unique<CTVirtualGlobals>(*this);
    readConfiguration();
    if (m_diagnosticLog)
        m_diagnosticLog->route(m_traceRedirect != nullptr);
    m_backgroundThreads->setDisabled(m_settings.disableMulticoreRenderer);
    // The logging file manager and the log categories.
    m_loggingFileManager = std::make_unique<platform::CTFileManager>(m_options.sandboxRoot, m_settings.useBrokerProcess);
    setLoggingFileManager(m_loggingFileManager.get());
    setLogCategoryMask(m_settings.logCategoryMask);
    platform::setThreadLogSink(logThreadLine);
}

void CTGlobals::readConfiguration()
{
    std::string directory = m_fileManager->bundleDirectory();
    GCHeap* heap = GCHeap::instance();
    ConfigContext context { m_settings, heap ? &heap->config() : nullptr, m_options.hostForcesTrace,
        m_options.hostFixedTraceName };
    if (m_options.isDebugger || m_options.hostForcesTrace) {
        TraceOptions trace { m_options.hostForcesTrace, m_options.explicitTracePath };
        m_traceRedirect = readUserConfig(*m_fileManager, directory, context, trace);
    }
    readAdminConfig(*m_fileManager, directory, context);
    readOemConfig(*m_fileManager, directory, context);
    m_configDirectory = directory;
}

class CTGlobals::SoundOwner final : public media::SoundMixOwner {
public:
    explicit SoundOwner(CTGlobals& globals) : m_globals(globals) { }
    KKgc::PlatformCriticalSection& soundLock() override { return m_globals.soundLock(); }
    int64_t soundClockMs() const override
    {
        return int64_t((m_globals.clock().nowNanos() - m_globals.clockStartNanos()) / 1000000);
    }

private:
    CTGlobals& m_globals;
};

media::SoundMix* CTGlobals::soundMix()
{
    if (media::AudioQueueOutput* made = m_soundMix.load(std::memory_order_acquire))
        return made;
    PlatformCriticalSectionLock hold(*m_globalsLock);
    if (media::AudioQueueOutput* made = m_soundMix.load(std::memory_order_acquire))
        return made;
    if (!m_soundLock)
        m_soundLock = std::make_unique<TMutex>();
    m_soundOwner = std::make_unique<SoundOwner>(*this);
    // The clocked sinks play on the players' clock (manual in headless runs).
    platform::AudioBackEnd::setClock(m_clock);
    media::AudioQueueOutput* output = media::AudioQueueOutput::create();
    output->init(m_soundOwner.get());
    m_soundMix.store(output, std::memory_order_release);
    return output;
}

media::SoundMix* CTGlobals::soundMixIfMade() const
{
    return m_soundMix.load(std::memory_order_acquire);
}

void CTGlobals::soundClockTick()
{
    if (media::AudioQueueOutput* output = m_soundMix.load(std::memory_order_acquire))
        output->clockTick();
}

void CTGlobals::releaseSoundMix()
{
    media::AudioQueueOutput* output = m_soundMix.exchange(nullptr, std::memory_order_acq_rel);
    if (!output)
        return;
    output->shutdown();
    output->destroy();
    m_soundOwner.reset();
    platform::AudioBackEnd::setClock(nullptr);
}

platform::PlatformCameraManager& CTGlobals::cameraManager()
{
    if (!m_cameraManager)
        m_cameraManager = std::make_unique<platform::PlatformCameraManager>(*m_clock, platform::CameraSources::selected());
    return *m_cameraManager;
}

media::MicrophoneManager& CTGlobals::microphoneManager()
{
    if (!m_microphoneManager) {
        media::MicrophoneManager::Host host;
        host.clock = m_clock;
        host.soundPlaying = [this] {
            media::SoundMix* mix = soundMixIfMade();
            return (mix && mix->isOpen()) || !m_speakers->allSilent();
        };
        m_microphoneManager = std::make_unique<media::MicrophoneManager>(std::move(host));
    }
    return *m_microphoneManager;
}

namespace {

// The object in 'slot', made by 'make' under 'lock' when there is none
// (checked again inside, so one thread makes it).
template<typename T, typename Make>
T* madeOnce(TMutex& lock, std::atomic<T*>& slot, Make make)
{
    if (T* made = slot.load(std::memory_order_acquire))
        return made;
    PlatformCriticalSectionLock hold(lock);
    if (T* made = slot.load(std::memory_order_acquire))
        return made;
    std::unique_ptr<T> object = make();
    slot.store(object.get(), std::memory_order_release);
    return object.release();
}

// Deletes what 'slot' holds under 'lock' (nothing without the lock).
template<typename T>
void destroyMade(TMutex* lock, std::atomic<T*>& slot)
{
    if (!lock)
        return;
    PlatformCriticalSectionLock hold(*lock);
    delete slot.exchange(nullptr, std::memory_order_acq_rel);
}

} // namespace

render::GlyphRasterContext* CTGlobals::glyphRasterContext(GlyphContextMaker make, int32_t movieVersion)
{
    if (!make)
        make = m_glyphContextMaker.load(std::memory_order_acquire);
    return madeOnce(*m_globalsLock, m_glyphRasterContext, [&] {
        return make ? make(*this, movieVersion) : std::unique_ptr<render::GlyphRasterContext>();
    });
}

void CTGlobals::destroyGlyphRasterContext()
{
    destroyMade(m_globalsLock.get(), m_glyphRasterContext);
}

TextEngineSlot* CTGlobals::textEngine(TextEngineMaker make)
{
    return madeOnce(*m_globalsLock, m_textEngine,
                    [&] { return make ? make(*this) : std::unique_ptr<TextEngineSlot>(); });
}

void CTGlobals::destroyTextEngine()
{
    destroyMade(m_globalsLock.get(), m_textEngine);
}

void CTGlobals::release()
{
    // Glyph images are gone with the players whose runs held them.
    destroyGlyphRasterContext();
    // The text engine's faces and records, while the heap their blocks
    // live in is still held.
    destroyTextEngine();
    // Capture threads end before the mixer they look at goes.
    m_microphoneManager.reset();
    // The mixer first: its channels belong to players that are gone.
    releaseSoundMix();
    // The camera devices stop capturing before the heap and workers go.
    m_cameraManager.reset();
    m_proxyServer.reset();
    if (GCHeap* heap = GCHeap::instance(); heap && m_memoryListener)
        heap->removeMemoryStatusListener(m_memoryListener.get());
    m_memoryListener.reset();
    PlayerList::setInstance(nullptr);
    m_playerList.reset();
    m_backgroundThreads.reset();
    m_secondaryLock.reset();
    // Texts and lists; the other settings keep their values until the next build.
    m_settings.traceOutputFileName.clear();
    m_settings.preloadList.clear();
    m_settings.settingsPage.clear();
    m_settings.settingsHost.clear();
    m_settings.avHardwareEnabledDomains.clear();
    m_settings.rtmfpTurnProxy.clear();
    m_settings.enableSocketsTo.clear();
    m_settings.fileUploadEnabledDomains.clear();
    m_settings.fileDownloadEnabledDomains.clear();
    m_settings.autoUpdateVersionUrl.clear();
    m_settings.productDisabled.clear();
    m_settings.productDownloadBaseUrl.clear();
    m_settings.gcOption.clear();
    m_settings.fullScreenExitMessage.clear();
    m_configDirectory.clear();
    m_gpuInfoFile.clear();
    m_traceRedirect.reset();
    if (m_diagnosticLog)
        m_diagnosticLog->route(false);   // the trace log is closed
    platform::setThreadLogSink(nullptr);
    setLoggingFileManager(nullptr);
    m_loggingFileManager.reset();
    setLogCategoryMask(0);
    s_current.store(nullptr, std::memory_order_release);
    m_virtualGlobals.reset();
    // Last: this may destroy an aborted heap.
    if (m_holdsHeap) {
        m_holdsHeap = false;
        if (GCHeap* heap = GCHeap::instance())
            heap->releaseHold();
    }
}

void CTGlobals::terminate()
{
    // A text engine made outside an initialisation goes before the heap.
    destroyTextEngine();
    // The globals lock.
    m_globalsLock.reset();
    // The leak report's file, opened while the heap still exists.
    if (!GCHeap::instance())
        return;
    std::unique_ptr<platform::CTFileHandle> leakFile;
    if (m_settings.enableLeakFile) {
        platform::CTFileManager files(m_options.sandboxRoot);
        std::string folder;
        if (files.logsFolder(folder)) {
            namespace OpenMode = platform::OpenMode;
            leakFile = files.openFile(folder + "/leaks.txt",
                OpenMode::kRead | OpenMode::kWrite | OpenMode::kCreate | OpenMode::kTruncate);
        }
    }
    // The owned heap; what it still held is the leak report.
    if (!m_options.ownsHeap)
        return;
    size_t leaked = GCHeap::destroy();
    if (leakFile) {
        base::ZolvoString text("Leaked bytes: ");
        text.appendInt(int32_t(leaked > INT32_MAX ? INT32_MAX : leaked), 10);
        (void)leakFile->writeChecked(text.c_str(), size_t(text.length()));
    }
}

KKgc::GCConfig CTGlobals::playerCollectorConfig() const
{
    KKgc::GCConfig config = m_collectorConfig;
    config.deferredRefCounting = m_settings.deferredRefCounting;
    config.incrementalValidation = m_settings.incrementalValidation;
    if (!m_settings.incrementalGC)
        config.mode = KKgc::GCConfig::kModeNonIncremental;
    return config;
}

CorePlayer* CTGlobals::createPlayer(KKgc::GC* gc, CorePlayer* parent)
{
    PlayerFactory factory = m_playerFactory ? m_playerFactory : defaultPlayerFactory();
    if (!factory) {
        reportError("no player factory is installed: the program makes no player\n");
        return nullptr;
    }
    createOwnedHeap();
    KKgc::HeapEnterFrame frame;
    if (frame.isRefused())
        return nullptr;
    CorePlayer* player = nullptr;
    bool completed = frame.run([&] {
        // A reference for the duration of the creation, released on the
        // way out also when an out-of-memory abort unwinds through here.
        struct Reference {
            CTGlobals& globals;
            explicit Reference(CTGlobals& g) : globals(g) { globals.initialize(); }
            ~Reference() { globals.shutdown(); }
        } reference(*this);
        // A collector from the settings unless one is given.
        std::unique_ptr<KKgc::GC> made;
        if (!gc) {
            made = std::make_unique<KKgc::GC>(GCHeap::instance(), playerCollectorConfig());
            gc = made.get();
        }
        m_outOfMemorySeen.store(false, std::memory_order_relaxed);
        KKgc::GCAutoEnter enter(gc);
        // The player is made inside its collector. The stack bounds are the thread's, not this frame's: entries from
        // deeper or shallower frames of the thread all lie inside them.
        ListedPlayer* created = factory(*this, gc, parent, made != nullptr);
        made.release();
        created->setListedStackBounds(VMPI_threadStackLimit(), VMPI_threadStackBase());
        player = created->listedPlayer();
    });
    return completed ? player : nullptr;
}

bool CTGlobals::addPlayer(ListedPlayer* player)
{
    PlayerList* list = PlayerList::instance();
    return list && list->add(player);
}

void CTGlobals::removePlayer(ListedPlayer* player)
{
    if (PlayerList* list = PlayerList::instance())
        list->remove(player);
}

void CTGlobals::updatePlatformActivity()
{
    PlatformCriticalSectionLock hold(*m_globalsLock);
    int32_t level = 0;
    if (PlayerList* list = PlayerList::instance()) {
        PlayerList::Iterator iterator(*list);
        while (ListedPlayer* player = iterator.next()) {
            if (player->listedClosing())
                continue;
            if (player->listedScriptThrottleHolds() > 0) {
                level = 1;
                break;
            }
            if (player->listedPlatformThrottleHolds() > 0)
                level = 2;
        }
    }
    // The platform's activity hook has no effect on this platform.
    m_activityLevel.store(level, std::memory_order_relaxed);
}

void CTGlobals::reportError(const char* format, ...)
{
    base::ZolvoString text;
    va_list arguments;
    va_start(arguments, format);
    text.vformat(format, arguments);
    va_end(arguments);
    TMutex* lock = m_secondaryLock.get();
    if (lock)
        lock->enter();
    if (text.c_str())
        fputs(text.c_str(), stderr);
    fflush(stderr);
    if (lock) {
        lock->leave();
        lock->unlock();
    }
}

void CTGlobals::relieveMemoryPressure()
{
    GCHeap* heap = GCHeap::instance();
    if (heap && heap->status() == MemoryStatus::SoftLimit)
        heap->decommit();
}

} // namespace coreplayer

namespace coreplayer {

void CTGlobals::setEnforceLocalSandboxes(bool enforce)
{
    m_localTrust.wasRead = true;
    if (!m_localTrust.locked)
        m_localTrust.enforceLocalSandboxes = enforce;
}

bool CTGlobals::readEnforceLocalSandboxes()
{
    m_localTrust.wasRead = true;
    m_localTrust.locked = true;
    return m_localTrust.enforceLocalSandboxes;
}

namespace {

// 'path' is 'trusted' itself or lies below it (on a path-component boundary).
bool underTrustedPath(std::string_view path, std::string_view trusted)
{
    while (trusted.size() > 1 && trusted.back() == '/')
        trusted.remove_suffix(1);
    if (trusted.empty() || !path.starts_with(trusted))
        return false;
    return path.size() == trusted.size() || trusted.back() == '/' || path[trusted.size()] == '/';
}

} // namespace

int CTGlobals::trustedPathCheck(std::string_view path) const
{
    if (path.empty())
        return 0;
    for (const std::string& trusted : m_settings.adminTrustedPaths) {
        if (underTrustedPath(path, trusted))
            return 3;
    }
    if (m_settings.allowUserLocalTrust) {
        for (const std::string& trusted : m_settings.userTrustedPaths) {
            if (underTrustedPath(path, trusted))
                return 3;
        }
    }
    return 0;
}

const std::string& CTGlobals::settingsHostURL() const
{
    static const std::string kDefault = kDefaultSettingsHostURL;
    return m_settings.settingsHost.empty() ? kDefault : m_settings.settingsHost;
}

const std::string& CTGlobals::settingsSiteURL() const
{
    static const std::string kDefault = kDefaultSettingsSiteURL;
    return m_settings.settingsSite.empty() ? kDefault : m_settings.settingsSite;
}

} // namespace coreplayer
