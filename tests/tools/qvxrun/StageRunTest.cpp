// The stage through qvxrun: a frame dump of an empty movie is its
// background colour at the movie's size.

#include "tests/tools/qvxrun/RunQvxrun.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <string>
#include <unistd.h>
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

} // namespace
} // namespace coreplayer::test
