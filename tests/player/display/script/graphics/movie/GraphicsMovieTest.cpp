// A writer-made movie whose document class draws one figure with
// drawGraphicsData, with the drawing natives, and from what the first
// drawing reads back, run by qvxrun's movie mode in process: the three
// columns paint the same pixels, and the two winding rows differ.

#include "tools/qvxrun/MovieRun.h"
#include "tests/tools/qvxrun/MovieRunOutput.h"

#include "scriptblocks/gfxmovie/GfxmovieBlockIds.h"
#include "tools/qvx/QvxWriter.h"
#include "vm/core/compiledblocks/CompiledBlockRegistry.h"
#include "tests/support/ChildProcess.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <sstream>
#include <string>
#include <unistd.h>
#include <vector>

namespace coreplayer::test {
namespace {

// Builds a one-frame movie in memory, saves it in a directory named after the process id, runs it
// in process and checks both the captured text and the dumped picture. Frame and readPpm turn that
// picture into pixels packed as 0xRRGGBB, so that regions compare as plain integers. The compiled
// block has to be registered while the run lasts, and the picture is read after the run has
// returned status 0.
struct Frame {
    int width = 0, height = 0;
    std::vector<uint8_t> rgb;
    uint32_t at(int x, int y) const
    {
        // Rows follow each other without padding, three bytes to a pixel: at width 320, (10, 1)
        // starts at byte 330 * 3 = 990. Callers must keep x below width and y below height.
        const uint8_t* p = &rgb[size_t(y * width + x) * 3];
        return uint32_t(p[0]) << 16 | uint32_t(p[1]) << 8 | p[2];
    }
};

Frame readPpm(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    std::string magic;
    int max = 0;
    Frame f;
    in >> magic >> f.width >> f.height >> max;
    // Extraction stops right after the maximum value. The one whitespace byte that ends the header
    // must go, or it would become the first red byte and shift every channel.
    in.get();
    f.rgb.assign(std::istreambuf_iterator<char>(in), {});
    EXPECT_EQ(magic, "P6");
    EXPECT_EQ(f.rgb.size(), size_t(f.width * f.height * 3));
    return f;
}

TEST(GraphicsDataMovie, DataNativesAndReadBackPaintTheSameFigure)
{
    const std::string dir = testing::TempDir() + "gfxmovie-" + std::to_string(getpid());
    ASSERT_EQ(qx::test::shell(("mkdir -p " + dir).c_str()), 0);
    qvx::CompiledBlockId block;
    std::copy_n(qorex::scriptblocks::gfxmovie::descriptor.identifier, block.size(), block.begin());
    // In twips, 20 to the pixel: 6400 by 4000 gives the 320 by 200 picture asserted below.
    qvx::QvxWriter w(13, qvx::Rect {0, 6400, 0, 4000}, 24 << 8);
    w.fileAttributes(0x08);
    w.doTvxReference(block);
    w.symbolClass({{0, "GraphicsDataRoot"}});
    w.showFrame();
    w.end();
    const std::vector<uint8_t> movie = w.finish();
    // The temporary stream closes at the end of this statement, so the file is complete before the
    // run opens it.
    std::ofstream(dir + "/movie.qvx", std::ios::binary).write(reinterpret_cast<const char*>(movie.data()), std::streamsize(movie.size()));

    qorex::ScopedCompiledBlock code(&qorex::scriptblocks::gfxmovie::descriptor);
    MovieRunOptions options;
    options.path = dir + "/movie.qvx";
    options.frames = 1;
    options.ppmDir = dir;
    const MovieRunOutput run = runMovieCapturing(options);
    const std::string& output = run.text;
    ASSERT_EQ(run.status, 0) << output;
    const std::string classes = "[object GraphicsSolidFill],[object GraphicsPath],[object GraphicsTrianglePath],[object GraphicsEndFill]";
    EXPECT_NE(output.find("vm: evenOdd: " + classes), std::string::npos) << output;
    EXPECT_NE(output.find("vm: nonZero: " + classes), std::string::npos) << output;

    const Frame f = readPpm(dir + "/frame-0000.ppm");
    ASSERT_EQ(f.width, 320);
    ASSERT_EQ(f.height, 200);
    const uint32_t background = f.at(319, 199);
    int painted = 0, rowsDiffer = 0, columnsDiffer = 0;
    for (int y = 0; y < 100; ++y) {
        for (int x = 0; x < 100; ++x) {
            for (int row = 0; row < 2; ++row) {
                const uint32_t v = f.at(x + 10, y + row * 100);
                painted += v != background;
                columnsDiffer += v != f.at(x + 110, y + row * 100);
                columnsDiffer += v != f.at(x + 210, y + row * 100);
            }
            rowsDiffer += f.at(x + 10, y) != f.at(x + 10, y + 100);
        }
    }
    EXPECT_EQ(columnsDiffer, 0);
    // Guards against an empty picture, whose columns would also agree. The two cells hold 20000
    // pixels together.
    EXPECT_GT(painted, 4000);
    // The pentagram's centre: empty under even-odd, filled under non-zero.
    EXPECT_EQ(f.at(60, 50), background);
    EXPECT_NE(f.at(60, 150), background);
    EXPECT_GT(rowsDiffer, 500);
    qx::test::shell(("rm -rf " + dir).c_str());
}

} // namespace
} // namespace coreplayer::test
