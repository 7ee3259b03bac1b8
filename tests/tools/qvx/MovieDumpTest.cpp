/*
 * Dumps movies as text and compares that text with what their source says. One test reads three
 * builds of the same source, plain, zlib and LZMA, and requires the same dump from each, so the
 * checks line by line run on one dump and hold for all three. The other test writes its own movie
 * from text, because it needs a tag that is too short and a header that cannot be read.
 */
#include "tools/qvx/QvxText.h"
#include "tools/qvx/qvxdump/MovieDump.h"

#include <fstream>
#include <gtest/gtest.h>
#include <iterator>
#include <sstream>
#include <string>
#include <vector>

namespace {

// A file that cannot be opened gives an empty vector and no error; the size check on the plain
// movie is what catches it there.
std::vector<uint8_t> readFile(const char* path)
{
    std::ifstream in(path, std::ios::binary);
    return { std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>() };
}

std::vector<std::string> lines(const std::string& text)
{
    std::vector<std::string> out;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);)
        out.push_back(line);
    return out;
}

qvxdump::DumpOptions inPieces(size_t size)
{
    qvxdump::DumpOptions options;
    options.pieceSize = size;
    return options;
}

qvx::ContainerOptions bodyOf(qvx::Body body)
{
    qvx::ContainerOptions options;
    options.body = body;
    return options;
}

// The build-time movies of three-frames.qvxs in all three bodies.
TEST(MovieDump, ThreeFramesDumpsAlikeInEveryBody)
{
    const std::vector<uint8_t> plain = readFile(QX_THREE_FRAMES_PLAIN);
    const std::vector<uint8_t> zlib = readFile(QX_THREE_FRAMES_ZLIB);
    const std::vector<uint8_t> lzma = readFile(QX_THREE_FRAMES_LZMA);
    ASSERT_GT(plain.size(), 20u);
    EXPECT_EQ(std::string(plain.begin(), plain.begin() + 3), "XVQ");
    EXPECT_EQ(std::string(zlib.begin(), zlib.begin() + 3), "CVQ");
    EXPECT_EQ(std::string(lzma.begin(), lzma.begin() + 3), "ZVQ");

    const std::string dump = qvxdump::dumpMovie(plain);
    EXPECT_EQ(qvxdump::dumpMovie(zlib), dump);
    EXPECT_EQ(qvxdump::dumpMovie(lzma), dump);
    // Feeding the movie 5 bytes at a time must not change the dump, wherever a piece happens to
    // end. The first line reads XVQ for the compressed files too, as all the dumps are equal.
    EXPECT_EQ(qvxdump::dumpMovie(lzma, inPieces(5)), dump);

    const std::vector<std::string> got = lines(dump);
    // What each line must say, from the source text.
    const std::vector<std::string> expected = {
        "XVQ version=13 length=" + std::to_string(plain.size()) + " frame=0,11000,0,8000 rate=6144/256 frames=3 attributes=0x00000008",
        "FileAttributes length=4 flags=0x00000008",
        "SetBackgroundColor length=3 color=#336699",
        "DefineSceneAndFrameLabelData",
        "DefineShape3",
        "DefineSprite",
        "  PlaceObject2",
        "  ShowFrame length=0",
        "  End length=0",
        "PlaceObject2",
        "PlaceObject3",
        "FrameLabel",
        "ShowFrame length=0",
        "PlaceObject2",
        "ShowFrame length=0",
        "RemoveObject2 length=2 depth=1",
        "FrameLabel",
        "ShowFrame length=0",
        "End length=0",
    };
    // Has to be an ASSERT: the loops below index both lists and rely on equal sizes.
    ASSERT_EQ(got.size(), expected.size()) << dump;
    for (size_t i = 0; i < got.size(); ++i)
        EXPECT_EQ(got[i].rfind(expected[i], 0), 0u) << "line " << i << ": " << got[i];
    // Pairs of a line's index and a text it must contain somewhere. Matrix scales are in 16.16
    // fixed point, so 65536 is 1 and 32768 is a half.
    const std::vector<std::pair<size_t, std::string>> fields = {
        { 3, "scenes=1 0:\"Scene 1\" labels=2 0:\"start\" 2:\"last\"" },
        { 4, "id=1 bounds=0,2000,0,2000" },
        { 5, "id=2 frames=1" },
        { 6, "depth=1 id=1 matrix=32768,0,0,32768,0,0" },
        { 9, "depth=1 id=1 matrix=65536,0,0,65536,1000,1000 name=\"square\"" },
        { 10, "flags=0x0a06 depth=2 class=\"Spinner\" id=2 matrix=65536,0,0,65536,5000,3000 blend=3" },
        { 11, "name=\"start\"" },
        { 13, "flags=0x000d depth=1 matrix=65536,16384,-16384,65536,3000,2000 cxform=256,128,256,256,0,0,0,-64" },
    };
    for (const auto& [index, text] : fields)
        EXPECT_NE(got[index].find(text), std::string::npos) << got[index];
}

TEST(MovieDump, ReportsWhereALoadStops)
{
    // The raw bytes 7f 00 form the header word 0x007f: code 1 in the upper bits and 63 in the low
    // six, which announces a 32-bit length. That length is ffffffff, and so the dump ends in an
    // error.
    qvx::TextMovie movie = qvx::readMovieText(
        "movie version=10 frame=0,100,0,100 rate=1\nShowFrame\nTag code=9 bytes=0102\nBytes bytes=7f00ffffffff\nEnd\n");
    std::string dump = qvxdump::dumpMovie(movie.writer.finish());
    // Byte reads stop at the data, not at the tag end: the third colour byte is the next tag's.
    EXPECT_NE(dump.find("SetBackgroundColor length=2 color=#01027f <short>"), std::string::npos) << dump;
    EXPECT_NE(dump.find("error: invalid tag header"), std::string::npos) << dump;

    std::vector<uint8_t> refused = movie.writer.finish(bodyOf(qvx::Body::Lzma));
    // Byte 3 of the file is the version. It is changed after finish has built the LZMA movie, so
    // only the version is wrong, and the error is then the whole output, without even a header
    // line.
    refused[3] = 12;   // LZMA bodies need version 13
    EXPECT_EQ(qvxdump::dumpMovie(refused), "error: the body does not decompress (load status -4)\n");
}

} // namespace
