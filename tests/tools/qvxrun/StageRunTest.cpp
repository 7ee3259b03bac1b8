// The stage through qvxrun: a frame dump of an empty movie is its
// background colour at the movie's size; the resize lines of `--input` and
// the "resize" events a movie's Stage sends for them (ResizeRoot and
// NoScaleRoot of the cliptest block log the stage size when made and at
// each event they hear).

#include "tests/tools/qvxrun/ClipBlockRun.h"
#include "tests/tools/qvxrun/RunQvxrun.h"
#include "player/session/replay/InputScript.h"
#include "player/core/player/CorePlayer.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

namespace coreplayer::test {
namespace {

TEST(StageColour, AFrameOfAnEmptyMovieIsItsBackgroundAtItsSize)
{
    const std::filesystem::path dir = std::filesystem::path(testing::TempDir()) / ("stage-colour-" + std::to_string(getpid()));
    std::string output;
    ASSERT_EQ(runQvxrun(std::string(QX_STAGE_COLOUR) + " --frames 1 --ppm " + dir.string(), output, true), 0) << output;
    FILE* f = std::fopen((dir / "frame-0000.ppm").c_str(), "rb");
    ASSERT_TRUE(f) << output;
    int width = 0, height = 0, maxValue = 0;
    ASSERT_EQ(std::fscanf(f, "P6 %d %d %d", &width, &height, &maxValue), 3);
    ASSERT_EQ(std::fgetc(f), '\n');
    EXPECT_EQ(width, 120);
    EXPECT_EQ(height, 90);
    EXPECT_EQ(maxValue, 255);
    std::vector<unsigned char> rgb(size_t(width) * height * 3);
    EXPECT_EQ(std::fread(rgb.data(), 1, rgb.size(), f), rgb.size());
    std::fclose(f);
    size_t other = 0;
    for (size_t i = 0; i < rgb.size(); i += 3)
        other += !(rgb[i] == 0x20 && rgb[i + 1] == 0x80 && rgb[i + 2] == 0x80);
    EXPECT_EQ(other, 0u) << "pixels that are not the background #208080";
    std::filesystem::remove_all(dir);
}

TEST(ResizeInput, LinesAndTheirErrors)
{
    const struct {
        const char* text;
        const char* error;
    } cases[] = {
        {"0 resize 800 600\n", ""},
        {"0 resize 1 16384\n", ""},
        {"0 resize 0 600\n", "line 1: resize: resize takes a width and a height from 1 to 16384"},
        {"0 resize 800\n", "line 1: resize: resize takes a width and a height from 1 to 16384"},
        {"0 resize 800 600 1\n", "line 1: resize: resize takes a width and a height from 1 to 16384"},
        {"0 resize 16385 600\n", "line 1: resize: resize takes a width and a height from 1 to 16384"},
        {"0 resize 80.5 600\n", "line 1: resize: resize takes a width and a height from 1 to 16384"},
    };
    for (const auto& c : cases) {
        std::vector<InputLine> lines;
        std::string error;
        EXPECT_EQ(readInputScript(c.text, lines, error), !*c.error) << c.text;
        EXPECT_EQ(error, c.error) << c.text;
    }
}

// The player of an application whose descriptor allows content version 'version'.
std::function<void(CorePlayer&)> applicationVersion(int version)
{
    return [version](CorePlayer& player) { player.setApplicationContentVersion(version); };
}

ClipBlockRun runResizeMovie(const char* documentClass, const char* input, int version)
{
    return runClipBlockMovie(clipBlockMovie(documentClass), documentClass, input, 2, false, applicationVersion(version));
}

TEST(ResizeRun, NoScaleSendsOneResizePerRealChange)
{
    const ClipBlockRun run = runResizeMovie("NoScaleRoot",
        "0 resize 800 600\n10 resize 800 600\n20 resize 1024 768\n30 resize 1024 768\n40 resize 550 400\n", 10);
    ASSERT_EQ(run.status, 0) << run.lines;
    EXPECT_EQ(run.lines,
              "vm: made 550x400 noScale\n"
              "input: 0 resize 800 600\n"
              "vm: resize 800x600\n"
              "input: 10 resize 800 600\n"
              "input: 20 resize 1024 768\n"
              "vm: resize 1024x768\n"
              "input: 30 resize 1024 768\n"
              "input: 40 resize 550 400\n"
              "vm: resize 550x400\n");
}

TEST(ResizeRun, ShowAllKeepsTheMovieSizeAndSendsNoResize)
{
    const ClipBlockRun run = runResizeMovie("ResizeRoot", "0 resize 800 600\n20 resize 1100 400\n", 10);
    ASSERT_EQ(run.status, 0) << run.lines;
    EXPECT_EQ(run.lines,
              "vm: made 550x400 showAll\n"
              "input: 0 resize 800 600\n"
              "input: 20 resize 1100 400\n");
}

// Before application version 9 the stage size is the window's in every
// scale mode, so showAll content hears each real change too.
TEST(ResizeRun, AnOlderApplicationsShowAllStageFollowsTheWindow)
{
    const ClipBlockRun run = runResizeMovie("ResizeRoot", "0 resize 800 600\n10 resize 800 600\n20 resize 1100 400\n", 8);
    ASSERT_EQ(run.status, 0) << run.lines;
    EXPECT_EQ(run.lines,
              "vm: made 550x400 showAll\n"
              "input: 0 resize 800 600\n"
              "vm: resize 800x600\n"
              "input: 10 resize 800 600\n"
              "input: 20 resize 1100 400\n"
              "vm: resize 1100x400\n");
}

} // namespace
} // namespace coreplayer::test
