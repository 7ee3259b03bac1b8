// BitmapData and Bitmap as movies show them: movies made with the writer
// whose document class (BitmapPixels of the examples' block) shows a
// BitmapData, changes a pixel and draws a sprite into a BitmapData, run
// through the qvxrun binary with its frame dumps; and the construction
// limits and refusals through tvxprobe.

#include "scriptblocks/docclass/DocclassBlockIds.h"
#include "tools/qvx/QvxWriter.h"

#include "tests/support/RunCommand.h"
#include "tests/support/TestFolders.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <sys/wait.h>
#include <vector>

namespace {

using qx::test::CommandRun;
using qx::test::runCommand;

struct Image {
    int width = 0, height = 0;
    std::vector<uint8_t> rgb;
    uint32_t at(int x, int y) const
    {
        const uint8_t* p = &rgb[(size_t(y) * size_t(width) + size_t(x)) * 3];
        return uint32_t(p[0]) << 16 | uint32_t(p[1]) << 8 | p[2];
    }
};

bool readPpm(const std::string& path, Image& image)
{
    FILE* f = fopen(path.c_str(), "rb");
    if (!f)
        return false;
    int maxValue = 0;
    bool ok = fscanf(f, "P6 %d %d %d", &image.width, &image.height, &maxValue) == 3 && maxValue == 255 && fgetc(f) == '\n';
    if (ok) {
        image.rgb.resize(size_t(image.width) * size_t(image.height) * 3);
        ok = fread(image.rgb.data(), 1, image.rgb.size(), f) == image.rgb.size();
    }
    fclose(f);
    return ok;
}

class TempDir {
public:
    TempDir()
    {
        std::string patternText = qx::test::temporaryPath("bitmap-movie-XXXXXX");
        char* pattern = patternText.data();
        const char* made = mkdtemp(pattern);
        path = made ? made : "";
    }
    ~TempDir()
    {
        std::error_code ignored;
        std::filesystem::remove_all(path, ignored);
    }
    std::string path;
};

qvx::CompiledBlockId blockId()
{
    qvx::CompiledBlockId id;
    std::memcpy(id.data(), qorex::scriptblocks::docclass::descriptor.identifier, id.size());
    return id;
}

qvx::Shape rectangle(int32_t x, int32_t y, int32_t w, int32_t h, uint32_t fill)
{
    qvx::Shape s;
    s.moveTo(x, y).fill1(fill).lineBy(w, 0).lineBy(0, h).lineBy(-w, 0).lineBy(0, -h);
    return s;
}

// 200 x 100 pixels on #336699, BitmapPixels as the document class. 'art'
// places a shape at (0, 40) pixels under a colour transform: a red
// rectangle and a rectangle filled with a 4 x 4 bitmap (scaled 5 times). 'notABitmap' binds NotABitmap to a shape placed on the stage.
std::string writeMovie(const std::string& dir, bool art, bool notABitmap)
{
    qvx::QvxWriter w(13, { 0, 4000, 0, 2000 }, 24 * 256);
    w.fileAttributes(0x08).setBackgroundColor({ 0x33, 0x66, 0x99, 255 });
    qvx::LosslessBitmap bits;
    bits.format = 5;
    bits.width = 4;
    bits.height = 4;
    for (int i = 0; i < 16; ++i)
        bits.rows.insert(bits.rows.end(), { 0, uint8_t(40 * (i % 4) + 30), uint8_t(200 - 10 * i), uint8_t(i * 15) });
    w.defineBitsLossless(1, false, bits);
    qvx::Shape shape = rectangle(0, 0, 400, 600, 1);
    qvx::Shape bitmapPart = rectangle(400, 0, 400, 600, 2);
    shape.records.insert(shape.records.end(), bitmapPart.records.begin(), bitmapPart.records.end());
    shape.bounds = { 0, 800, 0, 600 };
    shape.fills = { { 230, 20, 20, 255 } };
    qvx::Shape::BitmapFill fill;
    fill.bitmap = 1;
    fill.type = 0x43;
    fill.matrix = { 100 << 16, 0, 0, 100 << 16, 400, 0 };
    shape.bitmapFills = { fill };
    w.defineShape(3, 2, shape);
    if (art) {
        qvx::Placement p;
        p.depth = 1;
        p.character = 2;
        p.matrix = qvx::Matrix { 0x10000, 0, 0, 0x10000, 0, 800 };
        qvx::ColorTransform ct;   // red, green, blue, alpha
        ct.mul = { 200, 256, 256, 256 };
        ct.add = { 0, 40, 0, 0 };
        p.colorTransform = ct;
        w.placeObject(p);
    }
    if (notABitmap) {
        qvx::Placement p;
        p.depth = 2;
        p.character = 2;
        w.placeObject(p);
    }
    std::vector<uint8_t> reference(24, 0);
    const qvx::CompiledBlockId id = blockId();
    std::memcpy(reference.data() + 4, id.data(), id.size());
    qvx::NamedIds symbols { { 0, "BitmapPixels" } };
    if (notABitmap)
        symbols.push_back({ 2, "NotABitmap" });
    w.doTvx2(0, "code", reference).symbolClass(symbols).showFrame().showFrame().end();
    const std::vector<uint8_t> file = w.finish();
    const std::string path = dir + "/movie.qvx";
    std::ofstream(path, std::ios::binary).write(reinterpret_cast<const char*>(file.data()), std::streamsize(file.size()));
    return path;
}

constexpr uint32_t kStage = 0x336699;
constexpr uint32_t kBlue = 0x0000ff;
constexpr uint32_t kRed = 0xff0000;

// The Bitmap at (10, 10) shows the 20 x 20 blue BitmapData; the pixel (5, 5)
// that the first enterFrame sets red shows in the frame rendered after it,
// and only there.
TEST(BitmapMovie, APixelSetOnTheBitmapDataShowsInTheNextFrame)
{
    TempDir dir;
    const std::string movie = writeMovie(dir.path, false, false);
    CommandRun run = runCommand("QVXRUN", movie + " --frames 2 --ppm " + dir.path);
    ASSERT_EQ(run.status, 0) << run.out;
    EXPECT_NE(run.out.find("vm: BitmapPixels: shown"), std::string::npos) << run.out;
    EXPECT_NE(run.out.find("vm: BitmapPixels: set pixel"), std::string::npos) << run.out;
    Image before, after;
    ASSERT_TRUE(readPpm(dir.path + "/frame-0000.ppm", before));
    ASSERT_TRUE(readPpm(dir.path + "/frame-0001.ppm", after));
    ASSERT_EQ(before.width, 200);
    ASSERT_EQ(before.height, 100);
    const struct {
        int x, y;
        uint32_t before, after;
    } cases[] = {
        { 15, 15, kBlue, kRed },   // the pixel set
        { 14, 15, kBlue, kBlue }, { 16, 15, kBlue, kBlue }, { 15, 14, kBlue, kBlue }, { 15, 16, kBlue, kBlue },
        { 10, 10, kBlue, kBlue }, { 29, 29, kBlue, kBlue },   // the corners of the bitmap
        { 9, 10, kStage, kStage }, { 30, 29, kStage, kStage }, { 10, 30, kStage, kStage },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << "(" << c.x << ", " << c.y << ")");
        EXPECT_EQ(before.at(c.x, c.y), c.before);
        EXPECT_EQ(after.at(c.x, c.y), c.after);
    }
}

