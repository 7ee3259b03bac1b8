/*
 * Checks the container reader's status and output after each piece of a file, for plain, zlib and
 * LZMA bodies. The files come from the movie writer's finish() or are put together by hand from
 * header(), then go through feed(), whose results are indexed by piece. Well-formed files must
 * show a prefix of the expected movie at each step and the whole of it at the end. Malformed ones
 * must stay Ok up to a known piece and keep the failing status from there on. The last tests cover
 * the check that aborts zlib files which read as text, and the UTF-8 run rule on its own.
 */
#include "player/loading/container/QvxContainerReader.h"
#include "player/loading/container/QvxDecompressor.h"
#include "tests/player/loading/MovieFixtures.h"

#include <cstring>
#include <zlib.h>
#include <gtest/gtest.h>
#include <string>

using namespace coreplayer;
using coreplayer::fixtures::feed;
using coreplayer::fixtures::sampleMovie;

namespace {

// Builds the 8-byte container header: three signature bytes, the version and the total length, low
// byte first. A length of 4000 (0xFA0) becomes A0 0F 00 00. The length counts these 8 bytes too.
std::vector<uint8_t> header(const char* signature, uint8_t version, uint32_t length)
{
    std::vector<uint8_t> h(signature, signature + 3);
    h.push_back(version);
    for (int i = 0; i < 4; ++i)
        h.push_back(uint8_t(length >> (8 * i)));
    return h;
}

TEST(QvxContainerReader, EveryPieceSizeGivesTheSameBytes)
{
    const qvx::QvxWriter movie = sampleMovie();
    const std::vector<uint8_t> expected = movie.movieBytes();
    for (qvx::Body body : { qvx::Body::Plain, qvx::Body::Zlib, qvx::Body::Lzma }) {
        const std::vector<uint8_t> file = movie.finish(fixtures::bodyOf(body));
        // Small sizes split the container header and the body's own header at different places;
        // 4096 lets one piece hold many fields at once.
        for (size_t piece : { 1, 7, 8, 9, 13, 4096, 0 }) {
            SCOPED_TRACE(::testing::Message() << "body " << int(body) << " piece " << piece);
            auto results = feed(file, piece, QvxContainerReader::kMovieContentType);
            for (size_t i = 0; i < results.size(); ++i) {
                ASSERT_EQ(results[i].status, QvxLoadStatus::Ok) << "after piece " << i;
                // Bytes already shown may not change later, so each intermediate result has to be
                // a prefix of the final movie.
                ASSERT_TRUE(fixtures::isPrefixOf(results[i].bytes, expected)) << "after piece " << i;
            }
            EXPECT_EQ(results.back().bytes, expected);
            EXPECT_FALSE(results.back().aborted);
        }
    }
}

// The LZMA body's 9 header bytes may come one at a time.
TEST(QvxContainerReader, LzmaHeaderCollectedAcrossPieces)
{
    const qvx::QvxWriter movie = sampleMovie(13, 100);
    const std::vector<uint8_t> file = movie.finish(fixtures::bodyOf(qvx::Body::Lzma));
    QvxContainerReader reader;
    // The container header goes in whole, so the loop below delivers just the LZMA header: bytes 8
    // to 11 are the packed length and 12 to 16 the properties.
    reader.pushPiece(file.data(), 8);
    for (size_t at = 8; at < 17; ++at) {
        EXPECT_EQ(reader.pushPiece(file.data() + at, 1), QvxLoadStatus::Ok) << at;
        // The 8 header bytes count as movie output; nothing of the body can be decoded before the
        // properties are complete.
        EXPECT_EQ(reader.bytesAvailable(), 8);
    }
    reader.pushPiece(file.data() + 17, file.size() - 17);
    EXPECT_EQ(reader.status(), QvxLoadStatus::Ok);
    auto bytes = reader.movieBytes();
    EXPECT_EQ(std::vector<uint8_t>(bytes.begin(), bytes.end()), movie.movieBytes());
}

// The body kind is not set here; withVersion below fills it in on its copy of the options.
qvx::ContainerOptions noEndMarker()
{
    qvx::ContainerOptions options;
    options.lzmaEndMarker = false;
    return options;
}

// Makes the header announce a length that differs from what the body really decodes to.
qvx::ContainerOptions announced(uint32_t length)
{
    qvx::ContainerOptions options;
    options.totalLength = length;
    return options;
}

// One malformed file and the point where it fails. Pieces before failingPiece must report Ok, and
// that piece and the later ones must report the status.
struct Malformed {
    const char* what;
    std::vector<uint8_t> file;
    size_t piece;
    QvxLoadStatus status;
    size_t failingPiece;   // index of the first piece that shows the status
};

TEST(QvxContainerReader, MalformedContainers)
{
    const qvx::QvxWriter movie = sampleMovie(13, 3000);
    const std::vector<uint8_t> plain = movie.movieBytes();
    // Takes the options by value because it sets the body kind on them before finishing the file.
    auto withVersion = [&](qvx::Body body, uint8_t version, qvx::ContainerOptions options = {}) {
        qvx::QvxWriter w = sampleMovie(version, 3000);
        options.body = body;
        return w.finish(options);
    };
    std::vector<uint8_t> noMarker = withVersion(qvx::Body::Lzma, 13, noEndMarker());
    // The stream itself is complete; just the announced total is 100 bytes less than it decodes
    // to.
    std::vector<uint8_t> shortZlib = withVersion(qvx::Body::Zlib, 13, announced(uint32_t(plain.size() - 100)));
    std::vector<uint8_t> badProperties = withVersion(qvx::Body::Lzma, 13);
    // Byte 12 is the first property byte, after 8 header and 4 length bytes. It packs (pb * 5 +
    // lp) * 9 + lc, at most (4 * 5 + 4) * 9 + 8 = 224, so 225 is the first value out of range.
    badProperties[12] = 225;   // lc/lp/pb out of range
    std::vector<uint8_t> garbage = header("CVQ", 10, 4000);
    // Keeps the 8 header bytes and adds 992 bytes of 0xff, which cannot start a zlib stream.
    garbage.resize(1000, 0xff);
    std::vector<uint8_t> trailing = withVersion(qvx::Body::Lzma, 13);
    trailing.push_back(0);

    // The failing index follows from the piece size. With one byte a piece, the header is complete
    // at index 7. A missing end marker shows on the last piece: a file of 130 bytes in pieces of
    // 64 would give (130 + 63) / 64 - 1 = 2. The trailing byte comes alone in the second piece,
    // after a body that is complete. A length of 0x7fffffff passes the header check and fails on
    // the buffer limit, while 0x80000000 is already an invalid header.
    const Malformed cases[] = {
        { "XVS", header("XVS", 10, 100), 8, QvxLoadStatus::InvalidHeader, 0 },
        { "ZVX", header("ZVX", 10, 100), 8, QvxLoadStatus::InvalidHeader, 0 },
        { "version 0", header("XVQ", 0, 100), 8, QvxLoadStatus::InvalidHeader, 0 },
        { "length 7", header("XVQ", 10, 7), 8, QvxLoadStatus::InvalidHeader, 0 },
        { "length 0x80000000", header("XVQ", 10, 0x80000000u), 8, QvxLoadStatus::InvalidHeader, 0 },
        { "length above the buffer limit", header("CVQ", 10, 0x7fffffffu), 8, QvxLoadStatus::OutOfMemory, 0 },
        { "header one byte a piece", header("XVS", 10, 100), 1, QvxLoadStatus::InvalidHeader, 7 },
        { "ZVQ at version 12", withVersion(qvx::Body::Lzma, 12), 8, QvxLoadStatus::DecompressionFailed, 1 },
        { "ZVQ without an end marker", noMarker, 64, QvxLoadStatus::DecompressionFailed, (noMarker.size() + 63) / 64 - 1 },
        { "ZVQ with bad properties", badProperties, 64, QvxLoadStatus::DecompressionFailed, 0 },
        { "ZVQ with a byte after the body", trailing, trailing.size() - 1, QvxLoadStatus::DecompressionFailed, 1 },
        { "CVQ that is not zlib", garbage, 100, QvxLoadStatus::DecompressionFailed, 0 },
    };
    for (const Malformed& c : cases) {
        SCOPED_TRACE(c.what);
        auto results = feed(c.file, c.piece, QvxContainerReader::kMovieContentType, false);
        // Without this, a feed that ended early would pass with the failing piece never reached.
        ASSERT_GT(results.size(), c.failingPiece);
        for (size_t i = 0; i < results.size(); ++i)
            EXPECT_EQ(results[i].status, i < c.failingPiece ? QvxLoadStatus::Ok : c.status) << "piece " << i;
    }

    // A zlib stream longer than the announced length fails on the piece after
    // the one that filled the buffer.
    auto results = feed(shortZlib, 50, QvxContainerReader::kMovieContentType, false);
    // Finds the first piece after which the output has reached the announced length.
    size_t filled = 0;
    while (filled < results.size() && results[filled].bytes.size() < plain.size() - 100)
        ++filled;
    // The failure is expected one piece later, so the file has to have a piece after the one that
    // filled the buffer.
    ASSERT_LT(filled + 1, results.size());
    EXPECT_EQ(results[filled].status, QvxLoadStatus::Ok);
    EXPECT_EQ(results[filled + 1].status, QvxLoadStatus::DecompressionFailed);
}

TEST(QvxContainerReader, PlainBodyStopsAtTheAnnouncedLength)
{
    std::vector<uint8_t> file = header("XVQ", 10, 100);
    // This gives 142 body bytes where the header announces room for 92. For a plain body the 50
    // extra bytes are not an error, unlike the surplus output of a zlib stream.
    file.resize(150, 0x42);
    auto results = feed(file, 0);
    EXPECT_EQ(results.back().status, QvxLoadStatus::Ok);
    EXPECT_EQ(results.back().bytes.size(), 100u);   // 92 body bytes kept, the rest dropped
}

// A zlib stream that is valid text throughout: the header "x^", a final
// stored block whose length words read as UTF-8 (C3 A9, then "<V"), then
// 0xA9C3 bytes of data and the checksum.
std::vector<uint8_t> textualZlibFile(uint8_t fill, size_t oddOneAt = SIZE_MAX)
{
    // The block length is followed by its complement, 0xFFFF - 0xA9C3 = 0x563C. Stored low byte
    // first, that gives the C3 A9 3C 56 below, so another length would change whether these bytes
    // read as text.
    constexpr uint32_t kStored = 0xa9c3;
    std::vector<uint8_t> data(kStored, fill);
    // The default SIZE_MAX is beyond the data, so without an argument no byte is replaced.
    if (oddOneAt < data.size())
        data[oddOneAt] = 0xff;
    // The announced total is 0xA9CB, stored as CB A9 00 00. That is valid UTF-8 as well, so the
    // container header does not end the text check.
    std::vector<uint8_t> file = header("CVQ", 10, kStored + 8);
    // 0x785E is a multiple of 31, as a zlib header must be. The 0x01 marks a final block of the
    // stored kind.
    for (uint8_t b : { 0x78, 0x5e, 0x01, 0xc3, 0xa9, 0x3c, 0x56 })
        file.push_back(b);
    file.insert(file.end(), data.begin(), data.end());
    // The inner call with a null buffer gives Adler-32's starting value. zlib puts the checksum
    // high byte first, unlike the container's length, hence the falling shifts.
    uint32_t check = uint32_t(adler32(adler32(0, nullptr, 0), data.data(), uInt(data.size())));
    for (int shift : { 24, 16, 8, 0 })
        file.push_back(uint8_t(check >> shift));
    return file;
}

TEST(QvxContainerReader, TextCheckOfZlibBodies)
{
    const std::vector<uint8_t> text = textualZlibFile('A');
    // Offset 100 counts from the start of the stored data, so the 0xff is byte 8 + 7 + 100 = 115
    // of the file.
    const std::vector<uint8_t> withFF = textualZlibFile('A', 100);
    // Ends 285 bytes into the stored data, too early for the check to have seen its 4096 bytes;
    // the verdict then has to come at the end of the load.
    const std::vector<uint8_t> truncated(text.begin(), text.begin() + 300);
    std::vector<uint8_t> binaryHeader = text;
    // Byte 6 belongs to the length, which grows from 0xA9CB to 0x80A9CB. The reader still accepts
    // it, so just the text check is affected.
    binaryHeader[6] = 0x80;   // the length word is not text: the check ends at once
    const std::vector<uint8_t> zlib = sampleMovie().finish(fixtures::bodyOf(qvx::Body::Zlib));

    // Holds the file by reference, so the vectors above must outlive the table, and the loop can
    // recognise the real zlib file by its address.
    struct Case { const char* what; const std::vector<uint8_t>& file; size_t piece; const char* contentType; bool aborted; QvxLoadStatus status; };
    const Case cases[] = {
        { "text", text, 0, "", true, QvxLoadStatus::Ok },
        { "text in small pieces", text, 999, "", true, QvxLoadStatus::Ok },
        { "text, movie type with parameters", text, 999, "Application/X-Quintavel-Zolvo; x=1", false, QvxLoadStatus::Ok },
        { "text, another type", text, 999, "text/plain", true, QvxLoadStatus::Ok },
        { "a byte 0xff among the first 4096", withFF, 999, "", false, QvxLoadStatus::Ok },
        { "undecided when the load ends", truncated, 100, "", true, QvxLoadStatus::Ok },
        { "header not text", binaryHeader, 999, "", false, QvxLoadStatus::Ok },
        { "a real zlib body", zlib, 999, "", false, QvxLoadStatus::Ok },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        auto results = feed(c.file, c.piece, c.contentType);
        EXPECT_EQ(results.back().aborted, c.aborted);
        EXPECT_EQ(results.back().status, c.status);
        // The size rule fits the hand-made files alone. The 11 bytes are the 7 before the stored
        // data and the 4 of the checksum, which leaves 8 + 43459 = 43467 bytes of movie.
        if (!c.aborted && c.status == QvxLoadStatus::Ok && &c.file != &zlib) {
            EXPECT_EQ(results.back().bytes.size(), text.size() - 11);   // the header and the whole stored block
        }
    }
}

// The pending count carries owed continuation bytes from one run to the next, so a character may
// be split between pieces. E2 owes two bytes; a run of E2 82 leaves one owed, and AC in the next
// run settles it. The older five- and six-byte forms led by F8 and FC are accepted, FE and FF are
// not.
TEST(QvxDecompressor, Utf8RunRule)
{
    struct Case { std::vector<uint8_t> bytes; int32_t pendingIn; bool valid; int32_t pendingOut; };
    const Case cases[] = {
        { {}, 0, true, 0 },
        { { 'a', 0x00, 0x7f }, 0, true, 0 },
        { { 0xc3, 0xa9 }, 0, true, 0 },
        { { 0xe2, 0x82 }, 0, true, 1 },          // continues in the next run
        { { 0xac }, 1, true, 0 },
        { { 'a' }, 1, false, 1 },                // a continuation was owed
        { { 0x80 }, 0, false, 0 },
        { { 0xf8, 0x80, 0x80, 0x80, 0x80 }, 0, true, 0 },
        { { 0xfc, 0x80, 0x80, 0x80, 0x80, 0x80 }, 0, true, 0 },
        { { 0xfe }, 0, false, 0 },
        { { 0xff }, 0, false, 0 },
    };
    for (const Case& c : cases) {
        int32_t pending = c.pendingIn;
        EXPECT_EQ(isValidUtf8Run(c.bytes.data(), c.bytes.size(), pending), c.valid) << c.bytes.size();
        // For a refused run the count is not checked, so pendingOut has no meaning in those rows.
        if (c.valid) {
            EXPECT_EQ(pending, c.pendingOut);
        }
    }
}

} // namespace
