// Device-font fields played by qvxrun: the preferred language qvxrun --lang
// sets picks the fallback face of the Han characters (the test's
// environment says zh_CN), a bad language is refused before anything plays,
// letters under an alpha-halving colour transform are drawn, lighter, a
// field cached as a bitmap draws its letters, and a mask clips them.

#include "tests/support/RunCommand.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <string>
#include <unistd.h>
#include <vector>

namespace {

namespace fs = std::filesystem;

struct Frame {
    int width = 0, height = 0;
    std::vector<uint8_t> rgb;

    const uint8_t* at(int x, int y) const { return &rgb[(size_t(y) * size_t(width) + size_t(x)) * 3]; }
    // The pixels of [x0, x1) × [y0, y1), row by row.
    std::vector<uint8_t> crop(int x0, int y0, int x1, int y1) const
    {
        std::vector<uint8_t> out;
        for (int y = y0; y < y1; ++y)
            out.insert(out.end(), at(x0, y), at(x1, y));
        return out;
    }
    template <class Test>
    int count(int x0, int y0, int x1, int y1, Test test) const
    {
        int n = 0;
        for (int y = y0; y < y1; ++y)
            for (int x = x0; x < x1; ++x)
                n += test(at(x, y)) ? 1 : 0;
        return n;
    }
};

bool readPpm(const fs::path& path, Frame& frame)
{
    FILE* f = fopen(path.c_str(), "rb");
    if (!f)
        return false;
    int maxValue = 0;
    bool ok = fscanf(f, "P6 %d %d %d", &frame.width, &frame.height, &maxValue) == 3 && maxValue == 255 && fgetc(f) == '\n';
    if (ok) {
        frame.rgb.resize(size_t(frame.width) * size_t(frame.height) * 3);
        ok = fread(frame.rgb.data(), 1, frame.rgb.size(), f) == frame.rgb.size();
    }
    fclose(f);
    return ok;
}

// The first frame with the extra options; empty when qvxrun failed.
Frame firstFrame(const std::string& options)
{
    const fs::path dir = fs::temp_directory_path() / ("device-text-" + std::to_string(::getpid()));
    fs::remove_all(dir);
    fs::create_directories(dir);
    const qx::test::CommandRun run = qx::test::runCommand("QVXRUN",
        std::string(QX_DEVICE_TEXT_MOVIE) + " --frames 2 --snapshots 1 --ppm " + dir.string() + " " + options);
    Frame frame;
    EXPECT_EQ(run.status, 0) << run.out;
    EXPECT_TRUE(readPpm(dir / "frame-0001.ppm", frame)) << options;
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