// The document object drawn 40 pixels up into an opaque 40 x 30
// BitmapData of the stage colour, shown by a Bitmap at (60, 40) from the
// second frame on, is the stage's own rendering of its box (0, 40)-(40, 70),
// byte for byte: a solid fill, a bitmap fill and the colour transform of the
// shape's placement. The document's Bitmap at (10, 10) is in the drawn
// subtree too: its edges built for the stage must not be reused for the
// drawing, nor the drawing's for the stage.
TEST(BitmapMovie, DrawingTheDocumentGivesTheStageRenderingOfIt)
{
    TempDir dir;
    const std::string movie = writeMovie(dir.path, true, false);
    CommandRun run = runCommand("QVXRUN", movie + " --frames 2 --ppm " + dir.path);
    ASSERT_EQ(run.status, 0) << run.out;
    ASSERT_NE(run.out.find("vm: BitmapPixels: drew the stage"), std::string::npos) << run.out;
    Image frame;
    ASSERT_TRUE(readPpm(dir.path + "/frame-0001.ppm", frame));
    int differing = 0, painted = 0;
    for (int y = 40; y < 70; ++y) {
        for (int x = 0; x < 40; ++x) {
            differing += frame.at(x, y) != frame.at(x + 60, y + 0);
            painted += frame.at(x, y) != kStage;
        }
    }
    EXPECT_EQ(differing, 0);
    EXPECT_EQ(painted, 40 * 30) << "art covers its whole box";
    // The colour transform applied: red 230 * 200 / 256, green 20 + 40.
    EXPECT_EQ(frame.at(5, 45), 0xb33c14u);
    EXPECT_EQ(frame.at(65, 45), 0xb33c14u);
    // The bitmap half differs from the solid half and varies.
    EXPECT_NE(frame.at(25, 45), frame.at(5, 45));
    EXPECT_NE(frame.at(25, 45), frame.at(35, 65));
}

