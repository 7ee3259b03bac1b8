// The application lines of an input file: the shell's lifecycle events,
// checked when the file is read, and refused by qvxrun's movie replay.

#include "player/session/replay/AppInputLines.h"
#include "player/session/replay/InputScript.h"

#include <gtest/gtest.h>

namespace coreplayer::test {
namespace {

TEST(AppInput, LinesAndTheirErrors)
{
    // An empty error marks a line that must be accepted. The refused rows cover a missing word,
    // wrong case, an extra word and an unknown one; their event is a filler that is never
    // compared.
    const struct {
        const char* text;
        const char* error;
        AppEvent event;
    } cases[] = {
        {"0 app resign\n", "", AppEvent::Resign},
        {"5 app active\n", "", AppEvent::Active},
        {"5 app background\n", "", AppEvent::Background},
        {"5 app foreground\n", "", AppEvent::Foreground},
        {"9 app quit\n", "", AppEvent::Quit},
        {"9 app network\n", "", AppEvent::Network},
        {"0 app\n", "line 1: app: app takes one of resign, active, background, foreground, quit, network", {}},
        {"0 app Quit\n", "line 1: app: app takes one of resign, active, background, foreground, quit, network", {}},
        {"0 app quit now\n", "line 1: app: app takes one of resign, active, background, foreground, quit, network", {}},
        {"0 app memory\n", "line 1: app: app takes one of resign, active, background, foreground, quit, network", {}},
    };
    // The list and the error text are new for each row, so nothing carries over from the row
    // before.
    for (const auto& c : cases) {
        std::vector<InputLine> lines;
        std::string error;
        // The expected result follows from the error column: "0 app quit now" has an error text,
        // so the read must return false, while "9 app quit" has none and must return true.
        ASSERT_EQ(readInputScript(c.text, lines, error), !*c.error) << c.text;
        // Compared for accepted lines too, where the error has to stay empty.
        EXPECT_EQ(error, c.error) << c.text;
        if (!*c.error) {
            // Stops the test unless exactly one line was read, since the checks below index the
            // first element.
            ASSERT_EQ(lines.size(), 1u);
            EXPECT_TRUE(appWords().has(lines[0].word));
            EXPECT_EQ(appEvent(lines[0]), c.event) << c.text;
        }
    }
}

} // namespace
} // namespace coreplayer::test
