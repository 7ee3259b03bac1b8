// Text lines in a movie's embedded compact font through qvxrun --png: the
// glyph cache's images up to 100 pixels and outlines past them, and lines
// that outlive the movie that defined their font.

#include "tests/tools/qvxrun/PngRgb.h"
#include "tests/tools/qvxrun/RunQvxrun.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <sstream>
#include <string>
#include <unistd.h>
#include <vector>

namespace coreplayer {
namespace {

std::vector<std::string> consoleLines(const std::string& output, const std::string& prefix)
{
    std::vector<std::string> lines;
    std::istringstream in(output);
    for (std::string line; std::getline(in, line);)
        if (line.rfind(prefix, 0) == 0)
            lines.push_back(line.substr(prefix.size()));
    return lines;
}

// The frame count a console line names ("... frame=N ...").
int frameOf(const std::string& line)
{
    const size_t at = line.find("frame=");
    return at == std::string::npos ? -1 : std::atoi(line.c_str() + at + 6);
}

int inkedPixels(const test::RgbPicture& picture)
{
    int inked = 0;
    for (uint32_t y = 0; y < picture.height; ++y)
        for (uint32_t x = 0; x < picture.width; ++x) {
            const uint8_t* p = picture.at(x, y);
            inked += !(p[0] == 255 && p[1] == 255 && p[2] == 255);
        }
    return inked;
}

// cff-unload.qvx loads a movie embedding "Noto Sans CJK", shows the two
// text lines the child made in that font (one through the glyph images,
// one as outlines) and unloads the child with unloadAndStop while the
// lines stay on the stage. The lines keep their font: the frames drawn
// after the unload are byte for byte the frames before it, and the lines'
// dumps still name the embedded font; a block of the child's in its
// second font (which no line holds), its paragraph built before the
// unload, makes a line in that font after it. glibc fills freed blocks
// (MALLOC_PERTURB_), so a face or font bytes freed with the child would
// show as wrong pixels, wrong dumps or a crash.
TEST(EmbeddedLinesRun, LinesKeepTheirFontWhenItsMovieIsUnloaded)
{
    const std::filesystem::path dir = std::filesystem::path(testing::TempDir()) / ("cff-unload-" + std::to_string(getpid()));
    std::filesystem::remove_all(dir);
    constexpr int kFrames = 16;
    std::string snapshots;
    for (int i = 1; i <= kFrames; ++i)
        snapshots += (i > 1 ? "," : "") + std::to_string(i);
    setenv("MALLOC_PERTURB_", "165", 1);
    std::string output;
    // A snapshot is written for every frame but the last run.
    const int status = test::runQvxrun(std::string(QX_CFF_UNLOAD) + " --frames " + std::to_string(kFrames + 1) + " --png "
                                           + dir.string() + " --snapshots " + snapshots,
        output, true);
    unsetenv("MALLOC_PERTURB_");
    ASSERT_EQ(status, 0) << output;
    const std::vector<std::string> lines = consoleLines(output, "vm: CffUnload: ");
    ASSERT_EQ(lines.size(), 3u) << output;
    const std::string described = "line=400 isEmbedded='y' fontName='Noto Sans CJK' outline=400 isEmbedded='y' "
                                  "fontName='Noto Sans CJK'";
    EXPECT_EQ(lines[0], "shown frame=" + std::to_string(frameOf(lines[0])) + " " + described);
    // The child's block, its paragraph built before the unload, still
    // makes lines in the font.
    EXPECT_EQ(lines[1], "unloaded frame=" + std::to_string(frameOf(lines[1])) + " " + described
                            + " made=400 isEmbedded='y' fontName='CJK Block'");
    EXPECT_EQ(lines[2], "after frame=" + std::to_string(frameOf(lines[2])) + " " + described);
    const int shown = frameOf(lines[0]), unloaded = frameOf(lines[1]);
    ASSERT_GT(shown, 0);
    ASSERT_EQ(unloaded, shown + 3);
    ASSERT_LE(unloaded + 3, kFrames);
    // The frame the lines were first drawn in, and every frame after it,
    // the unload's and those after it included, are one picture.
    auto frame = [&](int i) {
        char name[32];
        std::snprintf(name, sizeof name, "frame-%04d.png", i);
        return test::readPngRgb((dir / name).string());
    };
    const test::RgbPicture before = frame(unloaded - 1);
    ASSERT_FALSE(before.rgb.empty()) << before.error;
    EXPECT_GT(inkedPixels(before), 8000) << "both lines are drawn before the unload";
    for (int i = unloaded; i <= kFrames; ++i)
        EXPECT_TRUE(frame(i).rgb == before.rgb) << "frame " << i << " differs from the one before the unload";
    std::filesystem::remove_all(dir);
}

// cff-scale-lines.qvx: pairs of lines of 一口 at 50 pixels scaled by 1, 2
// and 2.5, the first of each pair in rendering mode "cff", the second in
// "normal" (outlines on a software target) 300 pixels below it. Up to 100
// pixels of effective size (scales 1 and 2) the "cff" line is drawn from
// the glyph cache's images, which differ from its outlines; past them
// (scale 2.5, 125 pixels) it switches to outlines and equals, pixel for
// pixel, the outlined line under it.
TEST(EmbeddedLinesRun, ScalingALinePast100PixelsSwitchesItFromGlyphImagesToOutlines)
{
    const std::filesystem::path dir = std::filesystem::path(testing::TempDir()) / ("cff-scale-" + std::to_string(getpid()));
    std::filesystem::remove_all(dir);
    std::string output;
    ASSERT_EQ(test::runQvxrun(std::string(QX_CFF_SCALE_LINES) + " --frames 2 --png " + dir.string() + " --snapshots 1",
                  output, true),
        0)
        << output;
    EXPECT_NE(output.find("vm: CffScaleLines: lines=6"), std::string::npos) << output;
    const test::RgbPicture frame = test::readPngRgb((dir / "frame-0001.png").string());
    ASSERT_FALSE(frame.rgb.empty()) << frame.error;
    ASSERT_EQ(frame.width, 800u);
    ASSERT_EQ(frame.height, 700u);
    // The column [x0, x1) of the "cff" line (rows 0 to 299) against the
    // same column 300 rows lower: pixels that differ, and ink in the top.
    auto compare = [&](uint32_t x0, uint32_t x1, int& differing, int& inked) {
        differing = inked = 0;
        for (uint32_t y = 0; y < 300; ++y)
            for (uint32_t x = x0; x < x1; ++x) {
                const uint8_t* top = frame.at(x, y);
                const uint8_t* below = frame.at(x, y + 300);
                differing += top[0] != below[0] || top[1] != below[1] || top[2] != below[2];
                inked += !(top[0] == 255 && top[1] == 255 && top[2] == 255);
            }
    };
    struct Column {
        uint32_t x0, x1;
        bool images;
    };
    for (const Column column : {Column {0, 125, true}, Column {125, 345, true}, Column {345, 800, false}}) {
        int differing = 0, inked = 0;
        compare(column.x0, column.x1, differing, inked);
        EXPECT_GT(inked, 500) << "the line from x " << column.x0 << " is drawn";
        if (column.images)
            EXPECT_GT(differing, 20) << "glyph images from x " << column.x0;
        else
            EXPECT_EQ(differing, 0) << "outlines from x " << column.x0;
    }
    std::filesystem::remove_all(dir);
}

} // namespace
} // namespace coreplayer
