// The stage through qvxrun: a frame dump of an empty movie is its
// background colour at the movie's size, or at the headless window's after
// a resize line.

#include "tests/support/PpmFrame.h"
#include "tests/tools/qvxrun/RunQvxrun.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <string>
#include <unistd.h>
#include <vector>

namespace coreplayer::test {
namespace {

struct Frame {
    int width = 0;
    int height = 0;
    size_t other = 0;   // pixels that are not the background #208080
};

// A frame qvxrun wrote as a PPM.
Frame readFrame(const std::filesystem::path& file)
{
    const qx::test::PpmFrame ppm = qx::test::readPpm(file);
    const std::vector<uint8_t>& rgb = ppm.rgb;
    Frame frame;
    frame.width = ppm.width;
    frame.height = ppm.height;
    for (size_t i = 0; i + 2 < rgb.size(); i += 3)
        frame.other += !(rgb[i] == 0x20 && rgb[i + 1] == 0x80 && rgb[i + 2] == 0x80);
    return frame;
}

TEST(StageColour, AFrameOfAnEmptyMovieIsItsBackgroundAtItsSize)
{
    const std::filesystem::path dir = std::filesystem::path(testing::TempDir()) / ("stage-colour-" + std::to_string(getpid()));
    std::string output;
    ASSERT_EQ(runQvxrun(std::string(QX_STAGE_COLOUR) + " --frames 1 --ppm " + dir.string(), output, true), 0) << output;
    const Frame frame = readFrame(dir / "frame-0000.ppm");
    EXPECT_EQ(frame.width, 120);
    EXPECT_EQ(frame.height, 90);
    EXPECT_EQ(frame.other, 0u) << "pixels that are not the background";
    std::filesystem::remove_all(dir);
}

// A replayed resize is the headless window's: the frames after it are
// drawn at the window's new size, the whole of it the stage's background.
TEST(StageColour, FramesAfterAResizeLineHaveTheWindowsNewSize)
{
    const std::filesystem::path dir = std::filesystem::path(testing::TempDir()) / ("stage-resize-" + std::to_string(getpid()));
    std::filesystem::create_directories(dir);
    const std::filesystem::path input = dir / "input.txt";
    std::ofstream(input) << "0 resize 240 180\n60 resize 60 200\n";
    std::string output;
    ASSERT_EQ(runQvxrun(std::string(QX_STAGE_COLOUR) + " --frames 4 --input " + input.string() + " --ppm " + dir.string(), output, true),
              0) << output;
    const struct {
        const char* file;
        int width;
        int height;
    } frames[] = {{"frame-0000.ppm", 120, 90}, {"frame-0001.ppm", 240, 180}, {"frame-0003.ppm", 60, 200}};
    for (const auto& expected : frames) {
        SCOPED_TRACE(expected.file);
        const Frame frame = readFrame(dir / expected.file);
        EXPECT_EQ(frame.width, expected.width);
        EXPECT_EQ(frame.height, expected.height);
        EXPECT_EQ(frame.other, 0u) << "pixels that are not the background";
    }
    std::filesystem::remove_all(dir);
}

} // namespace
} // namespace coreplayer::test
