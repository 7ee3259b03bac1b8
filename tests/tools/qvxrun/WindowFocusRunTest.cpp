// The window's focus reaching a movie under qvxrun: replayed "window" lines
// send "deactivate" and "activate" to the player's listeners, a lost focus
// takes the stage's focus from its object until the next tab key, and
// minimising and restoring throttle the player and resume it.

#include "tests/tools/qvxrun/ClipBlockRun.h"

#include <gtest/gtest.h>

#include <sstream>
#include <string>

namespace coreplayer::test {
namespace {

// The "vm: heard ..." lines of a run of FocusRoot with 'input'.
std::string heard(const std::string& input)
{
    const ClipBlockRun run = runClipBlockMovie("FocusRoot", input, 16);
    EXPECT_EQ(run.status, 0) << run.lines;
    std::istringstream lines(run.lines);
    std::string out, line;
    while (std::getline(lines, line))
        if (line.rfind("vm: heard", 0) == 0)
            out += line.substr(4) + "\n";
    return out;
}

TEST(WindowFocusRun, FocusAndMinimiseChangesReachTheListeners)
{
    struct Case {
        const char* input;
        const char* heard;
    };
    // The pad has the stage's focus from the start.
    const Case cases[] = {
        {"100 window blur\n", "heard focusIn pad\nheard deactivate\nheard focusOut pad\n"},
        {"100 window blur\n200 window focus\n", "heard focusIn pad\nheard deactivate\nheard focusOut pad\nheard activate\n"},
        // The tab key after the focus came back moves on from the object
        // that had it when it was lost.
        {"100 window blur\n200 window focus\n300 key-down tab\n",
         "heard focusIn pad\nheard deactivate\nheard focusOut pad\nheard activate\nheard focusIn next\n"},
        // A second loss with no focus left keeps what the first saved.
        {"100 window blur\n150 window blur\n200 window focus\n300 key-down tab\n",
         "heard focusIn pad\nheard deactivate\nheard focusOut pad\nheard deactivate\nheard activate\nheard focusIn next\n"},
        {"100 window minimize\n200 window restore\n", "heard focusIn pad\nheard throttle throttle\nheard throttle resume\n"},
        // A restore without a minimise, and a second minimise, send nothing.
        {"100 window restore\n150 window minimize\n200 window minimize\n", "heard focusIn pad\nheard throttle throttle\n"},
        {"", "heard focusIn pad\n"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(heard(c.input), c.heard) << c.input;
}

} // namespace
} // namespace coreplayer::test
