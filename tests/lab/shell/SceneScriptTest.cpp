// The scene reader: the steps of each word with their defaults, the frame
// order, and the line named for each kind of bad line.

#include "lab/shell/scene/SceneScript.h"

#include <gtest/gtest.h>

namespace lab::scene {
namespace {

using Kind = SceneStep::Kind;

TEST(SceneScript, StepsInFrameOrderWithTheirArguments)
{
    SceneScript s;
    std::string error;
    ASSERT_TRUE(parseScene("# a vessel\n"
                           "10 tilt 30\n"
                           "0 pour H2O 100\n"
                           "\n"
                           "  0\tsolo NaCl 2.5 40\r\n"
                           "5 gas Cl2 500\n"
                           "5 burner 12.5\n"
                           "7 lid on\n"
                           "7 filter off\n"
                           "8 running off\n"
                           "9 tilt -179.5 0.4\n",
                           s, error))
        << error;
    // Has to stop the test on a mismatch, since the loop below indexes the steps by the size of
    // the expected table.
    ASSERT_EQ(s.steps.size(), 9u);
    // Rows are in sorted order, so the tilt written first comes last. An omitted temperature gives
    // an extra of 25, which also stays on steps that take no temperature; a tilt differs, with 0
    // when its second number is omitted.
    const struct {
        int frame;
        int line;
        Kind kind;
        const char* code;
        double value;
        double extra;
        bool on;
    } want[] = {
        {0, 3, Kind::Pour, "H2O", 100, 25, false},  {0, 5, Kind::Solo, "NaCl", 2.5, 40, false}, {5, 6, Kind::Gas, "Cl2", 500, 25, false},
        {5, 7, Kind::Burner, "", 12.5, 25, false},  {7, 8, Kind::Lid, "", 0, 25, true},        {7, 9, Kind::Filter, "", 0, 25, false},
        {8, 10, Kind::Running, "", 0, 25, false},   {9, 11, Kind::Tilt, "", -179.5, 0.4, false}, {10, 2, Kind::Tilt, "", 30, 0, false},
    };
    for (size_t i = 0; i < std::size(want); ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(s.steps[i].frame, want[i].frame);
        EXPECT_EQ(s.steps[i].line, want[i].line);
        EXPECT_EQ(s.steps[i].kind, want[i].kind);
        EXPECT_EQ(s.steps[i].code, want[i].code);
        EXPECT_EQ(s.steps[i].value, want[i].value);
        EXPECT_EQ(s.steps[i].extra, want[i].extra);
        EXPECT_EQ(s.steps[i].on, want[i].on);
    }
    // One past the highest frame used: the last step is on frame 10, so 11.
    EXPECT_EQ(s.lastFrame(), 11);
    // An empty text is valid and replaces the nine steps already in the script. With no steps the
    // result is 0, not 1.
    ASSERT_TRUE(parseScene("", s, error));
    EXPECT_EQ(s.lastFrame(), 0);
}

TEST(SceneScript, PiecesAndShaking)
{
    SceneScript s;
    std::string error;
    EXPECT_FALSE(s.hasPieces());
    // The two pieces share frame 4 and must keep their order, sodium before iron, while the shake
    // written first moves behind them. A position may be negative or large, as with -10 and 1200.
    ASSERT_TRUE(parseScene("6 shake 10\n4 piece Na 5 320 250 60\n4 piece Fe 2.5 -10 1200\n", s, error)) << error;
    ASSERT_EQ(s.steps.size(), 3u);
    // The value holds a piece's mass or a shake's level, and extra holds the temperature, 25 when
    // omitted. A shake leaves x and y at 0.
    const struct {
        int frame;
        Kind kind;
        const char* code;
        double value, x, y, extra;
    } want[] = {{4, Kind::Piece, "Na", 5, 320, 250, 60}, {4, Kind::Piece, "Fe", 2.5, -10, 1200, 25}, {6, Kind::Shake, "", 10, 0, 0, 25}};
    for (size_t i = 0; i < std::size(want); ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(s.steps[i].frame, want[i].frame);
        EXPECT_EQ(s.steps[i].kind, want[i].kind);
        EXPECT_EQ(s.steps[i].code, want[i].code);
        EXPECT_EQ(s.steps[i].value, want[i].value);
        EXPECT_EQ(s.steps[i].x, want[i].x);
        EXPECT_EQ(s.steps[i].y, want[i].y);
        EXPECT_EQ(s.steps[i].extra, want[i].extra);
    }
    EXPECT_TRUE(s.hasPieces());
    // Parsing into the same script drops its earlier pieces, so the answer follows the latest
    // text.
    ASSERT_TRUE(parseScene("6 shake 10\n", s, error));
    EXPECT_FALSE(s.hasPieces());
}

TEST(SceneScript, TheIgnitionAndWatching)
{
    SceneScript s;
    std::string error;
    // Written out of order so that the switch-on at frame 0 has to move ahead of the ignition at
    // 4.
    ASSERT_TRUE(parseScene("4 light\n0 watch on\n6 watch off\n", s, error)) << error;
    ASSERT_EQ(s.steps.size(), 3u);
    EXPECT_EQ(s.steps[0].kind, Kind::Watch);
    EXPECT_TRUE(s.steps[0].on);
    EXPECT_EQ(s.steps[1].kind, Kind::Light);
    EXPECT_EQ(s.steps[2].kind, Kind::Watch);
    EXPECT_FALSE(s.steps[2].on);
    EXPECT_EQ(s.lastFrame(), 7);
}

TEST(SceneScript, BadLinesAreNamed)
{
    // The message depends on the step's word, so a missing argument, one too many, a bad code and
    // a bad number share one text. The first row has a good line before the bad one, which shows
    // that the number is that of the faulty line. The 20-digit frame does not fit 64 bits and must
    // be refused, not wrapped; 1e400 is past the range of a double; the long code has 33 letters.
    const struct {
        const char* text;
        const char* error;
    } cases[] = {
        {"0 pour H2O 100\nx pour H2O 1\n", "line 2: bad frame"},
        {"-1 tilt 3\n", "line 1: bad frame"},
        {"1000001 tilt 3\n", "line 1: bad frame"},
        {"99999999999999999999 tilt 3\n", "line 1: bad frame"},
        {"3\n", "line 1: no step"},
        {"3 stir\n", "line 1: unknown step"},
        {"3 pour H2O\n", "line 1: expected CODE AMOUNT [TEMP]"},
        {"3 pour H2O 1 2 3\n", "line 1: expected CODE AMOUNT [TEMP]"},
        {"3 pour H_2O 1\n", "line 1: expected CODE AMOUNT [TEMP]"},
        {"3 pour ABCDEFGHIJKLMNOPQRSTUVWXYZABCDEFG 1\n", "line 1: expected CODE AMOUNT [TEMP]"},
        {"3 solo H2O nan\n", "line 1: expected CODE AMOUNT [TEMP]"},
        {"3 solo H2O 1e400\n", "line 1: expected CODE AMOUNT [TEMP]"},
        {"3 gas Cl2\n", "line 1: expected CODE MASS"},
        {"3 tilt\n", "line 1: expected DEGREES [Z]"},
        {"3 tilt 1 2 3\n", "line 1: expected DEGREES [Z]"},
        {"3 burner 1x\n", "line 1: expected HEAT"},
        {"3 lid yes\n", "line 1: expected on or off"},
        {"3 running\n", "line 1: expected on or off"},
        {"3 piece Na 5 320\n", "line 1: expected CODE MASS X Y [TEMP]"},
        {"3 piece Na 5 320 250 60 1\n", "line 1: expected CODE MASS X Y [TEMP]"},
        {"3 piece Na 5 320 1e400\n", "line 1: expected CODE MASS X Y [TEMP]"},
        {"3 piece N_a 5 320 250\n", "line 1: expected CODE MASS X Y [TEMP]"},
        {"3 shake\n", "line 1: expected LEVEL"},
        {"3 shake 1 2\n", "line 1: expected LEVEL"},
        {"3 light now\n", "line 1: expected no arguments"},
        {"3 watch\n", "line 1: expected on or off"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        // Made anew for each row, so a message left by the previous row can't satisfy the
        // comparison.
        SceneScript s;
        std::string error;
        EXPECT_FALSE(parseScene(c.text, s, error));
        EXPECT_EQ(error, c.error);
    }
    SceneScript s;
    std::string error;
    // A line of nothing but spaces holds no step, but the length limit applies to it all the same,
    // and the good first line doesn't hide the failure.
    EXPECT_FALSE(parseScene("0 tilt 1\n" + std::string(5000, ' ') + "\n", s, error));
    EXPECT_EQ(error, "line 2: too long");
}

} // namespace
} // namespace lab::scene
