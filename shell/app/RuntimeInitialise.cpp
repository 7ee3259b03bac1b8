// The runtime host's initialisation: what it makes for the application
// before any content loads (the application's movie, the player's VM core,
// the application's context, the root toplevel), what the root content's
// load takes from it (the main movie's context), and their release.

#include "shell/app/RuntimeHost.h"
#include "player/core/security/PlayerSecurity.h"

#include "player/core/platform/CTPlayer.h"
#include "player/core/player/DebuggerSettings.h"
#include "player/core/security/SecurityContextTable.h"
#include "player/core/url/UrlResolution.h"
#include "player/entry/PlayerEntryGuard.h"
#include "player/entry/PlayerScopes.h"
#include "player/vm/oxmcore/PlayerOxmCore.h"
#include "player/vm/realm/ScriptMovie.h"
#include "player/vm/toplevel/PlayerToplevel.h"
#include "shell/app/PlatformAppServices.h"
#include "vm/core/coreservices/CoreErrors.h"
#include "vm/core/domain/DomainEnv.h"
#include "vm/core/errors/Exception.h"
#include "vm/core/errors/ScriptException.h"
#include "vm/core/frames/ExceptionFrame.h"
#include "vm/core/strings/StringCopies.h"
#include "vm/core/frames/StackTrace.h"

namespace shell {

namespace {

// The application's movie is known to the VM core by this URL: the
// application sandbox's origin, which no content has.
constexpr const char* kApplicationMovieURL = "app:/";

// The thrown value, and with a debugger its stack, each with a newline, on
// the core's console; nothing for an error already reported.
void reportInitialisationError(coreplayer::PlayerOxmCore& core, qorex::Exception* e)
{
    if (!e || (core.isDebuggerAttached() && e->hasFlag(qorex::Exception::kDebuggerNotified)))
        return;
    qorex::ExceptionFrame frame(&core);
    try {
        core.consoleWriteLine(qorex::StringUtf8Copy(core.atomToString(e->atom())).data());
        if (core.isDebuggerAttached() && e->stackTrace())
            core.consoleWriteLine(qorex::StringUtf8Copy(e->stackTrace()->format(&core)).data());
    } catch (const qorex::ScriptException&) {
        frame.beginCatch();
    }
}

// The launch's debugger settings: the incoming port (listening unless it
// is -1), and the debug host as the machine, or no prompt for one.
void prepareDebuggerSettings(coreplayer::CorePlayer& player, int32_t incomingPort, const std::string* debugHost)
{
    coreplayer::DebuggerSettings settings = player.readDebuggerSettings();
    settings.port = incomingPort;
    settings.listenForConnection = incomingPort != -1;
    if (debugHost) {
        settings.localhost = false;
        settings.dontShow = false;
        settings.machine = *debugHost;
    } else {
        settings.dontShow = true;
    }
    player.writeDebuggerSettings(settings);
}

} // namespace

Runtime::Runtime() = default;

Runtime::~Runtime()
{
    // The derived host released them while its collector lived; left here
    // they belong to a heap that is gone.
    (void)m_core.release();
    (void)m_appMovie.release();
    (void)m_realm.release();
}

coreplayer::PlayerToplevel* Runtime::toplevel() const { return m_realm ? m_realm->toplevel() : nullptr; }

bool Runtime::runtimeInitialise(const std::string& startDirectory, bool debuggerMode, bool debugBuiltins,
    const std::string* debugHost, coreplayer::CTPlayer* player)
{
    m_debuggerMode = debuggerMode;
    m_player = player;
    if (!player)
        return false;
    bool initialised = false;
    coreplayer::PlayerEntryGuard::enter(*player, [&] {
        m_maxQVXMajorVersion = kInitialMaxMajorVersion;
        KKgc::GC* gc = player->gc();
        // The application's movie, in a realm of its own.
        m_realm = std::make_unique<coreplayer::SecurityRealm>(gc);
        m_appMovie = std::make_unique<coreplayer::ScriptMovie>(gc, m_realm.get(), kApplicationMovieURL, kApplicationMovieVersion);
        // The player's VM core; the root movie keeps the application's
        // version until its content says its own.
        m_core = std::make_unique<coreplayer::PlayerOxmCore>(gc, player, debuggerMode);
        player->setOxmCore(m_core.get());
        player->rootMovie().version = kApplicationMovieVersion;
        // The application sandbox's context: the table's own, asked for
        // again at its origin with the application's content version.
        coreplayer::SecurityContextTable& contexts = player->security().securityContexts();
        (void)contexts.applicationContext();
        m_appSecurityContext = contexts.contextForMovieURL(kApplicationMovieURL, kApplicationContextVersion);
        coreplayer::PlayerOxmCoreEnterScope current(m_core.get(), coreplayer::PlayerOxmCoreEnterScope::WatchdogEntry::No);
        qorex::ExceptionFrame frame(m_core.get());
        try {
            // The root toplevel, the application movie's.
            coreplayer::PlayerToplevel* top = m_core->toplevelFor(*m_appMovie);
            m_currentDirectory = startDirectory;
            // What the core asks the platform about the application.
            coreplayer::setAppServices(*m_core, std::make_unique<PlatformAppServices>(*m_core, *top));
            onRuntimeInitialised(debuggerMode, debugBuiltins);
            if (debuggerMode)
                prepareDebuggerSettings(*player, m_incomingDebugPort, debugHost);
            initialised = true;
        } catch (const qorex::ScriptException&) {
            frame.beginCatch();
            reportInitialisationError(*m_core, m_core->errors().pendingException());
        }
    });
    return initialised;
}

coreplayer::SecurityContext* Runtime::createMainMovieLoader(const std::string& url)
{
    coreplayer::PlayerToplevel* top = toplevel();
    if (!m_player || !top)
        return nullptr;
    coreplayer::UrlResolution resolved(url);
    m_mainSecurityContext = m_player->security().securityContexts().contextForMovieURL(resolved.url(), m_maxQVXMajorVersion);
    if (m_mainSecurityContext) {
        if (coreplayer::SecurityDomain* realm = m_mainSecurityContext->getSecurityDomain(0))
            realm->setScriptDomain(m_realm->domainEnv() ? m_realm->domainEnv()->domain() : nullptr);
    }
    return m_mainSecurityContext;
}

void Runtime::releaseReferences()
{
    m_currentDirectory.clear();
    m_appSecurityContext = nullptr;
    m_mainSecurityContext = nullptr;
}

void Runtime::releaseApplication()
{
    if (!m_core && !m_appMovie && !m_realm)
        return;
    auto release = [&] {
        m_appMovie.reset();
        if (m_realm)
            m_realm->clear();
        m_realm.reset();
        if (m_player && m_player->oxmCore() == m_core.get())
            m_player->setOxmCore(nullptr);
        m_core.reset();
    };
    if (m_player && !coreplayer::CorePlayer::isRegistered(m_player))
        m_player = nullptr;
    if (!m_player) {
        release();
        return;
    }
    const coreplayer::EntryResult result = coreplayer::PlayerEntryGuard::enter(*m_player, release);
    if (result == coreplayer::EntryResult::ShutDown)
        m_player = nullptr;
    if (result != coreplayer::EntryResult::Ran)
        release();
}

} // namespace shell
