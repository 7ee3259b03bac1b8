#include "player/session/SessionWorkers.h"
#include "player/core/security/PlayerSecurity.h"

#include "player/core/globals/CTGlobals.h"
#include "player/core/platform/CTPlayer.h"
#include "player/core/platform/CTPlayerIsolate.h"
#include "player/core/security/SecurityContext.h"
#include "player/core/security/SecurityContextTable.h"
#include "player/entry/PlayerEntryGuard.h"
#include "player/vm/oxmcore/AppServices.h"
#include "player/vm/oxmcore/PlayerOxmCore.h"
#include "player/vm/toplevel/PlayerToplevel.h"
#include "player/platformobjects/PlatformObjects.h"
#include "player/session/PlayerSession.h"

#include <memory>
#include <optional>

namespace coreplayer {

namespace {

// What a worker's content counts as until its movie says its own version
// (the context takes the movie's when it loads): script content.
constexpr int32_t kWorkerContentVersion = 9;

// A worker playing the movie of its bytes: its session is made, loaded and
// started when the worker's player is set up, and goes before the player.
class WorkerMovie final : public CTPlayerIsolate {
public:
    WorkerMovie(CTGlobals& globals, std::vector<uint8_t> bytes, const std::string& url, const WorkerLineSink& lines,
        const AppServices* parentServices, const WorkerMovieLauncher::Debugging& debugging)
        : CTPlayerIsolate(globals, std::string()), m_bytes(std::move(bytes)), m_url(url), m_lines(lines), m_parentServices(parentServices),
          m_debugging(debugging)
    {
    }

    void run(qorex::Isolate& isolate, KKgc::GC* gc) override
    {
        CTPlayerIsolate::run(isolate, gc);
        if (!m_session)
            return;
        // A play step shut the player down and took its collector with it:
        // what the session held is gone, so it is left, not torn down.
        m_attached.reset();
        (void)m_blocking.release();
        (void)m_session.release();
    }

    // The session comes first: it makes the player's main display list,
    // which the worker's companion gives its window options record.
    void setUpWorkerPlayer(CTPlayer& player) override
    {
        qorex::Isolate& worker = *isolate();
        const std::string prefix = "worker " + std::to_string(worker.id()) + ": ";
        SessionOptions options;
        options.url = m_url;
        if (m_debugging.agent) {
            options.debugger = m_debugging.setup;
            options.debuggerAgent = m_debugging.agent;
        }
        if (m_lines) {
            options.trace = [this, prefix](std::string_view line) { m_lines(prefix + std::string(line)); };
            options.constructed = [this, prefix](const std::string& name) { m_lines(prefix + "construct: " + name); };
        }
        // The worker's content runs in the sandbox it was made with: the
        // application's, or local with network.
        SecurityContext* context = nullptr;
        PlayerEntryGuard::enter(player, [&] {
            m_session = std::make_unique<PlayerSession>(player, std::move(options));
            const bool privileged = worker.hasApplicationPrivileges();
            context = player.security().securityContexts().makeContext(m_url,
                privileged ? SandboxType::Application : SandboxType::LocalWithNetwork, kWorkerContentVersion);
        });
        CTPlayerIsolate::setUpWorkerPlayer(player);
        if (!m_session)
            return;
        // The worker's scripts run on its core from here on.
        m_attached.emplace(worker, &m_session->core());
        m_blocking = std::make_unique<qorex::WorkerBlockingScope>(&m_session->core(), &worker.aggregate());
        const std::vector<uint8_t> bytes = std::move(m_bytes);
        m_session->enter([&] { m_session->loadBytes(bytes, 0, {}); });
        // Its core's application services come from its parent's, before
        // its first code runs.
        if (m_parentServices) {
            m_session->enter([&] {
                (void)m_session->runAsMovieCode([&](PlayerOxmCore& core, PlayerToplevel& top) {
                    setAppServices(core, m_parentServices->forWorker(core, top, worker.hasApplicationPrivileges(),
                        context ? context->getSecurityDomain(0) : nullptr));
                });
            });
        }
        m_session->enter([&] { m_session->start(StageSetup {}); });
    }

    void tearDownWorkerPlayer(CTPlayer& player) override
    {
        if (!m_session)
            return;
        m_blocking.reset();
        m_attached.reset();
        PlayerEntryGuard::enter(player, [&] { m_session.reset(); });
        // An entry the player refused leaves the session to the player's end.
        (void)m_session.release();
    }

protected:
    std::unique_ptr<PlatformObjectFactory> createWorkerCompanion() override
    {
        return std::make_unique<WorkerPlatformObjectFactory>();
    }

private:
    std::vector<uint8_t> m_bytes;
    const std::string m_url;
    const WorkerLineSink m_lines;
    const AppServices* const m_parentServices;
    const WorkerMovieLauncher::Debugging m_debugging;
    std::unique_ptr<PlayerSession> m_session;
    std::optional<qorex::IsolateCoreAttachment> m_attached;
    std::unique_ptr<qorex::WorkerBlockingScope> m_blocking;
};

} // namespace

std::unique_ptr<qorex::WorkerEntry> WorkerMovieLauncher::entryFor(std::vector<uint8_t> code)
{
    // On the starting worker's thread: its core's services, which outlive
    // the workers it starts.
    qorex::Isolate* starter = qorex::Isolate::current();
    auto* parent = starter ? static_cast<PlayerOxmCore*>(starter->core()) : nullptr;
    return std::make_unique<WorkerMovie>(m_globals, std::move(code), m_url, m_lines, parent ? appServices(*parent) : nullptr,
                                         m_debugging);
}

SessionWorkers::SessionWorkers(PlayerSession& session, std::string url, WorkerLineSink lines)
    : m_launcher(session.player().globals(), std::move(url), std::move(lines),
                 { session.debuggerSetup(), session.debuggerAgent() })
    , m_primordial(&session.core(), &m_launcher, m_states.get())
{
    // The root movie's workers may have the application's privileges only
    // when it has them.
    const bool application = sandboxForURL(m_launcher.url()) == SandboxType::Application;
    m_primordial.isolate().setApplicationPrivileges(application);
}

} // namespace coreplayer
