// Workers of a played movie and the application services: a worker's core
// gets services made from its parent core's (PlatformAppServices::
// forWorker), and WorkerDomain.createWorker's privilege flag decides the
// sandbox of the worker's content and whether its services let the
// worker's root content through every permission. The workers run the
// workertest block's PrivilegeGuestRoot on threads of their own, started
// by PrivilegeHostRoot's code.

#include "tests/player/session/SessionRun.h"
#include "tests/player/session/WorkerMovies.h"

#include "player/vm/oxmcore/AppServices.h"
#include "player/vm/oxmcore/PlayerOxmCore.h"
#include "player/vm/realm/ScriptMovie.h"
#include "player/session/SessionWorkers.h"
#include "scriptblocks/workertest/WorkertestBlockIds.h"
#include "shell/app/PlatformAppServices.h"
#include "vm/core/compiledblocks/CompiledBlockRegistry.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

namespace shell {
namespace {

using coreplayer::test::SessionRun;

// The privilege host with the privilege guest's movie as its bytes.
std::vector<uint8_t> hostMovie()
{
    const std::vector<uint8_t> guest = coreplayer::test::workerMovie("PrivilegeGuestRoot");
    return coreplayer::test::workerMovie("PrivilegeHostRoot", &guest);
}

// A root session loaded from 'url' with its workers; with 'services' the
// root core has the platform's application services (over a toplevel of
// an application movie of its own, as the runtime host makes it) before
// the host's code starts the workers.
class PrivilegeRun {
public:
    PrivilegeRun(const std::string& url, bool services)
        : run(hostMovie(), true, [&](coreplayer::PlayerSession& session) {
            if (services) {
                coreplayer::PlayerOxmCore& core = session.core();
                coreplayer::PlayerOxmCoreEnterScope current(&core, coreplayer::PlayerOxmCoreEnterScope::WatchdogEntry::No);
                KKgc::GC* gc = session.player().gc();
                m_realm = std::make_unique<coreplayer::SecurityRealm>(gc);
                m_movie = std::make_unique<coreplayer::ScriptMovie>(gc, m_realm.get(), "app:/", 23);
                coreplayer::setAppServices(core, std::make_unique<PlatformAppServices>(core, *core.toplevelFor(*m_movie)));
            }
            m_workers = std::make_unique<coreplayer::SessionWorkers>(session, url, nullptr);
        })
    {
    }
    ~PrivilegeRun()
    {
        if (m_workers)
            m_workers->finish(true);
        coreplayer::PlayerEntryGuard::enter(run.player(), [&] {
            coreplayer::setAppServices(run.session().core(), nullptr);
            m_movie.reset();
            if (m_realm)
                m_realm->clear();
            m_realm.reset();
        });
    }

private:
    std::unique_ptr<coreplayer::SecurityRealm> m_realm;
    std::unique_ptr<coreplayer::ScriptMovie> m_movie;
    std::unique_ptr<coreplayer::SessionWorkers> m_workers;

public:
    // The host's constructor has returned once both workers replied.
    SessionRun run;
};

TEST(WorkerServices, AWorkersCoreGetsServicesAndItsSandboxFromThePrivilegeFlag)
{
    qorex::ScopedCompiledBlock code(&qorex::scriptblocks::workertest::descriptor);
    const struct {
        const char* name;
        std::string url;
        bool services;
        std::vector<std::string> lines;
    } cases[] = {
        // Without the flag the worker's content is local with network: its
        // services refuse it the file path and the camera, and its URLs
        // resolve by the player's own rule (File refuses it the reading the
        // canonical form needs). With the flag it is application content
        // sharing its root content's domain: the path, the camera (no
        // application permission, passed as the root content's) and the
        // canonical URL inside the bundle.
        {"application content with services", "app:/main.qvx", true,
            {"privileged=false sandbox=localWithNetwork services=yes path=SecurityError #0 camera=refused resolved=app:/dir/../b c.png",
             "privileged=true sandbox=application services=yes path=ok camera=allowed resolved=app:/b%20c.png"}},
        // A parent without services gives its workers none: the player's
        // own rules answer.
        {"application content without services", "app:/main.qvx", false,
            {"privileged=false sandbox=localWithNetwork services=no path=SecurityError #0 camera=unasked resolved=app:/dir/../b c.png",
             "privileged=true sandbox=application services=no path=ok camera=unasked resolved=app:/dir/../b c.png"}},
        // Content that has not the application's privileges cannot give
        // them to its workers.
        {"web content", "http://example.com/main.qvx", true,
            {"privileged=false sandbox=localWithNetwork services=yes path=SecurityError #0 camera=refused resolved=http://example.com/dir/../b c.png",
             "privileged=true sandbox=localWithNetwork services=yes path=SecurityError #0 camera=refused resolved=http://example.com/dir/../b c.png"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        PrivilegeRun privileges(c.url, c.services);
        EXPECT_EQ(privileges.run.lines, c.lines);
    }
}

} // namespace
} // namespace shell
