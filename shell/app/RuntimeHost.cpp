#include "shell/app/RuntimeHost.h"

#include "gc/collector/GC.h"
#include "gc/heap/GCAutoEnter.h"
#include "gc/heap/HeapEnterFrame.h"
#include "gc/heap/GCHeap.h"
#include "base/vmpi/VMPILog.h"
#include "player/core/globals/CTGlobals.h"
#include "player/core/globals/DiagnosticLog.h"
#include "player/core/globals/ProcessHeap.h"
#include "player/core/platform/CTPlayer.h"
#include "player/core/platform/CTPlayerFactory.h"
#include "platform/threads/ProcessorCount.h"
#include "shell/app/ContentVersion.h"

#include <cstdlib>

namespace runtime {

namespace {

std::vector<Deleteable*>*& deleteables()
{
    static std::vector<Deleteable*>* list = nullptr;
    return list;
}

} // namespace

Deleteable::Deleteable()
{
    if (!deleteables())
        deleteables() = new std::vector<Deleteable*>();
    deleteables()->push_back(this);
}

void Deleteable::deleteAll()
{
    std::vector<Deleteable*>* list = deleteables();
    deleteables() = nullptr;
    if (!list)
        return;
    for (Deleteable* object : *list)
        delete object;
    delete list;
}

size_t Deleteable::count()
{
    return deleteables() ? deleteables()->size() : 0;
}

} // namespace runtime

