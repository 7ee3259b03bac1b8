// A URL stream from the bundle feeding the root movie: the stream's reports
// become the loader's calls, the movie starts and its timeline plays; a
// missing file fails the load once; a stream announcing 2 GiB for a short
// body.

#include "player/core/requests/PlayerRequests.h"
#include "player/core/security/SecurityContextTable.h"
#include "player/core/security/PlayerSecurity.h"
#include "player/core/streams/URLStream.h"
#include "player/display/streams/ScriptPlayerStream.h"
#include "tests/player/display/runner/RecordingLoader.h"
#include "tests/player/display/runner/RunnerTestSupport.h"

#include <gtest/gtest.h>

namespace coreplayer::test {
namespace {

using Log = std::vector<std::string>;

class ScriptPlayerStreams : public ::testing::Test {
protected:
    ScriptPlayerStreams()
    {
        movie.setLoader(&loader);
        movie.attachDisplayList(f.tree.list.get(), false);
        player().requests().setStreamMovieFactory(&streams);
    }
    ~ScriptPlayerStreams() override { player().requests().setStreamMovieFactory(nullptr); }

    CorePlayer& player() { return *f.tree.player; }
    void writeMovie(qvx::Body body)
    {
        qvx::QvxWriter w(10, { 0, 11000, 0, 8000 }, 0x0C00);
        w.defineShape(1, 1, square());
        for (int frame = 0; frame < 3; ++frame)
            w.placeObject(placeAt(uint16_t(frame + 1), 1, frame * 100)).showFrame();
        w.end();
        qvx::ContainerOptions options;
        options.body = body;
        const std::vector<uint8_t> file = w.finish(options);
        fileBytes = int32_t(file.size());
        f.tree.players.sandbox.sandbox.write("bundle/main.qvx", std::string(file.begin(), file.end()));
    }
    // Starts the root load and delivers the stream's reports; a load that
    // cannot start (no stream) has reported its failure already.
    void loadRoot(const std::string& url = "app:/main.qvx", bool starts = true)
    {
        LoaderContext context { &player().security().securityContexts().applicationContext(), 2 };
        EXPECT_EQ(player().requests().loadMovie(url, true, context, false, nullptr) != nullptr, starts);
        player().runAsyncMessages(1000);
    }

    RunnerFixture f;
    RecordingLoader loader;
    ScriptPlayer movie { f.host };
    ScriptPlayerStream stream { movie };
    RootMovieStreams streams { stream };
    int32_t fileBytes = 0;
};

TEST_F(ScriptPlayerStreams, TheRootMovieLoadsFromItsStreamStartsAndPlays)
{
    // The second body loads into the same movie: it is unloaded first, so
    // its frames are counted afresh and it starts again.
    for (qvx::Body body : { qvx::Body::Plain, qvx::Body::Zlib }) {
        SCOPED_TRACE(int(body));
        writeMovie(body);
        loader = RecordingLoader();
        loadRoot();
        EXPECT_EQ(stream.state(), ScriptPlayerStream::State::Complete);
        EXPECT_EQ(loader.log, (Log { "open", "total " + std::to_string(fileBytes), "complete" }));
        EXPECT_EQ(loader.loaded, fileBytes);
        EXPECT_EQ(movie.url(), "app:/main.qvx");
        EXPECT_EQ(movie.status(), QvxLoadStatus::Ok);
        EXPECT_EQ(movie.framesLoaded(), 3);
        EXPECT_TRUE(movie.started());
        EXPECT_TRUE(movie.isComplete());
        EXPECT_EQ(player().rootMovie().frameRate, 12);
        // Started on frame 0; the timeline reaches the others.
        EXPECT_EQ(movie.currentFrame(), 0);
        movie.advanceFrame();
        movie.advanceFrame();
        EXPECT_EQ(movie.currentFrame(), 2);
    }
}

TEST_F(ScriptPlayerStreams, AMissingFileFailsTheLoadOnce)
{
    loadRoot("app:/missing.qvx", false);
    EXPECT_EQ(stream.state(), ScriptPlayerStream::State::Failed);
    // Never opened: the URL was not found.
    EXPECT_EQ(loader.log, (Log { "ioError 2035" }));
    EXPECT_FALSE(movie.started());
    EXPECT_EQ(movie.framesLoaded(), 0);
    // Nothing more arrives for it.
    player().runAsyncMessages(1000);
    EXPECT_EQ(loader.log, (Log { "ioError 2035" }));
}

// A stream that opens, announces 2^31 bytes before any data and delivers
// the first 10 bytes of a PNG (the movie's side of the stream, driven
// directly); the load stays open.
TEST_F(ScriptPlayerStreams, AnnouncedTwoGigabytesForATenByteBodyAllocateNoMoreThanTheFirstCap)
{
    const uint8_t png[10] = {0x89, 'P', 'N', 'G', 0x0D, 0x0A, 0x1A, 0x0A, 0, 0};
    stream.bind("http://127.0.0.1/huge.png");
    stream.setSecurityContext(&player().security().securityContexts().applicationContext());
    stream.parseHeader();
    stream.progress(0, int64_t(1) << 31, true);
    stream.streamData(png, sizeof png);
    stream.progress(10, int64_t(1) << 31, true);
    EXPECT_EQ(stream.state(), ScriptPlayerStream::State::Loading);
    EXPECT_EQ(movie.bytesTotal(), std::numeric_limits<int32_t>::max());
    EXPECT_EQ(movie.sniffBuffer().length(), 10);
    EXPECT_LE(movie.sniffBuffer().capacity(), SniffBuffer::kFirstAllocationCap);
}

} // namespace
} // namespace coreplayer::test
