// Edit texts with advanced anti-aliasing played by qvxrun: the frame is the
// same with the render workers off, one and four (the band workers make
// the glyph images while they paint); the distance-field text is not the
// outline text of the same movie with normal anti-aliasing but carries
// about as much ink; and the field whose scaled line height passes the
// distance-field limit draws exactly the outlines in both.

#include "tests/support/RunCommand.h"
#include "tools/qvx/QvxText.h"

#include <gtest/gtest.h>
#include <png.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <unistd.h>
#include <vector>

namespace {

namespace fs = std::filesystem;

std::string fontLine()
{
    std::ifstream in(QX_DEJAVU_FONT_LINE);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

// Pixel fitting, sub-pixel fitting, none, light text, thickness and
// sharpness, a scaled field, a rotated one, and one past the limit.
std::string movieText(int renderer)
{
    const std::string r = std::to_string(renderer);
    std::string text = "movie version=10 frame=0,9600,0,7200 rate=12\nSetBackgroundColor color=#f4f0e8\n" + fontLine();
    const char* fields[] = {
        "id=10 bounds=0,4400,0,1300 font=1 height=240 color=#202020ff flags=0x1960 text=\"Pixel fitted: the quick brown fox jumps over the lazy dog.\"",
        "id=11 bounds=0,4400,0,1300 font=1 height=240 color=#1040a0ff flags=0x1960 text=\"Sub-pixel fitted: the quick brown fox jumps over the lazy dog.\"",
        "id=12 bounds=0,4400,0,1300 font=1 height=240 color=#a01010ff flags=0x1960 text=\"No grid fitting: the quick brown fox jumps over the lazy dog.\"",
        "id=13 bounds=0,4400,0,900 font=1 height=300 color=#ffd040ff flags=0x960 text=\"Light text, 15 px\"",
        "id=14 bounds=0,4400,0,1300 font=1 height=200 color=#006020ff flags=0x1960 text=\"Thick and sharp text at 10 px: 0123456789\"",
        "id=15 bounds=0,2000,0,500 font=1 height=180 color=#603080ff flags=0x960 text=\"Scaled 2.5x\"",
        "id=16 bounds=0,3000,0,500 font=1 height=240 color=#202020ff flags=0x960 text=\"Rotated 30 degrees\"",
        "id=17 bounds=0,1400,0,500 font=1 height=240 color=#202020ff flags=0x960 text=\"Huge\"",
    };
    const char* settings[] = { "gridFit=1", "gridFit=2", "gridFit=0", "gridFit=1", "gridFit=1 thickness=150 sharpness=300",
        "gridFit=1", "gridFit=1", "gridFit=1" };
    const char* places[] = { "1,0,0,1,200,200", "1,0,0,1,200,1500", "1,0,0,1,200,2800", "1,0,0,1,5000,200",
        "1,0,0,1,5000,1200", "2.5,0,0,2.5,5000,2600", "0.866025,0.5,-0.5,0.866025,1200,4300", "25,0,0,25,4640,4040" };
    for (int i = 0; i < 8; ++i) {
        text += std::string("DefineEditText ") + fields[i] + "\n";
        text += "CSMTextSettings id=" + std::to_string(10 + i) + " renderer=" + r + " " + settings[i] + "\n";
    }
    for (int i = 0; i < 8; ++i)
        text += "PlaceObject version=2 depth=" + std::to_string(i + 1) + " id=" + std::to_string(10 + i) + " matrix="
            + places[i] + "\n";
    return text + "ShowFrame\nEnd\n";
}

struct Frame {
    std::string png;
    std::vector<uint8_t> rgb;
    int width = 0, height = 0;
};

Frame play(int renderer, int workers)
{
    const fs::path dir = fs::temp_directory_path() / ("advanced-text-" + std::to_string(::getpid()));
    fs::remove_all(dir);
    fs::create_directories(dir / "png");
    const qvx::TextMovie movie = qvx::readMovieText(movieText(renderer));
    const std::vector<uint8_t> bytes = movie.writer.movieBytes();
    const fs::path file = dir / "movie.qvx";
    std::ofstream(file, std::ios::binary).write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
    const qx::test::CommandRun run = qx::test::runCommand("QVXRUN",
        file.string() + " --frames 2 --workers " + std::to_string(workers) + " --png " + (dir / "png").string()
            + " --snapshots 1");
    EXPECT_EQ(run.status, 0) << run.out;
    Frame f;
    const fs::path frame = dir / "png" / "frame-0001.png";
    {
        std::ifstream in(frame, std::ios::binary);
        std::stringstream s;
        s << in.rdbuf();
        f.png = s.str();
    }
    png_image image {};
    image.version = PNG_IMAGE_VERSION;
    if (png_image_begin_read_from_file(&image, frame.c_str())) {
        image.format = PNG_FORMAT_RGB;
        f.rgb.resize(PNG_IMAGE_SIZE(image));
        f.width = int(image.width);
        f.height = int(image.height);
        if (!png_image_finish_read(&image, nullptr, f.rgb.data(), 0, nullptr))
            f.rgb.clear();
    }
    fs::remove_all(dir);
    return f;
}

struct Box {
    int x0, y0, x1, y1;
};

// The sum of how much darker than the background each pixel is.
long ink(const Frame& f, Box b)
{
    long sum = 0;
    for (int y = b.y0; y < b.y1; ++y)
        for (int x = b.x0; x < b.x1; ++x) {
            const uint8_t* p = &f.rgb[(size_t(y) * f.width + x) * 3];
            sum += std::max(0, (0xf4 + 0xf0 + 0xe8) - (p[0] + p[1] + p[2]));
        }
    return sum;
}

bool sameIn(const Frame& a, const Frame& b, Box box)
{
    for (int y = box.y0; y < box.y1; ++y)
        for (int x = box.x0; x < box.x1; ++x)
            for (int k = 0; k < 3; ++k)
                if (a.rgb[(size_t(y) * a.width + x) * 3 + k] != b.rgb[(size_t(y) * b.width + x) * 3 + k])
                    return false;
    return true;
}

TEST(AdvancedTextMovie, FramesAreTheSameWithAnyNumberOfWorkers)
{
    const Frame first = play(1, 0);
    ASSERT_EQ(first.width, 480);
    ASSERT_EQ(first.height, 360);
    for (int workers : { 1, 4 }) {
        const Frame again = play(1, workers);
        EXPECT_TRUE(again.png == first.png) << "frame with " << workers << " workers differs from the frame without";
    }
}

TEST(AdvancedTextMovie, DistanceFieldTextAgainstOutlineText)
{
    const Frame advanced = play(1, 0);
    const Frame outlines = play(0, 0);
    ASSERT_EQ(advanced.rgb.size(), outlines.rgb.size());
    ASSERT_FALSE(advanced.rgb.empty());
    // The first lines of the three first fields, inside their borders.
    const Box fieldBoxes[] = { { 12, 12, 228, 30 }, { 12, 77, 228, 95 }, { 12, 142, 228, 160 } };
    for (const Box& b : fieldBoxes) {
        EXPECT_FALSE(sameIn(advanced, outlines, b)) << b.y0;
        const long a = ink(advanced, b), o = ink(outlines, b);
        ASSERT_GT(o, 10000) << b.y0;
        // The same glyphs, somewhat heavier: the built-in tables' cutoffs
        // at 12 px thicken small text (measured 1.25 times the outlines'
        // ink); missing glyphs give about half, filled boxes several times.
        EXPECT_GT(a, o * 9 / 10) << b.y0 << ": " << a << " against " << o;
        EXPECT_LT(a, o * 15 / 10) << b.y0 << ": " << a << " against " << o;
    }
    // The field past the limit: outlines in both movies.
    const Box huge { 234, 204, 480, 360 };
    EXPECT_GT(ink(outlines, huge), 100000);
    EXPECT_TRUE(sameIn(advanced, outlines, huge));
}

} // namespace
