// Text lines in a movie's embedded compact font through qvxrun --png:
// lines that outlive the movie that defined their font.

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
// dumps still name the embedded font. glibc fills freed blocks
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
    EXPECT_EQ(lines[1], "unloaded frame=" + std::to_string(frameOf(lines[1])) + " " + described);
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

} // namespace
} // namespace coreplayer
