// Socket policy files: the URL form, the answer's size and first-element
// rules, and the manager deciding socket requests against a Python policy
// server on the test master port (the manual clock for the time-out).

#include "platform/urlloading/UrlLoader.h"
#include "player/core/security/PlayerSecurity.h"
#include "player/core/globals/CTGlobals.h"
#include "player/core/async/ASyncManager.h"
#include "player/core/security/CrossDomainRequest.h"
#include "player/core/security/SecurityContext.h"
#include "player/core/security/SecurityContextTable.h"
#include "player/core/sockets/TCPSocketStream.h"
#include "player/core/streams/CurlURLStreamProvider.h"
#include "player/entry/PlayerEntryGuard.h"
#include "net/policy/PolicyAnswer.h"
#include "net/policy/PolicyFileManager.h"
#include "net/policy/PolicySocketStream.h"
#include "net/policy/SocketPolicyUrl.h"
#include "tests/net/sockets/LoopbackPeers.h"
#include "tests/player/core/PlayerTestSupport.h"
#include "tests/net/policy/SocketPolicyServer.h"

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <thread>

namespace coreplayer {
namespace {

using test::PlayerFixture;
using test::SocketPolicyServer;

constexpr const char* kGrantAll = "<cross-domain-policy><allow-access-from domain=\"*\" to-ports=\"*\"/></cross-domain-policy>";

TEST(SocketPolicyUrls, TheFormOfASocketPolicyURL)
{
    struct Case {
        const char* url;
        bool ok;
        const char* host;
        int32_t port;
    };
    const Case cases[] = {
        {"xmlsocket://example.com:843", true, "example.com", 843},
        {"XMLSocket://example.com:5000", true, "example.com", 5000},
        {"xmlsocket://010.0.0.1:80", true, "10.0.0.1", 80},
        {"xmlsocket://[::1]:843", true, "[::1]", 843},
        {"xmlsocket://[2001:db8::1]:843", true, "[2001:db8:0:0:0:0:0:1]", 843},
        {"xmlsocket://[::1:843", false, "", 0},
        {"xmlsocket://example.com", false, "", 0},
        {"xmlsocket://example.com:", false, "", 0},
        {"xmlsocket://example.com:0", false, "", 0},
        {"xmlsocket://example.com:65535", true, "example.com", 65535},
        {"xmlsocket://example.com:65536", false, "", 0},
        {"xmlsocket://example.com:843/", false, "", 0},
        {"xmlsocket://example.com:8a", false, "", 0},
        {"xmlsocket://:843", false, "", 0},
        {"xmlsocket://exa..mple:843", false, "", 0},
        {"http://example.com:843", false, "", 0},
        {"tlssocket://example.com:843", false, "", 0},
    };
    for (const Case& c : cases) {
        SocketPolicyUrl parsed;
        const bool ok = parseSocketPolicyUrl(c.url, parsed);
        EXPECT_EQ(ok, c.ok) << c.url;
        // A refused URL has no host or port to compare; the empty string and 0 in its row are
        // fillers.
        if (ok && c.ok) {
            EXPECT_EQ(parsed.host, c.host) << c.url;
            EXPECT_EQ(parsed.port, c.port) << c.url;
        }
    }
    SocketPolicyUrl secure;
    // Each scheme has its own parser, and the two refuse each other's URLs.
    EXPECT_TRUE(parseSecureSocketPolicyUrl("TLSSocket://example.com:843", secure));
    EXPECT_EQ(secure.host, "example.com");
    EXPECT_FALSE(parseSecureSocketPolicyUrl("xmlsocket://example.com:843", secure));
}

// Pads a valid policy with trailing spaces, which the grammar allows after the root, to exactly
// 'size' bytes. 'size' must not be less than the length of kGrantAll, since the unsigned
// difference would wrap to a huge count.
std::string policyOfSize(size_t size)
{
    std::string text = kGrantAll;
    text.append(size - text.size(), ' ');
    return text;
}

TEST(SocketPolicyAnswers, SizeTerminatorAndFirstElement)
{
    using Outcome = PolicyAnswer::Outcome;
    struct Case {
        const char* what;
        std::vector<std::string> pieces;
        std::vector<Outcome> outcomes;
    };
    // The NUL counts towards the limit: 20,479 bytes and the NUL make 20,480 and fit, one more
    // does not. The third row sums to 100 + 20,001 = 20,101 bytes and is still TooBig, so the same
    // bytes may pass or fail by how they were split. "<cro" passes as the possible start of a
    // root, and the second piece, which shows another name, is not held to the first-element rule.
    const std::vector<Case> cases = {
        {"20,480 bytes in one piece", {policyOfSize(20479) + '\0'}, {Outcome::Complete}},
        {"20,481 bytes in one piece", {policyOfSize(20480) + '\0'}, {Outcome::TooBig}},
        {"a piece taking the room and its length past 20,480", {policyOfSize(100), std::string(20000, ' ') + '\0'},
         {Outcome::More, Outcome::TooBig}},
        {"small pieces", {"<cross-domain-policy>", "<allow-access-from domain=\"*\"/>", std::string("</cross-domain-policy>") + '\0'},
         {Outcome::More, Outcome::More, Outcome::Complete}},
        {"another first element", {"<html><body>"}, {Outcome::NotPolicy}},
        {"only the first piece is checked", {"<cro", "ss-x/>"}, {Outcome::More, Outcome::More}},
        {"bytes after the NUL", {std::string(kGrantAll) + '\0' + "junk"}, {Outcome::Complete}},
    };
    PlayerFixture fixture;
    TestPlayer* player = fixture.makePlayer();
    StreamLoader loader(*player, platform::UrlLoaderSettings {});
    PolicyFileManager manager(*player, loader);
    PolicyFile file(manager, nullptr, "xmlsocket://127.0.0.1:843", true);
    for (const Case& c : cases) {
        PolicyAnswer answer([&](std::string_view text) { return file.looksLikePolicy(text); });
        std::vector<Outcome> got;
        for (const std::string& piece : c.pieces) {
            got.push_back(answer.append(reinterpret_cast<const uint8_t*>(piece.data()), uint32_t(piece.size())));
            if (got.back() != Outcome::More)
                break;
        }
        EXPECT_EQ(got, c.outcomes) << c.what;
        if (got.back() == Outcome::Complete) {
            EXPECT_TRUE(file.parse(answer.text())) << c.what << ": the text ends at the NUL";
        }
    }
    delete player;
}

class SocketPolicies : public ::testing::Test {
protected:
    SocketPolicies()
    {
        fixture.settings().policyFileLog = true;
        player = fixture.makePlayer();
        player->rootMovie().version = 13;
        loader = std::make_unique<StreamLoader>(*player, platform::UrlLoaderSettings {});
        manager = std::make_unique<PolicyFileManager>(*player, *loader);
        // The security object is handed a bare pointer, while the manager stays owned by this
        // fixture. The pointer therefore has to be cleared before the manager is destroyed, in the
        // destructor and wherever a test replaces the manager.
        player->security().setPolicyFileDecider(manager.get());
        requester = player->security().securityContexts().getContextForContent(UrlResolution("http://other.example/m.qvx"), 13,
            true, 1, nullptr, false, nullptr, true);
        folder = std::filesystem::path(fixture.sandbox.sandbox.path("")) / "policy";
    }
    ~SocketPolicies() override
    {
        // The port is a process-wide setting, so the default has to come back for the tests that
        // follow; the one on port 843 relies on it. After that the teardown goes from user to
        // used: decider, manager, loader, player.
        setSocketPolicyMasterPort(kDefaultSocketPolicyMasterPort);
        player->security().setPolicyFileDecider(nullptr);
        manager.reset();
        loader.reset();
        delete player;
    }