// A Bitmap subclass bound to a shape: constructing the placed shape's
// object raises TypeError 2079, once.
TEST(BitmapMovie, ABitmapSubclassBoundToAShapeIsRefused)
{
    TempDir dir;
    const std::string movie = writeMovie(dir.path, false, true);
    CommandRun run = runCommand("QVXRUN", movie + " --frames 1");
    const std::string refusal = "vm: TypeError: Error #2079";
    const size_t at = run.out.find(refusal);
    ASSERT_NE(at, std::string::npos) << run.out;
    EXPECT_EQ(run.out.find(refusal, at + refusal.size()), std::string::npos) << run.out;
}

// The construction limits by content version, and sizes that are not positive.
TEST(BitmapProbe, ConstructionFollowsTheContentVersionsLimits)
{
    const struct {
        int version;
        const char* size;
        const char* out;
    } cases[] = {
        { 9, "2880, 2880", "2880\n" },
        { 9, "2881, 1", "ArgumentError #2015\n" },
        { 9, "1, 2881", "ArgumentError #2015\n" },
        { 10, "8191, 2048", "8191\n" },
        { 10, "8192, 1", "ArgumentError #2015\n" },
        { 10, "4096, 4096", "ArgumentError #2015\n" },
        { 13, "100000, 5000", "100000\n" },
        { 13, "30000, 20000", "ArgumentError #2015\n" },
        { 13, "0, 10", "ArgumentError #2015\n" },
        { 13, "10, -1", "ArgumentError #2015\n" },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << "version " << c.version << ": " << c.size);
        CommandRun run = runCommand("TVXPROBE", "--player --content-version " + std::to_string(c.version) +
                                             " 'new zolvo.display.BitmapData(" + c.size + ", false).width'");
        EXPECT_EQ(run.out, c.out);
        EXPECT_EQ(run.status, std::string(c.out).find('#') == std::string::npos ? 0 : 1);
    }
    // The option belongs to player probes and takes a version.
    EXPECT_EQ(runCommand("TVXPROBE", "--content-version 9 'Math.PI'").status, 2);
    EXPECT_EQ(runCommand("TVXPROBE", "--player --content-version x 'Math.PI'").status, 2);
}

