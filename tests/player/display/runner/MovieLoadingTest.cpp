// The movie's loading half: pieces through the container into the timeline,
// statuses, the attributes stage, frame counting, the start decision, load
// events and completion through the Loader callbacks, hold and unload.

#include "player/display/runner/ScriptPlayerHandle.h"
#include "tests/player/display/runner/RecordingLoader.h"
#include "tests/player/display/runner/RunnerTestSupport.h"
#include "tests/support/StackScrub.h"

#include "base/BufferLimits.h"
#include "gc/barriers/GCWeakRef.h"
#include "legacy/objects/ScriptHeap.h"
#include "legacy/objects/ScriptObject.h"
#include "player/display/timeline/ClipEvents.h"
#include "player/loading/support/PtrArray.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <malloc.h>

namespace coreplayer::test {
namespace {

// Stands in for the player around the movie. It records what the movie reports (each start is
// counted, each load end is kept in order with its success flag) and answers the movie's two
// questions about legacy loading from plain fields.
class LoadingSeams : public RecordingSeams {
public:
    void movieStarted(ScriptPlayer&) override { ++starts; }
    void movieLoadEnded(ScriptPlayer&, bool success) override { ended.push_back(success); }
    int32_t legacyLoadingSetting() override { return legacySetting; }
    bool legacyLoadingDisabled() override { return legacyDisabled; }

    int32_t starts = 0;
    std::vector<bool> ended;
    // Both answers must be set before the first bytes are pushed, since the movie may ask while it
    // takes them in. The defaults, 0 and false, let a legacy movie load.
    int32_t legacySetting = 0;
    bool legacyDisabled = false;
};

// A movie of 'frames' frames, each placing a square, with FileAttributes 'attributes'.
qvx::QvxWriter framesMovie(int frames, uint32_t attributes = 0, uint8_t version = 10)
{
    // The rectangle is in twentieths of a pixel, so 11000 by 8000 reads back as 550 by 400. The
    // rate is 8.8 fixed point: 0x0C00 is 12.0 frames per second, or 83.333 ms a frame.
    qvx::QvxWriter w(version, { 0, 11000, 0, 8000 }, 0x0C00);
    w.fileAttributes(attributes);
    w.defineShape(1, 1, square());
    // Each frame places the one shape at a new depth and removes nothing, so the children of the
    // movie's node count the frames played: on frame 4 there are five.
    for (int f = 0; f < frames; ++f)
        w.placeObject(placeAt(uint16_t(f + 1), 1, f * 100)).showFrame();
    w.end();
    return w;
}

qvx::ContainerOptions withBody(qvx::Body body)
{
    qvx::ContainerOptions options;
    options.body = body;
    return options;
}

// Complete ShowFrame tags within the first 'available' bytes of an uncompressed movie.
int32_t framesWithin(const std::vector<uint8_t>& movie, size_t available)
{
    size_t at = 8 + 1 + 4;   // file header, then the movie header's RECT
    // The first five bits of the RECT give the width in bits of each of its four fields.
    const int nbits = movie[8] >> 3;
    // The RECT takes 5 + 4 * nbits bits, rounded up to whole bytes, and four bytes of frame rate
    // and frame count follow. With nbits 15 that is 65 bits, so 9 bytes, and the tags begin at 8 +
    // 9 + 4 = 21.
    at = 8 + (5 + 4 * nbits + 7) / 8 + 4;
    int32_t frames = 0;
    while (at + 2 <= available) {
        // A tag opens with a little-endian word: the code in the upper ten bits, the length in the
        // lower six. A length of 0x3f means that the real length follows in 32 bits, which makes
        // the tag's header six bytes long.
        const uint16_t word = uint16_t(movie[at] | movie[at + 1] << 8);
        size_t length = word & 0x3f, header = 2;
        if (length == 0x3f) {
            // The long length itself may be cut off by 'available'; reading it then would count
            // bytes that the movie has not been given yet.
            if (at + 6 > available)
                break;
            length = movie[at + 2] | movie[at + 3] << 8 | movie[at + 4] << 16 | size_t(movie[at + 5]) << 24;
            header = 6;
        }
        // A tag counts only once its whole body is there, so the result is a strict lower bound
        // for any cut in the data and can be compared with framesLoaded() after each piece.
        if (at + header + length > available)
            break;
        if ((word >> 6) == qvx::tag::ShowFrame)
            ++frames;
        at += header + length;
    }
    return frames;
}

// One load on a fixture of its own (the player's content flags are per fixture), with a Loader.
struct LoaderCase {
    LoaderCase()
    {
        f.host.setSeams(&seams);
        movie.setLoader(&loader);
        movie.attachDisplayList(f.tree.list.get(), false);
    }
    // The order of the members matters. The movie is built from the host and so comes after the
    // fixture; being last, it is also destroyed first, while the loader and the seams it was given
    // still exist.
    RunnerFixture f;
    LoadingSeams seams;
    RecordingLoader loader;
    ScriptPlayer movie { f.host };
};

class MovieLoadingTest : public ::testing::Test {
protected:
    MovieLoadingTest() { host.setSeams(&seams); }

