// IMG elements of script-made HTML fields, loaded from the bundle by the
// fields' Loaders in a movie run by qvxrun's movie mode: the log of the
// image objects, their masks and the fields' "change" events, and the
// frame the player drew.

#include "tests/player/loading/script/LoaderMovieRun.h"
#include "tests/support/PpmFrame.h"

#include "scriptblocks/imagefield/ImagefieldBlockIds.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <unistd.h>
#include <vector>

namespace coreplayer {
namespace {

using qx::test::PpmFrame;
using qx::test::readPpm;

bool red(const uint8_t* p) { return p[0] > 230 && p[1] < 30 && p[2] < 30; }
bool ink(const uint8_t* p) { return p[0] < 128 && p[1] < 128 && p[2] < 128; }

std::vector<uint8_t> fileBytes(const char* path)
{
    std::ifstream in(path, std::ios::binary);
    return std::vector<uint8_t>(std::istreambuf_iterator<char>(in), {});
}

TEST(ImageFieldMovie, LoadedImagesFloatBesideTheTextClippedToTheirFields)
{
    const std::string frameDir = testing::TempDir() + "image-field-frames-" + std::to_string(getpid());
    LoaderMovie movie;
    movie.code = &qorex::scriptblocks::imagefield::descriptor;
    movie.documentClass = "ImageFieldRoot";
    movie.version = 32;
    movie.files = {{"red.png", fileBytes(QX_RED_PNG)}};
    movie.frames = 5;
    movie.ppmDir = frameDir;
    const std::string log = runLoaderMovie(movie);
    // Before the load the Loader is neither placed nor masked; once it has
    // its size the field wraps again and says so. The right image sits at
    // width - image width - hspace, 2 + vspace down; the sized one at 2, 2
    // scaled to its given size. Each mask is the field's box less 3 pixels.
    EXPECT_EQ(log,
        "wrapped lines 4\n"
        "wrapped image [object Loader] x=0 y=0 width=0 height=0 scaleX=1 scaleY=1\n"
        "wrapped mask none\n"
        "frame 1\n"
        "frame 2\n"
        "change wrapped lines 4\n"
        "frame 3\n"
        "wrapped lines 4\n"
        "wrapped image [object Loader] x=256 y=6 width=40 height=20 scaleX=1 scaleY=1\n"
        "wrapped mask [object Shape] x=0 y=0 width=300 height=197\n"
        "sized lines 1\n"
        "sized image [object Loader] x=2 y=2 width=80 height=40 scaleX=2 scaleY=2\n"
        "sized mask [object Shape] x=0 y=0 width=300 height=197\n"
        "frame 4\n"
        "wrapped lines 4\n"
        "wrapped image none\n");

    const PpmFrame shown = readPpm(frameDir + "/frame-0003.ppm");
    const PpmFrame deleted = readPpm(frameDir + "/frame-0004.ppm");
    std::filesystem::remove_all(frameDir);
    ASSERT_GE(shown.width, 300);
    ASSERT_GE(shown.height, 270);
    ASSERT_EQ(deleted.width, shown.width);
    // The images where the log puts them, stretched to its given size.
    EXPECT_EQ(shown.count(256, 6, 296, 26, red), 40 * 20);
    EXPECT_EQ(shown.count(2, 222, 82, 262, red), 80 * 40);
    EXPECT_EQ(shown.count(0, 0, shown.width, shown.height, red), 40 * 20 + 80 * 40);
    // The three lines beside the image (and one more, as the wrap counts
    // heights) stop short of it; the fourth runs on below it.
    EXPECT_EQ(shown.count(252, 0, 300, 41, ink), 0);
    EXPECT_GT(shown.count(252, 41, 300, 56, ink), 0);
    // Without its placeholder the image is gone from the picture too.
    EXPECT_EQ(deleted.count(0, 0, 300, 200, red), 0);
    EXPECT_EQ(deleted.count(2, 222, 82, 262, red), 80 * 40);
}

} // namespace
} // namespace coreplayer