// The argument names of the region operations' errors, which messages carry
// only with the debugger.
TEST(BitmapMovie, RegionOperationErrorsNameTheirArguments)
{
    const std::string bd = "new zolvo.display.BitmapData";
    const std::string pt = "new zolvo.geom.Point";
    const std::string rc = "new zolvo.geom.Rectangle";
    const struct {
        std::string expression;
        const char* out;
    } cases[] = {
        { bd + "(10, 10).hitTest(" + pt + "(2147483640, 0), 0, " + pt + "(0, 0))",
          "ArgumentError #1508: The value specified for argument firstPoint is invalid.\n" },
        { bd + "(10, 10).hitTest(" + pt + "(0, 2147483638), 0, " + rc + "(0, 0, 1, 1))",
          "ArgumentError #1508: The value specified for argument firstPoint is invalid.\n" },
        { bd + "(10, 10).hitTest(" + pt + "(0, 0), 0, " + bd + "(2, 2), " + pt + "(2147483647, 0))",
          "ArgumentError #1508: The value specified for argument secondBitmapDataPoint is invalid.\n" },
        { bd + "(10, 10).hitTest(" + pt + "(0, 0), 0, " + bd + "(2, 2))",
          "TypeError #2007: Parameter secondBitmapDataPoint must be non-null.\n" },
        { bd + "(10, 10).hitTest(null, 0, " + pt + "(0, 0))", "TypeError #2007: Parameter firstPoint must be non-null.\n" },
        { bd + "(2, 2).copyPixels(" + bd + "(2, 2), " + rc + "(0, 0, -1, 1), " + pt + "(0, 0))",
          "ArgumentError #1508: The value specified for argument sourceRect is invalid.\n" },
        { bd + "(2, 2).threshold(" + bd + "(1, 1), " + rc + "(0, 0, 1, 1), " + pt + "(0, 0), \"=<\", 0)",
          "ArgumentError #2005: Parameter 0 is of the incorrect type. Should be type Operation.\n" },
        { bd + "(2, 2).threshold(" + bd + "(1, 1), " + rc + "(0, 0, 1, 1), " + pt + "(0, 0), null, 0)",
          "TypeError #2007: Parameter operationStr must be non-null.\n" },
        { bd + "(2, 2).compare(null)", "TypeError #2007: Parameter otherBitmapData must be non-null.\n" },
        { bd + "(2, 2).compare(" + bd + "(3, 2))", "-3\n" },
    };
    for (const auto& c : cases) {
        CommandRun run = runCommand("TVXPROBE", "--player --debugger '" + c.expression + "'");
        EXPECT_EQ(run.out, c.out) << c.expression;
    }
}

TEST(BitmapMovie, FilterAndJpegXrOperationsThroughTheProbe)
{
    const std::string bd = "new zolvo.display.BitmapData";
    const std::string pt = "new zolvo.geom.Point(0, 0)";
    const std::string rc = "new zolvo.geom.Rectangle";
    const std::string xr = "new zolvo.display.JPEGXREncoderOptions";
    const struct {
        std::string expression;
        const char* out;
    } cases[] = {
        { bd + "(40, 40).generateFilterRect(" + rc + "(10, 10, 5, 5), new zolvo.filters.BlurFilter(4, 4, 1))",
          "(x=8, y=8, w=9, h=9)\n" },
        { bd + "(10, 10, false).applyFilter(" + bd + "(10, 10), " + rc + "(0, 0, 5, 5), " + pt
              + ", new zolvo.filters.DropShadowFilter())",
          "IllegalOperationError #2077: This filter operation cannot be performed with the specified input parameters.\n" },
        { bd + "(10, 10).applyFilter(" + bd + "(10, 10), " + rc + "(0, 0, 5, 5), " + pt + ", null)",
          "TypeError #2007: Parameter filterObject must be non-null.\n" },
        { bd + "(10, 10).generateFilterRect(null, new zolvo.filters.BlurFilter())",
          "TypeError #2007: Parameter sourceRect must be non-null.\n" },
        { bd + "(10, 10).encode(" + rc + "(0, 0, 5, 5), " + xr + "(0, null))",
          "TypeError #2007: Parameter colorspace must be non-null.\n" },
        { bd + "(10, 10).encode(" + rc + "(0, 0, 5, 5), " + xr + "(101))",
          "RangeError #2006: The supplied index is out of bounds.\n" },
        { bd + "(10, 10, false).encode(" + rc + "(0, 0, 5, 5), " + xr + "(10, \"4:2:0\", 20))",
          "Error #3699: Requested Operation failed to complete\n" },
    };
    for (const auto& c : cases) {
        CommandRun run = runCommand("TVXPROBE", "--player --debugger '" + c.expression + "'");
        EXPECT_EQ(run.out, c.out) << c.expression;
    }
}

} // namespace
