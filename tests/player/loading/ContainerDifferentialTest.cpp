// Bodies made by outside compressors (Python's zlib and lzma, the xz command
// in raw LZMA1 mode) decode to the same movie as the writer's own, at every
// piece size.
#include "tests/player/loading/MovieFixtures.h"
#include "tests/support/ChildProcess.h"
#include "tests/support/TestFolders.h"

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <gtest/gtest.h>
#include <iterator>
#include <string>
#include <unistd.h>

using namespace coreplayer;
using coreplayer::fixtures::feed;
using coreplayer::fixtures::sampleMovie;

namespace {

// Owns one fresh directory for a test: the destructor removes it with everything in it, so the
// files exist only while the object lives.
class TempDir {
public:
    TempDir()
    {
        // mkdtemp replaces the six X characters in place, so it needs a writable buffer. It
        // returns null on failure, which leaves m_path empty.
        std::string pathText = qx::test::temporaryPath("qx-qvx-XXXXXX");
        char* path = pathText.data();
        m_path = mkdtemp(path) ? path : "";
    }
    ~TempDir()
    {
        // An empty path means no directory was made, so there is nothing to remove.
        if (!m_path.empty())
            qx::test::shell(("rm -rf " + m_path).c_str());
    }
    std::string file(const char* name) const { return m_path + "/" + name; }

private:
    std::string m_path;
};

void writeFile(const std::string& path, const std::vector<uint8_t>& bytes)
{
    // The stream closes when the function returns, so a child process started afterwards sees the
    // whole file.
    std::ofstream out(path, std::ios::binary);
    out.write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
}

std::vector<uint8_t> readFile(const std::string& path)
{
    // A file that cannot be opened gives an empty vector; the size check in the test below then
    // reports it.
    std::ifstream in(path, std::ios::binary);
    return { std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>() };
}

// Builds the containers around outside bodies: CVQ from zlib.compress, ZVQ
// from lzma's raw LZMA1 encoder and from the xz command.
constexpr const char* kScript = R"PY(
import lzma, struct, subprocess, sys, zlib
movie = open(sys.argv[1], 'rb').read()
head, body = movie[3:8], movie[8:]
open(sys.argv[2], 'wb').write(b'CVQ' + head + zlib.compress(body, 6))
def zvq(raw, lc, lp, pb, dictionary):
    props = bytes([(pb * 5 + lp) * 9 + lc]) + struct.pack('<I', dictionary)
    return b'ZVQ' + head + struct.pack('<I', len(raw)) + props + raw
filters = [{'id': lzma.FILTER_LZMA1, 'preset': 6, 'dict_size': 1 << 16, 'lc': 3, 'lp': 0, 'pb': 2}]
open(sys.argv[3], 'wb').write(zvq(lzma.compress(body, format=lzma.FORMAT_RAW, filters=filters), 3, 0, 2, 1 << 16))
raw = subprocess.run(['xz', '--format=raw', '--lzma1=preset=9,dict=256KiB,lc=1,lp=2,pb=0', '-c'],
                     input=body, stdout=subprocess.PIPE, check=True).stdout
open(sys.argv[4], 'wb').write(zvq(raw, 1, 2, 0, 256 << 10))
)PY";

TEST(QvxContainerDifferential, OutsideBodiesDecodeToTheSameMovie)
{
    ASSERT_EQ(qx::test::shell("command -v python3 >/dev/null && command -v xz >/dev/null"), 0)
        << "python3 and xz are test dependencies (scripts/packages.txt)";
    TempDir dir;
    // Version 13 matters: the script copies the version byte into the ZVQ headers, and the reader
    // refuses ZVQ at version 12.
    const qvx::QvxWriter movie = sampleMovie(13, 20000);
    const std::vector<uint8_t> expected = movie.movieBytes();
    writeFile(dir.file("movie.qvx"), expected);
    {
        // The inner scope closes the script before python3 runs it.
        std::ofstream script(dir.file("make.py"));
        script << kScript;
    }
    // The order must match the script's argv[1] to argv[4]: the source movie, then the zlib, lzma
    // and xz results.
    std::string command = "python3 " + dir.file("make.py") + " " + dir.file("movie.qvx") + " " + dir.file("zlib.qvx")
        + " " + dir.file("lzma.qvx") + " " + dir.file("xz.qvx");
    // A failing xz also ends up here, since check=True raises in Python and the script exits with
    // a nonzero status.
    ASSERT_EQ(qx::test::shell(command.c_str()), 0);

    for (const char* name : { "zlib.qvx", "lzma.qvx", "xz.qvx" }) {
        const std::vector<uint8_t> file = readFile(dir.file(name));
        // 17 bytes are what a ZVQ file has before its LZMA data: 8 of container header, 4 of
        // packed length and 5 of properties.
        ASSERT_GT(file.size(), 17u) << name;
        // 7 splits the 8-byte container header, 8 ends exactly with it and 9 brings one body byte
        // along.
        for (size_t piece : { 1, 7, 8, 9, 13, 4096, 0 }) {
            SCOPED_TRACE(::testing::Message() << name << " piece " << piece);
            auto results = feed(file, piece, QvxContainerReader::kMovieContentType);
            for (size_t i = 0; i < results.size(); ++i) {
                ASSERT_EQ(results[i].status, QvxLoadStatus::Ok) << "after piece " << i;
                ASSERT_TRUE(fixtures::isPrefixOf(results[i].bytes, expected)) << "after piece " << i;
            }
            EXPECT_EQ(results.back().bytes, expected);
        }
    }
}

} // namespace
