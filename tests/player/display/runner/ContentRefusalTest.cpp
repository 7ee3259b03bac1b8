// What a load's first bytes and its response make of it: refused
// attachments and code imports, kinds by the loading movie's version, and
// the nosniff check of the root movie.

#include "player/loading/sniff/ResponseChecks.h"
#include "tests/player/display/runner/RecordingLoader.h"
#include "tests/player/display/runner/RunnerTestSupport.h"

#include <gtest/gtest.h>

namespace coreplayer::test {
namespace {

// A complete version 10 movie with one empty frame, enough to be recognised and to finish loading.
std::vector<uint8_t> oneFrameMovie()
{
    qvx::QvxWriter w(10, {0, 2000, 0, 1000}, 0x0C00);
    w.showFrame();
    w.end();
    return w.finish();
}

// A 1 x 1 greyscale PNG.
const std::vector<uint8_t> kPng = {0x89, 0x50, 0x4E, 0x47, 0x0D, 0x0A, 0x1A, 0x0A, 0x00, 0x00, 0x00, 0x0D, 0x49, 0x48, 0x44,
                                   0x52, 0x00, 0x00, 0x00, 0x01, 0x00, 0x00, 0x00, 0x01, 0x08, 0x00, 0x00, 0x00, 0x00, 0x3A,
                                   0x7E, 0x9B, 0x55, 0x00, 0x00, 0x00, 0x0A, 0x49, 0x44, 0x41, 0x54, 0x78, 0x9C, 0x63, 0x60,
                                   0x00, 0x00, 0x00, 0x02, 0x00, 0x01, 0x48, 0xAF, 0xA4, 0x71, 0x00, 0x00, 0x00, 0x00, 0x49,
                                   0x45, 0x4E, 0x44, 0xAE, 0x42, 0x60, 0x82};
// Only the start of a JPEG: enough to recognise the kind, with no picture behind it.
const std::vector<uint8_t> kJpegStart = {0xFF, 0xD8, 0xFF, 0xE0, 0x00, 0x10};

// A Loader's load under a root movie of 'rootVersion'.
struct Load {
    // The version goes to the root and not to the loaded movie, because the kinds accepted and the
    // error numbers depend on the movie that loads.
    explicit Load(int32_t rootVersion)
    {
        root.setVersion(rootVersion);
        f.host.setRootMovie(&root);
        movie.setLoader(&loader);
        movie.attachDisplayList(f.tree.list.get(), false);
    }
    // Declared first because both movies are built from its host. Members are destroyed in reverse
    // order, so the host outlives them, and the loader outlives the movie that points to it.
    RunnerFixture f;
    RecordingLoader loader;
    ScriptPlayer root {f.host};
    ScriptPlayer movie {f.host};
};

TEST(ContentRefusal, ThroughALoader)
{
    const std::vector<uint8_t> movie = oneFrameMovie();
    // Written in capitals so that the match must ignore letter case.
    const ResponseHeaderList attachment = {{"Content-Disposition", "ATTACHMENT; filename=a"}};
    using S = QvxLoadStatus;
    using K = ContentKind;
    struct Row {
        const char* what;
        const std::vector<uint8_t>* bytes;
        ResponseHeaderList headers;
        bool codeImport;
        int32_t rootVersion;
        std::vector<std::string> log;
        QvxLoadStatus status;
        ContentKind kind;
    } rows[] = {
        {"attached movie", &movie, attachment, true, 10, {"securityError 2190", "complete"}, S::RefusedAttachment, K::Movie},
        {"attached jpeg", &kJpegStart, attachment, true, 10, {"complete"}, S::Ok, K::Jpeg},
        {"movie without code import", &movie, {}, false, 10, {"close", "securityError 3226"}, S::Ok, K::Movie},
        {"movie without code import under version 7", &movie, {}, false, 7, {"close", "securityError 3015"}, S::Ok, K::Movie},
        {"jpeg without code import", &kJpegStart, {}, false, 10, {"complete"}, S::Ok, K::Jpeg},
        {"png at 8", &kPng, {}, true, 8, {"complete"}, S::Ok, K::Png},
        {"png at 7 is unknown", &kPng, {}, true, 7, {"complete", "ioError 2124"}, S::InvalidHeader, K::Unknown},
    };
    // Only movies are refused: the JPEG completes with the same attachment header, and also
    // without code import. The root version picks error 3226 at 10 and 3015 at 7, and at 7 the PNG
    // is not recognised at all.
    for (const Row& row : rows) {
        SCOPED_TRACE(row.what);
        Load load(row.rootVersion);
        // The flag and the headers are set before the first piece, so they are in place whenever
        // the kind is recognised.
        load.loader.codeImport = row.codeImport;
        load.movie.setResponseHeaders(row.headers);
        // Two pieces: recognition looks at everything held.
        const int32_t half = int32_t(row.bytes->size() / 2);
        // The second piece takes the remainder, so an odd size loses no byte: 67 splits into 33
        // and 34.
        load.movie.pushData(row.bytes->data(), half);
        load.movie.pushData(row.bytes->data() + half, int32_t(row.bytes->size()) - half);
        load.movie.streamComplete(true, 10);
        // Where the log ends after "close" and a security error, finishing the stream must not add
        // a "complete".
        EXPECT_EQ(load.loader.log, row.log);
        EXPECT_EQ(load.movie.status(), row.status);
        EXPECT_EQ(load.movie.contentKind(), row.kind);
    }
}

TEST(ContentRefusal, AHeldPngBecomesAMovieOfItsSize)
{
    Load load(10);
    load.movie.setBytesTotal(int32_t(kPng.size()));
    // One byte per call, so recognition has to work on the bytes gathered so far.
    for (uint8_t byte : kPng)
        load.movie.pushData(&byte, 1);
    // All the bytes are in and counted as loaded, but the picture only becomes a movie when the
    // stream completes.
    EXPECT_FALSE(load.movie.headerParsed());
    EXPECT_EQ(load.loader.loaded, int32_t(kPng.size()));
    load.movie.streamComplete(true, 10);
    ASSERT_TRUE(load.movie.headerParsed());
    EXPECT_EQ(load.movie.version(), 10);
    // Frame sizes are in twentieths of a pixel, so one pixel gives 20.
    EXPECT_EQ(load.movie.header().frame.xmax, 20);
    EXPECT_EQ(load.movie.header().frame.ymax, 20);
    EXPECT_EQ(load.movie.fileAttributes() & ScriptPlayer::kAttributeTv3, ScriptPlayer::kAttributeTv3);
    EXPECT_EQ(load.loader.log, (std::vector<std::string> {"total 67", "complete"}));
}

TEST(ContentRefusal, NosniffAbortsTheRootOnlyForAForeignType)
{
    const std::vector<uint8_t> movie = oneFrameMovie();
    struct Row {
        const char* what;
        ResponseHeaderList headers;
        bool aborted;
    } rows[] = {
        {"plain text", {{"X-Content-Type-Options", "nosniff"}, {"Content-Type", "text/plain"}}, true},
        {"no content type", {{"X-Content-Type-Options", "nosniff"}}, false},
        {"movie type", {{"X-Content-Type-Options", "NOSNIFF"}, {"Content-Type", "application/x-quintavel-zolvo"}}, false},
    };
    // Nosniff alone does not abort: a missing type passes, and so does the movie type. Only a type
    // that is present and foreign aborts. The header value is matched ignoring letter case.
    for (const Row& row : rows) {
        SCOPED_TRACE(row.what);
        RunnerFixture f;
        ScriptPlayer root(f.host);
        root.attachDisplayList(f.tree.list.get(), false);
        root.setResponseHeaders(row.headers);
        root.pushData(movie.data(), int32_t(movie.size()));
        root.streamComplete(true, 10);
        EXPECT_EQ(f.tree.player->contentAborted(), row.aborted);
    }
}

} // namespace
} // namespace coreplayer::test
