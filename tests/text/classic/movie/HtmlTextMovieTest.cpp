// Edit texts with HTML initial text placed by a movie's timeline and played
// by qvxrun: the field shows the HTML's colour in the PNG frame, and
// "--trace text" prints the field's htmlText, in legacy and in script-VM
// content (where a VM core allows sizes above 127 points).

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

struct Played {
    int status = -1;
    std::string out;
    std::vector<uint8_t> rgb;   // the first frame
    int width = 0, height = 0;
};

Played play(const std::string& name, int version, bool vmContent, const std::string& html)
{
    const fs::path dir = fs::temp_directory_path() / ("html-text-" + std::to_string(::getpid())) / name;
    fs::remove_all(dir);
    fs::create_directories(dir / "png");
    const std::string text = "movie version=" + std::to_string(version) + " frame=0,8000,0,3000 rate=12\n"
        + (vmContent ? "FileAttributes flags=0x08\n" : "") + "SetBackgroundColor color=#ffffff\n" + fontLine()
        + "DefineEditText id=3 bounds=0,7000,0,2500 font=1 height=240 flags=0x2a0 text=\"" + html + "\"\n"
          "PlaceObject version=2 depth=1 id=3 matrix=1,0,0,1,200,200\nShowFrame\nEnd\n";
    const qvx::TextMovie movie = qvx::readMovieText(text);
    const std::vector<uint8_t> bytes = movie.writer.movieBytes();
    const fs::path file = dir / "movie.qvx";
    std::ofstream(file, std::ios::binary).write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
    Played r;
    const qx::test::CommandRun run = qx::test::runCommand("QVXRUN",
        file.string() + " --frames 2 --workers 0 --trace text --png " + (dir / "png").string() + " --snapshots 1");
    r.status = run.status;
    r.out = run.out;
    png_image image {};
    image.version = PNG_IMAGE_VERSION;
    const fs::path frame = dir / "png" / "frame-0001.png";
    if (png_image_begin_read_from_file(&image, frame.c_str())) {
        image.format = PNG_FORMAT_RGB;
        r.rgb.resize(PNG_IMAGE_SIZE(image));
        r.width = int(image.width);
        r.height = int(image.height);
        if (!png_image_finish_read(&image, nullptr, r.rgb.data(), 0, nullptr))
            r.rgb.clear();
    }
    fs::remove_all(dir);
    return r;
}

// Pixels that are clearly red, or clearly blue.
int count(const Played& r, bool red)
{
    int n = 0;
    for (size_t i = 0; i + 2 < r.rgb.size(); i += 3) {
        const int R = r.rgb[i], G = r.rgb[i + 1], B = r.rgb[i + 2];
        n += red ? (R > 180 && G < 90 && B < 90) : (B > 180 && R < 90 && G < 90);
    }
    return n;
}

TEST(HtmlTextMovie, PlacedFieldShowsItsHtml)
{
    const Played red = play("red", 10, false, "<p><font color='#FF0000' size='30'>Red</font> text</p>");
    ASSERT_EQ(red.status, 0) << red.out;
    ASSERT_FALSE(red.rgb.empty()) << red.out;
    EXPECT_NE(red.out.find("text: depth=1 <P ALIGN=\"LEFT\"><FONT FACE=\"DejaVu Sans\" SIZE=\"30\" COLOR=\"#FF0000\" "
                           "LETTERSPACING=\"0\" KERNING=\"0\">Red<FONT SIZE=\"12\" COLOR=\"#000000\"> text</FONT></FONT></P>"),
        std::string::npos)
        << red.out;
    EXPECT_GT(count(red, true), 100);
    EXPECT_EQ(count(red, false), 0);
    // The same field in blue: the colour is the HTML's.
    const Played blue = play("blue", 10, false, "<p><font color='#0000FF' size='30'>Red</font> text</p>");
    ASSERT_EQ(blue.status, 0) << blue.out;
    EXPECT_EQ(count(blue, true), 0);
    EXPECT_GT(count(blue, false), 100);
}

// Sizes past 127 come with the large-sizes compatibility bit, from level 4
// (content of version 13).
TEST(HtmlTextMovie, ScriptContentTakesLargeSizesWithItsCore)
{
    const Played run = play("vm", 13, true, "<font color='#FF0000' size='200'>R</font>");
    ASSERT_EQ(run.status, 0) << run.out;
    EXPECT_NE(run.out.find("SIZE=\"200\" COLOR=\"#FF0000\""), std::string::npos) << run.out;
    EXPECT_GT(count(run, true), 1000);
}

} // namespace
