// The lab's Color in a rendered frame: a white square under setTint
// (0xFF0000, 0.9), drawn by qvxrun's movie mode into a PNG, reads
// (255, 25, 25) within 1 per channel, as netpbm decodes the file.

#include "tools/qvxrun/MovieRun.h"
#include "tests/player/loading/Mp3Fixtures.h"   // runCommand
#include "tests/tools/qvxrun/MovieRunOutput.h"

#include "scriptblocks/lab/LabBlockIds.h"
#include "scriptblocks/labmovietest/LabmovietestBlockIds.h"
#include "tools/qvx/QvxWriter.h"
#include "vm/core/compiledblocks/CompiledBlockRegistry.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <sstream>
#include <string>
#include <unistd.h>
#include <vector>

namespace lab::test {
namespace {

// Copies exactly as many bytes as the id type holds, so the descriptor's identifier must be at
// least that long.
qvx::CompiledBlockId idOf(const qorex::CompiledBlockDescriptor& d)
{
    qvx::CompiledBlockId id;
    std::copy_n(d.identifier, id.size(), id.begin());
    return id;
}

TEST(LabTint, TintedWhiteReadsTheTintInAPngFrame)
{
    // The process id keeps test processes that run at the same time out of each other's files.
    const std::string dir = testing::TempDir() + "labtint-" + std::to_string(getpid());
    std::filesystem::create_directories(dir);
    // The stage is in twips, 20 to a pixel, so 4000 gives the 200 pixels checked below. The rate
    // is 8.8 fixed point: 24 << 8 is 24 frames a second.
    qvx::QvxWriter w(13, qvx::Rect {0, 4000, 0, 4000}, 24 << 8);
    w.fileAttributes(0x08);
    // The black background is what the sample outside the square is compared with.
    w.setBackgroundColor(qvx::Rgba {0, 0, 0, 255});
    w.doTvxReference(idOf(qorex::scriptblocks::lab::descriptor));
    w.doTvxReference(idOf(qorex::scriptblocks::labmovietest::descriptor));
    // Id 0 binds the movie's document class.
    w.symbolClass({{0, "TintRoot"}});
    w.showFrame();
    w.end();
    const std::vector<uint8_t> movie = w.finish();
    // The temporary stream is closed at the end of this statement, so the file is complete before
    // the run opens it.
    std::ofstream(dir + "/movie.qvx", std::ios::binary).write(reinterpret_cast<const char*>(movie.data()), std::streamsize(movie.size()));

    // Both registrations last until the end of the test and so cover the whole run.
    qorex::ScopedCompiledBlock lab(&qorex::scriptblocks::lab::descriptor);
    qorex::ScopedCompiledBlock roots(&qorex::scriptblocks::labmovietest::descriptor);
    coreplayer::MovieRunOptions options;
    options.path = dir + "/movie.qvx";
    // One frame is enough, because TintRoot draws and tints in its constructor.
    options.frames = 1;
    options.pngDir = dir;
    const coreplayer::test::MovieRunOutput run = coreplayer::test::runMovieCapturing(options);
    ASSERT_EQ(run.status, 0) << run.text;
    // Checks the values Color reports, apart from the pixels, so a failure shows which side is
    // wrong.
    EXPECT_NE(run.text.find("vm: tint 16711680 0.9"), std::string::npos) << run.text;

    // Plain PPM text from netpbm: "P3 width height 255" and the samples.
    const std::string ppm = coreplayer::test::runCommand("pngtopnm " + dir + "/frame-0000.png | pnmtoplainpnm");
    std::istringstream in(ppm);
    std::string magic;
    // Zeros make unreadable output fail the checks below.
    int width = 0, height = 0, max = 0;
    in >> magic >> width >> height >> max;
    ASSERT_EQ(magic, "P3") << ppm.substr(0, 200);
    ASSERT_EQ(width, 200);
    ASSERT_EQ(height, 200);
    std::vector<int> samples((std::istream_iterator<int>(in)), {});
    // 200 * 200 * 3 = 120000 samples. This must hold before at() indexes the vector, which it does
    // unchecked.
    ASSERT_EQ(samples.size(), size_t(width * height * 3));
    // Rows come first, with three samples to a pixel: at(50, 50, 1) is index (50 * 200 + 50) * 3 +
    // 1 = 30151.
    auto at = [&](int x, int y, int c) { return samples[size_t((y * width + x) * 3 + c)]; };
    // Inside the square, and outside it on the black stage.
    EXPECT_NEAR(at(50, 50, 0), 255, 1);
    // The exact value is 25.5, so the tolerance accepts rounding either way.
    EXPECT_NEAR(at(50, 50, 1), 25, 1);
    EXPECT_NEAR(at(50, 50, 2), 25, 1);
    // Samples are never negative, so a sum of 0 means that all three are 0.
    EXPECT_EQ(at(150, 150, 0) + at(150, 150, 1) + at(150, 150, 2), 0);
    std::filesystem::remove_all(dir);
}

} // namespace
} // namespace lab::test
