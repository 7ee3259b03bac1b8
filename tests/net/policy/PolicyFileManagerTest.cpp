// The policy-file manager against nginx on loopback ports: requests from
// another origin decided by the files each server publishes (a granting
// master, meta-policy headers, content types, a file of a directory, a
// redirect off the domain), the ten-second memory of a failed fetch on the
// manual clock, and the policy log file.

#include "platform/urlloading/UrlLoader.h"
#include "player/core/requests/PlayerRequests.h"
#include "player/core/security/PlayerSecurity.h"
#include "player/core/requests/URLRequest.h"
#include "player/core/security/CrossDomainRequest.h"
#include "player/core/security/SecurityContext.h"
#include "player/core/security/SecurityContextTable.h"
#include "player/core/streams/CurlURLStreamProvider.h"
#include "net/policy/PolicyFileManager.h"
#include "tests/net/sockets/LoopbackPeers.h"
#include "tests/net/urlloading/NginxServer.h"
#include "tests/player/core/PlayerTestSupport.h"

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <thread>

namespace coreplayer {
namespace {

using test::PlayerFixture;

// nginx here knows no media types: the tests give each file its own.
constexpr const char* kAsXml = "location = /crossdomain.xml { types { } default_type text/xml; }\n"
                               "location = /a/crossdomain.xml { types { } default_type text/xml; }\n";
constexpr const char* kGrantAll = "<cross-domain-policy><allow-access-from domain=\"*\"/></cross-domain-policy>";

class PolicyFileManagers : public ::testing::Test {
protected:
    PolicyFileManagers()
    {
        // "PolicyFileLog" as the user configuration would set it.
        fixture.settings().policyFileLog = true;
        player = fixture.makePlayer();
        player->rootMovie().version = 10;
        loader = std::make_unique<StreamLoader>(*player, platform::UrlLoaderSettings {});
        manager = std::make_unique<PolicyFileManager>(*player, *loader);
        player->security().setPolicyFileDecider(manager.get());
        requester = player->security().securityContexts().getContextForContent(UrlResolution("http://other.example/m.qvx"), 10,
            true, 1, nullptr, false, nullptr, true);
    }
    ~PolicyFileManagers() override
    {
        player->security().setPolicyFileDecider(nullptr);
        manager.reset();
        loader.reset();
        delete player;
    }

    qnet::testing::NginxServer& serve(const std::string& locations, const std::string& policy)
    {
        std::filesystem::path folder = std::filesystem::path(fixture.sandbox.sandbox.path(""))
            / ("nginx" + std::to_string(servers.size()));
        servers.push_back(std::make_unique<qnet::testing::NginxServer>(folder, locations));
        qnet::testing::NginxServer& server = *servers.back();
        EXPECT_NE(server.port(), 0u);
        if (!policy.empty())
            std::ofstream(server.root() / "crossdomain.xml") << policy;
        return server;
    }

    // Asks for data at 'url' and runs the manager and the player until it is
    // decided (bounded); -1 while undecided.
    int ask(const std::string& url)
    {
        int decided = -1;
        auto request = std::make_unique<CrossDomainRequest>(player->security().host(), requester, requester->getRealURL(), url,
            DomainMatch::Exact, [&decided](CrossDomainRequest&, bool allowed) { decided = allowed ? 1 : 0; });
        player->security().checkURLRequestSecurity(std::move(request));
        for (int waits = 0; waits < 20000 && decided < 0; ++waits) {
            manager->tick();
            player->tick();
            player->requests().DoURLRequests(false);
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
        return decided;
    }

    std::string policyLog() { return fixture.sandbox.sandbox.read("Documents/Logs/policyfiles.txt"); }
    static size_t count(const std::string& text, const std::string& what)
    {
        size_t n = 0;
        for (size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + 1))
            ++n;
        return n;
    }

