// The resize lines of an input file and the "resize" events a movie's
// Stage sends for them, replayed into a player session's View (ResizeRoot
// and NoScaleRoot of the cliptest block log the stage size when made and at
// each event they hear).

#include "tests/player/session/SessionReplayRun.h"
#include "player/session/replay/InputScript.h"
#include "player/core/player/CorePlayer.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

namespace coreplayer::test {
namespace {

TEST(WindowInput, LinesAndTheirErrors)
{
    const struct {
        const char* text;
        const char* error;
    } cases[] = {
        {"0 resize 800 600\n", ""},
        {"0 resize 1 16384\n", ""},
        {"0 resize 0 600\n", "line 1: resize: resize takes a width and a height from 1 to 16384"},
        {"0 resize 800\n", "line 1: resize: resize takes a width and a height from 1 to 16384"},
        {"0 resize 800 600 1\n", "line 1: resize: resize takes a width and a height from 1 to 16384"},
        {"0 resize 16385 600\n", "line 1: resize: resize takes a width and a height from 1 to 16384"},
        {"0 resize 80.5 600\n", "line 1: resize: resize takes a width and a height from 1 to 16384"},
        {"0 window blur\n5 window focus\n9 window minimize\n9 window restore\n", ""},
        {"0 window\n", "line 1: window: window takes blur, focus, minimize or restore"},
        {"0 window shrink\n", "line 1: window: window takes blur, focus, minimize or restore"},
        {"0 window blur focus\n", "line 1: window: window takes blur, focus, minimize or restore"},
    };
    for (const auto& c : cases) {
        std::vector<InputLine> lines;
        std::string error;
        EXPECT_EQ(readInputScript(c.text, lines, error), !*c.error) << c.text;
        EXPECT_EQ(error, c.error) << c.text;
    }
}

// The player of an application whose descriptor allows content version 'version'.
std::function<void(CorePlayer&)> applicationVersion(int version)
{
    return [version](CorePlayer& player) { player.setApplicationContentVersion(version); };
}

SessionReplay runResizeMovie(const char* documentClass, const char* input, int version)
{
    return replaySession(clipBlockMovie(documentClass), input, 2, applicationVersion(version));
}

TEST(ResizeRun, NoScaleSendsOneResizePerRealChange)
{
    const SessionReplay run = runResizeMovie("NoScaleRoot",
        "0 resize 800 600\n10 resize 800 600\n20 resize 1024 768\n30 resize 1024 768\n40 resize 550 400\n", 10);
    ASSERT_EQ(run.status, 0) << run.lines;
    EXPECT_EQ(run.lines,
              "vm: made 550x400 noScale\n"
              "input: 0 resize 800 600\n"
              "vm: resize 800x600\n"
              "input: 10 resize 800 600\n"
              "input: 20 resize 1024 768\n"
              "vm: resize 1024x768\n"
              "input: 30 resize 1024 768\n"
              "input: 40 resize 550 400\n"
              "vm: resize 550x400\n");
}

TEST(ResizeRun, ShowAllKeepsTheMovieSizeAndSendsNoResize)
{
    const SessionReplay run = runResizeMovie("ResizeRoot", "0 resize 800 600\n20 resize 1100 400\n", 10);
    ASSERT_EQ(run.status, 0) << run.lines;
    EXPECT_EQ(run.lines,
              "vm: made 550x400 showAll\n"
              "input: 0 resize 800 600\n"
              "input: 20 resize 1100 400\n");
}

// Before application version 9 the stage size is the window's in every
// scale mode, so showAll content hears each real change too.
TEST(ResizeRun, AnOlderApplicationsShowAllStageFollowsTheWindow)
{
    const SessionReplay run = runResizeMovie("ResizeRoot", "0 resize 800 600\n10 resize 800 600\n20 resize 1100 400\n", 8);
    ASSERT_EQ(run.status, 0) << run.lines;
    EXPECT_EQ(run.lines,
              "vm: made 550x400 showAll\n"
              "input: 0 resize 800 600\n"
              "vm: resize 800x600\n"
              "input: 10 resize 800 600\n"
              "input: 20 resize 1100 400\n"
              "vm: resize 1100x400\n");
}

} // namespace
} // namespace coreplayer::test
