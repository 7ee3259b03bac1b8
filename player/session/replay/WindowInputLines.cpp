/*
 * Parses the resize and window lines into WindowEvent values and carries the focus and minimise
 * changes over to the player. Lines pass through isWindowWord and parseWindowLine by way of one
 * shared family object, which windowWords() and windowEvent() both use. applyWindowChange is
 * separate from parsing and works from the change alone.
 */
#include "player/session/replay/WindowInputLines.h"

#include "player/core/player/CorePlayer.h"

#include <string>

namespace coreplayer {

namespace {

constexpr int64_t kMaxSide = 16384;

bool parseWindowLine(const InputLine& line, WindowEvent& out, std::string& error)
{
    if (line.word == "resize") {
        int64_t width = 0, height = 0;
        // Both limits are inclusive, so 16384 passes and 0 does not. This range also makes the
        // narrowing to int32_t below lossless.
        if (line.args.size() != 2 || !inputargs::integer(line.args[0], 1, kMaxSide, width) ||
            !inputargs::integer(line.args[1], 1, kMaxSide, height)) {
            error = "resize takes a width and a height from 1 to " + std::to_string(kMaxSide);
            return false;
        }
        out = {WindowChange::Resize, int32_t(width), int32_t(height)};
        return true;
    }
    struct Named {
        const char* name;
        WindowChange change;
    };
    static constexpr Named kChanges[] = {{"blur", WindowChange::FocusOut}, {"focus", WindowChange::FocusIn},
                                         {"minimize", WindowChange::Minimize}, {"restore", WindowChange::Restore}};
    // The argument count is tested together with the name, so a missing or extra argument matches
    // no entry and ends at the error below. Only 'change' is written; width and height matter to a
    // resize alone.
    for (const Named& n : kChanges) {
        if (line.args.size() == 1 && line.args[0] == n.name) {
            out.change = n.change;
            return true;
        }
    }
    error = "window takes blur, focus, minimize or restore";
    return false;
}

bool isWindowWord(std::string_view word)
{
    return word == "resize" || word == "window";
}

// Made on first use: the family table of InputScript.cpp takes its address
// during static initialisation.
const ParsedInputWords<WindowEvent>& words()
{
    static const ParsedInputWords<WindowEvent> family(isWindowWord, parseWindowLine);
    return family;
}

} // namespace

const InputWords& windowWords() { return words(); }

WindowEvent windowEvent(const InputLine& line) { return words().event(line); }

void applyWindowChange(CorePlayer& player, WindowChange change)
{
    // There is no default case, so a compiler can warn when a new WindowChange value is not
    // handled here.
    switch (change) {
    case WindowChange::FocusOut:
    case WindowChange::FocusIn:
        // One call serves both cases: FocusIn passes true and FocusOut passes false.
        player.setActive(change == WindowChange::FocusIn);
        return;
    case WindowChange::Minimize:
    case WindowChange::Restore:
        // Each makes an entry of its own for its broadcast.
        if (change == WindowChange::Minimize)
            player.throttle();
        else
            player.unthrottle();
        return;
    case WindowChange::Resize:
        return;
    }
}

} // namespace coreplayer
