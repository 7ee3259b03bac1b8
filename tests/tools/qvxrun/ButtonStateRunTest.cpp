// A button's state change through qvxrun: button-states.qvx shows a
// three-frame clip (red, green, blue) in its over and down states, beside a
// copy of the clip that plays on. Each state change sends the clips of the
// state shown back to frame 1, stopped, so the button stays red while the
// copy goes on changing colour; the frame dumps show both.

#include "tests/support/PpmFrame.h"
#include "tests/tools/qvxrun/RunQvxrun.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>
#include <unistd.h>
#include <vector>

namespace coreplayer::test {
namespace {

// The colour name of the pixel (x, y) of a P6 dump, "?" for any other.
std::string colourAt(const std::filesystem::path& ppm, int x, int y)
{
    const std::optional<qx::test::PpmFrame> frame = qx::test::loadPpm(ppm);
    if (!frame)
        return "unreadable";
    if (x >= frame->width || y >= frame->height)
        return "outside";
    const unsigned char* p = frame->at(x, y);
    const struct {
        unsigned char r, g, b;
        const char* name;
    } kColours[] = {{0x80, 0x80, 0x80, "grey"}, {0xff, 0, 0, "red"}, {0, 0xff, 0, "green"}, {0, 0, 0xff, "blue"}};
    for (const auto& c : kColours)
        if (p[0] == c.r && p[1] == c.g && p[2] == c.b)
            return c.name;
    return "?";
}

TEST(ButtonStates, AStateChangeSendsTheStatesClipsBackToTheirFirstFrame)
{
    const std::filesystem::path dir = std::filesystem::path(testing::TempDir()) / ("button-states-" + std::to_string(getpid()));
    std::filesystem::create_directories(dir);
    const std::filesystem::path input = dir / "input.txt";
    // Over the button at 100 ms, pressed at 250 ms, released at 400 ms.
    std::ofstream(input) << "100 mouse 1 20 20\n250 mouse 3 20 20\n400 mouse 4 20 20\n";
    std::string output;
    ASSERT_EQ(runQvxrun(std::string(QX_BUTTON_STATES) + " --frames 14 --input " + input.string() + " --ppm " + dir.string(),
                        output, true),
              0)
        << output;
    std::string button, copy;
    for (int frame = 0; frame < 14; ++frame) {
        char name[32];
        std::snprintf(name, sizeof name, "frame-%04d.ppm", frame);
        button += colourAt(dir / name, 20, 20) + " ";
        copy += colourAt(dir / name, 80, 20) + " ";
    }
    // Up (grey) until the pointer comes over it at frame 3; then the over
    // and the down state's clip, held at its first frame.
    EXPECT_EQ(button, "grey grey grey red red red red red red red red red red red ") << output;
    EXPECT_EQ(copy, "red green blue red green blue red green blue red green blue red green ") << output;
    std::filesystem::remove_all(dir);
}

} // namespace
} // namespace coreplayer::test
