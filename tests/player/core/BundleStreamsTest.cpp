// Loads from the application's bundle: the stream provider's reports reach
// the movie in a fixed order on the player's thread; failures once.

#include "player/core/requests/LoadRequest.h"
#include "player/core/security/SecurityContextTable.h"
#include "player/core/streams/BundleStreamProvider.h"
#include "player/core/streams/StreamMessages.h"
#include "tests/player/core/PlayerTestSupport.h"
#include "tests/player/core/URLTestSupport.h"

#include <gtest/gtest.h>

namespace coreplayer {
namespace {

using test::PlayerFixture;
using test::RecordingDebugger;
using test::RecordingMovie;
using test::RecordingMovies;
using Log = std::vector<std::string>;

class BundleStreams : public ::testing::Test {
protected:
    BundleStreams()
    {
        player = fixture.makePlayer();
        player->setStreamMovieFactory(&movies);
        app = &player->securityContexts().applicationContext();
    }
    ~BundleStreams() override { delete player; }

    void writeBundle(const std::string& path, const std::string& bytes) { fixture.sandbox.sandbox.write(path, bytes); }
    URLStream* load(const std::string& url)
    {
        LoadRequest request;
        request.url = url;
        request.target = LoadTarget::ofLevel(1);
        request.loaderContext = { app, 2 };
        return player->loadIntoTarget(std::move(request));
    }
    // The reports run on the player's thread in its asynchronous pass.
    void tick() { player->tick(); }