    // A movie on the fixture's display list at 'depth'; the first made is the root movie.
    ScriptPlayer* newMovie(int32_t depth = 0)
    {
        // The fixture owns the movie. The returned pointer stays good when further movies are
        // added, because the vector moves only the unique_ptr and not the movie it points to.
        auto movie = std::make_unique<ScriptPlayer>(fixture.host);
        movie->attachDisplayList(fixture.tree.list.get(), false);
        movie->setDepth(depth);
        fixture.movies.push_back(std::move(movie));
        return fixture.movies.back().get();
    }
    static void push(ScriptPlayer& movie, const std::vector<uint8_t>& file, size_t piece)
    {
        // The last piece is cut to what remains: 23 bytes in pieces of 9 go in as 9, 9 and 5.
        for (size_t at = 0; at < file.size(); at += piece)
            movie.pushData(file.data() + at, int32_t(std::min(piece, file.size() - at)));
    }

    // Before the fixture: the fixture's movies tell the seams when they go.
    LoadingSeams seams;
    RunnerFixture fixture;
    // A reference into the fixture, so it must be declared after it. The constructor's body runs
    // once both exist and can then set the seams.
    TimelineHost& host = fixture.host;
};

TEST(MovieLoadCasesTest, PiecesOfEverySizeLoadTheSameMovieForEachBody)
{
    // LZMA bodies need version 13.
    const qvx::QvxWriter writer = framesMovie(3, 0, 13);
    const std::vector<uint8_t> plain = writer.movieBytes();
    for (qvx::Body body : { qvx::Body::Plain, qvx::Body::Zlib, qvx::Body::Lzma }) {
        // The same writer makes all three files, so only the container differs and 'plain' is the
        // expected decoded result for each of them.
        const std::vector<uint8_t> file = writer.finish(withBody(body));
        for (size_t piece : { size_t(1), size_t(7), size_t(64), file.size() }) {
            SCOPED_TRACE(testing::Message() << "body " << int(body) << " piece " << piece);
            RunnerFixture f;
            auto movie = std::make_unique<ScriptPlayer>(f.host);
            std::vector<int32_t> counts;
            for (size_t at = 0; at < file.size(); at += piece) {
                movie->pushData(file.data() + at, int32_t(std::min(piece, file.size() - at)));
                counts.push_back(movie->framesLoaded());
                // Frames never outrun the bytes that have been decoded.
                ASSERT_EQ(movie->framesLoaded(), framesWithin(plain, size_t(movie->bytesAvailable())));
            }
            // The frame count may stand still between pieces but must not fall.
            EXPECT_TRUE(std::is_sorted(counts.begin(), counts.end()));
            EXPECT_EQ(movie->status(), QvxLoadStatus::Ok);
            // Two different counts: bytesAvailable() is measured in decoded bytes, file header
            // included, while bytesReceived() below is measured in container bytes. For a
            // compressed body they need not agree.
            EXPECT_EQ(movie->bytesAvailable(), int32_t(plain.size()));
            EXPECT_EQ(movie->framesLoaded(), 3);
            EXPECT_TRUE(movie->fullyLoaded());
            EXPECT_EQ(movie->bytesReceived(), int32_t(file.size()));
            EXPECT_EQ(movie->contentKind(), ContentKind::Movie);
            // The timeline reads the decoded movie, not the container's body.
            EXPECT_TRUE(std::equal(plain.begin() + 8, plain.end(), movie->parser().data() + 8));
        }
    }
}

TEST_F(MovieLoadingTest, HeaderAcceptedAtTheEighthByteAndFrameRateRead)
{
    const std::vector<uint8_t> file = framesMovie(1).finish();
    ScriptPlayer* movie = newMovie();
    // The announced length sits in bytes 4 to 7, so it is unknown, reported as -1, until the
    // eighth byte has arrived. Feeding single bytes shows that the movie does not accept a partial
    // length.
    for (int i = 0; i < 7; ++i) {
        movie->pushData(&file[size_t(i)], 1);
        EXPECT_EQ(movie->totalLength(), -1);
    }
    movie->pushData(&file[7], 1);
    EXPECT_EQ(movie->totalLength(), int32_t(file.size()));
    EXPECT_EQ(movie->version(), 10);
    movie->pushData(file.data() + 8, int32_t(file.size() - 8));
    ASSERT_TRUE(movie->headerParsed());
    EXPECT_DOUBLE_EQ(movie->header().framesPerSecond(), 12.0);
    EXPECT_NEAR(movie->header().frameInterval(), 83.333, 0.001);
    int32_t width = 0, height = 0;
    ASSERT_TRUE(movie->getFrameSize(width, height));
    EXPECT_EQ(width, 550);
    EXPECT_EQ(height, 400);
    // The root movie tells the player its rate and size.
    EXPECT_EQ(fixture.tree.player->rootMovie().width, 550);
    EXPECT_DOUBLE_EQ(fixture.tree.player->rootMovie().frameRate, 12.0);
}

TEST(MovieLoadCasesTest, FailedStatusesAreFinal)
{
    std::vector<uint8_t> good = framesMovie(1).finish();
    // A 17-byte file announcing 2 GiB (the largest length): refused before anything is allocated.
    std::vector<uint8_t> huge(good.begin(), good.begin() + 17);
    // The length is little-endian, so these four bytes make 0x7fffffff, the largest positive
    // 32-bit value.
    huge[4] = 0xff, huge[5] = 0xff, huge[6] = 0xff, huge[7] = 0x7f;
    std::vector<uint8_t> badSignature = good;
    badSignature[1] = 'W';
    std::vector<uint8_t> tooShort = good;
    // A length of 7 is less than the eight bytes of the file header itself, so no movie can have
    // it.
    tooShort[4] = 7, tooShort[5] = 0, tooShort[6] = 0, tooShort[7] = 0;
    const struct {
        const char* name;
        std::vector<uint8_t> file;
        QvxLoadStatus status;
    } cases[] = {
        { "2 GiB", huge, QvxLoadStatus::OutOfMemory },
        { "length 7", tooShort, QvxLoadStatus::InvalidHeader },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        RunnerFixture f;
        ScriptPlayer movie(f.host);
        // Blocks this large come from the system as mappings of their own.
        const size_t mappedBefore = mallinfo2().hblkhd;
        movie.pushData(c.file.data(), int32_t(c.file.size()));
        // The counts are unsigned. Taking the smaller of the two as the base gives 0 instead of a
        // huge number if mapped memory shrank in between: 4096 before and 0 after gives 0 - 0.
        EXPECT_LT(mallinfo2().hblkhd - std::min(mappedBefore, mallinfo2().hblkhd), size_t(base::kMaxBufferBytes));
        EXPECT_EQ(movie.status(), c.status);
        EXPECT_EQ(movie.bytesAvailable(), 0);
        EXPECT_EQ(movie.parser().data(), nullptr);
        // Data after a non-zero status changes nothing.
        movie.pushData(good.data(), int32_t(good.size()));
        // The second push was a complete, valid movie, so an unchanged status and zero frames show
        // that the first failure decides the load for good.
        EXPECT_EQ(movie.status(), c.status);
        EXPECT_EQ(movie.bytesAvailable(), 0);
        EXPECT_FALSE(movie.headerParsed());
        EXPECT_EQ(movie.framesLoaded(), 0);
    }
    // Not a movie's signature: held as unknown content, never parsed.
    RunnerFixture f;
    ScriptPlayer movie(f.host);
    movie.pushData(badSignature.data(), int32_t(badSignature.size()));
    EXPECT_EQ(movie.contentKind(), ContentKind::Unknown);
    EXPECT_FALSE(movie.headerParsed());
}

TEST_F(MovieLoadingTest, AttachmentResponseIsRefused)
{
    const std::vector<uint8_t> file = framesMovie(1).finish();
    ScriptPlayer* movie = newMovie();
    // The headers go in before any data, because the refusal is made as the data arrives. The
    // lower-case name, the capital in the value and the trailing file name must not keep the
    // header from being recognised.
    movie->setResponseHeaders({ { "content-disposition", "Attachment; filename=m.qvx" } });
    movie->pushData(file.data(), int32_t(file.size()));
    EXPECT_EQ(movie->status(), QvxLoadStatus::RefusedAttachment);
    EXPECT_TRUE(movie->refused());
    EXPECT_EQ(movie->bytesAvailable(), 0);
}

TEST_F(MovieLoadingTest, PlainBodyKeepsOnlyItsAnnouncedLength)
{
    qvx::QvxWriter w = framesMovie(1);
    qvx::ContainerOptions options;
    options.totalLength = 100;
    std::vector<uint8_t> file = w.finish(options);
    // The file is made exactly 150 bytes long while its header announces 100. The 50 bytes beyond
    // that must be dropped, and the movie counts as fully loaded at 100.
    file.resize(150, 0xee);
    ScriptPlayer* movie = newMovie();
    movie->pushData(file.data(), int32_t(file.size()));
    EXPECT_EQ(movie->bytesAvailable(), 100);
    EXPECT_TRUE(movie->fullyLoaded());
}

TEST_F(MovieLoadingTest, CompleteMovieCountsFramesPastItsHeaderCount)
{
    // The header says 2 frames; the tags hold 5. All of them play: the
    // limit is the last complete frame while bytes are missing, and the
    // format's frame limit once all are there.
    qvx::QvxWriter w = framesMovie(5);
    w.setFrameCount(2);
    const std::vector<uint8_t> file = w.finish();
    ScriptPlayer* movie = newMovie();
    // Everything but the last byte, which belongs to the closing tag. The movie is therefore still
    // incomplete, and its last playable frame is the zero-based index of the last frame loaded.
    const std::vector<uint8_t> firstPart(file.begin(), file.end() - 1);
    push(*movie, firstPart, 9);
    EXPECT_FALSE(movie->fullyLoaded());
    EXPECT_EQ(movie->lastLoadedFrame(), movie->framesLoaded() - 1);
    movie->pushData(file.data() + firstPart.size(), 1);
    EXPECT_EQ(movie->framesLoaded(), 5);
    EXPECT_EQ(movie->lastLoadedFrame(), 16000);
    // Started on frame 0.
    EXPECT_EQ(movie->currentFrame(), 0);
    // Four advances lead from frame 0 to frame 4, past the two frames the header announced. Each
    // frame added one child, hence five below.
    for (int i = 0; i < 4; ++i)
        movie->advanceFrame();
    EXPECT_EQ(movie->currentFrame(), 4);
    EXPECT_EQ(childrenOf(movie->displayNode()).size(), 5u);
}

TEST_F(MovieLoadingTest, AttributesStageWaitsForItsBytesThenReadsFlagsAndQuery)
{
    const std::vector<uint8_t> file = framesMovie(2, ScriptPlayer::kAttributeTv3).finish();
    // The file has to be longer than 35 bytes; otherwise the stage could run because the movie is
    // complete and not because the 35th byte came in.
    ASSERT_GT(file.size(), 35u);
    ScriptPlayer* movie = newMovie();
    movie->setUrl("app:/m.qvx?a=1&b=x%20y+z&resourceModuleURLs=r#c=3");
    movie->pushData(file.data(), 34);
    EXPECT_FALSE(movie->attributesDone());
    movie->pushData(file.data() + 34, 1);
    EXPECT_TRUE(movie->attributesDone());
    EXPECT_TRUE(movie->runsVmCode());
    // The stage adds a bit of its own to the flags read from the file, so a stage that has run can
    // be told from one that found no flags.
    EXPECT_EQ(movie->fileAttributes(), ScriptPlayer::kAttributeTv3 | ScriptPlayer::kAttributesRan);
    // Both %20 and + become spaces, the resourceModuleURLs parameter is left out, and the part
    // from # on does not belong to the query.
    const QueryParameterList expected { { "a", "1" }, { "b", "x y z" } };
    EXPECT_EQ(movie->queryParameters(), expected);

    // A whole movie shorter than 35 bytes runs the stage once it is all there.
    qvx::QvxWriter tiny(10, { 0, 20, 0, 20 }, 0x0100);
    tiny.fileAttributes(0).end();
    const std::vector<uint8_t> small = tiny.finish();
    ASSERT_LT(small.size(), 35u);
    ScriptPlayer* second = newMovie(1);
    // One byte is held back, so the movie is neither complete nor at 35 bytes, and the stage has
    // to wait.
    second->pushData(small.data(), int32_t(small.size() - 1));
    EXPECT_FALSE(second->attributesDone());
    second->pushData(small.data() + small.size() - 1, 1);
    EXPECT_TRUE(second->attributesDone());
}

TEST_F(MovieLoadingTest, TvxContentInASecondaryOldMovieAbortsThePlayer)
{
    newMovie();   // the root movie
    ScriptPlayer* child = newMovie(3);
    // Version 8 together with the Tv3 attribute is the combination under test; the other movies
    // here that carry this attribute use the default version 10.
    const std::vector<uint8_t> file = framesMovie(1, ScriptPlayer::kAttributeTv3, 8).finish();
    child->setContentKind(ContentKind::Movie);
    child->pushData(file.data(), int32_t(file.size()));
    EXPECT_TRUE(child->isSecondaryMovie());
    EXPECT_FALSE(child->runsVmCode());
    // The abort is a state of the player, not of the child, so one such child stops the content as
    // a whole.
    EXPECT_TRUE(fixture.tree.player->contentAborted());
}

TEST(MovieLoadCasesTest, LegacyMoviesBlockedThroughTheLoader)
{
    const std::vector<uint8_t> file = framesMovie(1).finish();
    // Setting 0 leaves the decision to the disabled flag. Setting 1 blocks unless the load is in
    // the application sandbox and legacy loading is not disabled. Setting 2 lets the movie through
    // in both cases tried.
    const struct {
        int32_t setting;
        bool disabled, applicationSandbox, blocked;
    } cases[] = {
        { 0, false, false, false },
        { 0, true, false, true },
        { 1, false, false, true },
        { 1, false, true, false },
        { 1, true, true, true },
        { 2, false, false, false },
        { 2, true, false, false },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << "setting " << c.setting << " disabled " << c.disabled << " app " << c.applicationSandbox);
        LoaderCase load;
        load.seams.legacySetting = c.setting;
        load.seams.legacyDisabled = c.disabled;
        load.loader.applicationSandbox = c.applicationSandbox;
        ScriptPlayer& movie = load.movie;
        RecordingLoader& loader = load.loader;
        movie.pushData(file.data(), int32_t(file.size()));
        // The log is searched, not compared as a whole, because only this one entry matters here.
        // A blocked movie also loses its loader, which the last check relies on.
        const bool reported = std::find(loader.log.begin(), loader.log.end(), "securityError 2111") != loader.log.end();
        EXPECT_EQ(reported, c.blocked);
        EXPECT_EQ(movie.loader() == nullptr, c.blocked);
    }
}

TEST_F(MovieLoadingTest, ReloadOfANoReloadMovieStopsTheLoad)
{
    const std::vector<uint8_t> file = framesMovie(2, ScriptPlayer::kAttributeNoReload).finish();
    RecordingLoader loader;
    // The loader must say that this is a reload before the data comes: the attribute alone does
    // not stop a load. The error is logged before the close, the header is not parsed and no
    // loaded bytes are reported.
    loader.reload = true;
    ScriptPlayer* movie = newMovie();
    movie->setLoader(&loader);
    movie->pushData(file.data(), int32_t(file.size()));
    EXPECT_EQ(loader.log, (std::vector<std::string> { "ioError 3764", "close" }));
    EXPECT_FALSE(movie->headerParsed());
    EXPECT_EQ(loader.loaded, 0);
}

TEST(MovieLoadCasesTest, RootMovieStartsWhenItsFirstFrameCanBeShown)
{
    const qvx::QvxWriter writer = framesMovie(3);
    const std::vector<uint8_t> plain = writer.movieBytes();
    for (qvx::Body body : { qvx::Body::Plain, qvx::Body::Zlib }) {
        SCOPED_TRACE(int(body));
        RunnerFixture f;
        LoadingSeams s;
        f.host.setSeams(&s);
        auto movie = std::make_unique<ScriptPlayer>(f.host);
        movie->attachDisplayList(f.tree.list.get(), false);
        const std::vector<uint8_t> file = writer.finish(withBody(body));
        size_t at = 0;
        // One byte at a time finds the exact push that starts the movie. The step runs after that
        // push too, so 'at' is then the first byte not yet sent, and the rest of the file is
        // pushed from there.
        for (; at < file.size() && !movie->started(); ++at) {
            movie->pushData(&file[at], 1);
            // As long as the movie has not started it must have no complete frame. Together with
            // the count of 1 after the loop, this shows that it starts in the same push that
            // completes its first frame.
            if (!movie->started()) {
                EXPECT_EQ(movie->framesLoaded(), 0);
            }
        }
        ASSERT_TRUE(movie->started());
        EXPECT_EQ(s.starts, 1);
        EXPECT_TRUE(f.tree.player->movieStarted());
        EXPECT_EQ(movie->framesLoaded(), 1);
        // Frame 0 is on show; the rest of the load does not start it again.
        EXPECT_EQ(movie->currentFrame(), 0);
        ASSERT_NE(movie->displayNode(), nullptr);
        EXPECT_EQ(childrenOf(movie->displayNode()).size(), 1u);
        movie->pushData(file.data() + at, int32_t(file.size() - at));
        EXPECT_EQ(s.starts, 1);
    }
}

TEST(MovieLoadCasesTest, NosniffResponseStartsOnlyWithTheMovieType)
{
    const std::vector<uint8_t> file = framesMovie(2).finish();
    for (const char* type : { "text/plain; charset=utf-8", "application/x-quintavel-zolvo" }) {
        SCOPED_TRACE(type);
        // The two types are told apart by their first letter; only the one beginning with 'a' is
        // the movie type.
        const bool movieType = type[0] == 'a';
        RunnerFixture f;
        LoadingSeams s;
        f.host.setSeams(&s);
        ScriptPlayer movie(f.host);
        movie.attachDisplayList(f.tree.list.get(), false);
        movie.setResponseHeaders({ { "X-Content-Type-Options", "nosniff" }, { "Content-Type", type } });
        movie.pushData(file.data(), int32_t(file.size()));
        // The stream ends successfully in both cases, so a missing start comes from the type
        // alone. The player's content is then aborted rather than left waiting.
        movie.streamComplete(true, 10);
        EXPECT_EQ(movie.started(), movieType);
        EXPECT_EQ(s.starts, movieType ? 1 : 0);
        EXPECT_EQ(f.tree.player->contentAborted(), !movieType);
    }
}

TEST_F(MovieLoadingTest, OtherMoviesSendTheirLoadEventOnce)
{
    // The first movie made takes the place of the root. Without it the child would be the root
    // itself and would start instead of sending a load event.
    newMovie();
    ScriptPlayer* child = newMovie(2);
    child->setMovieSecurityContext(&fixture.securityContext, false);
    // The clip object handles data; load is always wanted.
    legacy::ScriptHeap& heap = fixture.tree.player->legacyHeap();
    legacy::ScriptObject* clip = child->ensureClipObject(heap);
    // The member only has to exist and hold an object for the clip to count as handling data; no
    // handler is run in this test.
    clip->setMemberByName("onData", legacy::ScriptAtom::object(heap.makeObject()));
    const std::vector<uint8_t> file = framesMovie(2).finish();
    push(*child, file, 5);
    child->streamComplete(true, 10);
    // The handler calls queued for the child, by event index.
    auto calls = [&](int32_t index) {
        const ActionList& list = fixture.actions();
        int n = 0;
        // Each comparison adds 0 or 1. Entries that carry action data are skipped, so only queued
        // handler calls for this child are counted.
        for (size_t i = 0; i < list.size(); ++i)
            n += list.at(i).timeline == child && list.at(i).eventIndex == index && !list.at(i).actionData;
        return n;
    };
    EXPECT_EQ(calls(clipevents::indexForFlag(ScriptPlayer::kLoadClipEvent)), 1);
    // A data event per frame and one at completion: with no enterFrame
    // between them, only the first reaches the clip.
    EXPECT_EQ(calls(clipevents::indexForFlag(ScriptPlayer::kDataClipEvent)), 1);
    EXPECT_EQ(child->handledEvents() & ScriptPlayer::kDataClipEvent, ScriptPlayer::kDataClipEvent);
    EXPECT_TRUE(child->loadEventSent());
    EXPECT_TRUE(child->isComplete());
    EXPECT_FALSE(child->started());
}

TEST(MovieLoadCasesTest, CompletionReportsToTheLoader)
{
    const std::vector<uint8_t> file = framesMovie(1).finish();
    const std::vector<uint8_t> text { 'h', 'e', 'l', 'l', 'o' };
    // Success is reported as "complete" even when the content turns out to be of an unknown kind,
    // and the error follows it. A failed stream gives no "complete", and its error number depends
    // on whether the load had been opened.
    const struct {
        const char* name;
        bool opened;
        const std::vector<uint8_t>* data;
        bool success;
        std::vector<std::string> log;
    } cases[] = {
        { "movie", true, &file, true, { "open", "total 9", "complete" } },
        { "unknown kind", true, &text, true, { "open", "total 9", "complete", "ioError 2124" } },
        { "failed before open", false, nullptr, false, { "total 9", "ioError 2035" } },
        { "failed after open", true, &file, false, { "open", "total 9", "ioError 2036" } },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        LoaderCase load;
        ScriptPlayer& movie = load.movie;
        RecordingLoader& loader = load.loader;
        if (c.opened)
            movie.onOpen();
        movie.setBytesTotal(9);
        if (c.data)
            movie.pushData(c.data->data(), int32_t(c.data->size()));
        movie.streamComplete(c.success, 10);
        EXPECT_EQ(loader.log, c.log);
        EXPECT_EQ(load.seams.ended, std::vector<bool> { c.success });
        EXPECT_EQ(movie.isComplete(), c.success);
        // The pointer comparison picks the cases that pushed the real movie. The loaded count must
        // match the file even where the stream failed afterwards.
        if (c.data == &file) {
            EXPECT_EQ(loader.loaded, int32_t(file.size()));
        }
    }
}

TEST(MovieLoadCasesTest, HeldLoadDeliversItsCompletionAfterThePendingBytes)
{
    const std::vector<uint8_t> file = framesMovie(2).finish();
    for (bool granted : { true, false }) {
        SCOPED_TRACE(granted);
        LoaderCase load;
        ScriptPlayer& movie = load.movie;
        RecordingLoader& loader = load.loader;
        movie.onOpen();
        // From here on both the bytes and the completion are kept back: nothing is decoded and the
        // loader hears nothing beyond the "open" it already had.
        movie.hold(ScriptPlayer::kHoldPieces);
        movie.pushData(file.data(), int32_t(file.size()));
        movie.streamComplete(true, 10);
        EXPECT_EQ(movie.bytesAvailable(), 0);
        EXPECT_EQ(loader.log, std::vector<std::string> { "open" });
        // When granted, the kept bytes are loaded first and the completion follows, so the loader
        // sees "complete" with both frames in. When refused, the bytes are dropped and the loader
        // gets the same error as for a stream that failed after opening.
        movie.resumeHeld(granted);
        EXPECT_EQ(movie.holdMode(), 0);
        if (granted) {
            EXPECT_EQ(movie.framesLoaded(), 2);
            EXPECT_EQ(loader.log, (std::vector<std::string> { "open", "complete" }));
        } else {
            EXPECT_EQ(movie.bytesAvailable(), 0);
            EXPECT_EQ(loader.log, (std::vector<std::string> { "open", "ioError 2036" }));
        }
    }
}

// Loads the movie whole and unloads it again; a weak reference to the root node it had.
[[gnu::noinline]] KKgc::GCWeakRef* loadAndUnload(ScriptPlayer& movie, const std::vector<uint8_t>& file, DisplayList& list, KKgc::GC* gc)
{
    movie.pushData(file.data(), int32_t(file.size()));
    movie.streamComplete(true, 10);
    SObject* node = movie.displayNode();
    // The node must really have been on the display list; otherwise its absence after the unload
    // would prove nothing. The null result makes the caller's assertion fail.
    if (!node || list.root()->firstChild() != node)
        return nullptr;
    // The weak reference has to be taken before the reset, since the movie gives up its node there
    // and displayNode() returns null afterwards.
    KKgc::GCWeakRef* ref = gc->getWeakRef(node);
    movie.resetMovie();
    return ref;
}

TEST_F(MovieLoadingTest, UnloadReturnsToTheCreatedStateAndLoadsAgain)
{
    const std::vector<uint8_t> file = framesMovie(2).finish();
    ScriptPlayer* movie = newMovie();
    movie->setUrl("app:/m.qvx?x=1");
    KKgc::GCWeakRef* node = loadAndUnload(*movie, file, *fixture.tree.list, fixture.tree.gc);
    ASSERT_NE(node, nullptr);
    EXPECT_EQ(movie->displayNode(), nullptr);
    EXPECT_EQ(fixture.tree.list->root()->firstChild(), nullptr);
    EXPECT_EQ(movie->totalLength(), -1);
    EXPECT_FALSE(movie->headerParsed());
    EXPECT_FALSE(movie->started());
    EXPECT_EQ(movie->framesLoaded(), 0);
    EXPECT_EQ(movie->bytesAvailable(), 0);
    EXPECT_EQ(movie->dictionary().find(1), nullptr);
    EXPECT_TRUE(movie->queryParameters().empty());
    // Nothing holds the unloaded root node: a collection frees it (once no
    // stale copy of it is left on the stack the loading used).
    test_support::clearStackBelow();
    fixture.tree.gc->collect();
    EXPECT_EQ(node->get(), nullptr);

    // The same object loads the same file again in small pieces. It gets its dictionary entry and
    // its start back, so the unload left no failed or finished state behind.
    push(*movie, file, 3);
    EXPECT_EQ(movie->framesLoaded(), 2);
    EXPECT_NE(movie->dictionary().find(1), nullptr);
    EXPECT_TRUE(movie->started());
}

TEST_F(MovieLoadingTest, HandleReadsNullOnceTheMovieIsGone)
{
    auto movie = std::make_unique<ScriptPlayer>(host);
    ScriptPlayerHandle* handle = movie->getHandle();
    EXPECT_EQ(movie->getHandle(), handle);
    EXPECT_EQ(handle->movie(), movie.get());
    // The movie holds one reference itself and this makes two. When the movie goes it clears the
    // handle's pointer and drops its own reference, which leaves the one released at the end.
    handle->addReference();
    EXPECT_EQ(handle->references(), 2);
    movie.reset();
    EXPECT_EQ(handle->movie(), nullptr);
    EXPECT_EQ(handle->references(), 1);
    handle->release();
}

// Unloads a movie of 'file' (loaded in pieces of 7 and played a frame) and
// destroys it; weak references to its root node and first child.
[[gnu::noinline]] std::pair<KKgc::GCWeakRef*, KKgc::GCWeakRef*> unloadAndDestroy(
    RunnerFixture& f, const std::vector<uint8_t>& file, ScriptPlayerHandle*& handle)
{
    auto movie = std::make_unique<ScriptPlayer>(f.host);
    movie->attachDisplayList(f.tree.list.get(), false);
    // The loop and the raw node pointers stay in this function, which is kept out of line, so the
    // caller's frame does not hold them when it collects.
    for (size_t at = 0; at < file.size(); at += 7)
        movie->pushData(file.data() + at, int32_t(std::min<size_t>(7, file.size() - at)));
    movie->streamComplete(true, 10);
    movie->advanceFrame();
    SObject* root = movie->displayNode();
    if (!root || !root->firstChild())
        return {};
    handle = movie->getHandle();
    // The caller's own reference keeps the handle readable after the movie is destroyed; the
    // caller has to release it.
    handle->addReference();
    std::pair<KKgc::GCWeakRef*, KKgc::GCWeakRef*> refs { f.tree.gc->getWeakRef(root), f.tree.gc->getWeakRef(root->firstChild()) };
    movie->resetMovie();
    // Unloaded, the movie may load again: its handle still finds it.
    if (handle->movie() != movie.get())
        return {};
    movie.reset();
    return refs;
}

// With a collection on every allocation, too.
class UnloadedMovieTest : public ::testing::TestWithParam<uint32_t> { };

TEST_P(UnloadedMovieTest, HandleReadsNullForOtherHoldersAndACollectionFreesTheMovie)
{
    KKgc::GCConfig config;
    // The mode must be set before the fixture is built, because the fixture takes the
    // configuration in its constructor.
    config.mode = GetParam();
    RunnerFixture f(10, config);
    ScriptPlayerHandle* handle = nullptr;
    // An early return in the helper gives two null references, which the assertions below catch
    // before the handle is used.
    const auto [root, child] = unloadAndDestroy(f, framesMovie(2).finish(), handle);
    ASSERT_NE(root, nullptr);
    ASSERT_NE(child, nullptr);
    EXPECT_EQ(handle->movie(), nullptr);
    EXPECT_EQ(handle->references(), 1);
    EXPECT_EQ(f.tree.list->root()->firstChild(), nullptr);
    // The child is checked as well as the root: freeing only the root would mean that something
    // still held the contents of the unloaded movie.
    f.tree.gc->collect();
    EXPECT_EQ(root->get(), nullptr);
    EXPECT_EQ(child->get(), nullptr);
    handle->release();
}

INSTANTIATE_TEST_SUITE_P(Modes, UnloadedMovieTest, ::testing::Values(0u, KKgc::GCConfig::kModeGreedy),
    [](const ::testing::TestParamInfo<uint32_t>& info) { return info.param ? "Greedy" : "Default"; });

TEST(PtrArrayTest, GrowsInSteps)
{
    PtrArray array;
    EXPECT_EQ(array.capacity(), 16);
    // The array is carried from one step to the next, and each step appends just enough to pass
    // the previous capacity. The 17th entry doubles 16 to 32 and the 33rd makes it 64, but the
    // 65th gives 120, not 128.
    const std::pair<int32_t, int32_t> steps[] = { { 17, 32 }, { 33, 64 }, { 65, 120 } };
    // Only the addresses of these elements are used, so their values need not be set.
    int values[200];
    for (auto [count, capacity] : steps) {
        for (int32_t next = array.count(); next < count; ++next)
            EXPECT_EQ(array.append(&values[next]), next);
        EXPECT_EQ(array.capacity(), capacity) << count;
    }
    for (int32_t i = 0; i < array.count(); ++i)
        ASSERT_EQ(array.get(i), &values[i]);
}

TEST(PtrArrayTest, EditsAndOutOfRangeIndexes)
{
    PtrArray array;
    int a = 0, b = 0, c = 0;
    array.append(&a);
    array.append(&c);
    // The contents go from a, c to a, b, c. Inserting at 3, which equals the count, appends and
    // gives a, b, c, a; index 5 is then past the count of 4 and is refused.
    EXPECT_TRUE(array.insertAt(1, &b));
    EXPECT_TRUE(array.insertAt(3, &a));
    EXPECT_FALSE(array.insertAt(5, &a));
    EXPECT_FALSE(array.insertAt(-1, &a));
    EXPECT_EQ(array.count(), 4);
    EXPECT_EQ(array.indexOf(&b), 1);
    // The pointer is stored at 0 and at 3, and the search returns the first of them.
    EXPECT_EQ(array.indexOf(&a), 0);
    EXPECT_EQ(array.replace(3, &c), &a);
    EXPECT_EQ(array.removeAt(array.count()), nullptr);
    EXPECT_EQ(array.count(), 4);
    // After the replacement the array holds a, b, c, c. Removing index 1 closes the gap and leaves
    // a, c, c, so index 1 is now c and index 4 lies outside.
    EXPECT_EQ(array.removeAt(1), &b);
    EXPECT_EQ(array.get(1), &c);
    EXPECT_EQ(array.get(4), nullptr);
    EXPECT_EQ(array.get(-1), nullptr);
    EXPECT_EQ(array.indexOf(&b), -1);
    array.clear();
    EXPECT_EQ(array.count(), 0);
    // Clearing gives up the storage as well as the entries, so the append that follows has to grow
    // from a capacity of 0.
    EXPECT_EQ(array.capacity(), 0);
    EXPECT_EQ(array.append(&a), 0);
}

} // namespace
} // namespace coreplayer::test
