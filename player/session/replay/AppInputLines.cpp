/*
 * Recognises the "app" word of an input file and turns its single argument into an AppEvent by
 * looking it up in a name table. The checker and the parser are bound together in one lazily built
 * word family, which appWords hands to the script reader and appEvent uses to decode a line.
 */
#include "player/session/replay/AppInputLines.h"

#include <string>

namespace coreplayer {

namespace {

struct AppName {
    const char* name;
    AppEvent event;
};

constexpr AppName kEvents[] = {
    { "resign", AppEvent::Resign },
    { "active", AppEvent::Active },
    { "background", AppEvent::Background },
    { "foreground", AppEvent::Foreground },
    { "quit", AppEvent::Quit },
    { "network", AppEvent::Network },
};

// A missing argument, an extra one and an unknown name all fall through to the same error, and out
// is written only on a match.
bool parseApp(const InputLine& line, AppEvent& out, std::string& error)
{
    if (line.args.size() == 1) {
        for (const AppName& e : kEvents) {
            if (line.args[0] == e.name) {
                out = e.event;
                return true;
            }
        }
    }
    error = "app takes one of resign, active, background, foreground, quit, network";
    return false;
}

bool isAppWord(std::string_view word) { return word == "app"; }

// Made on first use: the family table of InputScript.cpp takes its address
// during static initialisation.
const ParsedInputWords<AppEvent>& words()
{
    static const ParsedInputWords<AppEvent> family(isAppWord, parseApp);
    return family;
}

} // namespace

const InputWords& appWords() { return words(); }

AppEvent appEvent(const InputLine& line) { return words().event(line); }

} // namespace coreplayer
