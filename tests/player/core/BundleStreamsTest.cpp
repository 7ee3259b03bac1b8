// Loads from the application's bundle through the player's URL stream
// provider: its reports reach the movie in a fixed order on the player's
// thread; a load that cannot start reports its failure once.

#include "player/core/requests/LoadRequest.h"
#include "player/core/requests/PlayerRequests.h"
#include "player/core/security/PlayerSecurity.h"
#include "player/core/security/SecurityContextTable.h"
#include "player/core/streams/CurlURLStreamProvider.h"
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

// Tests drive the player through its request queue, and RecordingMovies turns what reaches a movie
// into text entries in that movie's log, so the order of reports can be compared as a list.
class BundleStreams : public ::testing::Test {
protected:
    BundleStreams()
    {
        player = fixture.makePlayer();
        player->requests().setStreamMovieFactory(&movies);
        app = &player->security().securityContexts().applicationContext();
    }
    // The destructor body runs before the members are destroyed, so the player goes while the
    // movie factory and the fixture it was given still exist.
    ~BundleStreams() override { delete player; }

    // The path is relative to the sandbox root, not to the bundle, so callers write "bundle/x" for
    // what a load names as "app:/x".
    void writeBundle(const std::string& path, const std::string& bytes) { fixture.sandbox.sandbox.write(path, bytes); }
    // Returns what loadIntoTarget returns: the active stream, or null when the load could not
    // start. Nothing but a start failure is in the movie's log until tick() runs.
    URLStream* load(const std::string& url)
    {
        LoadRequest request;
        request.url = url;
        request.target = LoadTarget::ofLevel(1);
        request.loaderContext = { app, 2 };
        return player->requests().loadIntoTarget(std::move(request));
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
    LoaderContext loader { app, 2 };
    // The movie is made and the root resolution set during this call, while the file's contents
    // are reported only in the later pass.
    URLStream* stream = player->requests().loadMovie("app:/main.qvx", true, loader, false, nullptr);
    ASSERT_NE(stream, nullptr);
    EXPECT_EQ(player->requests().rootResolution().url(), "app:/main.qvx");
    ASSERT_EQ(movies.movies.size(), 1u);
    EXPECT_TRUE(movies.last().log.empty()) << "nothing is reported before the player's pass";
    tick();
    // The ten bytes come as one data report, followed by a progress report of 10 out of 10. The
    // comparison is of the whole log, so an extra or reordered report fails it.
    EXPECT_EQ(movies.last().log, (Log { "context", "header", "data 10", "progress 10/10 final", "complete 32" }));
    EXPECT_EQ(movies.last().bytes, "0123456789");
    EXPECT_EQ(movies.last().context, app);
    // The finished stream goes at the next drain.
    EXPECT_EQ(player->requests().activeStreamCount(), 1u);
    // Completion alone does not remove a stream: the count stays 1 until this drain and is 0 after
    // it.
    player->requests().drainLoaderStreams(false);
    EXPECT_EQ(player->requests().activeStreamCount(), 0u);
}

TEST_F(BundleStreams, PreloadPathsAreRefusedOnceAndTheRootMovieStillLoads)
{
    // Preloads must be local trusted, and no path is: the globals' trust
    // lists start empty and nothing fills them. The newest key comes first.
    fixture.settings().preloadList = { "/tmp/second.qvx", "file:///first.qvx?x=1" };
    writeBundle("bundle/main.qvx", "01");
    LoaderContext loader { app, 2 };
    ::testing::internal::CaptureStderr();
    // This load takes the preload list and prints one refusal for each of its two entries. The
    // capture spans both loads, so a repeat by the second would show as extra lines.
    URLStream* first = player->requests().loadMovie("app:/main.qvx", true, loader, false, nullptr);
    tick();
    URLStream* again = player->requests().loadMovie("app:/main.qvx", true, loader, false, nullptr);
    tick();
    std::string errors = ::testing::internal::GetCapturedStderr();
    EXPECT_EQ(errors, "PreloadQvx paths must be local trusted: /tmp/second.qvx\n"
                      "PreloadQvx paths must be local trusted: file:///first.qvx?x=1\n");
    EXPECT_TRUE(fixture.settings().preloadList.empty()) << "the list is taken by the first load";
    ASSERT_TRUE(first && again);
    // Two root loads make two movies; the refused preloads make none.
    ASSERT_EQ(movies.movies.size(), 2u);
    EXPECT_EQ(movies.last().bytes, "01");
}

TEST_F(BundleStreams, AnEmptyFileStillOpensAndCompletes)
{
    writeBundle("bundle/empty.qvx", "");
    ASSERT_NE(load("app:/empty.qvx"), nullptr);
    tick();
    // With no bytes there is no data entry at all, but the final progress report still comes, as 0
    // of 0, before completion.
    EXPECT_EQ(movies.last().log, (Log { "context", "header", "progress 0/0 final", "complete 32" }));
}

TEST_F(BundleStreams, RelativeURLsOfAnAppMovieStayInTheBundle)
{
    writeBundle("bundle/levels/two.qvx", "two");
    LoaderContext loader { app, 2 };
    // one.qvx is never written to the bundle. The call matters only for the base it leaves behind:
    // "two.qvx" against "app:/levels/one.qvx" gives "app:/levels/two.qvx".
    player->requests().loadMovie("app:/levels/one.qvx", true, loader, false, nullptr);
    tick();
    // No context: against the root movie's resolution (the player's base).
    LoadRequest request;
    request.url = "two.qvx";
    request.target = LoadTarget::ofLevel(2);
    ASSERT_NE(player->requests().loadIntoTarget(std::move(request)), nullptr);
    tick();
    EXPECT_EQ(movies.urls.back(), "app:/levels/two.qvx");
    EXPECT_EQ(movies.last().bytes, "two");
}

TEST_F(BundleStreams, MissingFilesAndPathsOutsideTheBundleFailOnce)
{
    // This file really exists beside the bundle, so the cases that name it fail because of where
    // it is and not because it is absent.
    fixture.sandbox.sandbox.write("Documents/secret.txt", "secret");
    std::string bundle = fixture.sandbox.sandbox.path("bundle");
    writeBundle("bundle/ok.txt", "ok");
    struct Case {
        std::string url;
        bool served;
    };
    // Percent escapes are decoded before the file is looked up: %6Fk.txt is ok.txt, and its query
    // and fragment play no part in the path. %2E%2E is ".." and must be refused like the plain
    // form. %00 is a NUL, at which a C string would end and leave just ok.txt. A file URL may have
    // an empty host or localhost, but no other host.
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
        // Taken straight after the load, so it is this case's movie; a load that fails to start
        // has one too.
        RecordingMovie& movie = movies.last();
        // A load that cannot start has reported its failure, once, and is gone.
        EXPECT_EQ(stream != nullptr, c.served) << c.url;
        EXPECT_EQ(movie.log, c.served ? Log {} : Log { "failed 32" }) << c.url;
        tick();
        if (c.served) {
            EXPECT_EQ(movie.bytes, "ok") << c.url;
            EXPECT_EQ(movie.log.back(), "complete 32") << c.url;
        } else {
            // The same single entry after the pass shows that the failure is not reported a second
            // time.
            EXPECT_EQ(movie.log, Log { "failed 32" }) << c.url;
        }
        EXPECT_EQ(player->requests().activeStreamCount(), c.served ? 1u : 0u) << c.url;
        // The cases share one player, so a finished stream left here would be counted in the next
        // case.
        player->requests().drainLoaderStreams(false);
    }
}

