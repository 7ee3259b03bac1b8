// A launch image read from its PNG file and turned by the eight image
// orientations, pixel for pixel against ImageMagick's rotations and flips.

#include "shell/app/LaunchImageFile.h"

#include "render/bitmaps/core/SBitmapCore.h"
#include "tests/player/core/PlayerTestSupport.h"
#include "tests/support/ChildProcess.h"
#include "tests/support/TestFolders.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <unistd.h>
#include <vector>

namespace shell {
namespace {

namespace fs = std::filesystem;

struct Rgb {
    int32_t width = 0, height = 0;
    std::vector<uint32_t> pixels;   // 0xRRGGBB
};

bool haveConvert() { return qx::test::shell("convert -version >/dev/null 2>&1") == 0; }

void writePpm(const fs::path& file, const Rgb& image)
{
    std::ofstream out(file, std::ios::binary);
    out << "P6\n" << image.width << " " << image.height << "\n255\n";
    for (uint32_t p : image.pixels)
        out.put(char(p >> 16)).put(char(p >> 8)).put(char(p));
}

Rgb readPpm(const fs::path& file)
{
    std::ifstream in(file, std::ios::binary);
    std::string magic;
    int max = 0;
    Rgb image;
    in >> magic >> image.width >> image.height >> max;
    in.get();
    EXPECT_EQ(magic, "P6");
    EXPECT_EQ(max, 255);
    for (int32_t i = 0; i < image.width * image.height; ++i) {
        const int r = in.get(), g = in.get(), b = in.get();
        image.pixels.push_back(uint32_t(r) << 16 | uint32_t(g) << 8 | uint32_t(b));
    }
    EXPECT_TRUE(in.good());
    return image;
}

// The opaque pixels of a shell image as 0xRRGGBB, each block of 'block' x
// 'block' pixels checked to be one colour and read once.
Rgb pixelsOf(const ShellImage& image, int32_t block)
{
    render::SBitmapCore& bitmap = *image.bitmap;
    Rgb out;
    out.width = bitmap.width() / block;
    out.height = bitmap.height() / block;
    bitmap.lockBits(false);
    const uint8_t* bits = bitmap.getBits();
    for (int32_t y = 0; y < bitmap.height(); ++y)
        for (int32_t x = 0; x < bitmap.width(); ++x) {
            uint32_t word;
            std::memcpy(&word, bits + size_t(y) * bitmap.rowBytes() + 4 * size_t(x), 4);
            EXPECT_EQ(word >> 24, 0xFFu) << x << "," << y;
            if (x % block == 0 && y % block == 0)
                out.pixels.push_back(word & 0xFFFFFF);
            else {
                uint32_t first;
                std::memcpy(&first, bits + size_t(y - y % block) * bitmap.rowBytes() + 4 * size_t(x - x % block), 4);
                EXPECT_EQ(word, first) << x << "," << y;
            }
        }
    bitmap.unlockBits();
    return out;
}

struct Folder {
    fs::path path;
    Folder()
    {
        std::string nameText = qx::test::temporaryPath("qx-launch-XXXXXX");
        char* name = nameText.data();
        path = mkdtemp(name) ? fs::path(name) : fs::path();
    }
    ~Folder()
    {
        std::error_code ignored;
        fs::remove_all(path, ignored);
    }
};

TEST(LaunchImageFile, TheEightOrientationsAgainstImageMagick)
{
    if (!haveConvert())
        GTEST_SKIP() << "ImageMagick's convert is not installed";
    Folder folder;
    ASSERT_FALSE(folder.path.empty());
    // A 7 x 4 image of distinct colours: every move of a pixel shows.
    Rgb source {7, 4, {}};
    for (int32_t i = 0; i < 28; ++i)
        source.pixels.push_back(uint32_t(0x102030 + i * 0x050709));
    writePpm(folder.path / "source.ppm", source);
    const fs::path png = folder.path / "Default.png";
    ASSERT_EQ(qx::test::shell(("convert " + (folder.path / "source.ppm").string() + " " + png.string()).c_str()), 0);
    fs::copy_file(png, folder.path / "Default@2x.png");

    coreplayer::test::PlayerFixture fixture;
    coreplayer::CorePlayer& player = *fixture.makePlayer();
    // 6 and 7 are the two diagonal mirrors: left mirrored takes the top-left
    // corner to the bottom-right one (-transverse), right mirrored keeps it (-transpose).
    const char* operations[8] = {nullptr, "-rotate 180", "-rotate 270", "-rotate 90", "-flop", "-flip", "-transverse", "-transpose"};
    for (int32_t value = 1; value <= 7; ++value) {
        const fs::path expectedFile = folder.path / ("expected" + std::to_string(value) + ".ppm");
        ASSERT_EQ(qx::test::shell(("convert " + png.string() + " " + operations[value] + " " + expectedFile.string()).c_str()), 0);
        const Rgb expected = readPpm(expectedFile);
        // The image's scale is the screen's: each pixel moves.
        std::shared_ptr<ShellImage> same = loadLaunchImage(folder.path.string(), {"Default@2x.png", value}, player, 2);
        ASSERT_NE(same, nullptr) << value;
        EXPECT_EQ(same->scale, 2);
        const Rgb moved = pixelsOf(*same, 1);
        EXPECT_EQ(moved.width, expected.width) << operations[value];
        EXPECT_EQ(moved.height, expected.height) << operations[value];
        EXPECT_EQ(moved.pixels, expected.pixels) << operations[value];
        // A scale-1 image on a scale-2 screen: twice the pixels, each a 2 x 2 block.
        std::shared_ptr<ShellImage> doubled = loadLaunchImage(folder.path.string(), {"Default.png", value}, player, 2);
        ASSERT_NE(doubled, nullptr) << value;
        EXPECT_EQ(doubled->bitmap->width(), 2 * expected.width) << operations[value];
        EXPECT_EQ(doubled->bitmap->height(), 2 * expected.height) << operations[value];
        EXPECT_EQ(pixelsOf(*doubled, 2).pixels, expected.pixels) << operations[value];
    }

    // 0 answers the image itself; 8 and other values none.
    std::shared_ptr<ShellImage> upright = loadLaunchImage(folder.path.string(), {"Default.png", 0}, player, 2);
    ASSERT_NE(upright, nullptr);
    EXPECT_EQ(pixelsOf(*upright, 1).pixels, source.pixels);
    EXPECT_EQ(imageRotatedToOrientation(upright, 0, 2), upright);
    EXPECT_EQ(imageRotatedToOrientation(upright, 8, 2), nullptr);
    EXPECT_EQ(imageRotatedToOrientation(upright, -1, 2), nullptr);
    EXPECT_EQ(imageRotatedToOrientation(nullptr, 3, 2), nullptr);
    // No image, a missing file and one that is no PNG.
    EXPECT_EQ(loadLaunchImage(folder.path.string(), {}, player, 2), nullptr);
    EXPECT_EQ(loadLaunchImage(folder.path.string(), {"Absent.png", 0}, player, 2), nullptr);
    std::ofstream(folder.path / "Broken.png") << "not a picture";
    EXPECT_EQ(loadLaunchImage(folder.path.string(), {"Broken.png", 0}, player, 2), nullptr);
}

TEST(LaunchImageFile, TheScaleOfAName)
{
    const struct {
        const char* name;
        float scale;
    } cases[] = { {"Default.png", 1}, {"Default@2x.png", 2}, {"Default-414w-736h@3x.png", 3}, {"Default@0x.png", 1},
                  {"x@2y.png", 1}, {"@2x.png", 1} };
    for (const auto& c : cases)
        EXPECT_EQ(imageScaleOfName(c.name), c.scale) << c.name;
}

} // namespace
} // namespace shell
