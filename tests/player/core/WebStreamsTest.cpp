// The player's own loads on the URL stream provider: local loads (a file
// below 65537 bytes read at once, a larger one through a reader thread) and
// loads from nginx on a loopback port, with the events a load's listener
// hears.

#include "player/core/requests/LoadRequest.h"
#include "player/core/requests/PlayerRequests.h"
#include "player/core/security/PlayerSecurity.h"
#include "player/core/security/SecurityContextTable.h"
#include "tests/player/core/PlayerTestSupport.h"
#include "tests/net/urlloading/NginxServer.h"
#include "tests/player/core/URLTestSupport.h"

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <thread>

namespace coreplayer {
namespace {

using test::PlayerFixture;
using test::RecordingListener;
using test::RecordingMovies;
using test::RecordingTargets;

class WebStreams : public ::testing::Test {
protected:
    WebStreams()
    {
        player = fixture.makePlayer();
        player->requests().setStreamMovieFactory(&movies);
        player->requests().setLoadTargets(&targets);
        targets.addMovie("_level1", nullptr);
    }
    ~WebStreams() override { delete player; }

    // Loads 'url' into level 1 and runs the player's passes until the
    // movie heard the end (bounded: a reader thread posts as it reads).
    // A load that cannot start has heard its failure at once.
    const std::vector<std::string>& load(const std::string& url, std::vector<std::string>* heard = nullptr)
    {
        LoadRequest request;
        request.url = url;
        if (heard)
            request.listener = std::make_unique<RecordingListener>(*heard);
        request.target = LoadTarget::ofLevel(1);
        request.loaderContext = { &player->security().securityContexts().applicationContext(), 2 };
        player->requests().drainLoaderStreams(false);
        URLStream* stream = player->requests().loadIntoTarget(std::move(request));
        readerUsed = false;
        transfers = 0;
        const std::vector<std::string>& log = movies.last().log;
        for (int waits = 0; stream && waits < 20000; ++waits) {
            player->tick();
            if (!log.empty() && (log.back().rfind("complete", 0) == 0 || log.back().rfind("failed", 0) == 0))
                break;
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
        // The ended stream stays until the next drain.
        if (stream) {
            readerUsed = stream->provider().usedReaderThread();
            transfers = stream->provider().transfersStarted();
        }
        return log;
    }

    static std::string pattern(size_t size)
    {
        std::string bytes(size, '\0');
        for (size_t i = 0; i < size; ++i)
            bytes[i] = char((i * 7 + i / 251) & 0xff);
        return bytes;
    }

    PlayerFixture fixture;
    TestPlayer* player;
    RecordingMovies movies;
    RecordingTargets targets;
    // Of the last load: whether its file was read on a reader thread, and
    // how many transfers it took (a redirect starts a second one).
    bool readerUsed = false;
    uint32_t transfers = 0;
};

TEST_F(WebStreams, LocalFilesBelowTheLimitReadAtOnceLargerOnesOnAReaderThread)
{
    const std::string small = pattern(65536), large = pattern(65537);
    fixture.sandbox.sandbox.write("bundle/small.bin", small);
    fixture.sandbox.sandbox.write("bundle/large.bin", large);

    const std::vector<std::string>& first = load("app:/small.bin");
    EXPECT_EQ(movies.last().bytes, small);
    ASSERT_FALSE(first.empty());
    EXPECT_EQ(first.back().rfind("complete", 0), 0u);
    EXPECT_FALSE(readerUsed) << "65536 bytes are read at once";

    const std::vector<std::string>& second = load("app:/large.bin");
    EXPECT_EQ(movies.last().bytes, large);
    ASSERT_FALSE(second.empty());
    EXPECT_EQ(second.back().rfind("complete", 0), 0u);
    EXPECT_TRUE(readerUsed) << "65537 bytes go through the reader thread";
    // Two blocks of 65536 and 1 bytes, each with its progress, in order.
    std::vector<std::string> data;
    for (const std::string& line : second)
        if (line.rfind("data ", 0) == 0 || line.rfind("progress ", 0) == 0)
            data.push_back(line);
    ASSERT_EQ(data.size(), 4u);
    EXPECT_EQ(data[0], "data 65536");
    EXPECT_EQ(data[2], "data 1");
    EXPECT_EQ(data[3].rfind("progress 65537/65537", 0), 0u) << data[3];
}

TEST_F(WebStreams, AMissingLocalFileFailsOnce)
{
    const std::vector<std::string>& log = load("app:/absent.bin");
    ASSERT_FALSE(log.empty());
    EXPECT_EQ(log.back().rfind("failed", 0), 0u);
    EXPECT_EQ(log.size(), 1u) << "the failure is reported once";
}

TEST_F(WebStreams, TheListenerHearsStartProgressAndCompleteOfALocalLoad)
{
    fixture.sandbox.sandbox.write("bundle/large.bin", pattern(65537));
    std::vector<std::string> heard;
    load("app:/large.bin", &heard);
    EXPECT_EQ(heard, (std::vector<std::string> { "onLoadStart clip", "onLoadProgress clip 65536/65537",
                         "onLoadProgress clip 65537/65537", "onLoadComplete clip 0", "released" }));
    heard.clear();
    load("app:/absent.bin", &heard);
    EXPECT_EQ(heard, (std::vector<std::string> { "onLoadError clip URLNotFound 0", "released" }))
        << "no start before the failure";
}

TEST_F(WebStreams, LoadsFromNginxWithTheirStatusesAndListenerEvents)
{
    if (!qnet::testing::NginxServer::available())
        GTEST_SKIP() << "nginx is not installed";
    std::filesystem::path folder = std::filesystem::path(fixture.sandbox.sandbox.path("")) / "nginx";
    qnet::testing::NginxServer server(folder, "location = /moved { return 302 /data.bin; }\n"
                                              "location = /gone { return 404 \"gone\\n\"; }\n");
    ASSERT_NE(server.port(), 0u);
    const std::string body = pattern(200000);
    {
        std::ofstream file(server.root() / "data.bin", std::ios::binary);
        file << body;
    }
    std::vector<std::string> heard;
    const std::vector<std::string>& log = load(server.url("/moved"), &heard);
    ASSERT_FALSE(log.empty());
    EXPECT_EQ(log.back().rfind("complete", 0), 0u);
    EXPECT_EQ(movies.last().bytes, body) << "the redirect was followed";
    ASSERT_GE(heard.size(), 4u);
    EXPECT_EQ(heard.front(), "onLoadStart clip");
    EXPECT_EQ(heard[heard.size() - 2], "onLoadComplete clip 200");
    EXPECT_EQ(heard[heard.size() - 3], "onLoadProgress clip 200000/200000");
    EXPECT_EQ(transfers, 2u) << "the redirect's transfer and the file's";

    heard.clear();
    const std::vector<std::string>& failed = load(server.url("/gone"), &heard);
    ASSERT_FALSE(failed.empty());
    EXPECT_EQ(failed.back().rfind("failed", 0), 0u);
    // The player's content is above version 9: the error body is delivered,
    // the listener never heard a start.
    EXPECT_EQ(movies.last().bytes, "gone\n");
    EXPECT_EQ(heard, (std::vector<std::string> { "onLoadProgress clip 5/5", "onLoadError clip URLNotFound 404", "released" }));
}

} // namespace
} // namespace coreplayer