TEST_F(BundleStreams, OtherSchemesCannotStart)
{
    RecordingDebugger debugger;
    player->setDebuggerConnection(&debugger);
    EXPECT_EQ(load("rtmp://127.0.0.1/movie.qvx"), nullptr);
    EXPECT_EQ(debugger.events, Log { "4 rtmp://127.0.0.1/movie.qvx" });
    EXPECT_EQ(movies.last().log, Log { "failed 32" });
    EXPECT_EQ(player->requests().activeStreamCount(), 0u);
    // The debugger is a local of this test while the player lives until the fixture's destructor,
    // so the connection must be cleared first.
    player->setDebuggerConnection(nullptr);
}

TEST_F(BundleStreams, AStreamWithoutAMovieEndsAtItsOpen)
{
    writeBundle("bundle/a.qvx", "abc");
    // The factory now hands out no movie, yet the load still returns a stream; the lack shows only
    // at the open.
    movies.giveMovies = false;
    URLStream* plain = load("app:/a.qvx");
    ASSERT_NE(plain, nullptr);
    URLStream* wanting = load("app:/a.qvx");
    // Set between the load and the pass, which is early enough because the open happens in tick().
    wanting->wantsNewMovie = true;
    tick();
    ASSERT_EQ(movies.movies.size(), 1u) << "a new movie only for the stream that asks for one";
    EXPECT_EQ(movies.last().log, Log { "start 32" }) << "no data reaches it through the cancelled stream";
    player->requests().drainLoaderStreams(false);
    EXPECT_EQ(player->requests().activeStreamCount(), 0u);
}

TEST_F(BundleStreams, DataAfterAnAbortIsIgnored)
{
    writeBundle("bundle/a.qvx", "abc");
    ASSERT_NE(load("app:/a.qvx"), nullptr);
    // The abort falls between the load and the first pass, before any data could have been
    // reported.
    player->setContentAborted();
    player->runAsyncMessages(1000);
    // Only data entries are ruled out; the log may hold other reports.
    for (const std::string& entry : movies.last().log)
        EXPECT_EQ(entry.find("data"), std::string::npos) << entry;
}

// A load's provider waiting in the player's URL stream queue (a Loader's,
// say): the frame driver's drain starts it; a drain for a reset does not.
TEST_F(BundleStreams, LoaderStreamsStartWhenTheFrameDriverDrainsThem)
{
    // Counts starts and ignores all other reports. It is declared before the provider that refers
    // to it, so it is destroyed after it.
    struct Starts final : URLStreamProvider::Callback {
        void start() override { ++count; }
        void setResponseHeaders(const HttpHeaders&, int32_t) override { }
        void onOpen(int64_t) override { }
        void onData(const uint8_t*, size_t) override { }
        void onComplete() override { }
        void onError() override { }
        int count = 0;
    } starts;
    CurlURLStreamProvider provider(player->requests().streamHost(), starts, player->requests().streamLoader());
    player->requests().enqueueProviderStream(&provider);
    player->requests().drainLoaderStreams(true);
    EXPECT_EQ(starts.count, 0) << "a drain for a reset starts nothing";
    // Queued twice on purpose: duplicates are not merged, so one drain starts it twice. A total of
    // 2 and not 3 also shows that the reset drain threw its entry away instead of keeping it.
    player->requests().enqueueProviderStream(&provider);
    player->requests().enqueueProviderStream(&provider);
    player->requests().drainLoaderStreams(false);
    EXPECT_EQ(starts.count, 2);
    player->requests().drainLoaderStreams(false);
    EXPECT_EQ(starts.count, 2) << "the queue was emptied";
}

} // namespace
} // namespace coreplayer
