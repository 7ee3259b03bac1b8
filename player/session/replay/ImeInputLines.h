#pragma once
// The input-method words of a `qvxrun --input` file, each one operation of
// the bridge between the View and the input-method client of the movie's
// root display object (ImeBridge):
//   <time-ms> ime-platform on|off|commits  the headless client composes by itself, or leaves it to
//                                          content (and with commits ends a composition itself)
//   <time-ms> ime-clauses <s>-<e>[:sc]...  the View's composition clauses (s selected, c converted); none clears them
//   <time-ms> ime-type <text>              typed text
//   <time-ms> ime-update <text> <start> <end>
//   <time-ms> ime-confirm <text> [preserve]
//   <time-ms> ime-bounds <start> <end>
//   <time-ms> ime-composition | ime-vertical | ime-selection | ime-wants
//   <time-ms> ime-select <start> <end>
//   <time-ms> ime-text <start> <end>
// <text> is one UTF-8 field; indexes are whole numbers from -1 to 2^31-1.

#include "player/events/ime/ViewIme.h"
#include "player/session/replay/InputScript.h"

#include <cstdint>
#include <string>
#include <vector>

namespace coreplayer {

struct ImeInputEvent {
    enum class Kind { Platform, Clauses, Type, Update, Confirm, Bounds, Composition, Vertical, Selection, Select, Text, Wants };
    Kind kind = Kind::Platform;
    std::string text;
    int32_t start = 0;
    int32_t end = 0;
    bool flag = false;   // ime-platform on, ime-confirm preserve
    bool commits = false;   // ime-platform commits
    std::vector<CompositionClause> clauses;
};

const InputWords& imeWords();

// The event of a line imeWords() checked.
ImeInputEvent imeInput(const InputLine& line);

} // namespace coreplayer