    PlayerFixture fixture;
    TestPlayer* player;
    std::unique_ptr<StreamLoader> loader;
    std::unique_ptr<PolicyFileManager> manager;
    SecurityContext* requester = nullptr;
    std::vector<std::unique_ptr<qnet::testing::NginxServer>> servers;
};

#define REQUIRE_NGINX()                                                                                            \
    if (!qnet::testing::NginxServer::available())                                                                  \
    GTEST_SKIP() << "nginx is not installed"

TEST_F(PolicyFileManagers, AGrantingMasterAllowsAndTheLogSaysSo)
{
    REQUIRE_NGINX();
    qnet::testing::NginxServer& server = serve(kAsXml, kGrantAll);
    EXPECT_EQ(ask(server.url("/data.txt")), 1);
    EXPECT_EQ(manager->fetchesStarted(), 1u) << policyLog() << server.accessLog();
    // A second request is decided by the file already read.
    EXPECT_EQ(ask(server.url("/other.txt")), 1);
    EXPECT_EQ(manager->fetchesStarted(), 1u);
    std::string log = policyLog();
    EXPECT_EQ(count(log, "IDS_CONSOLE_PREFIX_OKIDS_CONSOLE_REQUEST_ALLOWED_BY_POLICY\n"), 2u) << log;
    EXPECT_EQ(count(server.accessLog(), "GET /crossdomain.xml 200"), 1u);
}

// A policy file's fetch waits its turn in the player's URL request queue:
// nothing is asked of the server until the queue's drain reaches it.
TEST_F(PolicyFileManagers, AFetchWaitsInThePlayersURLRequestQueue)
{
    REQUIRE_NGINX();
    qnet::testing::NginxServer& server = serve(kAsXml, kGrantAll);
    int decided = -1;
    player->security().checkURLRequestSecurity(std::make_unique<CrossDomainRequest>(player->security().host(), requester, requester->getRealURL(),
        server.url("/data.txt"), DomainMatch::Exact, [&decided](CrossDomainRequest&, bool allowed) { decided = allowed ? 1 : 0; }));
    const size_t before = player->requests().queuedURLRequests();
    manager->tick();
    ASSERT_EQ(player->requests().queuedURLRequests(), before + 1);
    const URLRequest* queued = player->requests().firstQueuedURLRequest();
    for (size_t i = 0; i < before; ++i)
        queued = queued->next;
    EXPECT_EQ(queued->url, server.url("/crossdomain.xml"));
    EXPECT_EQ(queued->securityContext, player->security().securityContexts().getSettingsHostContext());
    EXPECT_EQ(manager->fetchesStarted(), 0u);
    player->requests().DoURLRequests(false);
    EXPECT_EQ(manager->fetchesStarted(), 1u);
    EXPECT_EQ(player->requests().queuedURLRequests(), 0u);
    for (int waits = 0; waits < 20000 && decided < 0; ++waits) {
        manager->tick();
        player->tick();
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    EXPECT_EQ(decided, 1);
    EXPECT_EQ(count(server.accessLog(), "GET /crossdomain.xml 200"), 1u);
}

// A file of 600 KB is read whole by its loader (the granting entry sits in
// the middle: a lost or repeated piece breaks the document, which then
// allows nothing), and the loader is let go at the manager's tick after its
// end, not inside its own report.
TEST_F(PolicyFileManagers, ALargeFileIsReadWholeByItsLoaderWhichGoesOnceItHasEnded)
{
    REQUIRE_NGINX();
    std::string padding;
    for (int line = 0; padding.size() < 300000; ++line)
        padding += "<!-- line " + std::to_string(line) + " of a long comment -->\n";
    qnet::testing::NginxServer& server = serve(kAsXml,
        "<cross-domain-policy>\n" + padding + "<allow-access-from domain=\"*\"/>\n" + padding + "</cross-domain-policy>");
    EXPECT_EQ(manager->liveLoaders(), 0u);
    EXPECT_EQ(ask(server.url("/data.txt")), 1) << policyLog() << server.accessLog();
    EXPECT_EQ(manager->fetchesStarted(), 1u);
    EXPECT_EQ(manager->liveLoaders(), 1u) << "ended, not let go inside its own report";
    manager->tick();
    EXPECT_EQ(manager->liveLoaders(), 0u);
    EXPECT_EQ(count(server.accessLog(), "GET /crossdomain.xml 200"), 1u);
}

TEST_F(PolicyFileManagers, MetaPolicyHeadersAndContentTypes)
{
    REQUIRE_NGINX();
    struct Case {
        const char* name;
        std::string locations;
        int decided;
    };
    const Case cases[] = {
        { "header none", "location = /crossdomain.xml { types { } default_type text/xml; add_header X-Permitted-Cross-Domain-Policies none; }\n", 0 },
        { "by-content-type with the policy type",
            "location = /crossdomain.xml { types { } default_type text/x-cross-domain-policy;"
            " add_header X-Permitted-Cross-Domain-Policies by-content-type; }\n",
            1 },
        { "by-content-type with text/xml",
            "location = /crossdomain.xml { types { } default_type text/xml;"
            " add_header X-Permitted-Cross-Domain-Policies by-content-type; }\n",
            0 },
        { "an unacceptable type", "location = /crossdomain.xml { types { } default_type image/png; }\n", 0 },
        { "text/xml and no header: the master counts", kAsXml, 1 },
        { "redirected to another domain", "location = /crossdomain.xml { return 302 http://localhost:$server_port/x.xml; }\n"
                                          "location = /x.xml { types { } default_type text/xml; }\n",
            0 },
    };
    for (const Case& c : cases) {
        qnet::testing::NginxServer& server = serve(c.locations, kGrantAll);
        std::ofstream(server.root() / "x.xml") << kGrantAll;
        // Each server stands for a host of its own, but all share
        // 127.0.0.1 and so its realm's meta-policy: start it afresh.
        SecurityDomain* realm = player->security().securityContexts().realmForHost(server.url("/"));
        ASSERT_NE(realm, nullptr);
        realm->httpMetaPolicy = MetaPolicy::NotSet;
        realm->httpMetaPolicySource = MetaPolicySource::NotSet;
        EXPECT_EQ(ask(server.url("/data.txt")), c.decided) << c.name;
    }
    std::string log = policyLog();
    // The redirect to another domain is refused before it is followed: the
    // load's content is not on this machine and the target is (a page from
    // elsewhere is never led onto loopback), so no response of the other
    // domain arrives to be reported as a cross-domain file.
    EXPECT_EQ(count(log, "IDS_CONSOLE_PREFIX_ERRORIDS_CONSOLE_POLICY_FILE_CROSS_DOMAIN\n"), 0u) << log;
    EXPECT_EQ(count(log, "IDS_CONSOLE_PREFIX_ERRORIDS_CONSOLE_BAD_POLICY_FILE_TYPE\n"), 1u) << log;
    EXPECT_EQ(count(log, "IDS_CONSOLE_PREFIX_ERRORIDS_CONSOLE_REQUEST_DENIED_NO_POLICY\n"), 4u) << log;
}

TEST_F(PolicyFileManagers, AFileOfADirectoryCoversItsSubdirectoriesOnly)
{
    REQUIRE_NGINX();
    // The master grants nothing itself but lets the host's other files count.
    qnet::testing::NginxServer& server
        = serve(kAsXml, "<cross-domain-policy><site-control permitted-cross-domain-policies=\"all\"/></cross-domain-policy>");
    std::filesystem::create_directories(server.root() / "a");
    std::ofstream(server.root() / "a" / "crossdomain.xml") << kGrantAll;
    player->security().loadPolicyFile(requester, server.url("/a/crossdomain.xml"));
    EXPECT_EQ(ask(server.url("/a/b/x")), 1);
    EXPECT_EQ(ask(server.url("/b/x")), 0);
    EXPECT_EQ(manager->fetchesStarted(), 2u) << "the directory's file and the master";
}

TEST_F(PolicyFileManagers, AFailedFetchRefusesForTenSecondsThenIsFetchedAgain)
{
    REQUIRE_NGINX();
    qnet::testing::NginxServer& server = serve(kAsXml, "");
    fixture.setMs(1000);
    EXPECT_EQ(ask(server.url("/data.txt")), 0);
    EXPECT_EQ(count(server.accessLog(), "GET /crossdomain.xml 404"), 1u);

    fixture.setMs(1000 + 9000);
    EXPECT_EQ(ask(server.url("/data.txt")), 0) << "decided without a fetch";
    EXPECT_EQ(manager->fetchesStarted(), 1u);

    // Ten seconds after the failure the file is forgotten: now it exists.
    std::ofstream(server.root() / "crossdomain.xml") << kGrantAll;
    fixture.setMs(1000 + 10000);
    EXPECT_EQ(ask(server.url("/data.txt")), 1);
    EXPECT_EQ(manager->fetchesStarted(), 2u);
    EXPECT_EQ(count(server.accessLog(), "GET /crossdomain.xml 200"), 1u);
}

// A manager the player keeps is destroyed in the player's teardown while
// the player's collector (whose roots its files are) still exists, also
// with a fetch in flight: the request waiting on it is dropped unanswered.
TEST(PolicyFileManagerOwnership, APlayerTearsDownTheManagerItKeepsBeforeItsCollector)
{
    class Watched final : public PolicyFileDecider {
    public:
        Watched(CorePlayer& player, bool& destroyed, bool& collectorThen)
            : m_manager(player, player.requests().streamLoader()), m_player(player), m_destroyed(destroyed), m_collectorThen(collectorThen)
        {
        }
        ~Watched() override
        {
            m_destroyed = true;
            m_collectorThen = m_player.collector() != nullptr;
        }
        int decide(std::unique_ptr<CrossDomainRequest>& request) override { return m_manager.decide(request); }
        void tick() override { m_manager.tick(); }

    private:
        PolicyFileManager m_manager;
        CorePlayer& m_player;
        bool& m_destroyed;
        bool& m_collectorThen;
    };
    // Accepts nothing: the policy fetch waits for ever.
    qnet::testing::Listener silent("127.0.0.1", false);
    ASSERT_GE(silent.descriptor(), 0);
    PlayerFixture fixture;
    TestPlayer* player = fixture.makePlayer();
    player->rootMovie().version = 10;
    bool destroyed = false, collectorThen = false;
    player->security().adoptPolicyFileDecider(std::make_unique<Watched>(*player, destroyed, collectorThen));
    SecurityContext* requester = player->security().securityContexts().getContextForContent(
        UrlResolution("http://other.example/m.qvx"), 10, true, 1, nullptr, false, nullptr, true);
    int decided = -1;
    const std::string url = "http://127.0.0.1:" + std::to_string(silent.port()) + "/data.txt";
    player->security().checkURLRequestSecurity(std::make_unique<CrossDomainRequest>(player->security().host(), requester, requester->getRealURL(), url,
        DomainMatch::Exact, [&decided](CrossDomainRequest&, bool allowed) { decided = allowed ? 1 : 0; }));
    for (int waits = 0; waits < 10000 && !silent.hasPendingConnection(); ++waits) {
        player->security().policyFileDecider()->tick();
        player->tick();
        player->requests().DoURLRequests(false);
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    ASSERT_TRUE(silent.hasPendingConnection()) << "the policy file was never asked for";
    EXPECT_EQ(decided, -1);
    delete player;
    EXPECT_TRUE(destroyed);
    EXPECT_TRUE(collectorThen);
    EXPECT_EQ(decided, -1);
}

} // namespace
} // namespace coreplayer
