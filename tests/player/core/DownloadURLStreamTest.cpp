// Download streams against the Python test server on loopback, with the
// player's policy-file manager deciding for a remote requester: a granted
// download lands in its file (and only a 200 lands), a refusal writes
// nothing, bytes that come while a response URL is being checked are held
// and written only after the grant (also when the transfer ended first,
// and when more comes after the grant), and held bytes past the cap end the
// download. The policy of "localhost" (the redirect target) can be held by
// the server, so the check of the response URL stays open as long as the
// test wants.

#include "platform/files/CTFileManager.h"
#include "player/core/security/PlayerSecurity.h"
#include "platform/urlloading/UrlLoader.h"
#include "player/core/requests/PlayerRequests.h"
#include "player/core/security/SecurityContext.h"
#include "player/core/security/SecurityContextTable.h"
#include "player/core/streams/DownloadURLStream.h"
#include "net/policy/PolicyFileManager.h"
#include "tests/net/urlloading/HttpTestServer.h"
#include "tests/player/core/PlayerTestSupport.h"

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <functional>
#include <limits>
#include <thread>

namespace coreplayer {
namespace {

using qnet::testing::HttpTestServer;
using test::PlayerFixture;

// The wildcard covers the requester's own domain, 127.0.0.3. The second policy is well formed but
// names no domain, so it refuses without the fetch itself failing.
constexpr const char* kGrantAll = "<cross-domain-policy><allow-access-from domain=\"*\"/></cross-domain-policy>";
constexpr const char* kGrantNone = "<cross-domain-policy></cross-domain-policy>";

// Keeps the open and end calls in order so tests can compare the whole sequence. Progress is only
// counted, because the number of reports depends on how the bytes happen to arrive.
class RecordingReceiver final : public DownloadReceiver {
public:
    void downloadOpened() override { events.push_back("open"); }
    void downloadProgress(int64_t written, int64_t expected) override
    {
        ++progressReports;
        lastWritten = written;
        lastExpected = expected;
    }
    void downloadComplete() override { events.push_back("complete"); }
    void downloadFailed(int32_t code) override { events.push_back("failed " + std::to_string(code)); }

    std::vector<std::string> events;
    int progressReports = 0;
    // Starts at -1 so that no report at all differs from a report of zero bytes.
    int64_t lastWritten = -1;
    int64_t lastExpected = -1;
};

// Runs real downloads from a local server through the player's own policy checks. Time moves only
// inside runUntil() or a test's own loop, so a test can inspect a stream between passes. The
// player, loader, manager and streams refer to one another, which makes their order of creation
// and destruction matter.
class DownloadStreams : public ::testing::Test {
protected:
    DownloadStreams()
    {
        player = fixture.makePlayer();
        player->rootMovie().version = 10;
        loader = std::make_unique<StreamLoader>(*player, platform::UrlLoaderSettings {});
        // The manager takes the loader by reference, so the loader has to exist first and go
        // later.
        manager = std::make_unique<PolicyFileManager>(*player, *loader);
        player->security().setPolicyFileDecider(manager.get());
        // Content of another domain on this machine: its loads of 127.0.0.1
        // and localhost ask their policy files, and redirects between them
        // are followed (content from elsewhere is not led onto loopback).
        requester = player->security().securityContexts().getContextForContent(UrlResolution("http://127.0.0.3/m.qvx"), 10,
            true, 1, nullptr, false, nullptr, true);
        server = std::make_unique<HttpTestServer>(HTTP_TEST_SERVER,
            std::filesystem::path(fixture.sandbox.sandbox.path("")) / "http");
        destination = files().documentsDirectory() + "/got.bin";
    }
    // Takes things down in the reverse order of their dependencies. Streams go first because they
    // use the loader and the player's requests; the decider is cleared before the manager it
    // points to is destroyed; the player goes last because both loader and manager were built on
    // it.
    ~DownloadStreams() override
    {
        if (server) {
            // Lets go of a policy or a half-sent response that a test stopped early may have left
            // waiting in the server.
            server->releasePolicy("localhost");
            server->go();
        }
        streams.clear();
        player->security().setPolicyFileDecider(nullptr);
        manager.reset();
        loader.reset();
        delete player;
    }

