// What a player run gives of its stage once the script has run: the
// picture the next paint shows, as PNG bytes, and the display list as text
// (a clip the script made and drew in, by the legacy drawing natives), and
// the refusal of a picture when no movie is shown.

#include "tools/legacyprobe/PlayerProbe.h"

#include <gtest/gtest.h>
#include <png.h>

#include <string>
#include <vector>

namespace legacyprobe {
namespace {

// A white 100 x 50 stage; the script draws a red rectangle from (10, 10)
// to (30, 20) in a clip "box" at script depth 1.
constexpr const char* kStage = "movie version=10 frame=0,2000,0,1000 rate=12\nSetBackgroundColor color=#ffffff\nShowFrame\nEnd\n";
constexpr const char* kScript = "create = native 901 0\nset _root.create create\nbox = call _root.create \"box\" 1\n"
                                "fill = native 901 1\nline = native 901 4\nmove = native 901 3\nend = native 901 7\n"
                                "set box.fill fill\nset box.line line\nset box.move move\nset box.end end\n"
                                "done = call box.fill 16711680 100\ndone = call box.move 10 10\ndone = call box.line 30 10\n"
                                "done = call box.line 30 20\ndone = call box.line 10 20\ndone = call box.line 10 10\n"
                                "done = call box.end\n";

TEST(PlayerStageProbe, ThePictureAndTheDisplayListShowWhatTheScriptMade)
{
    ProbeOptions options;
    options.movieText = kStage;
    options.picture = true;
    options.displayList = true;
    const ProbeResult r = runPlayerProbeScript(kScript, options);
    ASSERT_TRUE(r.error.empty()) << r.error;
    EXPECT_NE(r.displayList.find("\n  1 box "), std::string::npos) << r.displayList;
    png_image image {};
    image.version = PNG_IMAGE_VERSION;
    ASSERT_TRUE(png_image_begin_read_from_memory(&image, r.png.data(), r.png.size())) << image.message;
    image.format = PNG_FORMAT_RGB;
    std::vector<uint8_t> rgb(PNG_IMAGE_SIZE(image));
    ASSERT_TRUE(png_image_finish_read(&image, nullptr, rgb.data(), 0, nullptr)) << image.message;
    ASSERT_EQ(image.width, 100u);
    ASSERT_EQ(image.height, 50u);
    auto at = [&](int x, int y) {
        const uint8_t* p = &rgb[(size_t(y) * image.width + size_t(x)) * 3];
        return (uint32_t(p[0]) << 16) | (uint32_t(p[1]) << 8) | p[2];
    };
    struct Point {
        int x, y;
        uint32_t rgb;
    };
    for (const Point& p : {Point {20, 15, 0xff0000}, Point {11, 11, 0xff0000}, Point {29, 19, 0xff0000},
                           Point {5, 15, 0xffffff}, Point {31, 15, 0xffffff}, Point {20, 21, 0xffffff}, Point {90, 40, 0xffffff}})
        EXPECT_EQ(at(p.x, p.y), p.rgb) << p.x << "," << p.y;
}

TEST(PlayerStageProbe, APictureNeedsAMovie)
{
    ProbeOptions options;
    options.picture = true;
    const ProbeResult r = runPlayerProbeScript("print 1\n", options);
    EXPECT_EQ(r.output, "0 1\n");
    EXPECT_EQ(r.error, "no picture: the run shows no movie (--movie)");
    EXPECT_TRUE(r.png.empty());
}

} // namespace
} // namespace legacyprobe