namespace shell {

PlatformHost::PlatformHost(const coreplayer::GlobalsOptions& options)
    : m_globals(std::make_unique<coreplayer::CTGlobals>(options)), m_runtime(QRIRuntime::current())
{
    m_globals->startup();
}

PlatformHost::~PlatformHost() { m_globals->terminate(); }

namespace {

coreplayer::GlobalsOptions globalsOptions(const QVXPlayer::Options& options)
{
    coreplayer::GlobalsOptions globals;
    globals.sandboxRoot = options.sandboxRoot;
    globals.clock = options.clock;
    globals.isDebugger = options.debuggerMode;
    globals.renderWorkersOff = options.renderWorkers == 0;
    if (options.renderWorkers > 0)
        platform::PlatformSetProcessorCount(options.renderWorkers + 1);
    return globals;
}

} // namespace

QVXPlayer::QVXPlayer(const Options& options, KKgc::GC* gc)
    : PlatformHost(globalsOptions(options)), m_gc(gc)
{
    coreplayer::installCTPlayerFactory();
    if (gc)
        m_player = static_cast<coreplayer::CTPlayer*>(globals().createPlayer(gc, nullptr));
}

QVXPlayer::~QVXPlayer()
{
    // A player that shut itself down is gone already; one torn down here
    // left the registry but is still there, holding its share of the
    // globals, which it gives back as it goes.
    if (m_player && (m_tornDown || coreplayer::CorePlayer::isRegistered(m_player)))
        delete m_player;
    m_player = nullptr;
}

void QVXPlayer::teardownPlayer()
{
    if (m_player && coreplayer::CorePlayer::isRegistered(m_player) && !m_player->isClosing()) {
        m_player->teardown();
        m_tornDown = true;
    }
}

bool Runtime::checkContentVersion(const std::string& url, int32_t namespaceVersion)
{
    if (!m_player)
        return false;
    int32_t contentVersion = m_player->applicationContentVersion();
    if (!shell::checkContentVersion(m_player->globals().fileManager(), url, namespaceVersion, m_maxQVXMajorVersion,
            contentVersion))
        return false;
    m_player->setApplicationContentVersion(contentVersion);
    return true;
}

namespace {

QRIRuntime* s_host = nullptr;
// The process heap was made by the launch: the exit handler destroys it.
bool s_ownsHeap = false;
// What the heap logged when it was made, for the globals' log.
std::string s_heapLines;

void exitHandlerAtExit()
{
    QRIRuntime::runExitHandler();
}

} // namespace

QRIRuntime& QRIRuntime::instance()
{
    static bool registered = false;
    if (!s_host) {
        s_host = new QRIRuntime();
        if (!registered) {
            std::atexit(&exitHandlerAtExit);
            registered = true;
        }
    }
    return *s_host;
}

QRIRuntime* QRIRuntime::current()
{
    return s_host;
}

bool QRIRuntime::runExitHandler()
{
    QRIRuntime* host = s_host;
    if (!host)
        return false;
    s_host = nullptr;
    delete host;
    if (s_ownsHeap) {
        s_ownsHeap = false;
        (void)KKgc::GCHeap::destroy();
    }
    return true;
}

bool QRIRuntime::createProcessHeap()
{
    constexpr uint32_t kLaunchHeapPages = 256;
    // The heap's own lines wait for the globals' log, which knows where
    // they go once the settings are read.
    coreplayer::DiagnosticLog held;
    if (!coreplayer::createProcessHeap(kLaunchHeapPages, false))
        return false;
    s_heapLines = held.held();
    s_ownsHeap = true;
    return true;
}

void QRIRuntime::setExitCode(int32_t code)
{
    m_exitCode = code;
    if (m_delegate) {
        m_delegate->setExitCode(code);
        m_delegate->setInSystemInitiatedExitSequence(false);
    }
}

void QRIRuntime::cancelExit()
{
    if (m_delegate)
        m_delegate->setInSystemInitiatedExitSequence(false);
}

QRIRuntime::QRIRuntime()
{
    KKgc::GCHeap::initGlobalLockOnce();
    // No heap (or one that is aborting): the host stays without a
    // collector and initialisation makes nothing.
    KKgc::HeapEnterFrame frame;
    if (frame.isRefused() || !KKgc::GCHeap::instance())
        return;
    frame.run([&] { m_gc = std::make_unique<KKgc::GC>(KKgc::GCHeap::instance()); });
}

bool QRIRuntime::applicationHostInitialise(const std::string& startDirectory, const std::string&, bool debuggerMode,
    bool debugBuiltins, const std::string* debugHost, int)
{
    if (!m_gc || m_qvxPlayer)
        return false;
    KKgc::HeapEnterFrame frame;
    if (frame.isRefused())
        return false;
    QVXPlayer::Options options = m_playerOptions;
    options.debuggerMode = debuggerMode;
    frame.run([&] { m_qvxPlayer = std::make_unique<QVXPlayer>(options, m_gc.get()); });
    if (m_qvxPlayer && !s_heapLines.empty()) {
        VMPI_debugLog(s_heapLines.c_str());
        s_heapLines.clear();
    }
    if (!m_qvxPlayer || !m_qvxPlayer->player())
        return false;
    return runtimeInitialise(startDirectory, debuggerMode, debugBuiltins, debugHost, m_qvxPlayer->player());
}

QRIRuntime::~QRIRuntime()
{
    KKgc::HeapEnterFrame frame;
    auto destroy = [&] {
        if (m_qvxPlayer) {
            KKgc::GCAutoEnter enter(m_gc.get());
            // What the application had goes before its player's teardown.
            releaseApplication();
            m_qvxPlayer->teardownPlayer();
        }
        releaseReferences();
        m_player = nullptr;
        if (m_gc) {
            KKgc::GCAutoEnter enter(m_gc.get());
            m_gc->collect();
        }
        runtime::Deleteable::deleteAll();
        // The collector's last collection finalizes display nodes and
        // streams that still read the torn-down player and the globals:
        // the player (its roots and hooks gone with its teardown) and then
        // the globals go after the collector.
        m_gc.reset();
        m_qvxPlayer.reset();
    };
    if (frame.isRefused()) {
        // No heap to enter (the process is ending): the player and the
        // collector live in it and are left; what does not need it goes.
        runtime::Deleteable::deleteAll();
        (void)m_qvxPlayer.release();
        (void)m_gc.release();
        return;
    }
    frame.run(destroy);
}

} // namespace shell
