// The cursor the View asks of its client as the pointer passes over
// button-mode sprites: HandCursorRoot (the cliptest block) is the document
// class of a writer-made movie, pointer lines are replayed into a player
// session's View, and each request is logged as a "cursor:" line among
// the "input:" and "vm:" lines.

#include "tests/player/session/SessionReplayRun.h"

#include <gtest/gtest.h>

#include <string>

namespace coreplayer {
namespace {

TEST(HandCursorRun, AButtonModeSpriteAsksForTheButtonCursorUnlessItsUseHandCursorIsFalse)
{
    const std::string input =
        "0 mouse 1 30 30\n10 mouse 1 120 30\n20 mouse 1 220 30\n30 mouse 1 30 30\n40 mouse 3 30 30\n"
        "50 mouse 4 30 30\n60 mouse 1 220 30\n70 mouse 1 30 30\n";
    const std::string expected =
        "input: 0 mouse 1 30 30\ncursor: 2\n"
        "input: 10 mouse 1 120 30\ncursor: 1\n"
        // The plain sprite is tracked too, but is no button.
        "input: 20 mouse 1 220 30\ncursor: 1\n"
        "input: 30 mouse 1 30 30\ncursor: 2\n"
        // The press's cursor is chosen before its listener runs ...
        "input: 40 mouse 3 30 30\nvm: hand.useHandCursor=false\ncursor: 2\n"
        // ... and the setter made the release choose afresh.
        "input: 50 mouse 4 30 30\ncursor: 1\n"
        "input: 60 mouse 1 220 30\ncursor: 1\n"
        "input: 70 mouse 1 30 30\ncursor: 1\n";
    const test::SessionReplay run = test::replaySession("HandCursorRoot", input);
    EXPECT_EQ(run.status, 0);
    EXPECT_EQ(run.withCursor, expected);
}

} // namespace
} // namespace coreplayer