    const platform::CTFileManager& files() { return fixture.globals->fileManager(); }

    // Starts a download and returns a reference that stays valid until streams is cleared, because
    // the vector owns pointers and its growth does not move the streams themselves.
    DownloadURLStream& download(const std::string& url, RecordingReceiver& receiver, bool overwrite = true,
        uint64_t heldLimit = DownloadURLStream::kDefaultHeldLimit, bool progressOnlyOn200 = false)
    {
        DownloadURLStream::Setup setup;
        setup.progressOnlyOn200 = progressOnlyOn200;
        setup.url.set(url);
        setup.destination = destination;
        setup.overwrite = overwrite;
        setup.context = requester;
        setup.heldLimit = heldLimit;
        streams.push_back(std::make_unique<DownloadURLStream>(player->requests(), *loader, files(), receiver, setup));
        streams.back()->begin();
        return *streams.back();
    }

    // Runs the player's URL passes and the manager until 'done' (bounded).
    bool runUntil(const std::function<bool()>& done)
    {
        // The condition is tested before each pass and once more after the last. With a sleep of 1
        // ms per pass, a condition that never comes true gives up after at least 20 seconds.
        for (int waits = 0; waits < 20000; ++waits) {
            if (done())
                return true;
            player->requests().drainLoaderStreams(false);
            manager->tick();
            player->tick();
            player->requests().DoURLRequests(false);
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
        return done();
    }

    std::string fileText(const std::string& path)
    {
        std::ifstream in(path, std::ios::binary);
        return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    }

    // Files in the destination's folder (no temporary file may stay).
    size_t filesBesideDestination()
    {
        // Looks only at the top level of the folder and skips subfolders, so a leftover temporary
        // file next to the destination raises the count.
        size_t count = 0;
        for (const auto& entry : std::filesystem::directory_iterator(files().documentsDirectory()))
            count += entry.is_regular_file() ? 1 : 0;
        return count;
    }

    std::string redirected(const std::string& path)
    {
        return server->url("/redirect?to=" + server->url(path, "localhost"));
    }

    // Declared first and so destroyed last, after the server and the other members.
    PlayerFixture fixture;
    TestPlayer* player;
    std::unique_ptr<StreamLoader> loader;
    std::unique_ptr<PolicyFileManager> manager;
    // Comes from the player's context table; this class never deletes it.
    SecurityContext* requester = nullptr;
    std::unique_ptr<HttpTestServer> server;
    std::string destination;
    std::vector<std::unique_ptr<DownloadURLStream>> streams;
};

TEST_F(DownloadStreams, OnlyAGrantedTwoHundredLandsInTheFile)
{
    // A port of 0 means the server did not start, and nothing after this could work.
    ASSERT_NE(server->port(), 0u);
    server->setPolicy("127.0.0.1", kGrantAll);
    struct Case {
        std::string path;
        bool overwrite;
        std::string before;   // the destination's content first ("" none)
        std::vector<std::string> events;
        std::string after;    // "" none
    };
    const std::string big = HttpTestServer::pattern(300000);
    // A 203 is a success code in HTTP but still ends in -7 here. With overwrite off, an existing
    // file also gives -7 and keeps its content.
    const Case cases[] = {
        { "/data?size=300000", true, "", { "open", "complete" }, big },
        { "/data?size=0", true, "", { "open", "complete" }, "" },
        { "/data?size=20", true, "old", { "open", "complete" }, HttpTestServer::pattern(20) },
        { "/status/203?size=50", true, "", { "open", "failed -7" }, "" },
        { "/status/404?size=5", true, "", { "open", "failed -7" }, "" },
        { "/data?size=20", false, "old", { "open", "failed -7" }, "old" },
    };
    for (const Case& c : cases) {
        // The cases share one path. A file left by the previous case would count as landed, or
        // would stand in the way when overwrite is off.
        std::filesystem::remove(destination);
        if (!c.before.empty())
            std::ofstream(destination, std::ios::binary) << c.before;
        RecordingReceiver receiver;
        DownloadURLStream& stream = download(server->url(c.path), receiver, c.overwrite);
        ASSERT_TRUE(runUntil([&] { return stream.ended(); })) << c.path;
        EXPECT_EQ(receiver.events, c.events) << c.path;
        // The events decide whether a file must exist, because an empty "after" cannot: the size=0
        // case completes and leaves a file of no bytes.
        const bool landed = c.events.back() == "complete";
        EXPECT_EQ(std::filesystem::exists(destination), landed || !c.before.empty()) << c.path;
        if (std::filesystem::exists(destination)) {
            EXPECT_EQ(fileText(destination), landed ? c.after : c.before) << c.path;
        }
        EXPECT_EQ(filesBesideDestination(), std::filesystem::exists(destination) ? 1u : 0u)
            << c.path << ": no temporary file stays";
        if (c.path == "/data?size=300000") {
            EXPECT_EQ(stream.bytesWritten(), 300000);
            EXPECT_EQ(receiver.lastWritten, 300000);
            EXPECT_EQ(receiver.lastExpected, 300000);
        }
    }
    // One policy fetch served every download of the host.
    size_t policyFetches = 0;
    // Log lines have the form method, path, host. All six downloads ran under the same manager,
    // which remembers the host's policy, so a count of 6 would mean that it was fetched for each
    // one.
    for (const std::string& line : server->requests())
        policyFetches += line == "GET /crossdomain.xml 127.0.0.1" ? 1 : 0;
    EXPECT_EQ(policyFetches, 1u);
}

TEST_F(DownloadStreams, ARefusalWritesNothingAndReportsMinusSix)
{
    ASSERT_NE(server->port(), 0u);
    struct Case {
        const char* name;
        const char* localhostPolicy;   // the redirect target's; null: no redirect
        bool requested;                // the data path was asked for
    };
    const Case cases[] = {
        // The request URL's own check refuses: the transfer never starts.
        { "the request URL", nullptr, false },
        // The response URL's check refuses: its bytes are dropped.
        { "the response URL", kGrantNone, true },
    };
    for (const Case& c : cases) {
        // With a redirect the first host has to grant, or the download would end before there was
        // a response URL to check.
        server->setPolicy("127.0.0.1", c.localhostPolicy ? kGrantAll : kGrantNone);
        if (c.localhostPolicy)
            server->setPolicy("localhost", c.localhostPolicy);
        std::filesystem::remove(destination);
        RecordingReceiver receiver;
        const std::string url = c.localhostPolicy ? redirected("/data?size=5000") : server->url("/data?size=5000");
        DownloadURLStream& stream = download(url, receiver);
        ASSERT_TRUE(runUntil([&] { return stream.ended(); })) << c.name;
        // Both refusals look alike to the receiver; only the server's log below tells at which
        // stage they came.
        EXPECT_EQ(receiver.events, (std::vector<std::string> { "open", "failed -6" })) << c.name;
        EXPECT_EQ(receiver.progressReports, 0) << c.name;
        EXPECT_EQ(stream.bytesWritten(), 0) << c.name;
        EXPECT_EQ(stream.heldBytes(), 0u) << c.name;
        EXPECT_FALSE(std::filesystem::exists(destination)) << c.name;
        EXPECT_EQ(filesBesideDestination(), 0u) << c.name;
        bool asked = false;
        // Matches at the start of the line only, so a /redirect request that carries /data in its
        // query does not count. Nothing here clears the log between cases, so the case that
        // expects no data request comes first.
        for (const std::string& line : server->requests())
            asked = asked || line.rfind("GET /data", 0) == 0;
        EXPECT_EQ(asked, c.requested) << c.name;
        // The next case starts from a fresh manager's memory of the host.
        player->security().setPolicyFileDecider(nullptr);
        // Streams go while their manager still exists. The assignment below builds the new manager
        // before destroying the old one, and the decider stays null until that is done.
        streams.clear();
        manager = std::make_unique<PolicyFileManager>(*player, *loader);
        player->security().setPolicyFileDecider(manager.get());
    }
}

// Holds the response URL's policy and half of the body separately, so each can be released on its
// own and the states between them can be looked at.
TEST_F(DownloadStreams, BytesDuringTheCheckAreWrittenOnlyAfterTheGrant)
{
    ASSERT_NE(server->port(), 0u);
    server->setPolicy("127.0.0.1", kGrantAll);
    server->setPolicy("localhost", kGrantAll);
    server->holdPolicy("localhost");
    RecordingReceiver receiver;
    const size_t size = 200000;
    // /slowdata sends the first half, 100000 bytes, and keeps the rest until go() is called.
    DownloadURLStream& stream = download(redirected("/slowdata?size=200000"), receiver);
    // The first half comes while the response URL's check waits.
    ASSERT_TRUE(runUntil([&] { return stream.heldBytes() == size / 2; })) << stream.heldBytes();
    EXPECT_TRUE(stream.policyPending());
    // The check concerns the address the redirect led to, not the one that was requested.
    EXPECT_EQ(stream.checkedURL().rfind(server->url("/slowdata", "localhost"), 0), 0u) << stream.checkedURL();
    EXPECT_EQ(stream.bytesWritten(), 0);
    EXPECT_EQ(receiver.progressReports, 0);
    EXPECT_EQ(filesBesideDestination(), 0u) << "nothing is written while the check runs";
    // The grant writes the held half at once, while the transfer goes on.
    server->releasePolicy("localhost");
    ASSERT_TRUE(runUntil([&] { return !stream.policyPending(); }));
    // By the time the check is no longer pending, the held bytes have been written, so no pass
    // shows a granted stream that still holds them.
    EXPECT_EQ(stream.bytesWritten(), int64_t(size / 2));
    EXPECT_EQ(stream.heldBytes(), 0u);
    EXPECT_FALSE(stream.transferEnded());
    EXPECT_FALSE(std::filesystem::exists(destination)) << "not committed before the end";
    // The rest follows the held bytes into the file.
    server->go();
    // go() comes after the grant on purpose. The other way round, the transfer could end while its
    // bytes were still held, which is the next test's case.
    ASSERT_TRUE(runUntil([&] { return stream.ended(); }));
    EXPECT_EQ(receiver.events, (std::vector<std::string> { "open", "complete" }));
    EXPECT_EQ(fileText(destination), HttpTestServer::pattern(size));
}

TEST_F(DownloadStreams, ATransferThatEndsBeforeTheGrantFinishesWhenItComes)
{
    ASSERT_NE(server->port(), 0u);
    server->setPolicy("127.0.0.1", kGrantAll);
    server->setPolicy("localhost", kGrantAll);
    server->holdPolicy("localhost");
    RecordingReceiver receiver;
    DownloadURLStream& stream = download(redirected("/data?size=150000"), receiver);
    // transferEnded() speaks of the network and ended() of the whole download. Between the two,
    // the stream keeps its 150000 bytes and the receiver has heard only "open".
    ASSERT_TRUE(runUntil([&] { return stream.transferEnded(); }));
    EXPECT_EQ(stream.heldBytes(), 150000u);
    // Only a lower bound, since the buffer grows in steps and may be larger than its content.
    EXPECT_GE(stream.heldCapacity(), 150000u);
    EXPECT_FALSE(stream.ended());
    EXPECT_EQ(receiver.events, (std::vector<std::string> { "open" }));
    EXPECT_EQ(filesBesideDestination(), 0u);
    server->releasePolicy("localhost");
    ASSERT_TRUE(runUntil([&] { return stream.ended(); }));
    EXPECT_EQ(receiver.events, (std::vector<std::string> { "open", "complete" }));
    EXPECT_EQ(fileText(destination), HttpTestServer::pattern(150000));
    EXPECT_EQ(receiver.lastWritten, 150000);
}

TEST_F(DownloadStreams, HeldBytesPastTheCapEndTheDownload)
{
    ASSERT_NE(server->port(), 0u);
    server->setPolicy("127.0.0.1", kGrantAll);
    server->setPolicy("localhost", kGrantAll);
    server->holdPolicy("localhost");
    RecordingReceiver receiver;
    // The cap of 100000 is below the 300000 bytes sent, and the held policy keeps the stream from
    // writing any of them out. Going past the cap reports -7, not the -6 of a refusal, and drops
    // what was held.
    DownloadURLStream& stream = download(redirected("/data?size=300000"), receiver, true, 100000);
    ASSERT_TRUE(runUntil([&] { return stream.ended(); }));
    EXPECT_EQ(receiver.events, (std::vector<std::string> { "open", "failed -7" }));
    EXPECT_EQ(stream.heldBytes(), 0u);
    EXPECT_EQ(stream.bytesWritten(), 0);
    EXPECT_EQ(filesBesideDestination(), 0u);
    // A grant that comes afterwards changes nothing.
    server->releasePolicy("localhost");
    // There is no event to wait for, because the expected outcome is that nothing happens. The
    // passes therefore run a fixed number of times.
    for (int turns = 0; turns < 200; ++turns) {
        manager->tick();
        player->tick();
        player->requests().DoURLRequests(false);
    }
    EXPECT_EQ(receiver.events, (std::vector<std::string> { "open", "failed -7" }));
    EXPECT_FALSE(std::filesystem::exists(destination));
}

TEST_F(DownloadStreams, ProgressWaitsForTwelveBytesOrForAStatusOf200)
{
    ASSERT_NE(server->port(), 0u);
    server->setPolicy("127.0.0.1", kGrantAll);
    struct Case {
        const char* path;
        bool onlyOn200;
        bool reported;
    };
    // By default the byte count decides: 11 is too few, 12 is enough, whatever the status. With
    // onlyOn200 the status decides instead, so 5 bytes of a 200 are reported and 50 bytes of a 203
    // are not. A report does not promise a file, since a 203 still fails at the end.
    const Case cases[] = {
        { "/data?size=11", false, false },
        { "/data?size=12", false, true },
        { "/data?size=5", true, true },
        { "/status/203?size=50", true, false },
        { "/status/203?size=50", false, true },
    };
    for (const Case& c : cases) {
        std::filesystem::remove(destination);
        RecordingReceiver receiver;
        DownloadURLStream& stream = download(server->url(c.path), receiver, true, DownloadURLStream::kDefaultHeldLimit,
            c.onlyOn200);
        ASSERT_TRUE(runUntil([&] { return stream.ended(); })) << c.path;
        // Tests whether progress was reported, not how often, as that varies with the chunks
        // received.
        EXPECT_EQ(receiver.progressReports > 0, c.reported) << c.path << " " << c.onlyOn200;
    }
}

TEST(DownloadHeldBytes, GrowByAQuarterInSixtyFourBits)
{
    constexpr uint64_t kMax = std::numeric_limits<uint64_t>::max();
    struct Case {
        uint64_t capacity;
        uint64_t needed;
        uint64_t grown;
    };
    // An empty buffer starts at 65536; after that each step adds a quarter, rounded down, until
    // the need is met. 3000000000 becomes 3750000000 and then 4687500000. 4294967295 gains
    // 1073741823 to reach 5368709118. In the last case a quarter more would overflow 64 bits, so
    // the result stops at the maximum.
    const Case cases[] = {
        { 0, 1, 65536 },
        { 0, 65536, 65536 },
        { 65536, 65537, 81920 },
        { 65536, 150000, 160000 },   // 81920, 102400, 128000, 160000
        // Past 2^32, where 32-bit sizes wrapped.
        { 3000000000u, 4500000000u, 4687500000u },
        { 4294967295u, 4294967296u, 5368709118u },
        { kMax - 10, kMax, kMax },
    };
    for (const Case& c : cases)
        EXPECT_EQ(heldCapacityFor(c.capacity, c.needed), c.grown) << c.capacity << " " << c.needed;
}

} // namespace
} // namespace coreplayer
