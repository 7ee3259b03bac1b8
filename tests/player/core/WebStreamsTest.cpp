// The web stream provider's local loads: a file below 65537 bytes goes
// through the bundle's provider at once, a larger one through a reader
// thread; both arrive whole, in order, on the player's thread.

#include "platform/urlloading/UrlLoader.h"
#include "player/core/requests/LoadRequest.h"
#include "player/core/security/SecurityContextTable.h"
#include "player/core/streams/BundleStreamProvider.h"
#include "player/core/streams/WebStreamProvider.h"
#include "tests/player/core/PlayerTestSupport.h"
#include "tests/player/core/URLTestSupport.h"

#include <gtest/gtest.h>

#include <chrono>
#include <thread>

namespace coreplayer {
namespace {

using test::PlayerFixture;
using test::RecordingMovies;

class WebStreams : public ::testing::Test {
protected:
    WebStreams()
    {
        player = fixture.makePlayer();
        player->setStreamMovieFactory(&movies);
        web = std::make_unique<WebStreamProvider>(*player, player->bundleStreams(), platform::UrlLoaderSettings {});
        player->setStreamProvider(web.get());
    }
    ~WebStreams() override
    {
        player->setStreamProvider(nullptr);
        web.reset();
        delete player;
    }

    // Loads 'url' into level 1 and runs the player's passes until the
    // movie heard the end (bounded: a reader thread posts as it reads).
    const std::vector<std::string>& load(const std::string& url)
    {
        LoadRequest request;
        request.url = url;
        request.target = LoadTarget::ofLevel(1);
        request.loaderContext = { &player->securityContexts().applicationContext(), 2 };
        EXPECT_NE(player->loadIntoTarget(std::move(request)), nullptr);
        const std::vector<std::string>& log = movies.last().log;
        for (int waits = 0; waits < 20000; ++waits) {
            player->tick();
            if (!log.empty() && (log.back().rfind("complete", 0) == 0 || log.back().rfind("failed", 0) == 0))
                break;
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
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
    std::unique_ptr<WebStreamProvider> web;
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
    EXPECT_EQ(web->readerThreadsStarted(), 0u) << "65536 bytes are read at once";

    const std::vector<std::string>& second = load("app:/large.bin");
    EXPECT_EQ(movies.last().bytes, large);
    ASSERT_FALSE(second.empty());
    EXPECT_EQ(second.back().rfind("complete", 0), 0u);
    EXPECT_EQ(web->readerThreadsStarted(), 1u) << "65537 bytes go through the reader thread";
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
    EXPECT_EQ(web->readerThreadsStarted(), 0u);
}

} // namespace
} // namespace coreplayer