    PlayerFixture fixture;
    TestPlayer* player;
    RecordingMovies movies;
    SecurityContext* app;
};

TEST_F(BundleStreams, RootMovieArrivesAsOpenDataProgressAndComplete)
{
    writeBundle("bundle/main.qvx", "0123456789");
    player->bundleStreams().setPieceSize(4);
    LoaderContext loader { app, 2 };
    URLStream* stream = player->loadMovie("app:/main.qvx", true, loader, false, nullptr);
    ASSERT_NE(stream, nullptr);
    EXPECT_EQ(player->rootResolution().url(), "app:/main.qvx");
    ASSERT_EQ(movies.movies.size(), 1u);
    EXPECT_TRUE(movies.last().log.empty()) << "nothing is reported before the player's pass";
    tick();
    EXPECT_EQ(movies.last().log, (Log { "context", "header", "data 4", "progress 4/10 final", "data 4",
                                     "progress 8/10 final", "data 2", "progress 10/10 final", "complete 32" }));
    EXPECT_EQ(movies.last().bytes, "0123456789");
    EXPECT_EQ(movies.last().context, app);
    // The finished stream goes at the next drain.
    EXPECT_EQ(player->activeStreamCount(), 1u);
    player->drainLoaderStreams(false);
    EXPECT_EQ(player->activeStreamCount(), 0u);
}

TEST_F(BundleStreams, PreloadPathsAreRefusedOnceAndTheRootMovieStillLoads)
{
    // Preloads must be local trusted, and no path is: the globals' trust
    // lists start empty and nothing fills them. The newest key comes first.
    fixture.settings().preloadList = { "/tmp/second.qvx", "file:///first.qvx?x=1" };
    writeBundle("bundle/main.qvx", "01");
    LoaderContext loader { app, 2 };
    ::testing::internal::CaptureStderr();
    URLStream* first = player->loadMovie("app:/main.qvx", true, loader, false, nullptr);
    tick();
    URLStream* again = player->loadMovie("app:/main.qvx", true, loader, false, nullptr);
    tick();
    std::string errors = ::testing::internal::GetCapturedStderr();
    EXPECT_EQ(errors, "PreloadQvx paths must be local trusted: /tmp/second.qvx\n"
                      "PreloadQvx paths must be local trusted: file:///first.qvx?x=1\n");
    EXPECT_TRUE(fixture.settings().preloadList.empty()) << "the list is taken by the first load";
    ASSERT_TRUE(first && again);
    ASSERT_EQ(movies.movies.size(), 2u);
    EXPECT_EQ(movies.last().bytes, "01");
}

TEST_F(BundleStreams, AnEmptyFileStillOpensAndCompletes)
{
    writeBundle("bundle/empty.qvx", "");
    ASSERT_NE(load("app:/empty.qvx"), nullptr);
    tick();
    EXPECT_EQ(movies.last().log, (Log { "context", "header", "progress 0/0 final", "complete 32" }));
}

TEST_F(BundleStreams, RelativeURLsOfAnAppMovieStayInTheBundle)
{
    writeBundle("bundle/levels/two.qvx", "two");
    LoaderContext loader { app, 2 };
    player->loadMovie("app:/levels/one.qvx", true, loader, false, nullptr);
    tick();
    // No context: against the root movie's resolution (the player's base).
    LoadRequest request;
    request.url = "two.qvx";
    request.target = LoadTarget::ofLevel(2);
    ASSERT_NE(player->loadIntoTarget(std::move(request)), nullptr);
    tick();
    EXPECT_EQ(movies.urls.back(), "app:/levels/two.qvx");
    EXPECT_EQ(movies.last().bytes, "two");
}

TEST_F(BundleStreams, MissingFilesAndPathsOutsideTheBundleFailOnce)
{
    fixture.sandbox.sandbox.write("Documents/secret.txt", "secret");
    std::string bundle = fixture.sandbox.sandbox.path("bundle");
    writeBundle("bundle/ok.txt", "ok");
    struct Case {
        std::string url;
        bool served;
    };
    const Case cases[] = {
        { "app:/missing.qvx", false },
        { "app:/../Documents/secret.txt", false },
        { "app:/%2E%2E/Documents/secret.txt", false },
        { "app:/ok.txt%00.qvx", false },
        { "app:/", false },
        { "app:/ok.txt", true },
        { "app:/%6Fk.txt?x=1#f", true },
        { "file://" + bundle + "/ok.txt", true },
        { "file://localhost" + bundle + "/ok.txt", true },
        { "file://" + fixture.sandbox.sandbox.path("Documents/secret.txt"), false },
        { "file://otherhost" + bundle + "/ok.txt", false },
    };
    for (const Case& c : cases) {
        URLStream* stream = load(c.url);
        if (c.url.starts_with("file://otherhost")) {
            EXPECT_EQ(stream, nullptr) << "not a bundle URL: the provider cannot start it";
            continue;
        }
        ASSERT_NE(stream, nullptr) << c.url;
        RecordingMovie& movie = movies.last();
        // A second failure report for the same stream is not passed on.
        if (!c.served)
            player->postAsyncMessage(new StreamMessage(stream->id(), StreamMessage::Kind::Failed));
        tick();
        if (c.served) {
            EXPECT_EQ(movie.bytes, "ok") << c.url;
            EXPECT_EQ(movie.log.back(), "complete 32") << c.url;
        } else {
            EXPECT_EQ(movie.log, Log { "failed 32" }) << c.url;
        }
    }
}

TEST_F(BundleStreams, OtherSchemesCannotStart)
{
    RecordingDebugger debugger;
    player->setDebuggerConnection(&debugger);
    EXPECT_EQ(load("http://www.example.com/movie.qvx"), nullptr);
    EXPECT_EQ(debugger.events, Log { "4 http://www.example.com/movie.qvx" });
    EXPECT_EQ(player->activeStreamCount(), 0u);
    player->setDebuggerConnection(nullptr);
}

TEST_F(BundleStreams, AStreamWithoutAMovieEndsAtItsOpen)
{
    writeBundle("bundle/a.qvx", "abc");
    movies.giveMovies = false;
    URLStream* plain = load("app:/a.qvx");
    ASSERT_NE(plain, nullptr);
    URLStream* wanting = load("app:/a.qvx");
    wanting->wantsNewMovie = true;
    tick();
    ASSERT_EQ(movies.movies.size(), 1u) << "a new movie only for the stream that asks for one";
    EXPECT_EQ(movies.last().log, Log { "start 32" }) << "no data reaches it through the cancelled stream";
    player->drainLoaderStreams(false);
    EXPECT_EQ(player->activeStreamCount(), 0u);
}

TEST_F(BundleStreams, DataAfterAnAbortIsIgnored)
{
    writeBundle("bundle/a.qvx", "abc");
    ASSERT_NE(load("app:/a.qvx"), nullptr);
    player->setContentAborted();
    player->runAsyncMessages(1000);
    for (const std::string& entry : movies.last().log)
        EXPECT_EQ(entry.find("data"), std::string::npos) << entry;
}

TEST_F(BundleStreams, LoaderStreamsStartWhenTheFrameDriverDrainsThem)
{
    writeBundle("bundle/a.qvx", "abc");
    test::RecordingProvider provider;
    player->setStreamProvider(&provider);
    URLStream* stream = load("app:/a.qvx");
    ASSERT_NE(stream, nullptr);
    player->enqueueLoaderStream(stream);
    player->drainLoaderStreams(true);
    EXPECT_EQ(provider.started.size(), 1u) << "a drain for a reset starts nothing";
    stream = load("app:/a.qvx");
    player->enqueueLoaderStream(stream);
    player->drainLoaderStreams(false);
    EXPECT_EQ(provider.started.size(), 3u);
}

} // namespace
} // namespace coreplayer
