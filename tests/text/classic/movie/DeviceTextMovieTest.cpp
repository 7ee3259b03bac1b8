// Device-font fields played by qvxrun: the preferred language qvxrun --lang
// sets picks the fallback face of the Han characters (the test's
// environment says zh_CN), a bad language is refused before anything plays,
// letters under an alpha-halving colour transform are drawn, lighter, a
// field cached as a bitmap draws its letters (the pixels of the same field
// drawn straight into the stage), and a mask clips them.

#include "tests/support/PpmFrame.h"
#include "tests/support/RunCommand.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <string>
#include <unistd.h>
#include <vector>

namespace {

namespace fs = std::filesystem;

using Frame = qx::test::PpmFrame;

// The first frame with the extra options; empty when qvxrun failed.
Frame firstFrame(const std::string& options)
{
    const fs::path dir = fs::temp_directory_path() / ("device-text-" + std::to_string(::getpid()));
    fs::remove_all(dir);
    fs::create_directories(dir);
    const qx::test::CommandRun run = qx::test::runCommand("QVXRUN",
        std::string(QX_DEVICE_TEXT_MOVIE) + " --frames 2 --snapshots 1 --ppm " + dir.string() + " " + options);
    EXPECT_EQ(run.status, 0) << run.out;
    Frame frame = qx::test::readPpm(dir / "frame-0001.ppm");
    fs::remove_all(dir);
    return frame;
}

constexpr int kHanX0 = 10, kHanY0 = 10, kHanX1 = 130, kHanY1 = 70;

TEST(DeviceTextMovie, TheLanguageOptionPicksTheFallbackFace)
{
    const Frame environment = firstFrame("");
    const Frame simplified = firstFrame("--lang zh-CN");
    const Frame traditional = firstFrame("--lang zh_TW.UTF-8");
    const Frame korean = firstFrame("--lang ko");
    ASSERT_GT(environment.width, kHanX1);
    ASSERT_GT(environment.height, kHanY1);
    const auto han = [](const Frame& f) { return f.crop(kHanX0, kHanY0, kHanX1, kHanY1); };
    EXPECT_GT(environment.count(kHanX0, kHanY0, kHanX1, kHanY1, [](const uint8_t* p) { return p[0] < 80; }), 200)
        << "the two characters are drawn";
    EXPECT_EQ(han(environment), han(simplified)) << "the environment's zh_CN is zh-CN";
    EXPECT_NE(han(simplified), han(traditional)) << "traditional Chinese draws them with another face";
    EXPECT_NE(han(simplified), han(korean));
    // Only the fallback changed: the Latin letters below are the same pixels.
    EXPECT_EQ(simplified.crop(0, 95, simplified.width, 170), traditional.crop(0, 95, traditional.width, 170));
}

TEST(DeviceTextMovie, ABadLanguageIsRefusedBeforeThePlay)
{
    for (const char* value : { "C", "english", "zh--TW" }) {
        const qx::test::CommandRun run =
            qx::test::runCommand("QVXRUN", std::string(QX_DEVICE_TEXT_MOVIE) + " --frames 1 --lang " + value);
        EXPECT_EQ(run.status, 2) << value;
        EXPECT_NE(run.out.find(std::string("qvxrun: bad language: ") + value), std::string::npos) << run.out;
        EXPECT_EQ(run.out.find("frame="), std::string::npos) << "nothing played";
    }
}

// Red letters at half alpha over white: pink where the glyphs cover their
// pixels wholly, and no pixel as red as the colour itself.
TEST(DeviceTextMovie, AnAlphaTransformDrawsTheLettersLighter)
{
    const Frame f = firstFrame("");
    ASSERT_GT(f.height, 160);
    auto pink = [](const uint8_t* p) { return p[0] > 230 && p[1] > 100 && p[1] < 155 && p[2] > 100 && p[2] < 155; };
    auto fullRed = [](const uint8_t* p) { return p[0] > 200 && p[1] < 90; };
    EXPECT_GT(f.count(10, 100, 210, 160, pink), 100) << "the letters at half alpha";
    EXPECT_EQ(f.count(10, 100, 210, 160, fullRed), 0);
}

TEST(DeviceTextMovie, AFieldCachedAsABitmapDrawsItsLetters)
{
    const Frame f = firstFrame("");
    ASSERT_GT(f.height, 260);
    auto red = [](const uint8_t* p) { return p[0] > 200 && p[1] < 90 && p[2] < 90; };
    EXPECT_GT(f.count(10, 200, 210, 260, red), 200);
    EXPECT_EQ(f.count(215, 200, f.width, 260, red), 0) << "only where the letters are";
    // Its text as an image in the cached surface is what the stage's field
    // of the same definition paints (at 260, 100).
    EXPECT_EQ(f.crop(9, 199, 210, 260), f.crop(259, 99, 460, 160));
}

// The mask covers pixels 10 to 60 of the row of letters (which run to 130).
TEST(DeviceTextMovie, ATimelineMaskClipsTheLetters)
{
    const Frame f = firstFrame("");
    ASSERT_GT(f.height, 340);
    auto red = [](const uint8_t* p) { return p[0] > 200 && p[1] < 90 && p[2] < 90; };
    auto painted = [](const uint8_t* p) { return p[0] < 250 || p[1] < 250 || p[2] < 250; };
    EXPECT_GT(f.count(10, 280, 60, 340, red), 100) << "inside the mask";
    EXPECT_EQ(f.count(61, 280, f.width, 340, painted), 0) << "nothing outside it";
}

} // namespace