    // A socket request for 127.0.0.1:'port' whose decision goes to 'decided'.
    void ask(int32_t port, int& decided, const char* host = "127.0.0.1")
    {
        const std::string url = "xmlsocket://" + std::string(host) + ":" + std::to_string(port);
        // The callback can run as late as in a later tick, so 'decided' is held by reference and
        // has to outlive the request. Callers start it at -1; 0 means refused and 1 allowed, which
        // lets them wait for a value of 0 or more.
        auto request = std::make_unique<CrossDomainRequest>(player->security().host(), requester, requester->getRealURL(), url,
            DomainMatch::Exact, [&decided](CrossDomainRequest&, bool allowed) { decided = allowed ? 1 : 0; });
        request->requesterRealUrl = requester->getRealURL();
        request->socketHost = host;
        request->port = port;
        player->security().checkURLRequestSecurity(std::move(request));
    }
    void tick()
    {
        PlayerEntryGuard::enter(*player, [&] {
            manager->tick();
            servicePlayerSockets(*player);
        });
    }
    // The manager's turn of a tick alone, without the socket service after it.
    void managerTurn()
    {
        PlayerEntryGuard::enter(*player, [&] { manager->tick(); });
    }
    // Ticks until 'done' (bounded: about ten seconds of the machine's time).
    bool pumpUntil(const std::function<bool()>& done)
    {
        // One tick is run before the first check, even if the condition already holds. The sleep
        // passes real time only; the player's clock is set by hand, so waiting here cannot bring
        // on a time-out.
        for (int i = 0; i < 10000; ++i) {
            tick();
            if (done())
                return true;
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
        return false;
    }
    std::string policyLog() { return fixture.sandbox.sandbox.read("Documents/Logs/policyfiles.txt"); }

    PlayerFixture fixture;
    TestPlayer* player;
    std::unique_ptr<StreamLoader> loader;
    std::unique_ptr<PolicyFileManager> manager;
    SecurityContext* requester;
    std::filesystem::path folder;
};

TEST_F(SocketPolicies, AnswersOfThePolicyServer)
{
    struct Case {
        const char* mode;
        std::string answer;
        int decided;
        const char* logged;
    };
    // "hold" keeps the connection open after the answer, so that case ends only if the wrong first
    // element is enough to decide. The last row gives a valid policy whose single port is 80, and
    // the target is another port, so the request is refused after a good fetch.
    const std::vector<Case> cases = {
        {"nul", kGrantAll, 1, "IDS_CONSOLE_PREFIX_OKIDS_CONSOLE_REQUEST_ALLOWED_BY_POLICY"},
        {"close", kGrantAll, 1, "IDS_CONSOLE_PREFIX_OKIDS_CONSOLE_REQUEST_ALLOWED_BY_POLICY"},
        // Abandoned at once, while the server still holds the connection.
        {"hold", "<html><body>", 0, "IDS_CONSOLE_PREFIX_WARNINGIDS_CONSOLE_BAD_POLICY_FILE"},
        {"nul", "<cross-domain-policy><allow-access-from domain=\"*\" to-ports=\"80\"/></cross-domain-policy>", 0,
         "IDS_CONSOLE_PREFIX_ERRORIDS_CONSOLE_"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.mode) + " " + c.answer);
        SocketPolicyServer server(folder / c.mode, c.mode, c.answer);
        ASSERT_NE(server.port(), 0);
        // The host's master port is asked first; a free port of the test takes the place of 843
        // and has to be set before the request is made.
        setSocketPolicyMasterPort(server.port());
        // Nothing listens at the target port.
        const uint16_t target = qnet::testing::freePort("127.0.0.1");
        int decided = -1;
        ask(target, decided);
        ASSERT_TRUE(pumpUntil([&] { return decided >= 0; })) << policyLog();
        EXPECT_EQ(decided, c.decided) << policyLog();
        EXPECT_NE(policyLog().find(c.logged), std::string::npos) << policyLog();
        ASSERT_FALSE(server.requests().empty());
        EXPECT_EQ(server.requests().front(), test::policyRequestHex()) << "the 23 bytes of the request";
        // Zero nanoseconds rules out the time-out as the cause of the decision, which a refusal
        // alone would not show.
        EXPECT_EQ(fixture.clock.nowNanos(), 0u) << "decided without the clock moving";
        // The next case starts from a manager that knows nothing.
        player->security().setPolicyFileDecider(nullptr);
        manager = std::make_unique<PolicyFileManager>(*player, *loader);
        player->security().setPolicyFileDecider(manager.get());
    }
}

TEST_F(SocketPolicies, WithoutAMasterServerTheMasterFailsAndTheRequestIsRefused)
{
    // Nothing listens at the master port, nor at the target port.
    setSocketPolicyMasterPort(qnet::testing::freePort("127.0.0.1"));
    int decided = -1;
    ask(qnet::testing::freePort("127.0.0.1"), decided);
    ASSERT_TRUE(pumpUntil([&] { return decided >= 0; })) << policyLog();
    EXPECT_EQ(decided, 0);
    // Found by its flag and not by position, since the list may also hold a file for the target
    // port. The pointer is borrowed from the manager.
    const PolicyFile* master = nullptr;
    for (const auto& file : manager->files())
        if (file->isMaster)
            master = file.get();
    ASSERT_NE(master, nullptr);
    EXPECT_EQ(master->state, PolicyFile::State::Failed);
    EXPECT_EQ(manager->connectionsInProgress(), 0);
}

TEST_F(SocketPolicies, ASilentServerIsAbandonedAfterThreeSeconds)
{
    SocketPolicyServer server(folder, "silent", "");
    ASSERT_NE(server.port(), 0);
    setSocketPolicyMasterPort(server.port());
    int decided = -1;
    ask(qnet::testing::freePort("127.0.0.1"), decided);
    // The request has reached the server: the connection waits for its answer.
    ASSERT_TRUE(pumpUntil([&] { return !server.requests().empty(); }));
    // The fetch began with the clock at 0, so 2999 is the last millisecond before the limit and
    // 3000 the first at it. The twenty ticks give the manager the chance to give up too early.
    fixture.setMs(2999);
    for (int i = 0; i < 20; ++i)
        tick();
    EXPECT_EQ(decided, -1) << policyLog();
    EXPECT_EQ(policyLog().find("SOCK_TIMEOUT"), std::string::npos);
    fixture.setMs(3000);
    ASSERT_TRUE(pumpUntil([&] { return decided >= 0; })) << policyLog();
    EXPECT_EQ(decided, 0);
    EXPECT_NE(policyLog().find("IDS_CONSOLE_PREFIX_WARNINGIDS_CONSOLE_POLICY_FILE_SOCK_TIMEOUT"), std::string::npos)
        << policyLog();
}

TEST_F(SocketPolicies, APieceThatMakesTheAnswerTooBigEndsTheFileWith83)
{
    // The server takes the request and stays silent; the pieces are handed
    // to the connection as its reads would be.
    SocketPolicyServer server(folder, "silent", "");
    ASSERT_NE(server.port(), 0);
    setSocketPolicyMasterPort(server.port());
    int decided = -1;
    ask(qnet::testing::freePort("127.0.0.1"), decided);
    ASSERT_TRUE(pumpUntil([&] { return !server.requests().empty(); }));
    PolicyFile* master = manager->files().back().get();
    ASSERT_TRUE(master->isMaster);
    ASSERT_NE(master->connection, nullptr);
    // The first piece has 21 + 80 = 101 bytes and the second 20,000. Together they stay under
    // 20,480, but the second is refused for the room it takes, as in the third row of
    // SizeTerminatorAndFirstElement.
    const std::string first = std::string("<cross-domain-policy>") + std::string(80, ' ');
    const std::string second(20000, ' ');
    PlayerEntryGuard::enter(*player, [&] {
        master->connection->onData(0, reinterpret_cast<const uint8_t*>(first.data()), uint32_t(first.size()));
        EXPECT_EQ(master->state, PolicyFile::State::Fetching) << "the first piece fits";
        master->connection->onData(0, reinterpret_cast<const uint8_t*>(second.data()), uint32_t(second.size()));
    });
    EXPECT_EQ(master->state, PolicyFile::State::Invalid);
    // The connection is dropped within the second onData, so master->connection must not be used
    // after it. The file stays in the manager's list as Invalid.
    EXPECT_EQ(master->connection, nullptr);
    EXPECT_NE(policyLog().find("IDS_CONSOLE_PREFIX_ERRORIDS_CONSOLE_POLICY_FILE_TOO_BIG"), std::string::npos)
        << policyLog();
    ASSERT_TRUE(pumpUntil([&] { return decided >= 0; })) << policyLog();
    EXPECT_EQ(decided, 0);
}

TEST_F(SocketPolicies, TheRealMasterPortWhenItCanBeBound)
{
    // Binding 843 needs privilege; where the test has it, the default port serves.
    SocketPolicyServer server(folder, "nul", kGrantAll, 843);
    // A port of 0 means the server did not start, and the case is skipped instead of failing on a
    // machine without the privilege.
    if (server.port() == 0)
        GTEST_SKIP() << "port 843 cannot be bound here";
    EXPECT_EQ(socketPolicyMasterPort(), 843);
    int decided = -1;
    ask(qnet::testing::freePort("127.0.0.1"), decided);
    ASSERT_TRUE(pumpUntil([&] { return decided >= 0; })) << policyLog();
    EXPECT_EQ(decided, 1);
    // A single request line shows that the master's grant was enough and that it was fetched once.
    EXPECT_EQ(server.requests(), std::vector<std::string> {test::policyRequestHex()});
}

TEST_F(SocketPolicies, AtMostTwoPolicyConnectionsRunAtOnce)
{
    SocketPolicyServer server(folder, "silent", "");
    ASSERT_NE(server.port(), 0);
    setSocketPolicyMasterPort(server.port());
    // Three hosts of the loopback network: three master files.
    int decided[3] = {-1, -1, -1};
    const char* hosts[3] = {"127.0.0.1", "127.0.0.2", "127.0.0.3"};
    // Port 5000 is the target, not the policy port; the three requests differ in host alone, and a
    // master file belongs to a host.
    for (int i = 0; i < 3; ++i)
        ask(5000, decided[i], hosts[i]);
    ASSERT_EQ(manager->files().size(), 3u);
    // Read between the manager's turn and the socket service: a refused
    // connect (nothing listens on .2 and .3) may be reported by the service
    // of the same tick, which would end both before the count is read.
    managerTurn();
    EXPECT_EQ(manager->connectionsInProgress(), 2);
    int waiting = 0;
    for (const auto& file : manager->files())
        waiting += file->state == PolicyFile::State::Made ? 1 : 0;
    EXPECT_EQ(waiting, 1) << "the third starts on a later tick";
    // 127.0.0.2 and .3 have no server: once one of those connections has
    // failed, the third file starts.
    ASSERT_TRUE(pumpUntil([&] {
        for (const auto& file : manager->files())
            if (file->state == PolicyFile::State::Made)
                return false;
        return true;
    }));
    EXPECT_LE(manager->connectionsInProgress(), 2);
    EXPECT_GE(manager->fetchesStarted(), 3u);
}

TEST_F(SocketPolicies, OnlyTheFirstRegistrationOfAHostCounts)
{
    // The master grants nothing; the registered port's server grants all.
    SocketPolicyServer master(folder / "master", "nul", "<cross-domain-policy/>");
    SocketPolicyServer granting(folder / "granting", "nul", kGrantAll);
    SocketPolicyServer refusing(folder / "refusing", "nul", "<cross-domain-policy/>");
    ASSERT_NE(master.port(), 0);
    ASSERT_NE(granting.port(), 0);
    ASSERT_NE(refusing.port(), 0);
    setSocketPolicyMasterPort(master.port());
    struct Case {
        std::vector<uint16_t> registered;
        int decided;
    };
    // With the granting port alone, the master refuses, the registered file is asked and allows:
    // 1. With the refusing port first, the granting one is registered second and does not count,
    // so the answer is 0 although its server is running.
    const Case cases[] = {
        {{granting.port()}, 1},
        {{refusing.port(), granting.port()}, 0},
    };
    for (const Case& c : cases) {
        // The registrations belong to the manager, so a new one per case keeps the first case's
        // port out of the second.
        player->security().setPolicyFileDecider(nullptr);
        manager = std::make_unique<PolicyFileManager>(*player, *loader);
        player->security().setPolicyFileDecider(manager.get());
        for (uint16_t port : c.registered)
            manager->loadPolicyFile(requester, "xmlsocket://127.0.0.1:" + std::to_string(port));
        int decided = -1;
        ask(5000, decided);
        ASSERT_TRUE(pumpUntil([&] { return decided >= 0; })) << policyLog();
        EXPECT_EQ(decided, c.decided) << c.registered.size() << " registrations\n" << policyLog();
    }
}

} // namespace
} // namespace coreplayer
